#include "shell/StatusBarWidget.h"

#include "ui_StatusBarWidget.h"

#include "core/GlobalContext.h"
#include "devices/net/llnetcardmonitor.h"
#include "plots/algMonitorDialog.h"
#include "shell/ShellDialogs.h"
#include "widgets/ImageResources.h"
#include "widgets/OnScreen.h"
#include "widgets/ShortNames.h"
#include "widgets/TextRoom.h"

#include <QEvent>
#include <QDialog>

#include <map>

namespace {

constexpr int kCountRate = 5;
constexpr int kSearchIntervalMs = 1000;

void setIndicator(QAbstractButton* box, uint32_t count)
{
    box->setChecked(count != 0);
    box->setText(QString::number(count));
}

}  // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::StatusBarWidget>())
{
    loadImageResources();
    ui->setupUi(this);
    ui->QCB_chargerStatus->hide();
    ui->QCB_unpairSensor->hide();
    ui->CK_leftGlove->hide();
    ui->CK_rightGlove->hide();
    // A long message (an exported file's path) is cut at the window's edge, never widening it;
    // the message takes the room the indicators leave, so that it is read whole where it fits.
    ui->MsgLable->setMinimumWidth(1);
    ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    ui->horizontalLayout_2->setStretchFactor(ui->MsgLable, 1);
    reserveCounterRoom();
    connect(ui->PB_currentProcMs_t, &QPushButton::clicked, this, &StatusBarWidget::onClickCurrentMs);
    connect(ui->CK_leftGlove, &QCheckBox::clicked, this, &StatusBarWidget::onClickHands);
    connect(ui->CK_rightGlove, &QCheckBox::clicked, this, &StatusBarWidget::onClickHands);
    connect(&m_countTimer, &QTimer::timeout, this, &StatusBarWidget::slotUpdateCount);
    m_countTimer.start(static_cast<int>(1000.0 / kCountRate));
    m_searchTimer = new QTimer(this);
    connect(m_searchTimer, &QTimer::timeout, this, &StatusBarWidget::onUpdateSearchedKD3440);
    m_searchTimer->start(kSearchIntervalMs);
}

StatusBarWidget::~StatusBarWidget()
{
    stopTimers();
}

void StatusBarWidget::stopTimers()
{
    m_countTimer.stop();
    m_searchTimer->stop();
}

QString StatusBarWidget::counterText(float solveRateHz, float solveTimeMs, int64_t totalFrames, int64_t timeoutFrames,
                                     int refreshRate3D)
{
    return tr("|当前解算速率：") + QString::number(double(solveRateHz), 'g', 6) + QStringLiteral("Hz") +
           tr("|帧计算:") + QString::number(double(solveTimeMs), 'g', 4) + tr("毫秒|总帧数:") +
           QString::number(totalFrames) + tr("|超时帧数:") + QString::number(timeoutFrames) + tr("|3D刷新频率：") +
           QString::number(refreshRate3D) + QStringLiteral("Hz|");
}

void StatusBarWidget::reserveCounterRoom()
{
    // The widest figures of a long session (seven-digit frame counts, three-digit rates), measured
    // in the button's font: the bar, and so the window, keep one width however busy the machine.
    QPushButton* counters = ui->PB_currentProcMs_t;
    const QString shown = counters->text();
    counters->setMinimumWidth(0);
    counters->setText(counterText(888.888f, 88.88f, 8888888, 8888888, 888));
    textroom::fitButton(counters);
    counters->setText(shown);
}

void StatusBarWidget::slotUpdateCount()
{
    GlobalContext* context = GlobalContext::existingInstance();
    if (!context)
        return;
    // Nobody reads them while the window is not on screen (minimised, unmapped): a new text would
    // only lay the window out again. The first tick after it is shown brings them up to date.
    if (onscreen::notOnScreen(this))
        return;
    QPushButton* counters = ui->PB_currentProcMs_t;
    counters->setText(counterText(context->getSolveRateHz(), context->getSolveTimeMs(), context->getTotalFrameCount(),
                                  context->getTimeoutFrameCount(), context->get3DRefreshRate()));
    // The numbers grow and shrink within the room reserved for them; a text that needs more (a
    // session of more than a day) takes it at once (not on the next layout pass).
    const int before = counters->minimumWidth();
    textroom::fitButton(counters);
    if (counters->minimumWidth() != before)
        ui->horizontalLayout_2->activate();
}

void StatusBarWidget::onUpdateSearchedKD3440()
{
    GlobalContext* context = GlobalContext::existingInstance();
    llnetcardmonitor* monitor = context ? context->getLlnetcardmonitor() : nullptr;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    if (monitor)
        monitor->getSearchedRouters(routers);
    setIndicator(ui->QCB_routerStatus, static_cast<uint32_t>(routers.size()));
    setIndicator(ui->QCB_trackerStatus, m_trackerCounter ? static_cast<uint32_t>(m_trackerCounter()) : 0u);
}

void StatusBarWidget::slotDeviceCount(uint32_t routers, uint32_t chargers, uint32_t, uint32_t unpairedSensors)
{
    setIndicator(ui->QCB_routerStatus, routers);
    setIndicator(ui->QCB_chargerStatus, chargers);
    ui->QCB_unpairSensor->setVisible(unpairedSensors != 0);
    setIndicator(ui->QCB_unpairSensor, unpairedSensors);
}

void StatusBarWidget::onStatusMsgChanged(const QString& message)
{
    // Shortened to the room the bar gives it, again on every resize; the tooltip holds it whole.
    shortnames::showShortened(ui->MsgLable, message);
}

void StatusBarWidget::onClickCurrentMs()
{
    runDialog(new algMonitorDialog(this), DialogShow::Exec);
}

bool StatusBarWidget::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        reserveCounterRoom();
    return result;
}
