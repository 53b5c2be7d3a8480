// The pose step: one solved frame of a live actor from its sensor channels, run by the
// multi-timer's 10 ms entry. runPoseStep reads top-down as its stages; each stage is one function
// below, in the same order. The channel sampling is in ChannelSampling.cpp, the tracker root in
// TrackerRoot.cpp, the finger step in FingerStep.cpp and the recording in KeyFrameBuilding.cpp.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorSegments.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/Clocks.h"
#include "core/GlobalContext.h"
#include "core/PeriodicClock.h"
#include "core/timerMainThread.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"

#include <osg/Timer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace {

constexpr double kBudgetMs = 10.0;
constexpr double kGapReportMs = 150.0;

// End of the previous working step of any actor; 0 before the first. Atomic: a step may also run
// outside the timer thread (a first step run as an actor is wired).
std::atomic<osg::Timer_t> g_previousStepEnd{0};

// A foot's report goes into its toe's input record.
void copyFootReport(const FootReportSample& f, SegmentDefinition& toe)
{
    toe.status = f.statusFlag == 0 ? 1 : 0;
    toe.footReport = toVec3F(f.footReport);
    toe.footCondition = f.footCondition;
    toe.footPhase = f.footPhase;
    toe.footReportA = toVec3F(f.footReportA);
    toe.footReportB = toVec3F(f.footReportB);
    toe.footValueA = f.footValueA;
    toe.footValueB = f.footValueB;
}

}  // namespace

void ActorModelCallback::runPoseStep(ActorModel* actor)
{
    const osg::Timer_t stepStart = osg::Timer::instance()->tick();
    double t = samplingTime(actor);

    // The channels are found by target name as each segment is sampled; without its connection
    // the actor has nothing to sample.
    const QSharedPointer<ModelConnection> connection = actor->getModelConnection().toStrongRef();
    if (!connection)
        return;

    BodyPoseSolver* solver = actor->getBodySolver();
    applyNewBoneLengths(actor, solver);
    ensureSegmentDefinitions(actor, connection);
    if (!copyWorkingRecords())
        return;
    FootReportSample leftFoot, rightFoot;
    sampleFootReports(actor, t, leftFoot, rightFoot);
    const float rightForearmFrame = fillSegmentInputs(actor, *connection, t, leftFoot, rightFoot);
    const TrackerModeRead tracker = handTrackerPosition(actor, solver);
    if (!solveBody(solver))
        return;
    placeRootAtTracker(tracker);

    osg::Quat leftHand, rightHand;
    readHandRotations(leftHand, rightHand);
    runFingerStep(t, leftHand, rightHand);
    applyGloveCheck(actor, leftHand, rightHand);
    writeHandsBack(solver, leftHand, rightHand);
    placeFingerJoints(actor, leftHand, rightHand);

    streamPose(actor, solver);
    publishPose();
    recordOrKeepTime(actor, t, leftHand, rightHand);
    reportStepTiming(actor, stepStart, rightForearmFrame);
}

double ActorModelCallback::samplingTime(ActorModel* actor)
{
    // Run by the timer's pose entry, the step stands for the instant its period was due, however
    // late the pass ran it; run otherwise (a first step as an actor is wired, a test), it works
    // its instant out from the channel clock.
    const timerMainThread::Emission* pass = timerMainThread::currentEmission();
    if (pass && pass->timer && pass->id == m_defaultTimerId)
        takeDueInstant(actor, *pass);
    else
        workOutInstant(actor);
    adaptSampleDelay(actor->takeSampleLateness());
    const double t = m_stepTimeS - m_sampleDelayS;
    return t > 0.0 ? t : 0.0;
}

void ActorModelCallback::adaptSampleDelay(double lateS)
{
    // On time, the step takes the newest sample; late ones are waited for, with the sample after
    // them, so that the step's instant lies between two samples that have come. A sample later
    // than the delay covers (with the sample after it) missed its step.
    const double shrunk = std::max(m_sampleDelayS - SampleDelayShrinkS, MinSampleDelayS);
    const double covered = std::max(MinSampleDelayS, m_sampleDelayS - PosePeriodS - SampleDelayMarginS);
    const bool late = lateS > covered;
    const bool wait = late && lateStepsKeepComing();
    if (!late)
        m_lateStepCounted = false;
    m_sampleDelayS = wait ? std::max(std::min(lateS + PosePeriodS + SampleDelayMarginS, SampleDelayS), shrunk) : shrunk;
}

bool ActorModelCallback::lateStepsKeepComing()
{
    // Counts a step that found a sample its delay did not cover: true at the LateStepsToAdapt-th within
    // LateWindowS. The step right after a counted one finds the samples that queued behind its
    // late one, and is not counted.
    if (m_lateStepCounted) {
        m_lateStepCounted = false;
        return false;
    }
    const double oldest = m_lateStepTimesS.front();
    // A restarted channel clock puts the steps before the kept instants: they no longer count.
    if (oldest > m_stepTimeS - LateWindowS && oldest <= m_stepTimeS) {
        m_lateStepTimesS.fill(-std::numeric_limits<double>::infinity());
        return true;
    }
    std::rotate(m_lateStepTimesS.begin(), m_lateStepTimesS.begin() + 1, m_lateStepTimesS.end());
    m_lateStepTimesS.back() = m_stepTimeS;
    m_lateStepCounted = true;
    return false;
}

void ActorModelCallback::takeDueInstant(ActorModel* actor, const timerMainThread::Emission& pass)
{
    m_stepInstantS = pass.dueS;
    m_stepTimeS = pass.dueS - channelClockOffset(actor, *pass.timer);
    // A due instant lies never ahead of now: a step that would is on a channel clock started again
    // and not read cleanly yet; it runs at now, and the next step reads the clocks again.
    const double now = actor->channelTimeNow();
    if (m_stepTimeS > now + kOffsetReadS) {
        m_stepTimeS = now;
        m_channelOffsetKnown = false;
    }
}

double ActorModelCallback::channelClockOffset(ActorModel* actor, const timerMainThread& timer)
{
    // The timer's clock less the channel clock. Both run at the same pace, so the difference holds
    // until the channel clock is started again (a calibration); it is kept while a fresh reading
    // agrees within the reading's own width, so the steps' channel instants keep the timer's grid
    // exactly. A reading interrupted between its clock reads (a busy machine) is not trusted.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double before = timer.nowS();
        const double channel = actor->channelTimeNow();
        const double after = timer.nowS();
        const double width = after - before;
        const double offset = 0.5 * (before + after) - channel;
        const bool tight = width <= kOffsetReadS;
        if (!m_channelOffsetKnown || (tight && std::fabs(offset - m_channelOffsetS) > kOffsetReadS)) {
            m_channelOffsetS = offset;
            m_channelOffsetKnown = tight;
        }
        if (tight)
            break;
    }
    return m_channelOffsetS;
}

void ActorModelCallback::workOutInstant(ActorModel* actor)
{
    // The intake stamps every sample on the same clock (by its frame number); a time before the
    // clock's start samples at 0. A restarted clock (a calibration) puts now behind the previous
    // step: the steps start again from now.
    const double monotonicNow = monotonicSeconds();
    const double now = actor->channelTimeNow();
    double step = m_stepTimeS + PosePeriodS;
    if (m_stepTimeS < 0.0 || step > now || step < now - MaxStepLagS)
        step = now;
    m_stepTimeS = step;
    // The step's instant on the program's clock: what every receiver of its frame is told.
    m_stepInstantS = monotonicNow - (now - step);
}

void ActorModelCallback::applyNewBoneLengths(ActorModel* actor, BodyPoseSolver* solver)
{
    if (!solver->hasNewBoneLengths())
        return;
    BoneLengthList lengths;
    solver->takeNewBoneLengths(lengths);
    actor->applyBoneLengths(lengths);
    m_segmentsReady.store(false);
}

void ActorModelCallback::ensureSegmentDefinitions(ActorModel* actor,
                                                  const QSharedPointer<ModelConnection>& connection)
{
    // exchange: an invalidation arriving while we rebuild is seen by the next step.
    if (!m_segmentsReady.exchange(true))
        rebuildSegments(actor);
    refreshConnectionItems(connection);
}

void ActorModelCallback::rebuildSegments(ActorModel* actor)
{
    actor->getJointPositions(m_jointTable);
    buildSegmentDefinitions(m_segments, m_jointTable);
    initBoneOutputs(m_outputTemplate);
    for (std::size_t i = 0; i < m_segmentKeys.size(); ++i)
        m_segmentKeys[i] = i < m_segments.size() ? actor->mapBoneName(m_segments[i].name) : std::string();
    m_itemConnection.clear();  // keys may have changed: look the items up again
    m_resolvedGeneration = 0;  // and their channels
}

void ActorModelCallback::refreshConnectionItems(const QSharedPointer<ModelConnection>& connection)
{
    if (m_itemConnection.toStrongRef() == connection)
        return;
    for (std::size_t i = 0; i < m_segmentItems.size(); ++i)
        m_segmentItems[i] = m_segmentKeys[i].empty()
                                ? nullptr
                                : connection->findItemByName(QString::fromStdString(m_segmentKeys[i]));
    m_itemConnection = connection.toWeakRef();
}

bool ActorModelCallback::copyWorkingRecords()
{
    // Every frame starts from the segment definitions and fresh output records.
    m_workInputs = m_segments;
    m_workOutputs = m_outputTemplate;
    return m_workInputs.size() == static_cast<std::size_t>(kSolverSegmentCount);
}

void ActorModelCallback::sampleFootReports(ActorModel* actor, double t, FootReportSample& left,
                                           FootReportSample& right)
{
    if (FootReportBuffer* feet = actor->getFootReportBuffer())
        feet->sampleFeet(t, left, right);
}

float ActorModelCallback::fillSegmentInputs(ActorModel* actor, ModelConnection& connection, double t,
                                            const FootReportSample& leftFoot, const FootReportSample& rightFoot)
{
    sampleSegments(actor, t);
    float rightForearmFrame = 0.0f;
    for (std::size_t i = 0; i < m_workInputs.size(); ++i) {
        SegmentDefinition& d = m_workInputs[i];
        if (ModelConnectionItem* item = m_segmentItems[i]) {
            osg::Quat caliQuat, sensorBody, poseQuat;
            connection.getItemCalibration(item, caliQuat, sensorBody, poseQuat);
            d.inverseMounting = toWxyz(sensorBody.conj());
        }
        switch (i) {
        case Seg::RightForeArm:
            rightForearmFrame = static_cast<float>(d.frameNumber);
            break;
        case Seg::LeftFoot:
            copyFootReport(leftFoot, m_workInputs[Seg::LeftToe]);
            break;
        case Seg::RightFoot:
            copyFootReport(rightFoot, m_workInputs[Seg::RightToe]);
            break;
        case Seg::LeftHand:
            actor->getLeftFingerValues(d.fingerValues.data());
            break;
        case Seg::RightHand:
            actor->getRightFingerValues(d.fingerValues.data());
            break;
        default:
            break;
        }
    }
    return rightForearmFrame;
}

bool ActorModelCallback::solveBody(BodyPoseSolver* solver)
{
    solver->calculate(m_workInputs, m_workOutputs);
    return m_workOutputs.size() == static_cast<std::size_t>(kSolverSegmentCount);
}

void ActorModelCallback::readHandRotations(osg::Quat& leftHand, osg::Quat& rightHand) const
{
    leftHand = toOsg(m_workOutputs[Seg::LeftHand].globalRotation);
    rightHand = toOsg(m_workOutputs[Seg::RightHand].globalRotation);
}

void ActorModelCallback::runFingerStep(double t, osg::Quat& leftHand, osg::Quat& rightHand)
{
    const SegmentDefinition& inL = m_workInputs[Seg::LeftHand];
    const SegmentDefinition& inR = m_workInputs[Seg::RightHand];
    solveFingers(t, toOsg(inL.rawOrientation), toOsg(inR.rawOrientation), leftHand, rightHand, toOsg(inL.gyro),
                 toOsg(inR.gyro), toOsg(inL.accel), toOsg(inR.accel), m_rawLeft, m_rawRight, m_jointLeft,
                 m_jointRight, m_skelLeft, m_skelRight, inL.fingerValues.data(), inR.fingerValues.data());
}

void ActorModelCallback::applyGloveCheck(ActorModel* actor, const osg::Quat& leftHand, const osg::Quat& rightHand)
{
    // A hand whose glove is offline (or a suit we do not know) shows the bare hand.
    MotionCaptureSuit* suit = actor->getSuitObject();
    if (!suit || !suit->getIsLeftGloveOnline()) {
        std::fill(m_jointLeft.begin(), m_jointLeft.end(), osg::Quat());
        std::fill(m_skelLeft.begin(), m_skelLeft.end(), leftHand);
    }
    if (!suit || !suit->getIsRightGloveOnline()) {
        std::fill(m_jointRight.begin(), m_jointRight.end(), osg::Quat());
        std::fill(m_skelRight.begin(), m_skelRight.end(), rightHand);
    }
}

void ActorModelCallback::writeHandsBack(BodyPoseSolver* solver, const osg::Quat& leftHand,
                                        const osg::Quat& rightHand)
{
    boneOutput& outL = m_workOutputs[Seg::LeftHand];
    boneOutput& outR = m_workOutputs[Seg::RightHand];
    outL.globalRotation = toWxyz(leftHand);
    solver->math.quatDifference(m_workOutputs[Seg::LeftForeArm].globalRotation.data(), outL.globalRotation.data(),
                                outL.localRotation.data());
    outR.globalRotation = toWxyz(rightHand);
    solver->math.quatDifference(m_workOutputs[Seg::RightForeArm].globalRotation.data(),
                                outR.globalRotation.data(), outR.localRotation.data());
}

void ActorModelCallback::placeFingerJoints(ActorModel* actor, const osg::Quat& leftHand,
                                           const osg::Quat& rightHand)
{
    m_posLeft.clear();
    m_posRight.clear();
    actor->getJointPositions(m_jointTable);
    computeFingerJointPositions(m_jointTable, leftHand, rightHand, toOsg(m_workOutputs[Seg::LeftHand].position),
                                toOsg(m_workOutputs[Seg::RightHand].position), m_skelLeft, m_skelRight, m_posLeft,
                                m_posRight);
}

void ActorModelCallback::streamPose(ActorModel* actor, BodyPoseSolver* solver)
{
    const std::uint32_t frameNumber = m_streamFrameCounter++;
    const std::uint32_t rgb = m_colorRgb.load();
    const std::uint8_t colour[3] = {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    if (const std::shared_ptr<PoseFrameSink> sink = actor->getPoseFrameSink())
        sink->sendTimedPoseFrame(0, frameNumber, m_stepInstantS, m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft,
                                 m_skelRight, m_posLeft, m_posRight, solver->legLength(), colour);
}

void ActorModelCallback::publishPose()
{
    setOutputs(m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight, m_posLeft, m_posRight);
    std::lock_guard<PriorityInheritingMutex> lock(m_observerMutex);
    if (m_poseObservers.empty())
        return;
    const PosePublished pose{m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight};
    for (const auto& observer : m_poseObservers)
        observer.second(pose);
}

void ActorModelCallback::recordOrKeepTime(ActorModel* actor, double t, const osg::Quat& leftHand,
                                          const osg::Quat& rightHand)
{
    if (m_recording.load() != 0) {
        // The frame is stored at its step's instant (on the channel clock, the recording's time
        // base): the recorded frames keep the pose clock's grid, whatever the sampling delay.
        double frameTime = m_stepTimeS;
        outputFrame(frameTime, m_workInputs, m_workOutputs, m_noExtraValues, osg::Quat(), osg::Quat(), leftHand, rightHand,
                    m_jointLeft, m_jointRight, m_skelLeft, m_skelRight, m_posLeft, m_posRight);
        return;
    }
    m_lastUnrecordedTime = t;
    if (FootReportBuffer* feet = actor->getFootReportBuffer())
        feet->setCurrentTime(t);
}

void ActorModelCallback::reportStepTiming(ActorModel* actor, osg::Timer_t stepStart, float rightForearmFrame)
{
    const osg::Timer* clock = osg::Timer::instance();
    const osg::Timer_t stepEnd = clock->tick();
    const double solveMs = clock->delta_m(stepStart, stepEnd);
    if (GlobalContext* ctx = GlobalContext::existingInstance()) {
        const std::uint32_t suitNumber = actor->getSuitNumber();
        ctx->setSolveTimeMs(suitNumber, static_cast<float>(solveMs));
        if (solveMs > kBudgetMs)
            ctx->addTimeoutFrame(suitNumber);
        else
            ctx->addTotalFrame(suitNumber);
    }
    // Before the first step the previous end is the clock's origin: the first step reports.
    const double gapMs = clock->delta_m(g_previousStepEnd.exchange(stepEnd), stepEnd);
    if (gapMs > kGapReportMs)
        std::printf("[%f][FN:%f][DIFF:%f]fromHereToPrevExitAlg\r\n", qpcMilliseconds(),
                    static_cast<double>(rightForearmFrame), gapMs);
}
