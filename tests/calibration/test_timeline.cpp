// The standing-pose timeline driven tick by tick: countdowns, holds, sampling, the ends of the
// steps, the finger modes, the start checks and the calibration choices.
#include "core/GlobalContext.h"
#include "wearer.h"

#include <gtest/gtest.h>

using namespace cali_test;

namespace {

// The status text shown at each step time, recorded per tick.
struct Timeline
{
    std::map<int, QString> status;     // step time (ms) -> status text after that tick
    std::map<int, int> px;
    // Call this after a pass, while the sequence still runs. One tick is 10 ms, so tick 301 is
    // stored under 3010. The count starts again with the next step (the arm step shows its T-Pose
    // at 3010 of its own time), and equal times overwrite each other, so one Timeline can hold
    // only one step.
    void record(const SequenceRig& r)
    {
        const int t = 10 * r.seq->tickCount();
        status[t] = r.view.status;
        px[t] = r.view.statusPx;
    }
};

// A sensor that has no list yet counts as 0 samples. The lookup uses find, so asking does not add
// an empty list to the samples under test.
std::size_t samplesOf(const CaliPoseSamples::Lists<CaliPoseSamples::QuatSample>& lists, int s)
{
    const auto it = lists.find(s);
    return it == lists.end() ? 0 : it->second.size();
}


}  // namespace

// Every pose is told by a sentence of its own; other texts are none.
TEST(Timeline, EveryPoseHasItsSentence)
{
    // Collects the sentences accepted so far, so that each new one is compared with all before it.
    // Pos-3 must stay the last name in the loop, because the "3/3" check below reads the last
    // sentence.
    QStringList sentences;
    for (const char* pose : {"Z-Pose", "I-Pose", "T-Pose", "S-Pose", "Pos-1", "Pos-2", "Pos-3"}) {
        const QString sentence = StandPosSequence::poseInstruction(QString::fromLatin1(pose));
        EXPECT_FALSE(sentence.isEmpty()) << pose;
        EXPECT_FALSE(sentences.contains(sentence)) << pose;
        sentences << sentence;
    }
    EXPECT_TRUE(sentences.last().contains(QStringLiteral("3/3")));
    // Near misses: an empty name, a finger pose past the third, a bare digit and the finished
    // text. The last is not Latin-1, hence fromUtf8 here.
    for (const char* other : {"", "Pos-4", "3", "已校准"})
        EXPECT_TRUE(StandPosSequence::poseInstruction(QString::fromUtf8(other)).isEmpty()) << other;
}

// Runs the default choice, the body step alone, and compares what the view shows with a table of
// step times. The first checks come before any pass, because the start itself must already show
// the first countdown text, picture and tips.
TEST(Timeline, BodyOnlyCountsDownHoldsAndEndsOnTime)
{
    SequenceRig r(5);
    Wearer w(1u, 0.0);
    r.seq->onAutoStartCalibration();
    EXPECT_EQ(r.view.status, shownStatus("3>Z-Pose"));
    EXPECT_EQ(r.view.statusPx, 13);
    EXPECT_EQ(r.view.pictures.value(0), QStringLiteral("./Resources/Images/actor2.png"));
    EXPECT_EQ(r.view.statusBarMs, 8000);
    EXPECT_EQ(r.view.tips, QStringLiteral("校准中..."));

    Timeline line;
    std::size_t zSamples = 0, iSamples = 0;
    int endTime = -1;
    while (r.seq->isCalibrating()) {
        // The step time is read before the pass, since the pass may end the sequence. The end time
        // is then this value plus one tick: 7990 + 10 = 8000.
        const int before = 10 * r.seq->tickCount();
        r.pass([&] { r.rig.item->onNewNetDataVec(w.framesFor(*r.seq, r.rig.suit)); });
        // The largest size seen is kept, so the check does not depend on the lists still being
        // filled once the sequence has ended. Sensor 0 stands for the others.
        zSamples = std::max(zSamples, samplesOf(r.seq->samples().zPoseQuats, 0));
        iSamples = std::max(iSamples, samplesOf(r.seq->samples().iPoseQuats, 0));
        // The pass that ends the sequence is not recorded, so the finished text never enters the
        // table; it is checked separately below.
        if (!r.seq->isCalibrating())
            endTime = before + 10;
        else
            line.record(r);
    }
    // Countdown 3, 2, 1 to the Z-Pose, the Z-Pose from the tick after 3000 to 3990, then 3, 2, 1
    // again to the I-Pose at 7000; each pose told by what the wearer does.
    const struct {
        int t;
        const char* text;
        int px;
    } rows[] = {{10, "3>Z-Pose", 13},   {990, "3>Z-Pose", 13},   {1000, "2>Z-Pose", 13}, {2000, "1>Z-Pose", 13},
                {2990, "1>Z-Pose", 13}, {3000, "1>Z-Pose", 13},  {3010, "Z-Pose", 13},   {3990, "Z-Pose", 13},
                {4010, "3>I-Pose", 13}, {5000, "2>I-Pose", 13},  {6990, "1>I-Pose", 13}, {7000, "I-Pose", 13},
                {7990, "I-Pose", 13}};
    // Looking up a time at which no tick was recorded yields an empty text and size 0, so such a
    // row fails instead of passing unnoticed.
    for (const auto& row : rows) {
        EXPECT_EQ(line.status[row.t], shownStatus(row.text)) << row.t;
        EXPECT_EQ(line.px[row.t], row.px) << row.t;
    }
    // The I-Pose shows at 7000 and is held for 1000 ms. The sample counts below are exact, so a
    // sampling window that gains or loses a single sample fails too.
    EXPECT_EQ(endTime, 8000);
    EXPECT_EQ(zSamples, 31u);
    EXPECT_EQ(iSamples, 31u);
    EXPECT_EQ(r.view.status, QStringLiteral("已校准"));
    EXPECT_EQ(r.view.statusPx, 15);
    // One sound for each of the two holds. The run with the arm step expects 4.
    EXPECT_EQ(r.view.sounds, 2);
    EXPECT_EQ(r.view.progress[CalibrationView::ZPose], 100);
    EXPECT_EQ(r.view.progress[CalibrationView::IPose], 100);
    EXPECT_EQ(r.rig.item->getCalibrationStatus(), QStringLiteral("已校准"));
    EXPECT_EQ(r.seq->poseTimerId(), -1);
    EXPECT_EQ(r.view.pictures.last(), QStringLiteral("./Resources/Images/actor1.png"));
}

// Runs body and arm as one calibration. The finish signal must not come between the two steps, and
// the arm step must count its time from zero again.
TEST(Timeline, BodyAndArmFinishOnceAtTheEndOfTheArmStep)
{
    SequenceRig r(5);
    Wearer w(2u, 10.0);
    int finishes = 0;
    QObject::connect(r.seq.get(), &StandPosSequence::startStandarding, [&] { ++finishes; });
    r.seq->onCheckArmCalibration(true);
    r.seq->onAutoStartCalibration();
    int tPoseShownAt = -1;  // step time of the arm step when "T-Pose" first shows
    bool armStarted = false;
    std::size_t tSamples = 0;
    while (r.seq->isCalibrating()) {
        r.pass([&] { r.rig.item->onNewNetDataVec(w.framesFor(*r.seq, r.rig.suit)); });
        // caliSteps() holds the steps still to do as a sum of body 1, arm 2 and finger 4. This run
        // starts with 3, and 2 remains once the body step has ended.
        if (r.seq->caliSteps() == 2) {
            armStarted = true;
            // Only the first tick with the T-Pose text is kept; the -1 marks that none has been
            // seen yet.
            if (r.view.status == shownStatus("T-Pose") && tPoseShownAt < 0)
                tPoseShownAt = 10 * r.seq->tickCount();
            const auto it = r.seq->samples().poseQuatSamples.find(8);
            if (it != r.seq->samples().poseQuatSamples.end())
                tSamples = std::max(tSamples, it->second.size());
        }
        if (r.seq->isCalibrating()) {
            // Checked after each pass that leaves the sequence running, so a finish signalled at
            // the end of the body step fails here and not only in the final count.
            EXPECT_EQ(finishes, 0);
        }
    }
    EXPECT_TRUE(armStarted);
    EXPECT_EQ(tPoseShownAt, 3010);  // the arm step has its own countdown 3, 2, 1
    EXPECT_EQ(tSamples, 31u);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(r.view.sounds, 4);  // one per body and arm hold
    const QStringList pictures = r.view.pictures;
    // The first five pictures in order: two for the body poses, two for the arm poses, then the
    // idle picture that the body-only run ends with as well.
    EXPECT_EQ(pictures.mid(0, 5), QStringList({"./Resources/Images/actor2.png", "./Resources/Images/actor3.png",
                                               "./Resources/Images/actor4.png", "./Resources/Images/actor5.png",
                                               "./Resources/Images/actor1.png"}));
    // The arm records reached the actor.
    EXPECT_NE(r.rig.actor->getCaliPoseQuatsA().quats[1], (QuatWXYZ{0, 0, 0, 0}));
    // An all-zero quaternion is no rotation, so finding one here would mean that the arm step had
    // left no usable record.
    EXPECT_NE(r.rig.actor->getCaliPoseQuatsB().quats[1], (QuatWXYZ{0, 0, 0, 0}));
}

// Runs body and finger, so caliSteps() goes from 5 to 4 when the body step ends and to 0 at the
// end. The callback's finger mode is recorded after each tick of the finger step and compared with
// a table.
TEST(Timeline, FingerModesFollowThePosesAndTheFlagHoldsToTheEnd)
{
    SequenceRig r(5);
    Wearer w(3u, 0.0);
    r.seq->onCheckFigureCalibration(true);
    r.seq->onAutoStartCalibration();
    ActorModelCallback* cb = r.rig.actor->getCallback();
    // Step time of the finger step -> mode after the tick.
    std::map<int, int> modes;
    bool bodyFinished = false;
    int restartRefusals = 0;
    while (r.seq->isCalibrating()) {
        r.pass([&] { r.rig.item->onNewNetDataVec(w.framesFor(*r.seq, r.rig.suit)); });
        if (r.seq->caliSteps() == 4) {
            // This block runs once, on the first pass that ends in the finger step. It is the
            // moment when the body result is already in place while the sequence as a whole still
            // counts as running.
            if (!bodyFinished) {
                bodyFinished = true;
                EXPECT_EQ(r.rig.connection->getMode(), 2);  // the body step's end ran
                EXPECT_TRUE(r.seq->isCalibrating());
                // A start during the finger step is refused and changes nothing.
                const int before = r.seq->caliSteps();
                r.seq->onAutoStartCalibration();
                restartRefusals = r.view.messages.count(QStringLiteral("正在校准中，请等待校准执行完成!"));
                EXPECT_EQ(r.seq->caliSteps(), before);
            }
            modes[10 * r.seq->tickCount()] = cb->fingerCaliMode();
        }
    }
    EXPECT_EQ(restartRefusals, 1);
    const struct {
        // Each finger pose takes 4 s, a 3 s countdown and a 1 s hold. The holds have modes 2, 4
        // and 6, the countdowns before the second and third pose 3 and 5. The second pose, for
        // example, counts down from 4010 to 7000 in mode 3 and is held from 7010 to 8000 in mode
        // 4. Mode 1 is expected at 3000, one tick before the first hold.
        int t;
        int mode;
    } rows[] = {{2990, 0}, {3000, 1}, {3010, 2}, {3990, 2}, {4000, 2}, {4010, 3}, {7000, 3},
                {7010, 4}, {8000, 4}, {8010, 5}, {11000, 5}, {11010, 6}, {12000, 6}};
    for (const auto& row : rows)
        EXPECT_EQ(modes[row.t], row.mode) << row.t;
    // The mode must return to 0 when the run ends, since the last row still expects 6 at 12000.
    EXPECT_EQ(cb->fingerCaliMode(), 0);
    EXPECT_EQ(r.view.status, QStringLiteral("已校准"));
    EXPECT_EQ(r.seq->caliSteps(), 0);
    EXPECT_EQ(r.seq->poseTimerId(), -1);
}

// Unlike the arm step, the finger step may start alone on an actor that was never calibrated. It
// sends no device command and therefore has no status check timer.
TEST(Timeline, FingerOnlyLeavesTheActorAndItsConnectionAlone)
{
    SequenceRig r(5);
    // Mode 2 is what a finished body calibration leaves, but here it is set by hand and the actor
    // stays uncalibrated. The final isCalibrated() check thus shows that the body step's end did
    // not run.
    r.rig.connection->setMode(2);
    // The body choice is on by default and has to be taken out to get the finger step alone.
    r.seq->onCheckBodyCali(false);
    r.seq->onCheckFigureCalibration(true);
    r.seq->onAutoStartCalibration();
    EXPECT_EQ(r.view.pictures.value(0), QStringLiteral("./Resources/Images/number-1.png"));
    EXPECT_EQ(r.seq->checkTimerId(), -1);
    r.runToEnd();
    EXPECT_TRUE(r.devices.sent.empty());
    EXPECT_EQ(r.rig.connection->getMode(), 2);
    EXPECT_FALSE(r.rig.actor->isCalibrated());
}

// Each row breaks one precondition on a fresh rig and expects the start to leave no trace: no pose
// timer, no device command, no connection mode 1. Rows with a null message are refused silently.
TEST(Timeline, StartChecksRefuseWithTheirMessages)
{
    // The style sheets are compared character by character, spacing included, so a change to the
    // text here or in the sequence has to be made in both places.
    const char* const wide =
        "QPushButton { width:80px; height:23px;font - size:13px;background - color:rgb(225, 255, 255);border:2px "
        "solid rgb(0, 120, 215);color:rgb(0, 0, 0);}";
    const char* const narrow = "QPushButton { width:40px; height:20px; }";
    struct Row {
        const char* what;
        std::function<void(SequenceRig&)> arrange;
        const char* message;  // null: no message
        const char* style;
    };
    const Row rows[] = {
        {"no suit", [](SequenceRig& r) { r.seq->bind(0, 1, 0); }, nullptr, nullptr},
        {"recording", [](SequenceRig& r) { r.host.recording = true; }, "请先停止录制，再执行校准操作!", wide},
        {"no actor", [](SequenceRig& r) { r.seq->setActorModel(nullptr); }, "请选择模型列表中的模型后，再执行校准操作!",
         wide},
        {"no choice", [](SequenceRig& r) { r.seq->onCheckBodyCali(false); }, "请至少选中一种校准类型!", wide},
        {"arm first",
         [](SequenceRig& r) {
             r.seq->onCheckBodyCali(false);
             r.seq->onCheckArmCalibration(true);
         },
         "请先进行全身校准，再进行手臂校准!", narrow},
        {"no item", [](SequenceRig& r) { r.host.items.clear(); }, nullptr, nullptr},
        {"no connection", [](SequenceRig& r) { r.rig.item->setModelConnection({}); }, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SequenceRig r(5);
        row.arrange(r);
        r.seq->onAutoStartCalibration();
        EXPECT_FALSE(r.seq->isCalibrating()) << row.what;
        EXPECT_EQ(r.seq->poseTimerId(), -1) << row.what;
        EXPECT_EQ(r.view.messages.size(), row.message ? 1 : 0) << row.what;
        if (row.message) {
            EXPECT_EQ(r.view.messages.value(0), QString::fromUtf8(row.message)) << row.what;
            EXPECT_EQ(r.view.messageStyles.value(0), QString::fromLatin1(row.style)) << row.what;
        }
        EXPECT_TRUE(r.devices.sent.empty()) << row.what;
        // The rig keeps its own hold on the connection, so this check also works in the row that
        // takes the connection away from the list item.
        EXPECT_NE(r.rig.connection->getMode(), 1) << row.what;
    }

    // The replay view: the first click switches to live, the second starts.
    SequenceRig r(5);
    // Mode 1 is the replay view. The first start only asks the host to switch and must be followed
    // by a second one.
    r.host.mode = 1;
    r.seq->onAutoStartCalibration();
    EXPECT_FALSE(r.seq->isCalibrating());
    EXPECT_EQ(r.host.switches, 1);
    r.seq->onAutoStartCalibration();
    EXPECT_TRUE(r.seq->isCalibrating());

    // Already running.
    r.seq->onAutoStartCalibration();
    // Finding this text at index 0 also shows that neither the switch to live nor the successful
    // start gave a message.
    EXPECT_EQ(r.view.messages.value(0), QStringLiteral("正在校准中，请等待校准执行完成!"));
    EXPECT_EQ(r.view.messageStyles.value(0), QString::fromLatin1(narrow));
}

TEST(Timeline, ChoicesAreHeldWhileRunningAndTypeCodesSetThem)
{
    SequenceRig r(5);
    // The start is refused, yet the choice that came with the code stays applied, both in the
    // sequence and in the view's boxes.
    r.seq->onAppleCalTypeToCalibration(0x0FFFFFF2);  // arm alone on an uncalibrated actor: refused
    EXPECT_FALSE(r.seq->bodyCaliChecked());
    EXPECT_TRUE(r.seq->armCaliChecked());
    EXPECT_EQ(r.view.checks[CalibrationView::BodyStep], false);
    EXPECT_EQ(r.view.checks[CalibrationView::ArmStep], true);
    EXPECT_FALSE(r.seq->isCalibrating());

    r.seq->onAppleCalTypeToCalibration(0x0FFFFFF3);
    EXPECT_TRUE(r.seq->isCalibrating());
    // Body 1 plus arm 2.
    EXPECT_EQ(r.seq->caliSteps(), 3);
    // Toggling a box while running puts it back.
    r.seq->onCheckArmCalibration(false);
    EXPECT_TRUE(r.seq->armCaliChecked());
    EXPECT_EQ(r.view.checks[CalibrationView::ArmStep], true);
    r.seq->onCheckFigureCalibration(true);
    EXPECT_FALSE(r.seq->fingerCaliChecked());
    EXPECT_EQ(r.view.checks[CalibrationView::FingerStep], false);

    // Another code: the current choice.
    SequenceRig other(6);
    // An unknown code leaves the default choice, body alone. Its low digit 4 does not select the
    // finger step, so the last digit is not enough to make a type code.
    other.seq->onAppleCalTypeToCalibration(0x1234);
    EXPECT_EQ(other.seq->caliSteps(), 1);
}

TEST(Timeline, ArmOnlyOnACalibratedActorNeedsNoDeviceOrSolverReset)
{
    SequenceRig r(5);
    // Marking the actor as calibrated meets the condition that otherwise refuses an arm step
    // without a body step. The first picture is then the one the combined run shows third.
    r.rig.actor->setCalibrated();
    r.seq->onCheckBodyCali(false);
    r.seq->onCheckArmCalibration(true);
    r.seq->onAutoStartCalibration();
    EXPECT_TRUE(r.seq->isCalibrating());
    EXPECT_EQ(r.view.pictures.value(0), QStringLiteral("./Resources/Images/actor4.png"));
    EXPECT_EQ(r.seq->checkTimerId(), -1);
    EXPECT_TRUE(r.devices.sent.empty());
}

TEST(Timeline, WaitTimeIsClampedAndAStartRemovesAnyEarlierEntry)
{
    // The context is shared by the whole process, so the setting is saved here and put back after
    // the rows. The rows use only EXPECT checks, which do not leave the test early and skip that.
    GlobalContext* context = GlobalContext::instance();
    const QVariant saved = context->property("ActorConfig/WaitTime");
    const struct {
        QVariant seconds;
        // Seconds become milliseconds, held between 3000 and 59000; text that is no number ends at
        // the lower bound. The last row would be 4,000,000,000 ms, more than a 32-bit int can
        // hold, so the limit has to act before such a product can overflow.
        int waitMs;
    } rows[] = {{0, 3000}, {-4, 3000}, {QStringLiteral("x"), 3000}, {10, 10000}, {59, 59000}, {60, 59000},
                {4000000, 59000}};
    for (const auto& row : rows) {
        context->setProperty("ActorConfig/WaitTime", row.seconds);
        SequenceRig r(5);
        r.seq->onAutoStartCalibration();
        EXPECT_EQ(r.seq->waitPeriodMs(), row.waitMs) << row.seconds.toString().toStdString();
    }
    context->setProperty("ActorConfig/WaitTime", saved);

    // The gait calibration's stop leaves the standing sequence unfinished; a new start runs with
    // one pose entry only.
    SequenceRig r(5);
    r.seq->onAutoStartCalibration();
    r.passes(5);
    // Remembers the first run's pose entry, to show later that it is gone from the timer.
    const int first = r.seq->poseTimerId();
    r.seq->onClickedActionCalibration();  // a stop: the running calibration ends unfinished
    EXPECT_FALSE(r.seq->isCalibrating());
    r.seq->onAutoStartCalibration();
    r.pass();
    const std::vector<int> ids = r.seq->timer().activeTimerIds();
    // The two counts together also require a new id for the second start: if the old one were
    // reused, one of them would have to fail.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), first), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), r.seq->poseTimerId()), 1);
}

// A panel's timer holds only the entries a calibration adds: none before it starts, none after it
// stops (its constructor's 10 ms entry is taken out, so an idle panel's timer never wakes).
TEST(Timeline, APanelsTimerHoldsOnlyTheEntriesACalibrationAdds)
{
    SequenceRig r(5);
    r.pass();
    EXPECT_TRUE(r.seq->timer().activeTimerIds().empty());
    r.seq->onAutoStartCalibration();
    r.pass();
    const std::vector<int> running = r.seq->timer().activeTimerIds();
    EXPECT_EQ(std::count(running.begin(), running.end(), r.seq->poseTimerId()), 1);
    // The default entry must stay out even while a calibration runs, not just on an idle panel.
    EXPECT_EQ(std::count(running.begin(), running.end(), r.seq->timer().getDefaultTimerId()), 0);
    r.seq->onClickedActionCalibration();  // a stop
    // At 10 ms a pass, 300 passes make up the 3 s and one more goes past them. The check entry may
    // outlive the stop, so the timer is only required to be empty after that.
    for (int i = 0; i < 301; ++i)        // and the 3 s of the status check's lifetime
        r.pass();
    EXPECT_TRUE(r.seq->timer().activeTimerIds().empty());
}
