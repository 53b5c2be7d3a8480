// The panel driven as a user drives it: a calibration started by a click and run tick by tick on
// the panel's own timer, what it shows per tick, the refused starts, binding while calibrating,
// held boxes, calibration type codes and calibrate-all with one panel refusing.
#include "panel_support.h"
#include "wearer.h"

#include "NetRig.h"
#include "actor/ActorModelCallback.h"
#include "devices/net/sim/SimulatedSource.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "widgets/QRoundProgressBar.h"

using namespace panel_test;

namespace {

// The cast drops any fraction, so the tests compare whole percentages of a pose hold.
int progress(PanelRig& r, const char* name) { return int(r.find<QRoundProgressBar>(name)->value()); }
QString statusStyle(PanelRig& r) { return r.find<QLabel>("label_standardStatusTime")->styleSheet(); }
// The click is delivered to the widget as a mouse event, so a disabled button ignores it; calling
// the panel's slot directly would skip that check. Looking the button up as QAbstractButton lets
// one helper serve every kind of button.
void click(PanelRig& r, const char* name) { QTest::mouseClick(r.find<QAbstractButton>(name), Qt::LeftButton); }

}  // namespace

// Each step lasts 8000 ms in ticks of 10 ms, which is 800 passes. In the body step a countdown
// fills 0 to 3000, the Z-Pose hold runs to 4000, the next countdown to 7000 and the I-Pose hold to
// 8000. The picture changes and a sound plays when a hold ends, not when it begins.
TEST(PanelCalibration, BodyAndArmShowCountdownsHoldsPicturesAndSoundPerTick)
{
    PanelRig r(7);
    Wearer w(3u, 20.0);
    r.panel->show();
    r.bind();
    // A new panel already has the body box checked, so this adds the arm step behind the body
    // step. It has to come before the click, because the boxes do not react while a calibration
    // runs.
    r.find<QCheckBox>("CBX_armCalibration")->setChecked(true);
    click(r, "PB_autoStartCalibration");
    // The loops below feed a running sequence, so the test stops here if the start was refused.
    ASSERT_TRUE(r.panel->isCalibrating());
    EXPECT_EQ(r.text("label_standardStatusTime"), shownStatus("3>Z-Pose"));
    EXPECT_EQ(statusStyle(r), QStringLiteral("font-size: 13px;border-radius: 3px;color:#000;"));
    EXPECT_EQ(r.panel->picturePath(), QStringLiteral("./Resources/Images/actor2.png"));
    EXPECT_EQ(r.text("StandardingTips"), QStringLiteral("校准中..."));

    // Step time t (ms) after the pass -> status, indicator, picture and sounds so far.
    const struct {
        // The loop below waits for ten times the tick count to equal this, so it must be a
        // multiple of 10, and the rows must stay in rising order because the sequence is not
        // rewound between them.
        int t;
        // The number before the pose is the remaining countdown in seconds, rounded up: at 2990 ms
        // only 10 ms are left and it still reads 1, and at 4010 ms the 2990 ms left read 3. During
        // a hold the pose stands alone.
        const char* status;
        int px;
        const char* bar;
        // The share of the 1000 ms hold that has passed: at 3500 ms it is (3500 - 3000) / 1000, or
        // 50. During a countdown it stays 0.
        int value;
        const char* picture;
        // A running total, since the recorded sounds are not cleared between rows.
        int sounds;
    } rows[] = {
        {1000, "2>Z-Pose", 13, "progressBar_ZPos", 0, "actor2", 0},
        {2990, "1>Z-Pose", 13, "progressBar_ZPos", 0, "actor2", 0},
        {3010, "Z-Pose", 13, "progressBar_ZPos", 1, "actor2", 0},
        {3500, "Z-Pose", 13, "progressBar_ZPos", 50, "actor2", 0},
        {4000, "Z-Pose", 13, "progressBar_ZPos", 100, "actor3", 1},
        {4010, "3>I-Pose", 13, "rProgressBar_IPos", 0, "actor3", 1},
        {7000, "I-Pose", 13, "rProgressBar_IPos", 0, "actor3", 1},
        {7600, "I-Pose", 13, "rProgressBar_IPos", 60, "actor3", 1},
    };
    // The step time counts the sequence's own ticks; the body step's time restarts with the arm step.
    for (const auto& row : rows) {
        // A sequence that stalls or skips the wanted tick leaves the loop after 2000 passes and
        // fails the checks below instead of hanging the test.
        for (int guard = 0; 10 * r.panel->sequence().tickCount() != row.t && guard < 2000; ++guard) {
            // The frames are made for the sequence's present state and handed to the item before
            // the pass, so the tick finds them there.
            r.rig.item->onNewNetDataVec(w.framesFor(r.panel->sequence(), r.rig.suit));
            r.pass();
        }
        SCOPED_TRACE(row.t);
        EXPECT_EQ(r.text("label_standardStatusTime"), shownStatus(row.status));
        // Only the font size is pinned here; the colour that follows it in the style is left open.
        EXPECT_TRUE(statusStyle(r).startsWith(QStringLiteral("font-size: %1px;").arg(row.px)));
        EXPECT_EQ(progress(r, row.bar), row.value);
        EXPECT_EQ(r.panel->picturePath(), QStringLiteral("./Resources/Images/%1.png").arg(row.picture));
        EXPECT_EQ(r.sounds.size(), row.sounds);
    }
    // The end of the I-Pose hold (8000 ms) ends the body step: the step time starts again.
    for (int guard = 0; r.panel->sequence().tickCount() != 0 && guard < 1000; ++guard) {
        // From 7600 ms about 40 passes remain. The loop watches for the tick count to fall back to
        // 0, which marks the change of step while the calibration itself is still running.
        r.rig.item->onNewNetDataVec(w.framesFor(r.panel->sequence(), r.rig.suit));
        r.pass();
    }
    // The indicator must stay full although the step time behind it has gone back to 0.
    EXPECT_EQ(progress(r, "rProgressBar_IPos"), 100);
    EXPECT_EQ(r.panel->picturePath(), QStringLiteral("./Resources/Images/actor4.png"));
    EXPECT_EQ(r.sounds.size(), 2);
    // The arm step: its own countdown, T-Pose, S-Pose, then the end.
    int passes = 0;
    // Holds each picture once per change: a path is appended only if it differs from the last one,
    // so hundreds of passes shrink to the three entries expected below.
    QStringList pictures;
    while (r.panel->isCalibrating() && passes < 2000) {
        r.rig.item->onNewNetDataVec(w.framesFor(r.panel->sequence(), r.rig.suit));
        r.pass();
        ++passes;
        if (pictures.isEmpty() || pictures.last() != r.panel->picturePath())
            pictures << r.panel->picturePath();
    }
    // The arm step is as long as the body step, 800 ticks; the margin of 2 allows for the passes
    // at either end.
    EXPECT_NEAR(passes, 800, 2);
    // T-Pose's picture stays up through the arm countdown.
    EXPECT_EQ(pictures, (QStringList{QStringLiteral("./Resources/Images/actor4.png"),
                                     QStringLiteral("./Resources/Images/actor5.png"),
                                     QStringLiteral("./Resources/Images/actor1.png")}));
    EXPECT_EQ(progress(r, "progressBar_TPos"), 100);
    EXPECT_EQ(progress(r, "progressBar_SPos"), 100);
    // One sound for each of the four completed holds: Z-Pose, I-Pose, T-Pose and S-Pose.
    EXPECT_EQ(r.sounds.size(), 4);
    // value() gives an empty string for a missing entry, so an empty list fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(r.sounds.value(0), QStringLiteral("./Resources/sound/complete.wav"));
    EXPECT_EQ(r.panel->picturePath(), QStringLiteral("./Resources/Images/actor1.png"));
    EXPECT_EQ(r.text("label_standardStatusTime"), QStringLiteral("已校准"));
    EXPECT_TRUE(statusStyle(r).startsWith(QStringLiteral("font-size: 15px;")));
    // Tested by its beginning, so text that follows the word in the item's status does not matter.
    EXPECT_TRUE(r.rig.item->getCalibrationStatus().startsWith(QStringLiteral("已校准")));
    EXPECT_TRUE(r.rig.actor->isCalibrated());
    // The checks above compare path strings and would pass with no image on disk; loading one
    // shows that the relative path resolves from where the test runs.
    EXPECT_FALSE(QPixmap(QStringLiteral("./Resources/Images/actor1.png")).isNull()) << "pictures under the working directory";
}

// Here the frames come from a simulated suit through the network signal rather than from a Wearer,
// and the panel's devices reach the same network, so the commands of a calibration can be looked
// up in the simulator's log.
TEST(PanelCalibration, SimulatedSuitIsCalibratedThroughThePanel)
{
    constexpr std::uint32_t kSuit = 0x140300;
    NetRig net(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    PanelRig r(kSuit);
    NetCalibrationDevices devices(&net.net, &net.monitor);
    r.panel->sequence().setDevices(&devices);
    // With a direct connection the item receives the frames inside net.step(). A queued one would
    // leave them waiting for an event loop, and the following pass would run without them.
    QObject::connect(&net.net, &llnet::newDataVecfromSuit, r.rig.item.data(), &ActorItem::onNewNetDataVec,
                     Qt::DirectConnection);
    net.steps(20);
    r.bind();
    r.panel->onAutoStartCalibration();
    ASSERT_TRUE(r.panel->isCalibrating());
    int passes = 0;
    while (r.panel->isCalibrating() && passes < 2000) {
        // The network steps first so that the pass works on this round's frames.
        net.step();
        r.pass();
        ++passes;
    }
    // Only the body box is checked, so the run is a single step of 800 passes.
    EXPECT_NEAR(passes, 800, 2);
    EXPECT_TRUE(r.rig.actor->isCalibrated());
    EXPECT_TRUE(r.rig.item->getCalibrationStatus().startsWith(QStringLiteral("已校准")));
    bool sentBodyCommand = false;
    // One matching command is enough. It shows that the start reached the suit and did not merely
    // change the panel's state.
    for (const SimCommandRecord& c : net.sim->simulator().commandLog())
        sentBodyCommand = sentBodyCommand || c.text.contains(QLatin1String("bodycali -start"));
    EXPECT_TRUE(sentBodyCommand);
}

TEST(PanelCalibration, RefusedStartsShowTheirTextAndChangeNothing)
{
    const struct {
        const char* name;
        // Runs on a fresh rig before it is bound, so the binding already sees the changed host,
        // item or boxes.
        std::function<void(PanelRig&)> arrange;
        const char* message;  // null: no message
        // The replay view is the one refusal without a message: the panel asks the host to switch
        // the view once instead.
        int viewSwitches;
    } rows[] = {
        {"recording", [](PanelRig& r) { r.host.recording = true; }, "请先停止录制，再执行校准操作!", 0},
        {"no actor", [](PanelRig& r) { r.rig.item->setModelConnection({}); }, "请选择模型列表中的模型后，再执行校准操作!", 0},
        {"replay view", [](PanelRig& r) { r.host.mode = 1; }, nullptr, 1},
        {"no step", [](PanelRig& r) { r.find<QCheckBox>("CBX_bodyCali")->setChecked(false); }, "请至少选中一种校准类型!", 0},
        {"arm before body",
         [](PanelRig& r) {
             // The arm alone is refused because the actor of a new rig is not calibrated yet; once
             // it is, the same choice starts, as the type code test shows.
             r.find<QCheckBox>("CBX_bodyCali")->setChecked(false);
             r.find<QCheckBox>("CBX_armCalibration")->setChecked(true);
         },
         "请先进行全身校准，再进行手臂校准!", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row keeps messages and view switches of earlier rows out of the
        // counts.
        PanelRig r(7);
        r.panel->show();
        row.arrange(r);
        r.bind();
        // Read after the binding, so only a change made by the refused start can show.
        const int modeBefore = r.rig.connection->getMode();
        click(r, "PB_autoStartCalibration");
        EXPECT_FALSE(r.panel->isCalibrating());
        // The whole list is compared, so a second message would fail as well as a missing one.
        EXPECT_EQ(r.answers.messages, row.message ? QStringList{QString::fromUtf8(row.message)} : QStringList{});
        EXPECT_EQ(r.host.switches, row.viewSwitches);
        EXPECT_EQ(r.text("label_standardStatusTime"), QStringLiteral("未校准"));
        EXPECT_EQ(r.rig.connection->getMode(), modeBefore);
        // -1 means that no pose timer was started.
        EXPECT_EQ(r.panel->sequence().poseTimerId(), -1);
    }
}

TEST(PanelCalibration, SecondStartWhileRunningIsRefused)
{
    PanelRig r(7);
    r.bind();
    r.panel->onAutoStartCalibration();
    r.passes(50);
    // The count is taken just before the second start; a restart would set it back to 0 and the
    // comparison below would fail.
    const int ticks = r.panel->sequence().tickCount();
    r.panel->onAutoStartCalibration();
    EXPECT_EQ(r.answers.messages, QStringList{QStringLiteral("正在校准中，请等待校准执行完成!")});
    EXPECT_EQ(r.panel->sequence().tickCount(), ticks);
}

TEST(PanelCalibration, BindingAnotherSuitWhileCalibratingIsRefused)
{
    PanelRig r(7, 0);
    LiveRig other(9);
    // The host knows suit 9, so the refusal below cannot come from an unknown suit.
    r.host.items[9] = other.item;
    r.bind(2);
    r.panel->onAutoStartCalibration();
    ASSERT_TRUE(r.panel->isCalibrating());
    // Kept from before the attempt, so any restyling by the refused call would show.
    const QString nameStyle = r.find<QLabel>("labelSelActor")->styleSheet();

    r.panel->setCurrentActor(9, QStringLiteral("Other"), SuitPolicyLiveSuit, 1, 5);
    EXPECT_EQ(r.answers.messages, QStringList{QStringLiteral("正在校准中，请等待校准执行完成!")});
    EXPECT_EQ(r.panel->actorModel().get(), r.rig.actor.get());
    EXPECT_EQ(r.panel->suitNumber(), 7u);
    EXPECT_EQ(r.text("labelSelActor"), QStringLiteral("Actor 7"));
    EXPECT_EQ(r.find<QLabel>("labelSelActor")->styleSheet(), nameStyle);
    EXPECT_TRUE(r.panel->isCalibrating());
}

// The body box starts checked and the arm box unchecked, so the clicks try both clearing and
// setting. The step value of 1 at the end shows that the running choice is still the body alone.
TEST(PanelCalibration, BoxesAreHeldWhileRunning)
{
    PanelRig r(7);
    r.panel->show();
    r.bind();
    r.panel->onAutoStartCalibration();
    for (const char* name : {"CBX_bodyCali", "CBX_armCalibration"}) {
        auto* box = r.find<QCheckBox>(name);
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), before) << name;
    }
    EXPECT_EQ(r.panel->sequence().caliSteps(), 1);
}

TEST(PanelCalibration, TypeCodesChooseTheSteps)
{
    const struct {
        int code;
        bool body, arm;
        // The body counts 1 and the arm 2, so 3 means both.
        int steps;
    } rows[] = {
        {0x0FFFFFF1, true, false, 1},
        {0x0FFFFFF2, false, true, 2},
        {0x0FFFFFF3, true, true, 3},
        {0x12345, true, false, 1},  // any other code: the current choice
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        PanelRig r(7);
        // Without this the row with the arm alone would be refused for want of a body calibration.
        r.rig.actor->setCalibrated();
        r.bind();
        r.panel->onAppleCalTypeToCalibration(row.code);
        EXPECT_EQ(r.find<QCheckBox>("CBX_bodyCali")->isChecked(), row.body);
        EXPECT_EQ(r.find<QCheckBox>("CBX_armCalibration")->isChecked(), row.arm);
        EXPECT_FALSE(r.find<QCheckBox>("CBX_figureCalibration")->isChecked());
        EXPECT_TRUE(r.panel->isCalibrating());
        EXPECT_EQ(r.panel->sequence().caliSteps(), row.steps);
    }
}

TEST(PanelCalibration, CalibrateAllStartsEveryPanelButTheOneRefusing)
{
    PanelRig ready(7);
    PanelRig noActor(8);
    noActor.rig.item->setModelConnection({});
    ready.bind();
    noActor.bind();
    for (PanelRig* r : {&ready, &noActor})
        r->panel->onAutoStartCalibration();
    EXPECT_TRUE(ready.panel->isCalibrating());
    EXPECT_FALSE(noActor.panel->isCalibrating());
    // The refusal is looked for as the last message. On an empty list the index is -1 and value()
    // gives an empty string, so the check fails without a crash.
    EXPECT_EQ(noActor.answers.messages.value(noActor.answers.messages.size() - 1),
              QStringLiteral("请选择模型列表中的模型后，再执行校准操作!"));
}

TEST(PanelBinding, SameItemOnlyRestylesTheNameBarAndUnknownColoursAreNeutral)
{
    PanelRig r(7);
    r.bind(2);
    EXPECT_EQ(r.find<QLabel>("labelSelActor")->styleSheet(),
              QStringLiteral("QLabel{background-color: rgb(0,0,255);\ncolor: rgb(255,255,255);\nfont-size:16px;font:bold;}"));
    r.panel->onAutoStartCalibration();
    // Moves the count off 0, so that a rebinding that restarted the sequence could be seen.
    r.passes(10);
    const int ticks = r.panel->sequence().tickCount();
    r.bind(40);  // same suit: no rebind, the sequence keeps running
    EXPECT_EQ(r.panel->sequence().tickCount(), ticks);
    EXPECT_EQ(r.find<QLabel>("labelSelActor")->styleSheet(), StandPosWidget::nameBarStyle(-1, 28, true));
    // Spelled out in full, because the comparison above only sets one result of nameBarStyle
    // against the panel's and would not notice both changing together.
    EXPECT_EQ(StandPosWidget::nameBarStyle(-1, 28, true),
              QStringLiteral("QLabel{border-radius:5px;background-color: rgb(43,46,61);\ncolor: rgb(255,255,255);\n"
                             "font-size:16px;font:bold;}"));
    EXPECT_EQ(StandPosWidget::nameBarStyle(23, 28, false), StandPosWidget::nameBarStyle(-1, 28, false));
    // Binding the same suit during a calibration is allowed without a message, unlike binding
    // another one.
    EXPECT_TRUE(r.answers.messages.isEmpty());
}

TEST(PanelBinding, CalibratedItemRestoresIndicatorsAndTexts)
{
    PanelRig r(7);
    // Only the item's status text is set, not the actor's calibrated flag, so what the panel
    // restores on binding must come from that text.
    r.rig.item->setStatusText(QStringLiteral("已校准"));
    r.bind();
    EXPECT_EQ(progress(r, "progressBar_ZPos"), 100);
    EXPECT_EQ(progress(r, "rProgressBar_IPos"), 100);
    EXPECT_EQ(r.text("StandardingTips"), QStringLiteral("已校准"));
    EXPECT_EQ(r.text("label_standardStatusTime"), QStringLiteral("已校准"));
}

// The bound actor renamed in the device list: the panel's name bar takes the new name, and the
// actor stays bound.
TEST(PanelCalibration, TheBoundActorRenamedShowsItsNewName)
{
    PanelRig r(7, 0);
    r.bind();
    EXPECT_EQ(r.text("labelSelActor"), QStringLiteral("Actor 7"));
    // The suit number is unchanged and only the name differs, so this call must not be taken for a
    // change of actor.
    r.panel->setCurrentActor(7, QStringLiteral("Anna"), SuitPolicyLiveSuit, 0, 0);
    EXPECT_EQ(r.text("labelSelActor"), QStringLiteral("Anna"));
    EXPECT_EQ(r.panel->suitNumber(), 7u);
    EXPECT_EQ(r.panel->actorModel().get(), r.rig.actor.get());
}

// The finger button starts a calibration of the fingers alone, as the finger box alone and the
// start button do; it waits for a glove to come online.
TEST(PanelCalibration, TheFingerButtonStartsAFingerCalibrationOnceAGloveIsOnline)
{
    PanelRig r(7);
    MotionCaptureSuit suit;
    r.rig.actor->setSuitObject(&suit);
    r.panel->show();
    r.bind();
    auto* fingers = r.find<QPushButton>("PB_fingerCalibration");
    EXPECT_FALSE(fingers->isEnabled());
    EXPECT_FALSE(fingers->toolTip().isEmpty());
    // One of the two flags is enough to enable the button.
    suit.setGloveOnline(false, true);
    // The button follows the glove state when this slot runs; calling it directly saves waiting
    // for the timer.
    r.panel->onChannelMonitorTimer();
    ASSERT_TRUE(fingers->isEnabled());
    // With the body box checked from the start, both other boxes are now set and the button has to
    // clear them.
    r.find<QCheckBox>("CBX_armCalibration")->setChecked(true);

    click(r, "PB_fingerCalibration");
    EXPECT_TRUE(r.panel->isCalibrating());
    EXPECT_FALSE(r.find<QCheckBox>("CBX_bodyCali")->isChecked());
    EXPECT_FALSE(r.find<QCheckBox>("CBX_armCalibration")->isChecked());
    EXPECT_TRUE(r.find<QCheckBox>("CBX_figureCalibration")->isChecked());
    // The boxes show the choice and the sequence holds what really runs, so both are checked.
    EXPECT_FALSE(r.panel->sequence().bodyCaliChecked());
    EXPECT_FALSE(r.panel->sequence().armCaliChecked());
    EXPECT_TRUE(r.panel->sequence().fingerCaliChecked());
    // The suit is declared after the rig and is destroyed before it, so the actor must let go of
    // its address first.
    r.rig.actor->setSuitObject(nullptr);
}
