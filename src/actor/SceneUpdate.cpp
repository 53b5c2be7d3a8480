// The scene update callback (GUI thread): once per rendered frame it copies the last published
// pose, drives the actor's animation targets, places the avatar's bones, moves the
// centre-of-mass marker and the name label, follows with the camera and measures the 3D
// refresh rate.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/CameraFollowHook.h"
#include "actor/PoseStepCommon.h"
#include "core/Clocks.h"
#include "core/GlobalContext.h"
#include "core/SceneRevision.h"
#include "solver/OsgRecords.h"

#include <osg/NodeVisitor>
#include <osgAnimation/Channel>

#include <mutex>

using posestep::fingerNames;

// A node callback in OSG takes over the node's traversal, so each path must call traverse once or
// nested callbacks and children get no update. Targets and bones are set before it, the
// centre-of-mass marker after it.
void ActorModelCallback::operator()(osg::Node* node, osg::NodeVisitor* nv)
{
    // Once per frame number: a second update traversal of the same frame (several views) and
    // every other traversal only continue.
    if (!nv || nv->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR || !nv->getFrameStamp() ||
        nv->getFrameStamp()->getFrameNumber() == m_lastSceneFrame) {
        traverse(node, nv);
        return;
    }
    m_lastSceneFrame = nv->getFrameStamp()->getFrameNumber();
    updateRefreshRate(m_lastSceneFrame);

    // One whole published frame; nothing is drawn while the mutex is held.
    bool moveLabel = false;
    osg::Vec3f label;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
        // The copy lets everything below work without the mutex: a pose published meanwhile
        // appears whole in a later frame.
        m_sceneOutputs = m_outputs;
        moveLabel = m_namePositionPending;
        label = m_pendingNamePosition;
        // Cleared under the same lock as the read, so a request arriving just afterwards stays
        // pending for the next frame.
        m_namePositionPending = false;
    }
    ActorModel* actor = m_actor;
    if (actor) {
        if (moveLabel)
            actor->setNamePosition(label);
        updateAnimationTargets(actor);
    }
    m_boneDrawing.positionBones(m_sceneOutputs.bones, m_sceneOutputs.leftFingerSkeleton,
                                m_sceneOutputs.rightFingerSkeleton, m_sceneOutputs.leftFingerPositions,
                                m_sceneOutputs.rightFingerPositions);
    traverse(node, nv);
    if (actor)
        updateCentreOfMassMarker(actor);

    // Only an actor the user chose to follow moves the camera.
    if (m_followCurModel.load() != 0 && !m_sceneOutputs.bones.empty()) {
        const Vec3F& pelvis = m_sceneOutputs.bones.front().position;
        // The Y axis is negated for the camera: a pelvis at (1, 2, 3) is sent as (1, -2, 3).
        CameraFollowHook::send(osg::Vec3f(pelvis[0], -pelvis[1], pelvis[2]));
    }
}

// Counts frame numbers over a window that closes at the first update more than 1000 ms after it
// opened. A window opened at frame 600 and closed at frame 660 reports 60.
void ActorModelCallback::updateRefreshRate(unsigned int frame)
{
    const double now = m_sceneClock ? m_sceneClock() : qpcMilliseconds();
    if (now - m_rateWindowStart <= 1000.0)
        return;
    m_rateCurrentFrame = frame;
    m_rateFramesInWindow = static_cast<int>(m_rateCurrentFrame - m_rateWindowFirstFrame);
    m_rateWindowFirstFrame = m_rateCurrentFrame;
    m_rateWindowStart = now;
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        ctx->set3DRefreshRate(m_rateFramesInWindow);
}

// Caches what each quaternion channel needs per frame. The caller must hold the channel mutex, and
// the raw channel and name pointers are used only while the channel generation stays the same.
void ActorModelCallback::resolveTargetSources(ActorModel* actor)
{
    const std::array<std::string, 15>& leftNames = fingerNames(true);
    const std::array<std::string, 15>& rightNames = fingerNames(false);
    m_targetSources.clear();
    for (const auto& entry : actor->channels(ActorModel::KindQuaternion)) {
        TargetSource source;
        source.channel = entry.second.get();
        if (!source.channel)
            continue;
        const std::string& name = source.channel->getTargetName();
        source.mapped = &actor->mapBoneName(name);
        for (std::size_t j = 0; j < 15; ++j) {
            if (name == leftNames[j] || name == rightNames[j]) {
                // The flat index, finger * 3 + joint, is also the index into the published joint
                // lists: 7 is joint 1 of finger 2.
                source.finger = int(j);
                source.left = name == leftNames[j];
                break;
            }
        }
        m_targetSources.push_back(source);
    }
    m_targetSourcesGeneration = actor->channelGeneration();
}

void ActorModelCallback::updateAnimationTargets(ActorModel* actor)
{
    const std::vector<boneOutput>& bones = m_sceneOutputs.bones;
    std::lock_guard<PriorityInheritingMutex> lock(actor->getChannelMutex());
    if (m_targetSourcesGeneration != actor->channelGeneration())
        resolveTargetSources(actor);
    for (TargetSource& source : m_targetSources) {
        osgAnimation::Target* base = source.channel->getTarget();
        // The cast is repeated only when the channel's target object changes. A target of another
        // type gives null and is passed over.
        if (base != source.targetBase) {
            source.targetBase = base;
            source.target = dynamic_cast<osgAnimation::QuatTarget*>(base);
        }
        if (!source.target)
            continue;
        // The segment: where it was last found, else searched again (once per output count when
        // absent).
        const bool stillThere = source.bone >= 0 && std::size_t(source.bone) < bones.size() &&
                                bones[std::size_t(source.bone)].name == *source.mapped;
        // The cached index is trusted only while the name there still matches. A name missing from
        // an empty list is searched again when 23 outputs arrive, but not on every frame in
        // between.
        if (!stillThere && !(source.bone < 0 && source.searchedBones == bones.size())) {
            source.bone = -1;
            for (std::size_t i = 0; i < bones.size(); ++i) {
                if (bones[i].name == *source.mapped) {
                    source.bone = int(i);
                    break;
                }
            }
            source.searchedBones = bones.size();
        }
        // Identity is the fallback when no segment matches. A finger joint's rotation takes
        // precedence over a segment's, and a joint list too short leaves the earlier choice.
        osg::Quat q(0, 0, 0, 1);
        if (source.bone >= 0)
            q = toOsg(bones[std::size_t(source.bone)].localRotation);
        if (source.finger >= 0) {
            const auto& joints = source.left ? m_sceneOutputs.leftFingerJoints : m_sceneOutputs.rightFingerJoints;
            if (std::size_t(source.finger) < joints.size())
                q = joints[std::size_t(source.finger)];
        }
        // With weight 0 the OSG target accumulates no weight, so each update replaces its value
        // outright instead of blending with the previous one.
        source.target->update(0.0f, q, 0);
    }
}

void ActorModelCallback::updateCentreOfMassMarker(ActorModel* actor)
{
    const std::array<float, 3> c = m_sceneCentreOfMass.calculate(m_sceneOutputs.bones);
    actor->moveCentreOfMassMarker(toOsg(c));
}

// Only stores the position; the scene callback passes it to the actor on its next update. A second
// request before then overwrites the first.
void ActorModelCallback::requestNamePosition(const osg::Vec3f& position)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_outputMutex);
    m_pendingNamePosition = position;
    m_namePositionPending = true;
    SceneRevision::touch();
}
