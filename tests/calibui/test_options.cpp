// The settings and data-glove pages of the panel: capture modes with the tracker service, stored
// options, incline, bone and skin, the wireless channel with its monitor, the finger sliders.
#include "panel_support.h"

#include "NetRig.h"
#include "actor/ActorModelCallback.h"
#include "devices/net/sim/SimulatedSource.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace panel_test;

namespace {

// The sliders work in whole degrees and the solvers in radians; the finger tests convert with this
// factor.
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

}  // namespace

TEST(PanelOptions, CaptureModesDriveActorTrackerAndStoredRecord)
{
    PanelRig r(7);
    SuitConfigRecord stored = r.record();
    stored.hipBindHTCTrackerSN = QStringLiteral("LHR-STORED77");
    stored.trackerRefMocapModeLockHipsLoc = true;
    // The record has to be stored before bind(), because the panel takes the stored options over
    // at binding.
    r.suits.setSuitConfig(stored);
    // isVisible() is true only when every parent is shown too, so the visibility checks below need
    // a shown panel.
    r.panel->show();
    r.bind();

    auto* modes = r.find<QComboBox>("CBX_captureMode");
    // Changing the index emits the combo's signal, so this goes through the same slot as a user's
    // choice. The checks below follow its effects: actor, tracker group, bound serial, tracking
    // and stored record.
    modes->setCurrentIndex(2);  // the user's choice; the slot re-enters once, nested
    EXPECT_EQ(r.panel->captureMode(), 2);
    EXPECT_EQ(r.rig.actor->getCaptureMode(), 2);
    EXPECT_TRUE(r.find<QGroupBox>("GBX_trackers")->isVisible());
    EXPECT_EQ(r.find<QLineEdit>("LE_bindedTrackerSN")->text(), QStringLiteral("LHR-STORED77"));
    ASSERT_FALSE(r.devices.bound.empty());
    EXPECT_EQ(r.devices.bound.back(), QStringLiteral("LHR-STORED77"));
    EXPECT_TRUE(r.find<QCheckBox>("CBX_lockHipsLoc")->isChecked());
    // With the hips locked, the heading slider is disabled; the lock came from the stored record.
    EXPECT_FALSE(r.find<QSlider>("HS_locationAdjust_Z")->isEnabled());
    ASSERT_FALSE(r.host.trackingCalls.empty());
    EXPECT_TRUE(r.host.trackingCalls.back());
    EXPECT_EQ(r.record().mocapMode, 2);

    // The order 1, 0 makes each step a real change from 2 to 1 to 0. Setting the current index
    // again would emit no signal.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        // Taken before the change, so each mode has to cause at least one unbind of its own.
        const int unbinds = r.devices.unbinds;
        modes->setCurrentIndex(mode);
        EXPECT_EQ(r.rig.actor->getCaptureMode(), mode);
        EXPECT_FALSE(r.find<QGroupBox>("GBX_trackers")->isVisible());
        EXPECT_GT(r.devices.unbinds, unbinds);
        EXPECT_FALSE(r.host.trackingCalls.back());
        EXPECT_EQ(r.record().mocapMode, mode);
    }
    // Unlocking the hips enables the heading slider again and is stored.
    r.panel->onCBX_lockHipsLoc(false);
    EXPECT_TRUE(r.find<QSlider>("HS_locationAdjust_Z")->isEnabled());
    EXPECT_FALSE(r.record().trackerRefMocapModeLockHipsLoc);
}

TEST(PanelOptions, OptionsAreStoredOnlyWhenTheyChange)
{
    PanelRig r(7);
    r.bind();
    // Binding may already have queued writes, so the test compares against this count rather than
    // zero.
    const int before = r.suits.pendingWrites();
    auto* incline = r.find<QSlider>("HSlider_bodyInclineAngle");
    // These four calls repeat what the record already holds: 6 degrees, mode 0 and separate hands.
    // Each handler compares before it stores, so the count stays the same.
    r.panel->onSliderInclineAngleChanged(6);
    r.panel->onSliderInclineAngleReleased();  // the record already holds 6
    r.panel->onFullBodyCaptureModeChanged(0);
    r.panel->onCheckHandSameConfig(false);
    EXPECT_EQ(r.suits.pendingWrites(), before);

    r.panel->onSliderInclineAngleChanged(9);
    EXPECT_EQ(r.suits.pendingWrites(), before) << "moving a slider stores nothing";
    // The release is what stores the value, so a drag through many positions costs one write
    // instead of one per step.
    r.panel->onSliderInclineAngleReleased();
    EXPECT_EQ(r.suits.pendingWrites(), before + 1);
    EXPECT_FLOAT_EQ(r.record().bodyFowardAngle, 9.0f);
    EXPECT_EQ(incline->value(), 9);
    EXPECT_FLOAT_EQ(r.rig.actor->getBodySolver()->inclineAngle, 9.0f);
    EXPECT_EQ(r.text("label_bodyInclineAngle"), QStringLiteral("9°"));

    // The heading goes to the devices as the middle of three angles, in degrees, so -45 arrives as
    // (0, -45, 0).
    r.panel->onTrackerLocationAdjustZChanged(-45);
    r.panel->onTrackerLocationAdjustZReleased();
    EXPECT_EQ(r.record().trackerLocRotDegree, -45);
    EXPECT_EQ(r.text("LBL_trackerLocYaw"), QStringLiteral("-45°"));
    ASSERT_FALSE(r.devices.rotations.empty());
    EXPECT_EQ(r.devices.rotations.back(), (std::array<float, 3>{0.0f, -45.0f, 0.0f}));
}

TEST(PanelOptions, StoredOptionsComeBackAtBinding)
{
    // The slider and the solver are fed separately. An angle of 14 is cut to the slider's maximum
    // of 10 but reaches the solver as 14, while a value that is not finite is replaced by 6 in
    // both.
    const struct {
        const char* name;
        float angle;
        int slider;    // what the slider shows
        float solver;  // what reaches the solver
    } rows[] = {
        {"in range", 8.0f, 8, 8.0f},
        {"above the slider", 14.0f, 10, 14.0f},
        {"not a number", std::nanf(""), 6, 6.0f},
        {"infinite", INFINITY, 6, 6.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh rig, since the stored options are applied at binding and an
        // earlier row must not leave its state behind.
        PanelRig r(7);
        SuitConfigRecord stored = r.record();
        stored.bodyFowardAngle = row.angle;
        stored.gloveSameConfig = true;
        stored.trackerLocRotDegree = 30;
        r.suits.setSuitConfig(stored);
        r.bind();
        EXPECT_EQ(r.find<QSlider>("HSlider_bodyInclineAngle")->value(), row.slider);
        EXPECT_FLOAT_EQ(r.rig.actor->getBodySolver()->inclineAngle, row.solver);
        EXPECT_TRUE(r.find<QCheckBox>("CBX_handSameConfig")->isChecked());
        EXPECT_EQ(r.find<QSlider>("HS_locationAdjust_Z")->value(), 30);
    }
}

TEST(PanelOptions, WithoutARecordNothingIsStoredAndTheShownSerialIsBound)
{
    // The last argument creates the rig without a stored record for suit 7, which the final check
    // confirms is still absent after the mode change.
    PanelRig r(7, 0, false);
    r.bind();
    r.panel->onFullBodyCaptureModeChanged(2);
    // With no stored serial to use, the text shown in the serial field is what gets bound.
    EXPECT_EQ(r.devices.bound.back(), QStringLiteral("LHR-XXXXXXXX"));
    EXPECT_FALSE(r.find<QCheckBox>("CBX_lockHipsLoc")->isChecked());
    EXPECT_FALSE(r.suits.hasSuit(7));
}

TEST(PanelOptions, TrackerChooserMonitorBonesSkinAndOrigin)
{
    PanelRig r(7);
    r.panel->show();
    r.bind();
    r.panel->onFullBodyCaptureModeChanged(2);
    QTest::mouseClick(r.find<QPushButton>("PB_rebindTracker"), Qt::LeftButton);
    EXPECT_EQ(r.find<QLineEdit>("LE_bindedTrackerSN")->text(), QStringLiteral("LHR-CHOSEN01"));
    EXPECT_EQ(r.record().hipBindHTCTrackerSN, QStringLiteral("LHR-CHOSEN01"));
    // A cancelled chooser must leave both the bound serial and the field as they were, so the
    // earlier choice is still shown.
    r.host.acceptChooser = false;
    QTest::mouseClick(r.find<QPushButton>("PB_rebindTracker"), Qt::LeftButton);
    EXPECT_EQ(r.find<QLineEdit>("LE_bindedTrackerSN")->text(), QStringLiteral("LHR-CHOSEN01"));

    // The monitor and its container are shown and hidden together.
    auto* monitorButton = r.find<QToolButton>("TB_viveMonitor");
    QWidget* container = r.find<QWidget>("WD_viveMonitorContainer");
    QTest::mouseClick(monitorButton, Qt::LeftButton);
    EXPECT_TRUE(container->isVisible());
    QTest::mouseClick(monitorButton, Qt::LeftButton);
    EXPECT_FALSE(container->isVisible());

    // Bones and skin alternate; in replay the replayed actors get them.
    r.panel->onShowBoneChecked(2);
    EXPECT_TRUE(r.rig.actor->isBoneShown());
    r.panel->onShowBoneChecked(0);
    EXPECT_FALSE(r.rig.actor->isBoneShown());
    // In this mode the panel sends bone and skin to the host as a pair with opposite values, so
    // one call records bone true and skin false.
    r.host.mode = 1;
    r.panel->onShowBoneChecked(2);
    EXPECT_EQ(r.host.replayBone, std::vector<bool>{true});
    EXPECT_EQ(r.host.replaySkin, std::vector<bool>{false});

    // Bone lengths: one dialog per click, run through the dialog runner and gone afterwards.
    const int dialogs = r.answers.dialogs;
    QTest::mouseClick(r.find<QPushButton>("PB_skeletonLength"), Qt::LeftButton);
    EXPECT_EQ(r.answers.dialogs, dialogs + 1);
    EXPECT_TRUE(r.panel->findChildren<QDialog*>().isEmpty());
    // A row without an actor (a replayed take's) opens no editor.
    r.rig.item->setModelConnection({});
    QTest::mouseClick(r.find<QPushButton>("PB_skeletonLength"), Qt::LeftButton);
    EXPECT_EQ(r.answers.dialogs, dialogs + 1);
    r.rig.item->setModelConnection(r.rig.connection);

    r.panel->setBackToOriginEnabled(false);
    EXPECT_FALSE(r.find<QPushButton>("PB_backToOrigin")->isEnabled());
}

TEST(PanelChannel, ChoiceIsSentRepeatedUntilTheDeadlineThenFollowsTheRouter)
{
    PanelRig r(7);
    // Of the three entries only 11 lies in the range, so it becomes the router's channel and the
    // combo's first selection.
    r.devices.channels = {0, 40, 11};  // children outside 1..39 are skipped
    r.bind();
    auto* combo = r.find<QComboBox>("CBX_wirelessChannel");
    EXPECT_EQ(combo->currentText(), QStringLiteral("11"));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(r.devices.channelCommands().empty()) << "the first selection sends nothing";

    // The combo's index is the channel minus one, so index 5 requests channel 6.
    combo->setCurrentIndex(5);
    EXPECT_EQ(r.devices.channelCommands(), std::vector<QString>{QStringLiteral("{\"apcmd\":\"channel -c 6\"}")});
    EXPECT_FALSE(combo->isEnabled());
    // The router keeps channel 11: one re-send per tick before the deadline.
    for (int second = 1; second <= 4; ++second) {
        r.monoMs += 1000;
        r.panel->onChannelMonitorTimer();
    }
    EXPECT_EQ(r.devices.channelCommands().size(), 5u);
    EXPECT_FALSE(combo->isEnabled());
    // At exactly 5 seconds the deadline counts as reached: the panel gives up channel 6 and takes
    // the channel the router reports.
    r.monoMs += 1000;  // 5 s after the choice
    r.panel->onChannelMonitorTimer();
    EXPECT_EQ(combo->currentText(), QStringLiteral("11"));
    // Following the router is a change like any other: the router's channel is sent once...
    EXPECT_EQ(r.devices.channelCommands().back(), QStringLiteral("{\"apcmd\":\"channel -c 11\"}"));
    EXPECT_FALSE(combo->isEnabled());
    // ... and confirmed by the next tick.
    r.monoMs += 1000;
    // The pending channel and the router's channel are both 11 now, so this tick ends the wait and
    // enables the combo.
    r.panel->onChannelMonitorTimer();
    EXPECT_TRUE(combo->isEnabled());

    // No router known: a pending choice stays pending.
    combo->setCurrentIndex(2);
    r.devices.routerKnown = false;
    r.monoMs += 10000;
    r.panel->onChannelMonitorTimer();
    EXPECT_FALSE(combo->isEnabled());
}

TEST(PanelChannel, SimulatedRouterSwitchesAndTheNextTickShowsIt)
{
    constexpr std::uint32_t kSuit = 0x140300;
    NetRig net(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    // This rig supplies the environment only; the panel under test is the local one below, which
    // talks to the simulated network instead of the rig's recorded devices.
    PanelRig r(kSuit);
    NetCalibrationDevices devices(&net.net, &net.monitor);
    // The lambda is called on the spot: it copies the rig's environment and swaps the devices.
    // They are declared before the panel, so they outlive it.
    StandPosWidget panel(nullptr, [&] {
        StandPosWidget::PanelEnv e = r.env(0);
        e.devices = &devices;
        return e;
    }());
    // Gives the simulated router time to be discovered, so that the panel finds channel 11 when
    // the suit is set.
    net.steps(20);
    panel.setCurrentActor(kSuit, QStringLiteral("Sim"), SuitPolicyLiveSuit, 0, 1);
    auto* combo = child<QComboBox>(panel, "CBX_wirelessChannel");
    EXPECT_EQ(combo->currentText(), QStringLiteral("11"));
    combo->setCurrentIndex(5);
    net.steps(150);  // the router applies the command and answers discovery again
    // The simulator has switched, but the panel learns of it only at its next timer call, which
    // here is made by hand.
    EXPECT_EQ(net.sim->simulator().channelOf(kSuit), 6);
    panel.onChannelMonitorTimer();
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->currentText(), QStringLiteral("6"));
}

TEST(PanelChannel, ReplayPanelHasTheComboDisabledAndNoMonitor)
{
    PanelRig r(7);
    r.bind(1, SuitPolicyReplay);
    auto* combo = r.find<QComboBox>("CBX_wirelessChannel");
    EXPECT_FALSE(combo->isEnabled());
    // Code can still change the index of a disabled combo and its signal still fires, so this
    // checks that a replay panel sends nothing even then.
    combo->setCurrentIndex(4);
    EXPECT_TRUE(r.devices.channelCommands().empty());
    EXPECT_TRUE(r.panel->findChildren<QTimer*>().isEmpty());
}

TEST(PanelChannel, GlovesOnlineEnableTheFingerControls)
{
    PanelRig r(7);
    // The suit is declared after the rig and therefore destroyed first. The actor holds a plain
    // pointer to it, which is why the pointer is cleared before the test ends.
    MotionCaptureSuit suit;
    r.rig.actor->setSuitObject(&suit);
    r.bind();
    EXPECT_FALSE(r.find<QWidget>("GBX_figureConfig")->isEnabled());
    suit.setGloveOnline(false, true);
    // The glove state is read on the timer tick, so the controls change here and not at the moment
    // the glove comes online.
    r.panel->onChannelMonitorTimer();
    EXPECT_TRUE(r.find<QWidget>("GBX_figureConfig")->isEnabled());
    EXPECT_TRUE(r.find<QWidget>("CBX_figureCalibration")->isEnabled());
    r.rig.actor->setSuitObject(nullptr);
    r.panel->onChannelMonitorTimer();  // no suit object: nothing to read, nothing breaks
}

TEST(PanelFingers, SlidersReachTheSolversAndSameConfigMirrorsLeftToRight)
{
    PanelRig r(7);
    // The actor needs the suit store, because the saved finger parameters are checked in the
    // record at the end.
    r.rig.actor->setSuitManager(&r.suits);
    r.bind();
    r.panel->onCheckHandSameConfig(true);
    EXPECT_TRUE(r.record().gloveSameConfig);
    // A change of the left slider runs its slot, which also moves the right slider. One stretch
    // slider serves several fingers of a hand: index and pinky both get 12 degrees, about 0.209
    // radians.
    r.find<QSlider>("HS_figureAngleStretch")->setValue(12);
    EXPECT_EQ(r.find<QSlider>("HS_figureAngleStretch_R")->value(), 12);
    EXPECT_NEAR(r.rig.actor->getLeftIndexSolver()->calibration.stretchAngle, 12 * kDegToRad, 1e-5);
    EXPECT_NEAR(r.rig.actor->getRightPinkySolver()->calibration.stretchAngle, 12 * kDegToRad, 1e-5);
    EXPECT_EQ(r.text("LBL_figureAngleStretch_R"), QStringLiteral("12°"));

    // The right slider never moves the left one.
    r.panel->setSliderFigureAngleStretch(false, true, 0, 20);
    EXPECT_EQ(r.find<QSlider>("HS_figureAngleStretch")->value(), 12);
    EXPECT_NEAR(r.rig.actor->getLeftIndexSolver()->calibration.stretchAngle, 12 * kDegToRad, 1e-5);
    EXPECT_NEAR(r.rig.actor->getRightIndexSolver()->calibration.stretchAngle, 20 * kDegToRad, 1e-5);

    r.panel->setSliderFigureAngleFist(false, true, 0, 7);
    EXPECT_EQ(r.find<QSlider>("HS_figureAngleFist")->value(), 0);
    EXPECT_EQ(r.find<QSlider>("HS_figureAngleFist_R")->value(), 7);

    const int left[3] = {10, -30, 5};
    // The right hand is not chosen, so its array may be null. Its slider still follows, because
    // the same settings are on and the left hand's -30 is copied over.
    r.panel->setSliderThumbFigureAngle(true, false, left, nullptr);
    EXPECT_EQ(r.find<QSlider>("HS_thumbFigureAngleY")->value(), -30);
    EXPECT_EQ(r.find<QSlider>("HS_thumbFigureAngleY_R")->value(), -30) << "same settings: left drives right";
    float pose[3];
    r.rig.actor->getLeftThumbSolver()->getPoseAngles(pose);
    // The pose is in radians with Y at index 1, so -30 degrees reads about -0.524.
    EXPECT_NEAR(pose[1], -30 * kDegToRad, 1e-5);

    // Releasing a thumb X slider stores nothing; releasing a spread slider saves both hands.
    EXPECT_TRUE(r.record().gloveLeftCaliParam.empty());
    r.panel->onSliderThumbFigureAngleXReleased();
    EXPECT_TRUE(r.record().gloveLeftCaliParam.empty());
    r.panel->onSliderFigureAngleStretchReleased();
    EXPECT_FALSE(r.record().gloveLeftCaliParam.empty());
    EXPECT_FALSE(r.record().gloveRightCaliParam.empty());

    r.panel->onCheckHandSameConfig(false);
    // The group box may itself be disabled, as no glove is online here. isEnabledTo() ignores that
    // and tells whether the slider would be usable once the group is enabled.
    EXPECT_TRUE(r.find<QSlider>("HS_figureAngleStretch_R")->isEnabledTo(r.find<QWidget>("GBX_figureConfig")));
    // Switching the shared settings off keeps the right hand's last value; it is neither reset nor
    // copied from the left hand's 12.
    EXPECT_EQ(r.find<QSlider>("HS_figureAngleStretch_R")->value(), 20);
}

TEST(PanelFingers, HandStandardButtonTogglesAndNothingMovesWithoutAnActor)
{
    PanelRig r(7);
    // No actor is bound yet, so the call returns without touching the sliders and the label keeps
    // its initial 0 degrees.
    r.panel->setSliderFigureAngleStretch(true, true, 5, 5);
    EXPECT_EQ(r.text("LBL_figureAngleStretch"), QStringLiteral("0°"));
    r.bind();
    auto* button = r.find<QPushButton>("pushButton_fingerStandard");
    // Each click flips the state, and the button text shows which one is active, so two clicks
    // lead back to the first text.
    r.panel->onClickedFingerCalibration();
    EXPECT_EQ(button->text(), QStringLiteral("E_HandStatnard"));
    r.panel->onClickedFingerCalibration();
    EXPECT_EQ(button->text(), QStringLiteral("B_HandStatnard"));
}
