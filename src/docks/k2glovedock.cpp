/*
 * Feeds a log view and two charts from sources on other threads and does the widget work on the
 * dock's own. Log lines come through onNewNetLog to appendLogLine. onCurrentActor drops the suit
 * followed so far, finds the new one through m_findSuit and then has two inputs: the suit's queued
 * status signal, which drives the level chart, and a timer that polls the lost-frame bytes. m_suit
 * is the shared state: while it is null, both handlers leave the charts alone, and as a QPointer
 * it also goes null when the suit is destroyed.
 */
#include "docks/k2glovedock.h"

#include "core/GlobalContext.h"
#include "core/tables/StartupGlobals.h"
#include "core/tables/StyleSheets.h"
#include "devices/net/NetLog.h"
#include "devices/net/llnet.h"
#include "widgets/GLLostFrameWidget.h"
#include "widgets/GLSigLevelWidget.h"

#include "ui_k2glovedock.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QScrollBar>
#include <QThread>
#include <QTime>

namespace {

const char* levelColour(int level)
{
    switch (level) {
    case K2_LogLevel_Info:
        return "#0000FF";
    case K2_LogLevel_Error:
        return "#FF0000";
    default:
        return "#000000";  // normal, and any level outside 0..2
    }
}

MotionCaptureSuit* findNetworkSuit(std::uint32_t suitNumber)
{
    llnet* net = GlobalContext::instance()->getLlnet();
    return net ? net->findSuit(suitNumber) : nullptr;
}

}  // namespace

k2glovedock::k2glovedock(QWidget* parent)
    : QDockWidgetHelp(true, parent), ui(std::make_unique<Ui::k2glovedock>()), m_findSuit(findNetworkSuit)
{
    ui->setupUi(this);
    registerMotionCaptureSuitMetaTypes();
    ui->PTE_log->setMaximumBlockCount(MaxLogLines);
    ui->PB_logClear->setStyleSheet(PushButtonStyleRadius5);
    ui->PB_logCopy->setStyleSheet(PushButtonStyleRadius5);
    connect(ui->PB_logClear, &QPushButton::clicked, this, &k2glovedock::onClearLog);
    connect(ui->PB_logCopy, &QPushButton::clicked, this, &k2glovedock::onCopyLog);

    m_lostFrame = new GLLostFrameWidget(&m_lostFramePainter, ui->TB_LostFrame);
    ui->GL_lostFrame->addWidget(m_lostFrame, 0, 0);
    m_sigLevel = new GLSigLevelWidget(&m_sigLevelPainter, ui->TB_SigLevel);
    ui->GL_sigLevel->addWidget(m_sigLevel, 0, 0);
    connect(ui->TW_pages, &QTabWidget::currentChanged, this, [this](int) { refreshSigLevelRect(); });

    m_lostFrameTimer.setInterval(LostFrameTimerMs);
    connect(&m_lostFrameTimer, &QTimer::timeout, this, &k2glovedock::onLostFrameTimer);

    attachNetLog(&netLog());
}

// Cuts the inputs before the members their handlers use are destroyed; QObject itself would drop
// the connections only after that.
k2glovedock::~k2glovedock()
{
    m_lostFrameTimer.stop();
    disconnect(m_statusConnection);
    disconnect(m_netLogConnection);
}

void k2glovedock::showTab(int page)
{
    if (page >= 0 && page <= 2)
        ui->TW_pages->setCurrentIndex(page);
}

int k2glovedock::currentTab() const
{
    return ui->TW_pages->currentIndex();
}

void k2glovedock::setSuitFinder(SuitFinder finder)
{
    m_findSuit = std::move(finder);
}

// The old connection goes first, so attaching the same log again does not double its lines; null
// only detaches. The connection is queued, so lineAdded may be emitted from another thread.
void k2glovedock::attachNetLog(NetLog* log)
{
    disconnect(m_netLogConnection);
    if (log)
        m_netLogConnection = connect(log, &NetLog::lineAdded, this, &k2glovedock::onNewNetLog, Qt::QueuedConnection);
}

std::array<int, 17> k2glovedock::levelsFromStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses)
{
    std::array<int, 17> levels{};
    for (std::size_t i = 0; i < levels.size() && i < statuses.size(); ++i) {
        const auto& s = statuses[i];
        const int level = s.signalLevel();
        // Levels 120 online, 50 offline and -3 online become 100, 0 and 0. Places past the end of
        // a short list keep the 0 they were initialised with, and an eighteenth status is ignored.
        levels[i] = (s.online() == 0 || level < 0) ? 0 : std::min(level, 100);
    }
    return levels;
}

QString k2glovedock::logText() const
{
    return ui->PTE_log->toPlainText();
}

int k2glovedock::logLineCount() const
{
    // An empty document still has one block, so blockCount alone would give 1 for an empty log.
    return ui->PTE_log->document()->isEmpty() ? 0 : ui->PTE_log->document()->blockCount();
}

QRect k2glovedock::lostFrameLayoutGeometry() const
{
    return ui->GL_lostFrame->geometry();
}

void k2glovedock::onNewNetLog(QString text, int level)
{
    if (QThread::currentThread() != thread()) {
        // A widget operation: hand the line to the dock's own thread. A dock destroyed meanwhile
        // drops it.
        QMetaObject::invokeMethod(
            this, [this, text = std::move(text), level] { appendLogLine(text, level); }, Qt::QueuedConnection);
        return;
    }
    appendLogLine(text, level);
}

void k2glovedock::appendLogLine(const QString& text, int level)
{
    // Line breaks go so that one message stays one block, the unit MaxLogLines counts: "a\r\nb"
    // becomes "a b". The three-argument arg fills its places in one pass, so a "%1" inside the
    // message is left as it is.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' '));
    escaped.remove(QLatin1Char('\r'));
    ui->PTE_log->appendHtml(QStringLiteral("<span style=\"color:%1\">[%2] %3</span>")
                                .arg(QLatin1String(levelColour(level)),
                                     QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), escaped));
    QScrollBar* bar = ui->PTE_log->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void k2glovedock::onClearLog()
{
    ui->PTE_log->clear();
}

void k2glovedock::onCopyLog()
{
    QApplication::clipboard()->setText(ui->PTE_log->toPlainText());
}

void k2glovedock::onCurrentActor(uint32_t suitNumber, QString, SuitCreatePolity policy, int, int)
{
    stopFollowing();
    MotionCaptureSuit* suit = (policy == SuitPolicyLiveSuit && m_findSuit) ? m_findSuit(suitNumber) : nullptr;
    if (!suit) {
        m_sigLevel->setLevels({});
        m_lostFrame->setLostFrameBits(QByteArray());
        return;
    }
    m_suit = suit;
    // The suit reports from the capture thread; the levels are taken in the GUI thread.
    m_statusConnection = connect(suit, &MotionCaptureSuit::sensorStatusChanged, this,
                                 &k2glovedock::onSensorStatus, Qt::QueuedConnection);
    // m_suit must be set by now, as both handlers return on null. Calling them directly fills the
    // charts at once instead of after the next report and the first 500 ms tick.
    onSensorStatus(suit->getSensorStatusVec());
    m_lostFrameTimer.start();
    onLostFrameTimer();
}

void k2glovedock::stopFollowing()
{
    disconnect(m_statusConnection);
    m_statusConnection = {};
    m_suit.clear();
    m_lostFrameTimer.stop();
}

void k2glovedock::onSensorStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses)
{
    if (m_suit.isNull())
        return;  // a report queued before the selection changed
    refreshSigLevelRect();
    m_sigLevel->setLevels(levelsFromStatus(statuses));
}

void k2glovedock::onLostFrameTimer()
{
    if (m_suit.isNull()) {
        m_lostFrameTimer.stop();
        return;
    }
    m_lostFrame->setDrawRect(ui->GL_lostFrame->geometry());
    m_lostFrame->setLostFrameBits(m_suit->getTotalFrameQueueAll());
}

void k2glovedock::refreshSigLevelRect()
{
    const QRect rect = ui->GL_sigLevel->geometry();
    // A layout that has had no geometry yet gives a null rectangle; the chart then keeps the one
    // it has.
    if (!rect.isNull())
        m_sigLevel->setDrawRect(rect);
}

void k2glovedock::closeEvent(QCloseEvent* event)
{
    // The close stays accepted, so the dock hides; the main window learns of it by the signal.
    event->accept();
    emit sigLogDockClose();
}

void k2glovedock::resizeEvent(QResizeEvent* event)
{
    QDockWidgetHelp::resizeEvent(event);
    // The timer passes the lost-frame rectangle just while a suit is followed, so a resize without
    // one has to pass it here.
    const QRect rect = ui->GL_lostFrame->geometry();
    if (!rect.isNull() && rect != LostFrameLayoutRect) {
        m_lostFrame->setDrawRect(rect);
        LostFrameLayoutRect = rect;
    }
    refreshSigLevelRect();
}
