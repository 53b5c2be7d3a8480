/*
 * Shows a text report that a timer rebuilds from the counter maps of the application context. The
 * maps are keyed by suit number, and a suit gets a line once it has a solve time. Rates come from
 * the totals remembered at the previous tick, so slotUpdateCount has to run at the timer's pace
 * for them to be right.
 */
#include "plots/algMonitorDialog.h"

#include "ui_algMonitorDialog.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"

#include <QClipboard>
#include <QGuiApplication>

algMonitorDialog::algMonitorDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::algMonitorDialog>())
{
    ui->setupUi(this);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept elsewhere
    // dangles after onClose.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QObject::tr("运行") + " " + QObject::tr("状态"));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->PB_copyTo->setText(QObject::tr("复制"));
    ui->PB_OK->setStyleSheet(PushButtonStyleRadius5);
    ui->PB_copyTo->setStyleSheet(PushButtonStyleRadius5);
    connect(ui->PB_OK, &QPushButton::clicked, this, &algMonitorDialog::onClose);
    connect(ui->PB_copyTo, &QPushButton::clicked, this, &algMonitorDialog::onClickCopy);
    connect(&updateTimer, &QTimer::timeout, this, &algMonitorDialog::slotUpdateCount);
    updateTimer.start(int(1000.0 / updateRateHz));
}

algMonitorDialog::~algMonitorDialog() = default;

QString algMonitorDialog::text() const
{
    return ui->TE_main->toPlainText();
}

QString algMonitorDialog::monitorLine(uint32_t suitNumber, float solveMs, int64_t total, int64_t timedOut, int64_t rate)
{
    // Suit 5 gives 5 x 256 + 62 = 1342, which is printed as 53E.
    const uint32_t hub = suitNumber * 256u + 0x3Eu;
    return QStringLiteral("SN:") + QString::number(hub, 16).toUpper() + tr(" 帧计算：") +
           QString::asprintf("%g", double(solveMs)) + tr("毫秒|总帧数:") + QString::number(total) +
           tr("|超时帧数：") + QString::number(timedOut) + tr("|实际帧率：") +
           QString::number(rate) + QStringLiteral("\r\n");
}

void algMonitorDialog::slotUpdateCount()
{
    // Cleared before the context is looked up, so without a context the box goes empty and shows
    // no stale counts.
    ui->TE_main->clear();
    const GlobalContext* context = GlobalContext::existingInstance();
    if (!context)
        return;
    const QMap<uint32_t, int64_t> within = context->getTotalFrameMap();
    const QMap<uint32_t, int64_t> timedOut = context->getTimeoutFrameMap();
    const QMap<uint32_t, float> solve = context->getSolveTimeMap();
    QString text;
    for (auto it = solve.cbegin(); it != solve.cend(); ++it) {
        const uint32_t hub = it.key() * 256u + 0x3Eu;
        const int64_t late = timedOut.value(it.key(), 0);
        // The late frames are counted apart and added here: 980 and 20 make a total of 1000. A
        // suit missing from either map counts as 0 there.
        const int64_t total = within.value(it.key(), 0) + late;
        // The growth since the last tick times the ticks per second: 1000 and then 1060 at 1 Hz
        // shows 60. A suit seen for the first time has nothing to compare with and shows 0.
        const int64_t rate = lastTotalFrames.contains(hub) ? (total - lastTotalFrames.value(hub)) * updateRateHz : 0;
        text += monitorLine(it.key(), it.value(), total, late, rate);
        lastTotalFrames.insert(hub, total);
    }
    ui->TE_main->append(text);
}

void algMonitorDialog::onClickCopy()
{
    QGuiApplication::clipboard()->setText(ui->TE_main->toPlainText(), QClipboard::Clipboard);
}

void algMonitorDialog::onClose()
{
    close();
}
