// The pose-calibration dock: panel grid, start rules, the calibrate-all check and the finger
// angles arriving from another thread.
#include "docks/ActorOperationsDock.h"
#include "docks/StandInCalibrationPanel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Records what the dock calls on a panel so tests can read it back. A panel built with refuses set
// counts start requests but never begins calibrating on its own; tests can also write calibrating
// directly to act as the operator or to end a calibration.
class FakePanel : public CalibrationPanel
{
public:
    explicit FakePanel(QWidget* parent, bool refuses = false) : CalibrationPanel(parent), refuses(refuses) {}
    void setCurrentActor(std::uint32_t s, const QString& n, SuitCreatePolity, int, int) override
    {
        suit = s;
        name = n;
        ++binds;
    }
    void onAutoStartCalibration() override
    {
        ++starts;
        // A refused start still raises starts, so a test can tell a panel that was asked and
        // declined from one that was never asked.
        calibrating = !refuses;
    }
    bool isCalibrating() const override { return calibrating; }
    void onSetStandardStatus(const QString& s) override { status = s; }
    // Each side is stored only when its flag is set, so an angle sent for an unflagged side leaves
    // the old value and shows up as a mix-up if it does land.
    void setSliderFigureAngleStretch(bool l, bool r, int la, int ra) override
    {
        if (l)
            leftStretch = la;
        if (r)
            rightStretch = ra;
    }
    void setSliderFigureAngleFist(bool l, bool r, int la, int ra) override
    {
        if (l)
            leftFist = la;
        if (r)
            rightFist = ra;
    }
    // The two flags are ignored and a null pointer is what marks a side as absent. Only element 2
    // is kept, so each array passed in needs at least three entries.
    void setSliderThumbFigureAngle(bool, bool, const int* l, const int* r) override
    {
        if (l)
            leftThumbZ = l[2];
        if (r)
            rightThumbZ = r[2];
    }
    void setBackToOriginEnabled(bool e) override { backToOrigin = e; }
    // Goes on through the normal start, so a calibration requested by type also counts in starts
    // and obeys refuses.
    void onAppleCalTypeToCalibration(int type) override
    {
        appliedType = type;
        onAutoStartCalibration();
    }

    bool refuses;
    std::uint32_t suit = 0;
    QString name, status;
    int binds = 0, starts = 0, appliedType = 0;
    // backToOrigin begins true so that a panel reads false only after the dock has told it so.
    bool calibrating = false, backToOrigin = true;
    int leftStretch = 0, rightStretch = 0, leftFist = 0, rightFist = 0, leftThumbZ = 0, rightThumbZ = 0;
};

// Holds a dock whose panels are all FakePanels and whose console lines are collected in a list.
// The callbacks capture this, so a Rig must stay where it was built.
struct Rig
{
    Rig()
    {
        dock.setPanelFactory([this](QWidget* parent) {
            // refuseNext is read when the dock asks for a panel, so it has to be set before the
            // selection that creates that panel.
            auto* p = new FakePanel(parent, refuseNext);
            // Keeps the panels in order of creation. These are plain pointers that the rig doesn't
            // delete; the panel is handed its parent widget instead.
            made.push_back(p);
            return p;
        });
        dock.setConsole([this](const QString& line) { console << line; });
    }
    // The name carries the suit number in decimal, so suit 0x10 is selected as "Actor 16".
    void select(std::uint32_t suit) { dock.onCurrentActor(suit, QStringLiteral("Actor %1").arg(suit), SuitPolicyLiveSuit, 0, 0); }
    // The cast holds because the rig's factory makes nothing but FakePanels; a null from the dock
    // stays null.
    FakePanel* panelOf(std::uint32_t suit) { return static_cast<FakePanel*>(dock.panel(suit)); }

    ActorOperationsDock dock;
    std::vector<FakePanel*> made;
    QStringList console;
    bool refuseNext = false;
};
}  // namespace

TEST(ActorOperationsDock, PanelsFillTheGridTwoPerRowInOrderOfFirstSelection)
{
    Rig rig;
    // The spy has to exist before the first selection, since that selection already emits the
    // signal.
    QSignalSpy standard(&rig.dock, &ActorOperationsDock::startStandarding);
    // Deliberately not in numeric order: a grid sorted by suit would put 0x40 last, while order of
    // selection puts it at row 0, column 0.
    const std::uint32_t suits[] = {0x40, 0x10, 0x30, 0x20};
    const int expected[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    rig.select(suits[0]);
    EXPECT_EQ(standard.size(), 1);
    // isHidden reads the button's own hide state; isVisible would be false anyway because the dock
    // is never shown in this test.
    EXPECT_TRUE(rig.dock.calibrateAllButton()->isHidden());
    rig.select(suits[0]);
    EXPECT_EQ(standard.size(), 2);  // still one panel
    for (std::uint32_t s : {suits[1], suits[2], suits[3]})
        rig.select(s);
    // With more than one panel a selection no longer emits the signal, so the count stays at the
    // two from the single-panel phase.
    EXPECT_EQ(standard.size(), 2);
    EXPECT_FALSE(rig.dock.calibrateAllButton()->isHidden());
    for (int i = 0; i < 4; ++i) {
        // Starting at -1 means outputs left unwritten can't pass for a real cell.
        int row = -1, column = -1;
        ASSERT_TRUE(rig.dock.panelPosition(suits[i], row, column));
        EXPECT_EQ(row, expected[i][0]);
        EXPECT_EQ(column, expected[i][1]);
    }
    // Selecting a known suit again makes no panel, and latestPanel keeps meaning the last one
    // created, not the last one selected.
    rig.select(suits[0]);
    EXPECT_EQ(rig.made.size(), 4u);
    EXPECT_EQ(rig.dock.latestPanel(), rig.panelOf(suits[3]));
    EXPECT_FALSE(rig.dock.calibrateAllButton()->isHidden());
}

// A dock too narrow for two panels side by side stacks them one to a row, so that the view
// scrolls down to the next actor and never sideways; a wide dock puts two to a row again.
TEST(ActorOperationsDock, ANarrowDockStacksThePanels)
{
    Rig rig;
    for (std::uint32_t s : {0x10u, 0x20u, 0x30u}) {
        rig.select(s);
        // Two panels side by side need at least 600 pixels, so they fit in a 900 wide dock but not
        // in one of 360 or 500.
        rig.panelOf(s)->setMinimumSize(300, 400);
    }
    auto* area = rig.dock.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    // Handling one layout request can post another for an outer widget, so a few passes are run
    // before positions are read.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    // Narrow, wide, then narrow again, so the grid has to rearrange existing panels in both
    // directions.
    const struct { int width; int columns; } cases[] = {{360, 1}, {900, 2}, {500, 1}};
    rig.dock.resize(cases[0].width, 600);
    rig.dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.dock));
    for (const auto& c : cases) {
        rig.dock.resize(c.width, 600);
        settle();
        const std::uint32_t suits[] = {0x10, 0x20, 0x30};
        for (int i = 0; i < 3; ++i) {
            int row = -1, column = -1;
            ASSERT_TRUE(rig.dock.panelPosition(suits[i], row, column));
            // For the third panel, i = 2: at width 900 it belongs in row 2 / 2 = 1, column 2 % 2 =
            // 0; at width 500 in row 2, column 0.
            EXPECT_EQ(row, i / c.columns) << c.width << " " << i;
            EXPECT_EQ(column, i % c.columns) << c.width << " " << i;
        }
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << c.width;
    }
}

// The part of `panel` its scroll area shows.
static QRect shownPart(QWidget* panel, QScrollArea* area)
{
    // The panel's rectangle is moved into viewport coordinates and cut to the viewport, so a panel
    // scrolled out of sight gives an empty rectangle. The panel must be a descendant of the
    // viewport for mapTo to work.
    return QRect(panel->mapTo(area->viewport(), QPoint(0, 0)), panel->size()) & area->viewport()->rect();
}

// A dock narrower than two panels: from the second panel on a tab names each actor; clicking a tab
// brings that actor's panel into view, and scrolling marks the tab of the panel in view.
TEST(ActorOperationsDock, TabsNameEachPanelAndBringItIntoView)
{
    Rig rig;
    rig.select(0x10);
    QTabBar* tabs = rig.dock.panelTabs();
    EXPECT_TRUE(tabs->isHidden());
    rig.select(0x20);
    for (FakePanel* p : rig.made)
        p->setMinimumSize(480, 900);
    EXPECT_FALSE(tabs->isHidden());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Actor 16"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Actor 32"));

    rig.dock.resize(400, 600);
    rig.dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.dock));
    QCoreApplication::processEvents();
    auto* area = rig.dock.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    FakePanel* first = rig.panelOf(0x10);
    FakePanel* second = rig.panelOf(0x20);
    EXPECT_TRUE(shownPart(second, area).isEmpty());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(1))) << "the second tab is out of sight";
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A real mouse click at the tab's centre, so the tab bar's own event handling is part of what
    // is tested.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), 1);
    const QRect shown = shownPart(second, area);
    EXPECT_GE(shown.left(), 0);
    EXPECT_GT(shown.width(), area->viewport()->width() / 2);
    // A first panel that is wholly out of view has a shown width of 0 and passes too.
    EXPECT_LT(shownPart(first, area).width(), shown.width());

    // No events are processed between scrolling and the check, so the tab has to follow the scroll
    // bars' signals directly.
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A third panel stands in the second row: its tab scrolls down to it.
    rig.select(0x30);
    rig.panelOf(0x30)->setMinimumSize(480, 900);
    for (int i = 0; i < 3; ++i) {  // the grid, the content and the scroll range follow in turn
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(tabs->count(), 3);
    tabs->setCurrentIndex(2);
    QCoreApplication::processEvents();
    const QRect third = shownPart(rig.panelOf(0x30), area);
    EXPECT_GE(third.top(), 0);
    EXPECT_GT(third.height(), area->viewport()->height() / 2);

    // A selection carries the actor's present name to its tab.
    rig.dock.onCurrentActor(0x20, QStringLiteral("Renamed"), SuitPolicyLiveSuit, 0, 0);
    // Still index 1: selecting a known actor updates its tab in place and doesn't move it.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Renamed"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("Renamed"));

    // Long names in a narrow dock are shortened with "…" so that every tab shows whole in the bar.
    for (std::uint32_t s : {0x10u, 0x20u, 0x30u})
        rig.dock.onCurrentActor(s, QStringLiteral("20261216_130316_Actor SN-14030%1E").arg(s, 2, 16, QLatin1Char('0')),
                                SuitPolicyLiveSuit, 0, 0);
    rig.dock.resize(300, 600);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
        EXPECT_TRUE(tabs->tabText(i).contains(QChar(0x2026))) << tabs->tabText(i).toStdString();
        // The tool tip keeps the beginning of the full name even though the tab text is shortened.
        EXPECT_TRUE(tabs->tabToolTip(i).startsWith(QStringLiteral("20261216_130316_Actor SN-14030"))) << i;
        texts << tabs->tabText(i);
    }
    texts.removeDuplicates();
    // The names differ only near their end, in the two hex digits of the suit ("10E", "20E",
    // "30E"), so shortening that dropped the end would make the tabs identical.
    EXPECT_EQ(texts.size(), 3) << "two tabs read alike";
}

TEST(ActorOperationsDock, AnEmptyNameClearsTheSelectionAndTouchesNoPanel)
{
    Rig rig;
    rig.select(0x1403);
    rig.dock.onCurrentActor(0x1403, QString(), SuitPolicyLiveSuit, 4, 7);
    // Starts at 1 so that the expected 0 proves the getter wrote it.
    std::uint32_t suit = 1;
    QString name;
    SuitCreatePolity policy = SuitPolicyLiveSuit;
    int index = 0, color = 0;
    rig.dock.getCurrentActor(suit, name, policy, index, color);
    EXPECT_EQ(suit, 0u);
    EXPECT_EQ(name, QStringLiteral("未选择"));
    EXPECT_EQ(int(policy), 6);
    // Index and colour are taken over from the call even though the selection itself is cleared.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(color, 7);
    EXPECT_EQ(rig.made.size(), 1u);
}

// Ticks are called by hand and no event loop runs, so the check moves only when the test says so:
// state 0 until all panels calibrate, 1 until none does, 2 for one more tick, then finished.
TEST(ActorOperationsDock, CalibrateAllWaitsUntilEveryPanelCalibratesAtOnce)
{
    struct Case {
        const char* name;
        std::vector<bool> refuses;
    } cases[] = {
        {"all start", {false, false}},
        {"one refuses", {false, true}},
        {"none start", {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (std::size_t i = 0; i < c.refuses.size(); ++i) {
            // Must come before the selection, which is when the factory reads it.
            rig.refuseNext = c.refuses[i];
            rig.select(0x100 + std::uint32_t(i));
        }
        // Created after the selections so that the signal from the first one isn't counted; the
        // single emission then belongs to the button.
        QSignalSpy standard(&rig.dock, &ActorOperationsDock::startStandarding);
        rig.dock.calibrateAllButton()->click();
        EXPECT_EQ(standard.size(), 1);
        for (FakePanel* p : rig.made)
            EXPECT_EQ(p->starts, 1);
        EXPECT_TRUE(rig.dock.isChecking());
        EXPECT_FALSE(rig.dock.calibrateAllButton()->isEnabled());
        const bool allStarted = std::find(c.refuses.begin(), c.refuses.end(), true) == c.refuses.end();
        if (!allStarted) {
            // A panel that is not calibrating holds the check in state 0, tick after tick.
            for (int tick = 0; tick < 3; ++tick)
                rig.dock.onCalibrationCheckTimeout();
            EXPECT_EQ(rig.dock.checkState(), 0);
            EXPECT_TRUE(rig.dock.isChecking());
            EXPECT_FALSE(rig.dock.calibrateAllButton()->isEnabled());
            EXPECT_TRUE(rig.console.isEmpty());
            // The operator starts the missing ones from their panels.
            for (FakePanel* p : rig.made)
                p->calibrating = true;
        }
        rig.dock.onCalibrationCheckTimeout();
        EXPECT_EQ(rig.dock.checkState(), 1);
        rig.dock.onCalibrationCheckTimeout();  // still calibrating
        EXPECT_EQ(rig.dock.checkState(), 1);
        // With one of two panels finished the state must stay at 1; it moves on only when no panel
        // is calibrating.
        rig.made[0]->calibrating = false;
        rig.dock.onCalibrationCheckTimeout();  // one still calibrating
        EXPECT_EQ(rig.dock.checkState(), 1);
        for (FakePanel* p : rig.made)
            p->calibrating = false;
        rig.dock.onCalibrationCheckTimeout();
        EXPECT_EQ(rig.dock.checkState(), 2);
        EXPECT_FALSE(rig.dock.calibrateAllButton()->isEnabled());
        rig.dock.onCalibrationCheckTimeout();
        EXPECT_TRUE(rig.dock.calibrateAllButton()->isEnabled());
        EXPECT_FALSE(rig.dock.isChecking());
        // One line per transition over the whole run, so waiting ticks print nothing. The last
        // line is compared by its start only.
        ASSERT_EQ(rig.console.size(), 3);
        EXPECT_EQ(rig.console[0], QStringLiteral("All in Calibrating\r\n"));
        EXPECT_EQ(rig.console[1], QStringLiteral("All out Calibrating\r\n"));
        EXPECT_TRUE(rig.console[2].startsWith(QStringLiteral("All cali Complete ")));
    }
}

TEST(ActorOperationsDock, ARemoteCalibrationGoesToTheNamedSuitsPanel)
{
    Rig rig;
    rig.select(0x10);
    rig.select(0x20);
    // Suit 0x20 is the current selection here, so the call has to find its panel by suit number
    // and not use the selected or newest one.
    rig.dock.onCurrentActorCal(0x10, QStringLiteral("Actor 16"), CalibrationPanel::CalTypeArm, SuitPolicyLiveSuit, 3);
    EXPECT_EQ(rig.panelOf(0x10)->appliedType, CalibrationPanel::CalTypeArm);
    EXPECT_EQ(rig.panelOf(0x20)->appliedType, 0);
    std::uint32_t suit = 0;
    QString name;
    SuitCreatePolity policy{};
    int index = 0, color = 0;
    rig.dock.getCurrentActor(suit, name, policy, index, color);
    EXPECT_EQ(suit, 0x10u);
    // A remote calibration also changes the current actor, and its index becomes -1 in place of
    // the 0 given by the selections.
    EXPECT_EQ(index, -1);
}

TEST(ActorOperationsDock, BackToOriginFollowsRecordingOnEveryPanelIncludingLaterOnes)
{
    Rig rig;
    rig.select(0x10);
    rig.select(0x20);
    rig.dock.setBackToOriginEnabled(false);
    // Created while the button is disabled; as a FakePanel starts with true, false here proves the
    // dock passes its present state to new panels.
    rig.select(0x30);
    for (FakePanel* p : rig.made)
        EXPECT_FALSE(p->backToOrigin);
    rig.dock.setBackToOriginEnabled(true);
    for (FakePanel* p : rig.made)
        EXPECT_TRUE(p->backToOrigin);
}

TEST(ActorOperationsDock, FingerAnglesFromAnotherThreadLandOnTheirSuitsSliders)
{
    Rig rig;
    rig.select(0x10);
    // A suit without a panel is turned down with false.
    EXPECT_FALSE(rig.dock.setFigureStrenchAngle(0x99, false, true, 0, 30));
    constexpr int Rounds = 300;  // 0.3 s at 1 kHz
    std::atomic<int> progress{0};
    std::atomic<int> accepted{0};
    std::thread pose([&] {
        int thumb[3] = {1, 2, 3};
        for (int i = 0; i < Rounds; ++i) {
            // Even rounds go to 0x20, which has no panel at first, and odd rounds to 0x10.
            const std::uint32_t suit = (i % 2) ? 0x10 : 0x20;
            // Each call sends its own value per suit: 16, 17 and 18 for 0x10, and 32, 33 and 34
            // for 0x20. An angle on the wrong slider or panel therefore shows. The returned bool
            // adds 0 or 1 to accepted.
            accepted += rig.dock.setFigureStrenchAngle(suit, true, false, int(suit), 0);
            accepted += rig.dock.setFigureFistAngle(suit, false, true, 0, int(suit) + 1);
            thumb[2] = int(suit) + 2;
            accepted += rig.dock.setFigureThumbShowAngle(suit, true, false, thumb, nullptr);
            // Written after the three calls, so a progress equal to Rounds means that all angles
            // have been handed over.
            progress = i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    bool added = false;
    while (progress.load() < Rounds) {
        // Waits for 75 of the 300 rounds, so that angles for 0x20 arrive both before and after its
        // panel exists.
        if (!added && progress.load() >= Rounds / 4) {
            rig.select(0x20);  // a panel added while angles arrive
            added = true;
        }
        // Keeps this thread delivering queued work while the other thread sends, as a running
        // application would.
        QCoreApplication::processEvents();
    }
    // Joined before any ASSERT that could leave the function, because destroying a joinable
    // std::thread ends the program.
    pose.join();
    ASSERT_TRUE(added);
    // Nothing more can be sent after the join, so this pass delivers whatever is still queued
    // before the values are read.
    QCoreApplication::processEvents();
    // Only a lower bound, since the number accepted for 0x20 depends on when its panel was added.
    EXPECT_GT(accepted.load(), 0);
    for (std::uint32_t suit : {0x10u, 0x20u}) {
        FakePanel* p = rig.panelOf(suit);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->leftStretch, int(suit));
        EXPECT_EQ(p->rightFist, int(suit) + 1);
        EXPECT_EQ(p->leftThumbZ, int(suit) + 2);
        EXPECT_EQ(p->rightStretch, 0);
    }
}

TEST(StandInCalibrationPanel, BindsShowsFingersAndRefusesToCalibrate)
{
    StandInCalibrationPanel panel;
    panel.onAutoStartCalibration();
    EXPECT_EQ(panel.refusedStarts(), 0);  // no actor bound
    panel.setCurrentActor(0x1403, QStringLiteral("Actor SN-1403003E"), SuitPolicyLiveSuit, 0, 0);
    panel.onSetStandardStatus(QStringLiteral("未校准"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("未校准"));
    // Applying a type ends in the same refused start, and with an actor bound it is now counted.
    panel.onAppleCalTypeToCalibration(CalibrationPanel::CalTypeBody);
    EXPECT_EQ(panel.refusedStarts(), 1);
    EXPECT_FALSE(panel.isCalibrating());
    EXPECT_FALSE(panel.noticeText().isEmpty());
    const int thumb[3] = {5, -6, 7};
    // The null left array goes with a false flag; only the right thumb's sliders are set, Y from
    // element 1.
    panel.setSliderThumbFigureAngle(false, true, nullptr, thumb);
    panel.setSliderFigureAngleFist(true, false, 40, 99);
    EXPECT_EQ(panel.sliderValue(StandInCalibrationPanel::RightThumbY), -6);
    EXPECT_EQ(panel.sliderValue(StandInCalibrationPanel::LeftFist), 40);
    // The 99 passed for the unflagged right side must not reach its slider.
    EXPECT_EQ(panel.sliderValue(StandInCalibrationPanel::RightFist), 0);
    panel.setBackToOriginEnabled(false);
    EXPECT_FALSE(panel.backToOriginButton()->isEnabled());
}
