/*
 * Drives the dock that shows the network log, the lost-frame chart and the signal levels of the
 * selected suit. Log lines may come from another thread and appear only once the GUI thread
 * handles its events, so the tests call settle() between sending and checking. The chart tests
 * feed the dock from a simulated suit through a finder function and onCurrentActor(), then compare
 * the widgets with the suit's own data. The clipboard, netLog() and LostFrameLayoutRect are shared
 * beyond a single dock, and the resize test resets the last of these itself.
 */
#include "docks/k2glovedock.h"

#include "NetRig.h"
#include "core/tables/StartupGlobals.h"
#include "devices/net/NetLog.h"
#include "widgets/GLLostFrameWidget.h"
#include "widgets/GLSigLevelWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr std::uint32_t SuitNumber = 0x140300;

// Handles what is queued now, in three passes so that events posted by earlier ones are handled
// too. It does not wait for timers that are not yet due.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QPlainTextEdit* logView(k2glovedock& dock)
{
    return dock.findChild<QPlainTextEdit*>(QStringLiteral("PTE_log"));
}

// The text colour of the last line's text.
QColor lastLineColour(k2glovedock& dock)
{
    QTextCursor cursor(logView(dock)->document()->lastBlock());
    // charFormat() describes the character before the cursor, so from the end of the block it
    // gives the colour of the message itself.
    cursor.movePosition(QTextCursor::EndOfBlock);
    return cursor.charFormat().foreground().color();
}

}  // namespace

TEST(k2glovedock, ShowTabSelectsThreePagesOnly)
{
    k2glovedock dock;
    auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("TW_pages"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("日志"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("丢帧检测"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("信号质量"));
    // The round ends on page 2, which the refused numbers below must leave selected.
    for (int page : {1, 2, 0, 2}) {
        dock.showTab(page);
        EXPECT_EQ(dock.currentTab(), page);
    }
    for (int page : {-1, 3, 100}) {
        dock.showTab(page);
        EXPECT_EQ(dock.currentTab(), 2) << page;
    }
}

TEST(k2glovedock, ClosingEmitsTheCloseSignalAndHides)
{
    k2glovedock dock;
    dock.show();
    QSignalSpy spy(&dock, &k2glovedock::sigLogDockClose);
    EXPECT_TRUE(dock.close());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(dock.isVisible());
}

TEST(k2glovedock, LinesFromAWorkerThreadAreColouredEscapedAndCopied)
{
    k2glovedock dock;
    struct Case
    {
        int level;
        QColor colour;
    };
    // Levels 0, 1 and 2 have their own colours; 7 and -1 lie outside them on both sides and fall
    // back to the black of level 0.
    const Case cases[] = {{0, QColor("#000000")}, {1, QColor("#0000FF")}, {2, QColor("#FF0000")}, {7, QColor("#000000")},
                          {-1, QColor("#000000")}};
    int appended = 0;
    for (const Case& c : cases) {
        // The thread is joined before the count is read, so the call has surely returned and the
        // line can only be waiting for the GUI thread. The join also keeps the captured references
        // valid.
        std::thread worker([&] { dock.onNewNetLog(QStringLiteral("<b>level</b> & %1").arg(c.level), c.level); });
        worker.join();
        EXPECT_EQ(dock.logLineCount(), appended) << "nothing is appended before the GUI thread runs";
        settle();
        EXPECT_EQ(dock.logLineCount(), ++appended);
        EXPECT_EQ(lastLineColour(dock), c.colour) << c.level;
    }
    const QStringList lines = dock.logText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    // The tags and the ampersand must appear as typed, not as markup; the optional minus sign lets
    // the line of level -1 match.
    const QRegularExpression stamped(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] <b>level</b> & -?\\d$"));
    for (const QString& line : lines)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();

    dock.findChild<QPushButton*>(QStringLiteral("PB_logCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dock.logText());
    dock.findChild<QPushButton*>(QStringLiteral("PB_logClear"))->click();
    EXPECT_TRUE(dock.logText().isEmpty());
    // A Qt text document keeps one empty block even when cleared, so a count of 0 means that the
    // dock does not simply return the block count.
    EXPECT_EQ(dock.logLineCount(), 0);
}

TEST(k2glovedock, KeepsTheLastLines)
{
    k2glovedock dock;
    QPlainTextEdit* view = logView(dock);
    EXPECT_EQ(view->maximumBlockCount(), k2glovedock::MaxLogLines);
    EXPECT_EQ(k2glovedock::MaxLogLines, 5000);
    // The same cap, smaller, so the test stays quick.
    view->setMaximumBlockCount(50);
    for (int i = 0; i < 53; ++i)
        dock.onNewNetLog(QString::number(i), 0);
    EXPECT_EQ(dock.logLineCount(), 50);
    // The bracket of the time stamp is part of the match, so a line such as 13 or 23 would not
    // pass for 3.
    EXPECT_TRUE(dock.logText().section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("] 3")));
    EXPECT_TRUE(dock.logText().endsWith(QStringLiteral("] 52")));
}

TEST(k2glovedock, NetworkLogLinesReachTheLogPage)
{
    k2glovedock dock;
    // Nothing links this dock to the log here: it must have subscribed to netLog() itself when it
    // was built.
    std::thread worker([] { netLog().append(2, QStringLiteral("adapter eth9 cannot be opened")); });
    worker.join();
    settle();
    EXPECT_TRUE(dock.logText().endsWith(QStringLiteral("adapter eth9 cannot be opened")));
    EXPECT_EQ(lastLineColour(dock), QColor("#FF0000"));
}

TEST(k2glovedock, LevelsFromStatus)
{
    // raw[0] marks a node as online and raw[4] holds its signal as a signed byte. -5 is stored as
    // 251 and must be read back as negative to give 0, while 120 is cut to 100.
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses(47);
    const int signal[] = {50, -5, 120, 100, 0};
    for (int i = 0; i < 5; ++i) {
        statuses[i].raw[0] = 1;
        statuses[i].raw[4] = static_cast<std::uint8_t>(static_cast<std::int8_t>(signal[i]));
    }
    statuses[5].raw[4] = 80;  // offline
    const auto levels = k2glovedock::levelsFromStatus(statuses);
    const std::array<int, 6> expected{50, 0, 100, 100, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(levels[i], expected[i]) << i;
    // An empty status list must give zeros and not be read past its end.
    EXPECT_EQ(k2glovedock::levelsFromStatus({})[0], 0);
}

TEST(k2glovedock, FollowsTheSelectedSimulatedSuitAndStopsOnATakeRow)
{
    SimConfig config = SimConfig::suitsFrom(1, SuitNumber, false, SimMotion::Walk);
    config.seed = 7;
    config.lossProbability = 0.2;
    NetRig rig(config);
    rig.steps(120);
    MotionCaptureSuit* suit = rig.net.findSuit(SuitNumber);
    ASSERT_NE(suit, nullptr);

    k2glovedock dock;
    // The finder keeps a reference to rig, which is declared before the dock and so outlives it.
    dock.setSuitFinder([&rig](std::uint32_t n) { return rig.net.findSuit(n); });
    dock.onCurrentActor(SuitNumber, QStringLiteral("A"), SuitPolicyLiveSuit, 0, 0);
    EXPECT_TRUE(dock.isLostFrameTimerActive());
    // A later status record of the suit reaches the chart.
    dock.sigLevelWidget()->setLevels({});
    rig.steps(100);
    settle();
    const auto levels = dock.sigLevelWidget()->levels();
    // The expected level rises by 3 per node and wraps at 30: node 9 has 97, node 10 is back at 70
    // and node 16 has 88. All lie within 0 to 100, so the limits do not hide an error.
    for (int p = 0; p < 17; ++p)
        EXPECT_EQ(levels[p], 70 + (p * 3) % 30) << p;

    // One timer period passes the suit's lost-frame bytes and the layout geometry.
    dock.onLostFrameTimer();
    const QByteArray bits = dock.lostFrameWidget()->lostFrameBits();
    // 17 nodes with 100 bytes each, stored node after node, so the bytes of node p start at p *
    // 100.
    ASSERT_EQ(bits.size(), 1700);
    EXPECT_EQ(bits, suit->getTotalFrameQueueAll());
    EXPECT_EQ(dock.lostFrameWidget()->drawRect(), dock.lostFrameLayoutGeometry());
    bool lossSeen = false;
    // A zero byte stands for a lost frame; the search ends at the first node that has one.
    for (int row = 0; row < 17 && !lossSeen; ++row)
        lossSeen = bits.mid(row * 100, 100).count('\0') > 0;
    EXPECT_TRUE(lossSeen);

    // A take row clears both charts and stops the feed.
    dock.onCurrentActor(SuitNumber, QStringLiteral("take"), SuitPolicyReplay, 0, 0);
    EXPECT_FALSE(dock.isLostFrameTimerActive());
    EXPECT_FALSE(dock.isFollowingSuit());
    EXPECT_TRUE(dock.lostFrameWidget()->lostFrameBits().isEmpty());
    // The suit goes on sending after the switch, so levels that stay at 0 show that the dock has
    // stopped listening and was not merely cleared once.
    rig.steps(100);
    settle();
    for (int level : dock.sigLevelWidget()->levels())
        EXPECT_EQ(level, 0);

    // A live suit that the receiver does not know clears as well.
    dock.onCurrentActor(SuitNumber + 1, QStringLiteral("B"), SuitPolicyLiveSuit, 0, 0);
    EXPECT_FALSE(dock.isLostFrameTimerActive());
}

TEST(k2glovedock, ResizePassesANewLayoutGeometryOnce)
{
    // This global outlives the dock, so it is set to null here and again at the end to keep one
    // test's geometry out of another.
    LostFrameLayoutRect = QRect();
    k2glovedock dock;
    // Not laid out yet: the null geometry is neither passed on nor stored.
    QResizeEvent early(QSize(10, 10), QSize(5, 5));
    QApplication::sendEvent(&dock, &early);
    EXPECT_TRUE(LostFrameLayoutRect.isNull());
    EXPECT_TRUE(dock.lostFrameWidget()->drawRect().isEmpty());

    // A tab widget lays out only its current page, so the lost-frame page must be selected before
    // its geometry can be read.
    dock.showTab(1);
    dock.resize(900, 300);
    dock.show();
    settle();
    dock.resize(1000, 320);
    settle();
    const QRect geometry = dock.lostFrameLayoutGeometry();
    ASSERT_FALSE(geometry.isNull());
    EXPECT_EQ(LostFrameLayoutRect, geometry);
    EXPECT_EQ(dock.lostFrameWidget()->drawRect(), geometry);

    // A resize event that leaves the geometry as it is passes nothing.
    dock.lostFrameWidget()->setDrawRect(QRect(0, 0, 1, 1));
    QResizeEvent same(dock.size(), dock.size());
    QApplication::sendEvent(&dock, &same);
    EXPECT_EQ(dock.lostFrameWidget()->drawRect(), QRect(0, 0, 1, 1));
    LostFrameLayoutRect = QRect();
}
