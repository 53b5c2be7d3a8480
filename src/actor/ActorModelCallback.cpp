#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorSegments.h"
#include "core/GlobalContext.h"
#include "solver/BodyPoseSolver.h"

#include <osg/NodeVisitor>

#include <QMutexLocker>

const std::array<std::array<int, 3>, 23> ActorIdentColors23 = {{
    {255, 0, 0},     {255, 255, 0},   {0, 0, 255},     {0, 255, 0},     {255, 255, 255}, {246, 164, 21},
    {167, 114, 217}, {137, 137, 137}, {0, 0, 0},       {146, 96, 49},   {250, 137, 143}, {198, 21, 83},
    {24, 137, 168},  {242, 241, 212}, {0, 64, 1},      {222, 223, 121}, {119, 238, 144}, {134, 214, 225},
    {83, 28, 75},    {254, 154, 106}, {192, 175, 105}, {205, 203, 203}, {150, 32, 48},
}};

ActorModelCallback::ActorModelCallback(ActorModel* actor, bool connect) : m_actor(actor)
{
    qRegisterMetaType<std::vector<boneOutput>>("vector<boneOutput>");
    initBoneOutputs(m_outputs.bones);
    initFingerQuats(m_outputs.leftFingerJoints);
    initFingerQuats(m_outputs.rightFingerJoints);
    initFingerQuats(m_outputs.leftFingerSkeleton);
    initFingerQuats(m_outputs.rightFingerSkeleton);
    initFingerPositions(m_outputs.leftFingerPositions);
    initFingerPositions(m_outputs.rightFingerPositions);
    if (connect) {
        timerMainThread* timer = GlobalContext::instance()->getTimerMainThread();
        m_defaultTimerId = timer->getDefaultTimerId();
        QObject::connect(timer, &timerMainThread::arrival, this, &ActorModelCallback::slotThreadCalculatePose,
                         Qt::DirectConnection);
        m_connected = true;
    } else {
        // Not driven by the timer; the default id still selects the pose clock for direct calls.
        GlobalContext* ctx = GlobalContext::existingInstance();
        m_defaultTimerId = ctx ? ctx->getTimerMainThread()->getDefaultTimerId() : 1100;
    }
}

ActorModelCallback::~ActorModelCallback() = default;

void ActorModelCallback::operator()(osg::Node* node, osg::NodeVisitor* nv)
{
    // Drawing the published pose (bones, animation targets, marker) joins with the pose step.
    if (nv && nv->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR && nv->getFrameStamp()) {
        const unsigned int frame = nv->getFrameStamp()->getFrameNumber();
        if (frame != m_lastSceneFrame)
            m_lastSceneFrame = frame;
    }
    traverse(node, nv);
}

void ActorModelCallback::setActorColor(int r, int g, int b)
{
    m_color[0] = static_cast<unsigned char>(r & 0xFF);
    m_color[1] = static_cast<unsigned char>(g & 0xFF);
    m_color[2] = static_cast<unsigned char>(b & 0xFF);
    m_bonesDirty.store(true);
}

void ActorModelCallback::setFingerCaliMode(int mode)
{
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
    QMutexLocker lock(&m_outputMutex);
    return m_outputs;
}

void ActorModelCallback::setOutputs(const Outputs& outputs)
{
    QMutexLocker lock(&m_outputMutex);
    m_outputs = outputs;
}

void ActorModelCallback::detachActor()
{
    if (m_connected) {
        if (GlobalContext* ctx = GlobalContext::existingInstance())
            QObject::disconnect(ctx->getTimerMainThread(), nullptr, this, nullptr);
        m_connected = false;
    }
    QMutexLocker lock(&m_stepMutex);
    m_actor = nullptr;
}

void ActorModelCallback::slotThreadCalculatePose(int id)
{
    if (id != m_defaultTimerId || m_paused.load() != 0)
        return;
    QMutexLocker lock(&m_stepMutex);
    if (!m_actor)
        return;
    runPoseStep(m_actor);
}
