/*
 * Drives MainView through its child widgets and actions, found by object name, and reads the
 * results back from the view, the camera manipulator, the floor nodes and the actors. Tests that
 * need a replay or a recorder build them as locals and hand them over through GlobalContext before
 * the view is made; the fixture clears those process-wide pointers after each test. Clicks,
 * triggers and timeouts are called directly, so their effects can be checked on the next line.
 * Only the camera drag test shows its window.
 */
#include "SceneTestSupport.h"

#include "../takes/TakeFileTestSupport.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "core/GlobalContext.h"
#include "scene/MainView.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/ToolkitDraw.h"
#include "scene/setBackgroundColor.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "widgets/QPRButton.h"

#include <QAction>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// A live actor the recorder knows (its connection shown).
struct LiveActor
{
    // Mode 2 is the state the tests expect of a computing live actor: a switch to replay must
    // bring it to 0, and a switch back to live must restore 2.
    LiveActor() : connection(new ModelConnection)
    {
        ActorCreateInfo info;
        info.name = "live";
        info.suitNumber = 7;
        actor = new ActorModel(info);
        connection->setActorModel(actor);
        connection->setMode(2);
    }
    // Detaching in the destructor body runs while both members still exist; after it the actor
    // reference goes first, then the connection, in reverse order of declaration.
    ~LiveActor() { connection->detachActor(); }
    QSharedPointer<ModelConnection> connection;
    osg::ref_ptr<ActorModel> actor;
};

class MainViewTest : public ::testing::Test
{
protected:
    // The test body's locals are already destroyed when this runs, so the context would otherwise
    // keep pointers to a dead replay or recorder. The dialog runner is static and may capture
    // locals by reference, so it is reset here as well.
    void TearDown() override
    {
        GlobalContext* context = GlobalContext::instance();
        context->setAnimationReplay(nullptr);
        context->setAnimationRecordManage(nullptr);
        MainView::setDialogRunner({});
    }
    // The lookup is recursive and matches type as well as object name, so a widget that changes
    // class is no longer found. EXPECT is used because gtest's ASSERT macros cannot be used in a
    // function that returns a value; on a miss the failure names the child and null is returned.
    template <typename T>
    T* child(MainView& view, const char* name)
    {
        T* w = view.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    SceneFiles files;
};

TEST_F(MainViewTest, WorksAloneWithNoNeighbours)
{
    MainView view;
    QSignalSpy playMode(&view, &MainView::sigSetPlayMode);
    EXPECT_EQ(view.getMode(), 0);
    view.setReplayMode(true);
    EXPECT_EQ(view.getMode(), 1);
    EXPECT_EQ(playMode.count(), 1);
    // No follow selector: following stays off.
    auto* follow = child<QToolButton>(view, "PB_follow");
    // The click toggles the checkable button first; with no selector to agree, the view has to
    // take the check mark back.
    follow->click();
    EXPECT_FALSE(follow->isChecked());
    EXPECT_FALSE(view.getViewerWidget()->getMainManipulator()->isFollowing());
    // The view is never shown here, so isVisible() would be false for every child; isVisibleTo()
    // tells whether the button itself is hidden.
    EXPECT_FALSE(child<QToolButton>(view, "toolButton_5")->isVisibleTo(&view));
}

// Live and replay mode: texts, marks, actors, the pose steps' mode, the camera dock's play mode.
TEST_F(MainViewTest, LiveReplayTable)
{
    QTemporaryDir takes;
    const QString take = takes.filePath("walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 10, 0.0));
    AnimationReplay replay;
    replay.setSelectAnimation(false, take);
    osg::ref_ptr<ActorModel> replayed = replay.getAnimationActor(take);
    ASSERT_TRUE(replayed.valid());
    AnimationRecordManage recorder;
    LiveActor live;
    recorder.addModelConnections(live.connection);
    GlobalContext::instance()->setAnimationReplay(&replay);
    GlobalContext::instance()->setAnimationRecordManage(&recorder);

    MainView view;
    QSignalSpy playMode(&view, &MainView::sigSetPlayMode);
    auto* modeButton = child<QPushButton>(view, "PB_liveOrReplayMode");
    auto* liveAction = child<QAction>(view, "_NormalModelAction");
    auto* replayAction = child<QAction>(view, "_ReplayModelAction");
    // The initial text starts with a space, while the texts expected after a switch do not.
    EXPECT_EQ(modeButton->text(), QString::fromUtf8(" 实时模式"));
    EXPECT_TRUE(liveAction->isChecked());

    // The rows run in order on one view that starts live, so each is a real change of mode, and
    // the third proves that replay can be entered again after a return to live. A node mask of 0
    // hides an actor's root and 1 shows it: in replay the live actor has 0 and the replayed one 1.
    const struct
    {
        bool replay;
        const char* text;
        int mode;
        unsigned liveMask, replayMask;
    } cases[] = {{true, "回放模式", 1, 0, 1}, {false, "实时模式", 0, 1, 0}, {true, "回放模式", 1, 0, 1}};
    for (const auto& c : cases) {
        if (c.replay)
            replayAction->trigger();
        else
            liveAction->trigger();
        EXPECT_EQ(modeButton->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(view.getMode(), c.mode);
        EXPECT_EQ(view.viewModeState()->mode(), c.mode);
        EXPECT_EQ(replayAction->isChecked(), c.replay);
        EXPECT_EQ(liveAction->isChecked(), !c.replay);
        EXPECT_EQ(live.actor->getRootNode()->getNodeMask(), c.liveMask);
        EXPECT_EQ(live.connection->getMode(), c.replay ? 0 : 2);
        EXPECT_EQ(replayed->getRootNode()->getNodeMask(), c.replayMask);
        ASSERT_FALSE(playMode.isEmpty());
        EXPECT_EQ(playMode.takeLast().at(0).toInt(), c.mode);
    }
}

// A view built after another one was left in replay mode (a second window of the same process)
// starts live; a view handed a state switches that one, and the live actors' pose steps reading
// it stand still only while it replays.
TEST_F(MainViewTest, ANewViewStartsLiveAndSwitchesTheStateItIsHanded)
{
    {
        // The earlier view is gone before the next is built, so a mode kept outside the view would
        // show up as a wrong start value.
        MainView earlier;
        earlier.setReplayMode(true);
        ASSERT_EQ(earlier.getMode(), 1);
    }
    MainView view;
    EXPECT_EQ(view.getMode(), 0);
    auto state = std::make_shared<ViewModeState>();
    view.setViewModeState(state);
    // Compares the pointers: the view must hold the very state it was given, since the pose steps
    // read that object.
    EXPECT_EQ(view.viewModeState(), state);
    EXPECT_TRUE(view.setReplayMode(true));
    EXPECT_TRUE(state->isReplay());
    EXPECT_TRUE(view.setReplayMode(false));
    EXPECT_FALSE(state->isReplay());
}

// While the recorder records or counts down, replay mode is refused with its reason: the live
// actors stay shown and computing; live mode may always be asked for.
TEST_F(MainViewTest, ReplayIsRefusedWhileTheRecorderHoldsTheLiveActors)
{
    AnimationRecordManage recorder;
    LiveActor live;
    recorder.addModelConnections(live.connection);
    GlobalContext::instance()->setAnimationRecordManage(&recorder);
    recorder.showLiveActors(true);
    MainView view;
    QSignalSpy refused(&view, &MainView::sigModeRefused);
    auto* replayAction = child<QAction>(view, "_ReplayModelAction");
    recorder.setCountingDown(true);
    EXPECT_EQ(recorder.activity(), AnimationRecordManage::Activity::CountingDown);
    replayAction->trigger();
    EXPECT_EQ(view.getMode(), 0);
    // Triggering a checkable action sets its mark before the view can refuse, so the refusal must
    // also restore the mark.
    EXPECT_FALSE(replayAction->isChecked());
    EXPECT_EQ(live.connection->getMode(), 2);
    ASSERT_EQ(refused.count(), 1);
    // Compared while the countdown is still on, because the reason becomes empty once it ends.
    EXPECT_EQ(refused.takeFirst().at(0).toString(), recorder.busyReason());
    EXPECT_FALSE(recorder.busyReason().isEmpty());
    EXPECT_TRUE(view.setReplayMode(false));
    recorder.setCountingDown(false);
    EXPECT_TRUE(recorder.busyReason().isEmpty());
    EXPECT_TRUE(view.setReplayMode(true));
    EXPECT_EQ(live.connection->getMode(), 0);
}

TEST_F(MainViewTest, RecordingForcesLiveLocksTheModeAndBlinks)
{
    MainView view;
    auto* modeButton = child<QPushButton>(view, "PB_liveOrReplayMode");
    auto* shower = child<QWidget>(view, "MainShower");
    auto* header = child<QWidget>(view, "WDT_TopHeader");
    // Starts from replay mode so that the forced return to live is visible.
    view.setReplayMode(true);
    view.setRecordBtnStatus(true);
    EXPECT_EQ(view.getMode(), 0);
    EXPECT_FALSE(modeButton->isEnabled());
    EXPECT_TRUE(view.isBlinking());

    // Blink level after n ticks.
    const struct
    {
        int ticks;
        int level;
    } cases[] = {{1, 5}, {19, 100}, {20, 0}, {20, 100}};
    // Ticks add up over the rows at 5 per tick: 1 tick gives 5, 20 give 100, 40 are back at 0, 60
    // are at 100 again.
    for (const auto& c : cases) {
        for (int i = 0; i < c.ticks; ++i)
            view.handleTimeout();
        EXPECT_EQ(view.blinkLevel(), c.level);
    }
    // One tick past the peak lowers the level from 100 to 95, the green and blue value in both
    // expected colours.
    view.handleTimeout();
    EXPECT_EQ(shower->styleSheet(), QString("border-color: rgb(255,95,95);\nborder-width: 1px;\nborder-style: solid;"));
    EXPECT_EQ(header->styleSheet(), QString("background-color: rgb(255,95,95);"));

    view.setRecordBtnStatus(false);
    EXPECT_TRUE(modeButton->isEnabled());
    EXPECT_FALSE(view.isBlinking());
    EXPECT_TRUE(shower->styleSheet().isEmpty());
    EXPECT_TRUE(header->styleSheet().isEmpty());
}

TEST_F(MainViewTest, ViewMenuGridMenuAndFloor)
{
    MainView view;
    auto* mainAct = child<QAction>(view, "MainViewAct");
    auto* fourAct = child<QAction>(view, "fourViewAct");
    EXPECT_TRUE(mainAct->isChecked());
    fourAct->trigger();
    EXPECT_TRUE(fourAct->isChecked());
    EXPECT_FALSE(mainAct->isChecked());
    EXPECT_TRUE(view.getViewerWidget()->getViewManage()->isFourViews());
    mainAct->trigger();
    EXPECT_TRUE(mainAct->isChecked());
    EXPECT_FALSE(view.getViewerWidget()->getViewManage()->isFourViews());

    osg::Geode* floor = view.getViewerWidget()->getFloorGroup()->getChild(0)->asGeode();
    auto* floorAct = child<QAction>(view, "showFloorAction");
    EXPECT_TRUE(floorAct->isChecked());
    floorAct->trigger();
    EXPECT_EQ(floor->getDrawable(0)->getNodeMask(), 0u);
    floorAct->trigger();
    EXPECT_EQ(floor->getDrawable(0)->getNodeMask(), 1u);

    const char* grids[] = {"smallGrid0_0Action", "smallGrid0_1Action", "smallGrid0_2Action",
                           "smallGrid0_25Action", "smallGrid0_5Action"};
    // Grid n is drawable 2 + n of the floor geode, and n = 0 means no grid. For n = 3, drawable 5
    // has mask 1 and drawables 3, 4 and 6 have 0; the last round, n = 0, must leave all four
    // hidden.
    for (int n = 4; n >= 0; --n) {
        child<QAction>(view, grids[n])->trigger();
        for (int g = 1; g <= 4; ++g)
            EXPECT_EQ(floor->getDrawable(2 + g)->getNodeMask(), g == n ? 1u : 0u) << grids[n];
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(child<QAction>(view, grids[other])->isChecked(), other == n);
    }
}

TEST_F(MainViewTest, FollowButtonAsksTheActorList)
{
    MainView view;
    std::vector<bool> asked;
    bool rowSelected = false;
    // The selector's answer decides whether following starts. It reads rowSelected by reference,
    // so changing the flag later changes the answer.
    view.setFollowSelector([&](bool on) {
        asked.push_back(on);
        return on && rowSelected;
    });
    auto* follow = child<QToolButton>(view, "PB_follow");
    MCManipulator* camera = view.getViewerWidget()->getMainManipulator();
    follow->click();  // no row: stays off
    EXPECT_FALSE(follow->isChecked());
    EXPECT_FALSE(camera->isFollowing());
    rowSelected = true;
    follow->click();
    EXPECT_TRUE(follow->isChecked());
    EXPECT_TRUE(camera->isFollowing());
    follow->click();
    EXPECT_FALSE(camera->isFollowing());
    // The refused first click left the button unchecked, so the second asks for true again; only
    // the third asks for false.
    EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
}

TEST_F(MainViewTest, BackgroundButtonRunsTheColourDialog)
{
    MainView view;
    int runs = 0;
    // The runner receives the dialog in place of a user and presses its save button, which must
    // write the colour file.
    MainView::setDialogRunner([&](QDialog& dialog) {
        ++runs;
        EXPECT_EQ(dialog.objectName(), QString("setBackgroundColor"));
        EXPECT_EQ(dialog.parent(), nullptr);
        dialog.findChild<QPushButton*>("pushButton_color_save")->click();
    });
    child<QPushButton>(view, "PB_bgColor")->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QFile::exists(files.colorPath));
}

TEST_F(MainViewTest, ToolButtonDragsTheCameraThroughTheView)
{
    MainView view;
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* roll = child<QPRButton>(view, "PB_roll");
    MCManipulator* camera = view.getViewerWidget()->getMainManipulator();
    const osg::Quat q0 = camera->orientation();
    QTest::mousePress(roll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(view.getViewerWidget()->isDragHeld());
    // A move over the button is not taken by it: it reaches the view, which drags the camera.
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 5), roll->mapToGlobal(QPoint(25, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the camera can be compared on the next line. The move is 20
    // pixels right of the press point, with the left button held.
    QApplication::sendEvent(roll, &move);
    EXPECT_FALSE(camera->orientation() == q0);
    QTest::mouseRelease(roll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(view.getViewerWidget()->isDragHeld());
    // An override cursor is application-wide, so one left behind by the drag would outlive this
    // view.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
