// The callback's life (construction, detaching from the actor), its small setters, the published
// outputs and their observers, and the multi-timer's slot that starts a pose step. The pose step
// is in PoseStep.cpp, the scene update in SceneUpdate.cpp.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorSegments.h"
#include "core/GlobalContext.h"
#include "core/SceneRevision.h"
#include "core/timerMainThread.h"
#include "core/tables/ActorColors.h"
#include "solver/BodyPoseSolver.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

// Ties one actor to the timer that drives its pose and keeps the last published outputs for other
// threads to copy. A timer pass enters the slot on the emitting thread, takes the step mutex and
// runs the step; outputs sit behind a mutex of their own, so copying them never waits for a whole
// step. A new callback is paused, so even a connected one computes nothing until resume().
// detachActor() must run while the actor still exists, since the callback holds only a plain
// pointer to it.
ActorModelCallback::ActorModelCallback(ActorModel* actor, bool connect) : m_actor(actor)
{
    m_boneDrawing.setActorModel(actor);
    m_lateStepTimesS.fill(-std::numeric_limits<double>::infinity());
    // A live actor's avatar takes its colour-table entry; a replayed take's colour comes with the
    // take (setTakeColor). The creator sets the callback's own colour bytes (setActorColor).
    if (actor && actor->isLiveActor() == 1) {
        const int index = actor->getColorIndex();
        // The range check comes before the cast: a negative index would turn into a huge
        // std::size_t.
        if (isActorColorIndex(index)) {
            const auto& c = actorColorTable[static_cast<std::size_t>(index)];
            m_boneDrawing.setJointColor(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
        }
    }
    // Qt finds queued signal arguments by the type name as written, so the spelling without std::
    // is registered too.
    qRegisterMetaType<std::vector<boneOutput>>("vector<boneOutput>");
    // Readers may ask for outputs before any step has published, so the lists get their starting
    // contents before the timer is connected.
    initBoneOutputs(m_outputs.bones);
    initFingerQuats(m_outputs.leftFingerJoints);
    initFingerQuats(m_outputs.rightFingerJoints);
    initFingerQuats(m_outputs.leftFingerSkeleton);
    initFingerQuats(m_outputs.rightFingerSkeleton);
    initFingerPositions(m_outputs.leftFingerPositions);
    initFingerPositions(m_outputs.rightFingerPositions);
    if (connect) {
        timerMainThread* timer = GlobalContext::instance()->getTimerMainThread();
        // Read before connecting, because the slot compares each arriving id with it on the
        // timer's thread.
        m_defaultTimerId = timer->getDefaultTimerId();
        QObject::connect(timer, &timerMainThread::arrival, this, &ActorModelCallback::slotThreadCalculatePose,
                         Qt::DirectConnection);
        m_connected = true;
    } else {
        // Not driven by the timer; the default id still selects the pose clock for direct calls.
        GlobalContext* ctx = GlobalContext::existingInstance();
        // With no context the id is 1100, so a direct slotThreadCalculatePose(1100) passes the id
        // check.
        m_defaultTimerId = ctx ? ctx->getTimerMainThread()->getDefaultTimerId() : 1100;
    }
}

ActorModelCallback::~ActorModelCallback() = default;

void ActorModelCallback::setFingerCaliMode(int mode)
{
    // The mode is stored before the pending flags, so a thread that sees a flag raised here also
    // sees mode 1. Other modes leave the flags as they are.
    m_fingerCaliMode.store(mode);
    if (mode == 1) {
        m_leftFingerCaliPending.store(1);
        m_rightFingerCaliPending.store(1);
    }
}

void ActorModelCallback::lockHipsLocation()
{
    if (m_actor && m_actor->getBodySolver())
        m_actor->getBodySolver()->setTranslationMode(2);
}

void ActorModelCallback::setCaptureMode0()
{
    if (m_actor && m_actor->getBodySolver()) {
        // Setting both modes also ends a hips lock: translation mode 2 from lockHipsLocation()
        // becomes 0 here, or 1 in setCaptureMode1().
        m_actor->getBodySolver()->setCaptureMode(0);
        m_actor->getBodySolver()->setTranslationMode(0);
    }
}

void ActorModelCallback::setCaptureMode1()
{
    if (m_actor && m_actor->getBodySolver()) {
        m_actor->getBodySolver()->setCaptureMode(1);
        m_actor->getBodySolver()->setTranslationMode(1);
    }
}

void ActorModelCallback::backToOrigin()
{
    if (m_actor && m_actor->getBodySolver())
        m_actor->getBodySolver()->requestBackToOrigin();
}

ActorModelCallback::Outputs ActorModelCallback::getOutputs() const
{
    // One lock covers the whole copy, so all lists belong to the same publication. Calling the
    // single-list getters in turn may mix two frames.
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs;
}

void ActorModelCallback::setOutputs(const Outputs& outputs)
{
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
        m_outputs = outputs;
    }
    // Touched after the lock is released, so whoever reacts can read the new outputs without
    // waiting for this thread.
    SceneRevision::touch();
}

void ActorModelCallback::setOutputs(const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJoints,
                                    const std::vector<osg::Quat>& rightJoints,
                                    const std::vector<osg::Quat>& leftSkeleton,
                                    const std::vector<osg::Quat>& rightSkeleton,
                                    const std::vector<osg::Vec3f>& leftPositions,
                                    const std::vector<osg::Vec3f>& rightPositions)
{
    {
        // All seven lists change under one lock, so no reader sees new bones with old fingers.
        // Sizes are not checked here.
        std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
        m_outputs.bones = bones;
        m_outputs.leftFingerJoints = leftJoints;
        m_outputs.rightFingerJoints = rightJoints;
        m_outputs.leftFingerSkeleton = leftSkeleton;
        m_outputs.rightFingerSkeleton = rightSkeleton;
        m_outputs.leftFingerPositions = leftPositions;
        m_outputs.rightFingerPositions = rightPositions;
    }
    SceneRevision::touch();
}

std::vector<boneOutput> ActorModelCallback::getBoneOutputs() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs.bones;
}

std::vector<osg::Quat> ActorModelCallback::getLeftFingerJointQuats() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs.leftFingerJoints;
}

std::vector<osg::Quat> ActorModelCallback::getRightFingerJointQuats() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs.rightFingerJoints;
}

std::vector<osg::Quat> ActorModelCallback::getLeftFingerSkeletonQuats() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs.leftFingerSkeleton;
}

std::vector<osg::Quat> ActorModelCallback::getRightFingerSkeletonQuats() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    return m_outputs.rightFingerSkeleton;
}

int ActorModelCallback::addPoseObserver(PoseObserver observer)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_observerMutex);
    // Ids count up from 1 and are not reused: after adding 1 and 2 and removing 1, the next is 3.
    const int id = m_nextObserverId++;
    m_poseObservers.emplace_back(id, std::move(observer));
    return id;
}

void ActorModelCallback::removePoseObserver(int id)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_observerMutex);
    // An unknown id erases nothing, and the remaining observers keep their order.
    m_poseObservers.erase(std::remove_if(m_poseObservers.begin(), m_poseObservers.end(),
                                         [id](const auto& o) { return o.first == id; }),
                          m_poseObservers.end());
}

void ActorModelCallback::detachActor()
{
    {
        // Released before the step mutex is taken: a running step holds that one while it needs
        // this one for its observers, so keeping both here could deadlock.
        std::lock_guard<PriorityInheritingMutex> lock(m_observerMutex);
        m_poseObservers.clear();
    }
    if (m_connected) {
        if (GlobalContext* ctx = GlobalContext::existingInstance()) {
            // No pass enters the slot once this returns.
            if (timerMainThread* timer = ctx->getTimerMainThread())
                timer->disconnectReceiver(this);
        }
        m_connected = false;
    }
    // Taken only after disconnecting, so a pass already in the slot can still get the mutex and
    // finish. Once it is held, no step is using the actor.
    std::lock_guard<PriorityInheritingMutex> lock(m_stepMutex);
    m_actor = nullptr;
    m_boneDrawing.setActorModel(nullptr);
}

void ActorModelCallback::slotThreadCalculatePose(int id)
{
    // These checks come before the lock, so passes for other timer ids never wait on a running
    // step. A pause() after this point does not stop the step.
    if (id != m_defaultTimerId || m_paused.load() != 0 || viewReplays(std::atomic_load(&m_viewMode)))
        return;
    std::lock_guard<PriorityInheritingMutex> lock(m_stepMutex);
    // Tested under the lock, because detachActor() may have cleared the pointer while this pass
    // waited.
    if (!m_actor)
        return;
    runPoseStep(m_actor);
}
