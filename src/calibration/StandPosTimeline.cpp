// The timelines of the standing-pose calibration: countdowns, one-second holds with sampling in
// their middle, the computations at the end of each hold and the finger step's modes. Every tick
// adds 10 ms to the step time t; within one tick the first rule of the timeline that applies
// decides what happens.
#include "calibration/StandPosSequence.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "core/GlobalContext.h"
#include "core/QuatConvert.h"
#include "solver/OsgRecords.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// These bits of m_caliSteps can be combined. The body and arm steps clear their own bit when they
// end, and the next tick takes the lowest bit left: 7 runs the body step, 6 the arm step, 4 the
// finger step, and with 0 a tick does nothing.
constexpr int kStepBody = 1;
constexpr int kStepArm = 2;
constexpr int kStepFinger = 4;

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// One handler serves two timers and tells them apart by id. The id >= 0 test keeps a negative id
// from matching a timer member that is itself negative. Gait calibration takes precedence over the
// choice between the two standing sequences.
void StandPosSequence::onTimerAutoStandard(int id)
{
    if (id >= 0 && id == m_poseTimerId) {
        if (m_gaitCalibrating)
            onTimerActionStandard();
        else if (m_useNewSequence)
            onTimerAutoStandard_newCalibration();
        else
            onTimerAutoStandard();
    } else if (id >= 0 && id == m_checkTimerId) {
        onTimerCheckStandardStatus();
    }
}

// Gives an empty string for a name outside the two lists, which countdown() takes as the sign to
// show the bare number.
QString StandPosSequence::poseInstruction(const QString& pose)
{
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools; the lookup happens in
    // translate() on each call. The context string has to be the same in both places, or the
    // lookup finds no translation.
    static const char* const poses[][2] = {
        {"Z-Pose", QT_TRANSLATE_NOOP("StandPosSequence", "Z姿势：站直，双手叉腰")},
        {"I-Pose", QT_TRANSLATE_NOOP("StandPosSequence", "I姿势：站直，双臂伸直贴在身体两侧")},
        {"T-Pose", QT_TRANSLATE_NOOP("StandPosSequence", "T姿势：双臂向两侧平举，与肩同高")},
        {"S-Pose", QT_TRANSLATE_NOOP("StandPosSequence", "S姿势：双臂向上斜举")},
    };
    for (const auto& p : poses)
        if (pose == QLatin1String(p[0]))
            return QCoreApplication::translate("StandPosSequence", p[1]);
    // The glove's three hand poses.
    for (int n = 1; n <= 3; ++n)
        if (pose == QStringLiteral("Pos-%1").arg(n))
            return QCoreApplication::translate("StandPosSequence", "手部姿势 %1/3：双手保持不动").arg(n);
    return {};
}

// The order of the tests has to match the dispatch in onTimerAutoStandard(). With steps 6 both
// choose the arm step, so the T-Pose is announced and then held.
const char* StandPosSequence::firstPose(int steps)
{
    return (steps & kStepBody) ? "Z-Pose" : (steps & kStepArm) ? "T-Pose" : "Pos-1";
}

// Claims the ticks in [from, from + seconds * 1000) and returns true for them, so that callers can
// use it as one rule of their chain. They pass a period divided by 1000, so a period has to be
// whole seconds for the countdown to reach the next rule.
bool StandPosSequence::countdown(int t, int from, int seconds, const char* next)
{
    if (t < from || t >= from + seconds * 1000)
        return false;
    // The division rounds the elapsed time down, so the number never reaches 0: with 3 seconds, 0
    // to 990 ms shows 3, 1000 ms shows 2 and 2990 ms still shows 1.
    const int left = seconds - (t - from) / 1000;
    const QString pose = poseInstruction(QString::fromLatin1(next));
    if (pose.isEmpty())
        setStatusText(QString::number(left), 38);
    else
        setStatusText(QCoreApplication::translate("StandPosSequence", "%1 秒后 · %2").arg(left).arg(pose), 13);
    return true;
}

// Callers leave out both ends of the hold, so p stays between 1 and 99 in a one-second hold; the
// step that ends the pose sets the 100 itself.
void StandPosSequence::hold(int t, int start, CalibrationView::Indicator indicator, Hold kind)
{
    const int p = (t - start) * 100 / HoldMs;
    view().setProgress(indicator, p);
    // In a one-second hold this accepts 400 ms to 700 ms, both included, which is 31 ticks. The
    // outer parts, where the person may still be moving into or out of the pose, give no samples.
    if (p >= 40 && p <= 70)
        sample(kind);
}

// Appends the stored frames to the lists of their sensor, with kind choosing the lists. They grow
// from tick to tick until a clear, so the calculation at the end of a hold sees its whole sampling
// window.
void StandPosSequence::sample(Hold kind)
{
    const std::uint32_t count = copyFrames();
    for (std::uint32_t k = 0; k < count; ++k) {
        const SensorFrame& f = m_frameBuffer[k];
        // The mask limits the index to 0 to 63. StandingPoseCalc looks the same lists up by
        // sensorType - 1, so both numberings have to agree.
        const int i = static_cast<int>(f.getSensorId() & 0x3Fu);
        // This is set before the checks below, so a frame that is dropped still updates the
        // disturbance state of its sensor.
        m_samples.sensorDisturbed[i] = f.getDisturbFlag();
        CaliPoseSamples::QuatSample q;
        f.getQuaternionWxyz(q.data());
        float a[3], g[3];
        f.getAccel(a);
        f.getGyro(g);
        const float angle = f.getNodeAngle();
        const osg::Quat oq = toOsg(q);
        // Non-numbers and zero quaternions would turn into a calibration that is not a rotation.
        if (!finite3(a) || !finite3(g) || !std::isfinite(angle) || !StandingPoseCalc::isUsable(oq)) {
            ++m_droppedFrames;
            continue;
        }
        // Only frames that passed the checks get here, so a sensor that delivers nothing but
        // unusable values does not count as sampled.
        m_samples.sampledSensors.insert(i);
        const osg::Vec3f accel(a[0], a[1], a[2]);
        const osg::Vec3f gyro(g[0], g[1], g[2]);
        switch (kind) {
        case Hold::ZPose:
        case Hold::NewZPose:
            m_samples.zPoseQuats[i].push_back(q);
            m_samples.zPoseAccels[i].push_back(accel);
            m_samples.zPoseGyros[i].push_back(gyro);
            // Both sequences share the Z-Pose lists for quaternions, accelerations and rates;
            // Euler angles are collected in the standard sequence only.
            if (kind == Hold::ZPose)
                m_samples.zPoseEulers[i].push_back(QuatConvert::quatToEuler(oq, static_cast<unsigned>(m_eulerOrder)));
            break;
        case Hold::IPose:
        case Hold::NewIPose:
            m_samples.iPoseAngleSamples[i].push_back(angle);
            m_samples.iPoseQuats[i].push_back(q);
            m_samples.iPoseAccels[i].push_back(accel);
            m_samples.iPoseGyros[i].push_back(gyro);
            if (kind == Hold::IPose) {
                m_samples.iPoseEulers[i].push_back(QuatConvert::quatToEuler(oq, static_cast<unsigned>(m_eulerOrder)));
                // The standard I, T and S holds all append to poseQuatSamples, which is why it is
                // emptied before each of them starts.
                m_samples.poseQuatSamples[i].push_back(oq);
            }
            break;
        case Hold::TPose:
        case Hold::SPose:
            m_samples.poseQuatSamples[i].push_back(oq);
            break;
        // The four-pose variant keeps separate lists for each pose, because the I, T and S
        // quaternions have to last until the computation after the last hold.
        case Hold::NewTPose:
            m_samples.tPoseQuats[i].push_back(q);
            m_samples.tPoseAccels[i].push_back(accel);
            m_samples.tPoseGyros[i].push_back(gyro);
            break;
        case Hold::NewSPose:
            m_samples.sPoseQuats[i].push_back(q);
            m_samples.sPoseAccels[i].push_back(accel);
            m_samples.sPoseGyros[i].push_back(gyro);
            break;
        }
    }
    calculateAndShowCurStandardingStatus();
}

// ---------------------------------------------------------------------------------------------
// Standard sequence

void StandPosSequence::onTimerAutoStandard()
{
    // Counting comes first, so the first tick has t = 10. A step that sets m_tickCount back to 0
    // therefore makes the next one begin with a full countdown.
    ++m_tickCount;
    const int t = 10 * m_tickCount;
    if (m_caliSteps == 0)
        return;
    if (countdown(t, 0, m_preparePeriodMs / 1000, firstPose(m_caliSteps)))
        return;
    if (m_caliSteps & kStepBody)
        bodyStepTick(t);
    else if (m_caliSteps & kStepArm)
        armStepTick(t);
    else
        fingerStepTick(t);
}

// With P = 3000, W = 3000 and H = 1000, the Z-Pose hold runs from 3010 to 3990 and ends at 4000,
// the countdown fills 4010 to 6990, the I-Pose starts at 7000, and endIPose() runs at 8000.
void StandPosSequence::bodyStepTick(int t)
{
    const int P = m_preparePeriodMs, W = m_waitPeriodMs, H = HoldMs;
    // Tests with == rely on the periods being multiples of 10, the step of t; otherwise the tick
    // would be skipped over. Dropping the frames here keeps those from the countdown out of the
    // hold.
    if (t == P) {
        forgetStoredFrames();
    } else if (t < P + H) {
        setStatusText(QStringLiteral("Z-Pose"), 18);
        hold(t, P, CalibrationView::ZPose, Hold::ZPose);
    } else if (t == P + H) {
        // This rule has to stand before the countdown, whose range includes P + H and would
        // otherwise swallow the end of the pose.
        endZPose();
    } else if (countdown(t, P + H, W / 1000, "I-Pose")) {
    } else if (t == P + H + W) {
        setStatusText(QStringLiteral("I-Pose"), 18);
        forgetStoredFrames();
        m_samples.poseQuatSamples.clear();
    } else if (t < P + 2 * H + W) {
        hold(t, P + H + W, CalibrationView::IPose, Hold::IPose);
    } else if (t == P + 2 * H + W) {
        endIPose();
    }
}

// Without a connection the calculation is left out, but the lists are still emptied and the
// sequence goes on to the I-Pose.
void StandPosSequence::endZPose()
{
    view().setProgress(CalibrationView::ZPose, 100);
    if (const QSharedPointer<ModelConnection> conn = connection())
        m_calc.onPushZPosStandard(*conn);
    m_samples.zPoseQuats.clear();
    m_samples.zPoseAccels.clear();
    m_samples.zPoseGyros.clear();
    m_samples.zPoseEulers.clear();
    showPicture("/Resources/Images/actor3.png");
    playSound();
}

// Calculates before emptying the lists, then hands over to the next selected step. If the arm step
// follows, the method returns early and the timer keeps running; otherwise it reports the end of
// the calibration.
void StandPosSequence::endIPose()
{
    view().setProgress(CalibrationView::IPose, 100);
    // The device-state check only reports and re-sends: every sensor is computed from its samples.
    if (const QSharedPointer<ModelConnection> conn = connection())
        m_calc.onPushIPosStandard(*conn, suitManager(), m_suitNumber);
    m_samples.iPoseQuats.clear();
    m_samples.iPoseAccels.clear();
    m_samples.iPoseGyros.clear();
    m_samples.iPoseEulers.clear();
    if (m_caliSteps & kStepArm)
        showPicture("/Resources/Images/actor4.png");
    playSound();
    // The limb axes come after the I-Pose calculation, which has stored the new sensor calibration
    // by then. The S-Pose end repeats the call with true.
    if (m_actorModel)
        m_actorModel->calibrateLimbAxes(false);
    m_caliSteps &= ~kStepBody;
    m_tickCount = 0;
    if (m_caliSteps & kStepArm)
        return;
    // With the finger step still to come the timer stays alive, although finishCalibration() is
    // called here as well.
    if (!(m_caliSteps & kStepFinger))
        removePoseTimer();
    finishCalibration();
}

// Follows the same timing as bodyStepTick(), but each hold fills only poseQuatSamples.
void StandPosSequence::armStepTick(int t)
{
    const int P = m_preparePeriodMs, W = m_waitPeriodMs, H = HoldMs;
    if (t == P) {
        forgetStoredFrames();
        m_samples.poseQuatSamples.clear();
    } else if (t < P + H) {
        setStatusText(QStringLiteral("T-Pose"), 18);
        hold(t, P, CalibrationView::TPose, Hold::TPose);
    } else if (t == P + H) {
        endTPose();
    } else if (countdown(t, P + H, W / 1000, "S-Pose")) {
    } else if (t == P + H + W) {
        setStatusText(QStringLiteral("S-Pose"), 18);
        // The S-Pose record takes S-Pose samples only.
        forgetStoredFrames();
        m_samples.poseQuatSamples.clear();
    } else if (t < P + 2 * H + W) {
        hold(t, P + H + W, CalibrationView::SPose, Hold::SPose);
    } else if (t == P + 2 * H + W) {
        endSPose();
    }
}

// poseQuatSamples is not emptied here; the start of the S-Pose does that.
void StandPosSequence::endTPose()
{
    view().setProgress(CalibrationView::TPose, 100);
    if (const QSharedPointer<ModelConnection> conn = connection())
        m_calc.onPushTPosStandard(*conn, m_actorModel.get());
    showPicture("/Resources/Images/actor5.png");
    playSound();
}

// The S-Pose record goes to the model before the limb axes are calibrated, so both arm records
// have been handed over by then.
void StandPosSequence::endSPose()
{
    view().setProgress(CalibrationView::SPose, 100);
    if (const QSharedPointer<ModelConnection> conn = connection())
        m_calc.onPushSPosStandard(*conn, m_actorModel.get());
    showPicture("/Resources/Images/actor1.png");
    playSound();
    m_caliSteps &= ~kStepArm;
    if (m_actorModel)
        m_actorModel->calibrateLimbAxes(true);
    m_tickCount = 0;
    if (!(m_caliSteps & kStepFinger))
        removePoseTimer();
    finishCalibration();
}

// Takes no samples itself; it tells the model's callback which phase is running. Odd modes
// announce or wait for a pose, even modes hold it. With P = 3000, W = 3000 and H = 1000, mode 2
// starts at 3010, mode 4 at 7010, mode 6 at 11010, and the step finishes at 12010.
void StandPosSequence::fingerStepTick(int t)
{
    const int P = m_preparePeriodMs, W = m_waitPeriodMs, H = HoldMs;
    ActorModelCallback* callback = m_actorModel ? m_actorModel->getCallback() : nullptr;
    // Without a model or callback the mode is dropped, while texts, pictures and progress still
    // run.
    auto mode = [callback](int m) {
        if (callback)
            callback->setFingerCaliMode(m);
    };
    auto progress = [&](CalibrationView::Indicator indicator, int start) {
        view().setProgress(indicator, (t - start) * 100 / HoldMs);
    };
    if (t == P) {
        mode(1);
        setStatusText(QStringLiteral("Pos-1"), 18);
    } else if (t < P + H) {
        mode(2);
        setStatusText(QStringLiteral("Pos-1"), 18);
        progress(CalibrationView::FingerPose1, P);
    } else if (t == P + H) {
        view().setProgress(CalibrationView::FingerPose1, 100);
        showPicture("/Resources/Images/number-2.png");
    } else if (t < P + H + W) {
        mode(3);
        // The result can be ignored because the branch already limits t to the waiting period.
        countdown(t, P + H, W / 1000, "Pos-2");
    } else if (t == P + H + W) {
        mode(3);
        setStatusText(QStringLiteral("Pos-2"), 18);
    } else if (t < P + 2 * H + W) {
        mode(4);
        progress(CalibrationView::FingerPose2, P + H + W);
    } else if (t == P + 2 * H + W) {
        mode(4);
        view().setProgress(CalibrationView::FingerPose2, 100);
        showPicture("/Resources/Images/number-3.png");
    } else if (t < P + 2 * H + 2 * W) {
        mode(5);
        countdown(t, P + 2 * H + W, W / 1000, "Pos-3");
    } else if (t == P + 2 * H + 2 * W) {
        mode(5);
        setStatusText(QStringLiteral("Pos-3"), 18);
    } else if (t < P + 3 * H + 2 * W) {
        mode(6);
        progress(CalibrationView::FingerPose3, P + 2 * H + 2 * W);
    } else if (t == P + 3 * H + 2 * W) {
        mode(6);
        view().setProgress(CalibrationView::FingerPose3, 100);
        showPicture("/Resources/Images/actor1.png");
    } else {
        finishFingerStep();
    }
}

// Ends the finger step without finishCalibration(), so it resets the state itself.
void StandPosSequence::finishFingerStep()
{
    removePoseTimer();
    showEndStatus(actorItem().data());
    setStatusText(QObject::tr("已校准"), 15);
    const GlobalContext* context = GlobalContext::existingInstance();
    // Without a context the mode counts as 0. Modes other than 0 and 1 leave the current picture
    // in place.
    const int appMode = context ? context->getCaptureMode() : 0;
    if (appMode == 0)
        showPicture("/Resources/Images/actor1.png");
    else if (appMode == 1)
        showPicture("/Resources/Images/number-1.png");
    if (m_actorModel && m_actorModel->getCallback())
        m_actorModel->getCallback()->setFingerCaliMode(0);
    m_caliSteps = 0;
    m_isCalibrating = 0;
}

// ---------------------------------------------------------------------------------------------
// Four-pose variant

void StandPosSequence::onTimerAutoStandard_newCalibration()
{
    // Leaving before the count goes up freezes the timeline while no calibration is running.
    if (!m_isCalibrating)
        return;
    ++m_tickCount;
    const int t = 10 * m_tickCount;
    const int P = m_preparePeriodMs, W = m_waitPeriodMs, H = HoldMs;
    if (countdown(t, 0, P / 1000, (m_caliSteps & kStepBody) ? "Z-Pose" : "T-Pose"))
        return;
    if (t == P) {
        setStatusText(QString::fromLatin1((m_caliSteps & kStepBody) ? "Z-Pose" : "T-Pose"), 18);
        forgetStoredFrames();
        return;
    }
    if (!(m_caliSteps & kStepBody))
        return;
    const QSharedPointer<ModelConnection> conn = connection();
    struct Pose
    {
        const char* name;
        CalibrationView::Indicator indicator;
        Hold kind;
        const char* picture;
    };
    // The index k ties this table to the two switches below, so a new order here needs the same
    // order there.
    static const Pose poses[4] = {
        {"Z-Pose", CalibrationView::ZPose, Hold::NewZPose, "/Resources/Images/actor3.png"},
        {"I-Pose", CalibrationView::IPose, Hold::NewIPose, "/Resources/Images/actor4.png"},
        {"T-Pose", CalibrationView::TPose, Hold::NewTPose, "/Resources/Images/actor5.png"},
        {"S-Pose", CalibrationView::SPose, Hold::NewSPose, "/Resources/Images/actor1.png"},
    };
    for (int k = 0; k < 4; ++k) {
        // With P = 3000, W = 3000 and H = 1000 the poses start at 3000, 7000, 11000 and 15000; the
        // last hold ends at 16000.
        const int start = P + k * (H + W);  // the pose's name is shown at start
        // The first pose is excluded because its start, t == P, was handled before the loop.
        if (k > 0 && t == start) {
            setStatusText(QString::fromLatin1(poses[k].name), 18);
            forgetStoredFrames();
            return;
        }
        if (t > start && t < start + H) {
            hold(t, start, poses[k].indicator, poses[k].kind);
            return;
        }
        if (t == start + H) {
            view().setProgress(poses[k].indicator, 100);
            if (conn) {
                switch (k) {
                case 0: m_calc.onNewCaliZPoseEnd(); break;
                case 1: m_calc.onNewCaliIPoseEnd(*conn); break;
                case 2: m_calc.onNewCaliTPoseEnd(*conn); break;
                default: m_calc.onNewCaliSPoseEnd(*conn); break;
                }
            }
            // The Z-Pose quaternions go at once, but those of the other poses stay for
            // computeNewCalibration().
            switch (k) {
            case 0:
                m_samples.zPoseAccels.clear();
                m_samples.zPoseGyros.clear();
                m_samples.zPoseQuats.clear();
                break;
            case 1:
                m_samples.iPoseAccels.clear();
                m_samples.iPoseGyros.clear();
                break;
            case 2:
                m_samples.tPoseAccels.clear();
                m_samples.tPoseGyros.clear();
                break;
            default:
                m_samples.sPoseAccels.clear();
                m_samples.sPoseGyros.clear();
                break;
            }
            showPicture(poses[k].picture);
            playSound();
            return;
        }
        // Testing k < 3 first keeps poses[k + 1] inside the table, since no countdown follows the
        // S-Pose.
        if (k < 3 && countdown(t, start + H, W / 1000, poses[k + 1].name))
            return;
    }
    // The first tick after the S-Pose hold.
    view().setProgress(CalibrationView::SPose, 100);
    // Runs once, because the timer is removed below. The quaternion lists may be emptied only
    // after this call, and the limb axes follow it.
    if (conn)
        m_calc.computeNewCalibration(*conn, m_actorModel.get(), m_newSeqMethod);
    m_samples.iPoseQuats.clear();
    m_samples.tPoseQuats.clear();
    m_samples.sPoseQuats.clear();
    if (m_actorModel)
        m_actorModel->calibrateLimbAxes(m_newSeqLimbAxes);
    // The variant has no finger step: it ends here.
    m_caliSteps = 0;
    removePoseTimer();
    finishCalibration();
}
