// The finger step: per hand, glove detection, the stored finger calibration, the five finger
// solvers (with a calibration when one is requested) and the finger joints relative to their
// parents; and the finger angles it hands to the operations dock.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/PoseStepCommon.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/FingerRecords.h"
#include "solver/OsgRecords.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

using posestep::hamilton;
using posestep::kPi;
using posestep::skeletonFromChannel;
using posestep::usableRaw;

// Scales the accelerometer readings handed to the finger solvers: a reading of 0.5 becomes about
// 4.9.
constexpr float kGravity = 9.80151f;

// Zero only for exactly (0, 0, 0, 1). A quarter turn about x, (0.707, 0, 0, 0.707), gives 0.5 +
// 0.086 = 0.586. The sign counts too: (0, 0, 0, -1) is the same rotation but gives 4.
double distanceToIdentitySquared(const osg::Quat& q)
{
    const double dx = q.x(), dy = q.y(), dz = q.z(), dw = q.w() - 1.0;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Samples all joints of both hands first, then lets solveHand replace the hand rotation and finger
// skeleton of each hand with a valid, online glove, and last derives the parent-relative joints.
// An unsolved hand still gets joints, computed from its sampled skeleton and the hand rotation
// passed in.
void ActorModelCallback::solveFingers(double t, osg::Quat leftHandSensor, osg::Quat rightHandSensor,
                                      osg::Quat& leftHand, osg::Quat& rightHand, const osg::Vec3f& leftHandGyro,
                                      const osg::Vec3f& rightHandGyro, const osg::Vec3f& leftHandAccel,
                                      const osg::Vec3f& rightHandAccel, std::vector<osg::Quat>& leftRaw,
                                      std::vector<osg::Quat>& rightRaw, std::vector<osg::Quat>& leftJoints,
                                      std::vector<osg::Quat>& rightJoints, std::vector<osg::Quat>& leftSkeleton,
                                      std::vector<osg::Quat>& rightSkeleton, const float leftValues[5],
                                      const float rightValues[5])
{
    // Called by the pose step with the step mutex held; m_actor is live.
    ActorModel* actor = m_actor;
    // The output lists are emptied before the actor check, so a call without an actor returns
    // empty lists and not the previous frame's.
    leftRaw.clear();
    rightRaw.clear();
    leftJoints.clear();
    rightJoints.clear();
    leftSkeleton.clear();
    rightSkeleton.clear();
    if (!actor)
        return;

    // Steps 1-3: the four channels of every finger joint, one lock per joint.
    std::array<osg::Vec3f, 15> leftAccel, rightAccel, leftGyro, rightGyro;
    // Joints are pushed in order, so index i is 3 * finger + joint throughout this step: 7 is the
    // middle joint of finger 2.
    for (int hand = 0; hand < 2; ++hand) {
        const bool left = hand == 0;
        for (int i = 0; i < 15; ++i) {
            const FingerSample s = sampleFingerJoint(actor, left, i, t);
            (left ? leftRaw : rightRaw).push_back(usableRaw(s.raw));
            (left ? leftSkeleton : rightSkeleton)
                .push_back(s.hasCalibrated ? skeletonFromChannel(s.calibrated, left) : osg::Quat());
            (left ? leftAccel : rightAccel)[static_cast<std::size_t>(i)] = s.accel;
            (left ? leftGyro : rightGyro)[static_cast<std::size_t>(i)] = s.gyro;
        }
    }
    // Step 7 assigns by index, so both lists need their 15 entries beforehand.
    leftJoints.resize(15);
    rightJoints.resize(15);

    MotionCaptureSuit* suit = actor->getSuitObject();
    for (int hand = 0; hand < 2; ++hand) {
        const bool left = hand == 0;
        const std::vector<osg::Quat>& raw = left ? leftRaw : rightRaw;
        const osg::Quat& sensor = left ? leftHandSensor : rightHandSensor;
        const float* values = left ? leftValues : rightValues;

        // Step 4: glove detection; once valid, a hand stays valid.
        double s1 = 0.0;
        // If all finger quaternions are still exactly the identity, the sum is 0 and the hand does
        // not count as detected.
        for (const osg::Quat& q : raw)
            s1 += distanceToIdentitySquared(q);
        // Only whether this is above zero matters below; the factor of 15 puts it on the same
        // scale as the finger sum.
        const double s2 = static_cast<double>(raw.size()) * distanceToIdentitySquared(sensor);
        bool allFive = true;
        for (int f = 0; f < 5; ++f)
            allFive = allFive && values[f] != 0.0f;
        std::atomic<bool>& valid = left ? m_leftGloveValid : m_rightGloveValid;
        if (s1 > 0.0 && s2 > 0.0 && allFive)
            valid.store(true);

        // Unlike the latched valid flag, this is asked again every frame, so a glove that drops
        // out stops being solved at once and resumes without a new detection. No suit counts as
        // offline.
        const bool online = suit && (left ? suit->getIsLeftGloveOnline() : suit->getIsRightGloveOnline());
        if (valid.load() && online) {
            solveHand(actor, left, sensor, left ? leftHand : rightHand, left ? leftHandGyro : rightHandGyro,
                      left ? leftHandAccel : rightHandAccel, raw, left ? leftAccel : rightAccel,
                      left ? leftGyro : rightGyro, left ? leftSkeleton : rightSkeleton, values);
        } else {
            // A hand that is not processed loses its pending calibration request.
            (left ? m_leftFingerCaliPending : m_rightFingerCaliPending).store(0);
        }
    }

    // Step 7: joint quaternions relative to the parent (hand, then the previous joint).
    for (int hand = 0; hand < 2; ++hand) {
        // Has to follow the solving loop, because solveHand overwrites both the hand rotation and
        // the skeleton read here.
        const osg::Quat& h = hand == 0 ? leftHand : rightHand;
        const std::vector<osg::Quat>& k = hand == 0 ? leftSkeleton : rightSkeleton;
        std::vector<osg::Quat>& j = hand == 0 ? leftJoints : rightJoints;
        for (std::size_t f = 0; f < 5; ++f) {
            // For unit quaternions the conjugate is the inverse, so each product removes the
            // parent's rotation. Finger 1 uses entries 3 to 5: joint 3 is relative to the hand, 4
            // to joint 3 and 5 to joint 4. A joint turned exactly like its parent comes out as the
            // identity.
            j[3 * f] = hamilton(h.conj(), k[3 * f]);
            j[3 * f + 1] = hamilton(k[3 * f].conj(), k[3 * f + 1]);
            j[3 * f + 2] = hamilton(k[3 * f + 1].conj(), k[3 * f + 2]);
        }
    }
}

// Runs one hand's five solvers for a frame: loads the stored calibration if still needed, feeds
// and runs each solver, copies their rotations out, and saves when a calibration has finished. The
// calibration mutex is taken in separate short scopes because the load, save and publish calls
// lock it themselves.
void ActorModelCallback::solveHand(ActorModel* actor, bool left, const osg::Quat& handSensor, osg::Quat& hand,
                                   const osg::Vec3f& handGyro, const osg::Vec3f& handAccel,
                                   const std::vector<osg::Quat>& raw, const std::array<osg::Vec3f, 15>& accel,
                                   const std::array<osg::Vec3f, 15>& gyro, std::vector<osg::Quat>& skeleton,
                                   const float values[5])
{
    // The actor's ten finger solvers are numbered 0-4 for the left hand and 5-9 for the right.
    const int base = left ? 0 : 5;
    FingerSolver* solvers[5];
    for (int f = 0; f < 5; ++f)
        solvers[f] = actor->getFingerSolver(base + f);

    // Stored calibration: loaded once, at most three failed attempts.
    std::atomic<bool>& loaded = left ? m_leftFingerCaliLoaded : m_rightFingerCaliLoaded;
    std::uint32_t& attempts = left ? m_leftCaliLoadAttempts : m_rightCaliLoadAttempts;
    // After the third failure attempts stays at 3 and the load is not tried again while that count
    // stands; a success sets it back to 0.
    if (!loaded.load() && attempts < 3) {
        if (actor->loadGloveCaliParam(left, !left)) {
            {
                std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
                for (FingerSolver* s : solvers)
                    s->calibrationState = 3;
            }
            loaded.store(true);
            // Called after the inner scope has released the calibration mutex, which
            // publishHandAngles locks again.
            publishHandAngles(left);
            attempts = 0;
        } else {
            ++attempts;
        }
    }

    FingerFrameInput input;
    input.handQuat = toWxyz(handSensor);
    // Index 8 is the last joint of finger 2 (3 * 2 + 2). Only the right hand fills this field.
    if (!left)
        input.spareQuat = toWxyz(raw[8]);
    const float degToRad = static_cast<float>(kPi / 180.0);
    std::atomic<int>& pending = left ? m_leftFingerCaliPending : m_rightFingerCaliPending;
    // A pending request overrides the standing mode with 1 for this pass; otherwise
    // m_fingerCaliMode applies.
    const int mode = pending.load() != 0 ? 1 : m_fingerCaliMode.load();
    bool calibrationDone = true;
    {
        std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
        for (int f = 0; f < 5; ++f) {
            // Only the last joint of each finger feeds its solver: indices 2, 5, 8, 11 and 14.
            const std::size_t k = static_cast<std::size_t>(3 * f + 2);
            input.fingerQuat = toWxyz(raw[k]);
            for (int c = 0; c < 3; ++c) {
                // Gyro readings change from degrees to radians, so 180 becomes about 3.14.
                input.handGyro[c] = handGyro[c] * degToRad;
                input.handAccel[c] = handAccel[c] * kGravity;
                input.fingerGyro[c] = gyro[k][c] * degToRad;
                input.fingerAccel[c] = accel[k][c] * kGravity;
            }
            input.bendValue = values[f];
            input.isLeft = left;
            input.fingerIndex = f;
            FingerSolver* s = solvers[f];
            // The input and mode must be in place before calculate. The hand rotation passed
            // afterwards is the same for all five solvers, since hand is overwritten only after
            // the loop.
            s->setFrameInput(input);
            s->setCalibrationMode(mode);
            s->clearCalibrationMargin();
            s->calculate();
            s->setHandRotation(hand);
        }
        // One request drives one pass over the five fingers.
        pending.store(0);

        // The hand rotation comes from the thumb's solver alone, while each finger supplies its
        // own three joint rotations.
        const QuatWXYZ& h = solvers[0]->output.handOut;
        hand = toOsg(h);
        for (std::size_t f = 0; f < 5; ++f)
            for (std::size_t j = 0; j < 3; ++j)
                skeleton[3 * f + j] = toOsg(solvers[f]->output.jointOut[j]);

        // Fingers 1 to 4 decide: one of them without needsSave is enough to hold back finishing
        // and saving.
        for (int f = 1; f < 5; ++f)
            calibrationDone = calibrationDone && solvers[f]->needsSave;
        if (calibrationDone) {
            for (FingerSolver* s : solvers)
                s->finishCalibration();
            // Without this reset the next frame would find the flags still set and save the same
            // calibration again.
            for (int f = 1; f < 5; ++f)
                solvers[f]->needsSave = false;
        }
    }
    // Outside the lock on purpose: saving and publishing both lock the calibration mutex, and a
    // std::mutex must not be locked twice by one thread.
    if (calibrationDone) {
        if (actor->saveGloveCaliParam(left, !left))
            std::printf(left ? "left 5 figures cali ok\r\n" : "right 5 figures cali ok\r\n");
        publishHandAngles(left);
    }
}

// Entry point for callers outside the pose step. solveHand runs with the step mutex already held,
// so it calls publishHandAngles directly.
void ActorModelCallback::publishLeftHandAngles()
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    publishHandAngles(true);
}

void ActorModelCallback::publishRightHandAngles()
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    publishHandAngles(false);
}

// Reads only the thumb's solver (0 left, 5 right) as the source of the hand's angles. The caller
// must hold the step mutex; without an actor or solver nothing is sent.
void ActorModelCallback::publishHandAngles(bool left)
{
    ActorModel* actor = m_actor;
    if (!actor)
        return;
    FingerSolver* thumb = actor->getFingerSolver(left ? 0 : 5);
    if (!thumb)
        return;
    int stretch = 0;
    int fist = 0;
    int pose[3] = {0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
        // Radians to whole degrees, with stretch rounded and fist cut toward zero: 0.78 rad is
        // 44.69 degrees and gives 45 for stretch but 44 for fist.
        stretch = roundHalfAway(static_cast<double>(thumb->calibration.stretchAngle) * 180.0 / kPi);
        fist = static_cast<int>(static_cast<double>(thumb->calibration.fistAngle) * 180.0 / kPi);
        const std::array<int32_t, 3> degrees = thumb->calibration.poseDegrees;
        // The stored degrees are set on the solver and read back in radians, so the published pose
        // is what the solver reports. Both calls stay under one lock so that no other holder of
        // the mutex can change the pose between them.
        thumb->setPoseAngles(false, static_cast<float>(degrees[0]), true, static_cast<float>(degrees[1]), false,
                             static_cast<float>(degrees[2]));
        float radians[3] = {0.0f, 0.0f, 0.0f};
        thumb->getPoseAngles(radians);
        for (int i = 0; i < 3; ++i)
            pose[i] = roundHalfAway(static_cast<double>(radians[i]) * 180.0 / kPi);
    }
    // The signals go out after the calibration mutex is released, so a directly connected slot can
    // lock it. The flag pair names the hand, and the other hand's angle is sent as 0.
    const quint32 suit = actor->getSuitNumber();
    if (left) {
        emit sigFigureStretchAngle(suit, true, false, stretch, 0);
        emit sigFigureFistAngle(suit, true, false, fist, 0);
    } else {
        emit sigFigureStretchAngle(suit, false, true, 0, stretch);
        emit sigFigureFistAngle(suit, false, true, 0, fist);
    }
    emit sigFigureThumbShowAngle(suit, left, !left, pose[0], pose[1], pose[2]);
}
