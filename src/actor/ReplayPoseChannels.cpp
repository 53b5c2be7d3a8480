// A replay actor's take data: the take's frames, glove information and stored solver state, the
// global pose channels (one orientation and one position channel per segment and finger joint)
// built from the frames now or when first asked for, and the replay solver's restored state.
#include "actor/ActorModel.h"

#include "actor/ActorSegments.h"
#include "actor/SensorChannelTypes.h"
#include "solver/BodyPoseSolver.h"

#include <cstdio>
#include <cstring>

namespace {

using sensorchannels::QuatChannel;

}  // namespace

// The frames are moved in and nothing is built here: channels made earlier keep their old keys
// until createGlobalPoseChannels runs again.
void ActorModel::setTakeFrames(std::vector<TakePoseFrame> frames) { m_takeFrames = std::move(frames); }

void ActorModel::setTakeGloveInfo(bool left, bool right, std::uint32_t softwareVersion)
{
    m_takeLeftGlove = left;
    m_takeRightGlove = right;
    m_takeSoftwareVersion = softwareVersion;
}

// The state is only held here. restoreSolverState hands it to the replay solver later, and
// m_hasTakeState tells it that there is something to load, even if the lists are empty.
void ActorModel::setTakeSolverState(std::vector<float> floats, std::vector<bool> flags, const ifDerivation& derivation)
{
    m_takeStateFloats = std::move(floats);
    m_takeStateFlags = std::move(flags);
    m_takeDerivation = derivation;
    m_hasTakeState = true;
}

void ActorModel::createGlobalPoseChannels(bool useGloveHands)
{
    // Dropping a reader left by setGlobalPoseSource keeps a later buildDeferredGlobalPose from
    // replacing the channels built here.
    m_globalPoseReader = nullptr;
    buildGlobalPoseChannels(
        m_takeFrames.size(),
        [this](std::size_t i) {
            // The view holds pointers into the stored frame, not copies, so m_takeFrames must stay
            // unchanged until the build returns.
            const TakePoseFrame& f = m_takeFrames[i];
            return TakePoseView{f.time, &f.segmentRotations, &f.segmentPositions, &f.handRotations,
                                &f.fingerPositions};
        },
        useGloveHands);
}

// Same build from recorded key frames: member2 and member4 serve as segment rotations and
// positions, member31 and member32 as hand rotations and finger positions. The frames are used
// only during the call, so the caller may release them afterwards.
void ActorModel::createGlobalPoseChannels(const std::vector<KeyFrameData>& frames, bool useGloveHands)
{
    m_globalPoseReader = nullptr;
    buildGlobalPoseChannels(
        frames.size(),
        [&frames](std::size_t i) {
            const KeyFrameData& f = frames[i];
            return TakePoseView{f.time, &f.member2, &f.member4, &f.member31, &f.member32};
        },
        useGloveHands);
}

// Keeps the reader instead of building, so whatever it refers to must live until
// buildDeferredGlobalPose has run. The old channels go at once, which leaves both maps empty in
// between. An empty reader sets the frame count to 0 and makes the later build a no-op.
void ActorModel::setGlobalPoseSource(std::size_t frameCount, TakeFrameReader read, bool useGloveHands)
{
    m_globalQuatChannels.clear();
    m_globalPosChannels.clear();
    m_globalPoseReader = std::move(read);
    m_globalPoseFrames = m_globalPoseReader ? frameCount : 0;
    m_globalPoseGloveHands = useGloveHands;
}

void ActorModel::buildDeferredGlobalPose()
{
    if (!m_globalPoseReader)
        return;
    const TakeFrameReader read = std::move(m_globalPoseReader);
    // The explicit null makes a second call return at the check above, whatever the move left
    // behind, so a source is built at most once.
    m_globalPoseReader = nullptr;
    // One frame at a time through a reused record; a frame that cannot be read is seen empty
    // (and skipped like any frame too short for what is read).
    KeyFrameData frame;
    const KeyFrameData empty;
    buildGlobalPoseChannels(
        m_globalPoseFrames,
        [&](std::size_t i) {
            // The view points into the reused record and is overwritten by the next read; this
            // works because the builder finishes with one view before it asks for another. Index 0
            // is read twice, first for the builder's emptiness check and then in its loop, so the
            // reader must be able to go back.
            const KeyFrameData& f = read(i, frame) ? frame : empty;
            return TakePoseView{f.time, &f.member2, &f.member4, &f.member31, &f.member32};
        },
        m_globalPoseGloveHands);
}

void ActorModel::buildGlobalPoseChannels(std::size_t frameCount,
                                         const std::function<TakePoseView(std::size_t)>& frameAt,
                                         bool useGloveHands)
{
    using PosChannel = osgAnimation::Vec3LinearChannel;
    m_globalQuatChannels.clear();
    m_globalPosChannels.clear();
    // A first frame without segment rotations ends the build with both maps empty. A first frame
    // that is merely too short still gets its channels made and is then skipped in the loop.
    if (frameCount == 0 || frameAt(0).segmentRotations->empty())
        return;

    // Makes the two channels of one target and returns their key containers as raw pointers. The
    // channels stored in the maps keep those containers alive, so target names must be distinct: a
    // repeated name would replace a channel whose container is still being filled.
    auto make = [this](const std::string& target, osgAnimation::QuatKeyframeContainer*& q,
                       osgAnimation::Vec3KeyframeContainer*& p) {
        osg::ref_ptr<QuatChannel> qc = new QuatChannel;
        qc->setName("MCGlobalQuaternion");
        qc->setTargetName(target);
        q = qc->getOrCreateSampler()->getOrCreateKeyframeContainer();
        osg::ref_ptr<PosChannel> pc = new PosChannel;
        pc->setName("MCGlobalPosition");
        pc->setTargetName(target);
        p = pc->getOrCreateSampler()->getOrCreateKeyframeContainer();
        m_globalQuatChannels[target] = qc;
        m_globalPosChannels[target] = pc;
    };
    // These arrays have kSolverSegmentCount entries but are filled by walking ActorSegmentTable,
    // so the two sizes must agree; an entry left null would be dereferenced by the reserve loop.
    // With 23 segments and 30 finger joints, two lists each, this gives the 106 lists.
    std::array<osgAnimation::QuatKeyframeContainer*, kSolverSegmentCount> segQ{};
    std::array<osgAnimation::Vec3KeyframeContainer*, kSolverSegmentCount> segP{};
    for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i)
        make(ActorSegmentTable[i].rigName, segQ[i], segP[i]);
    std::array<osgAnimation::QuatKeyframeContainer*, 15> leftQ{}, rightQ{};
    std::array<osgAnimation::Vec3KeyframeContainer*, 15> leftP{}, rightP{};
    for (std::size_t j = 0; j < 15; ++j) {
        make(LeftHandFingerNames[j], leftQ[j], leftP[j]);
        make(RightHandFingerNames[j], rightQ[j], rightP[j]);
    }

    // One key per frame in every list: reserve once instead of growing 106 lists frame by frame.
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i) {
        segQ[i]->reserve(frameCount);
        segP[i]->reserve(frameCount);
    }
    for (std::size_t j = 0; j < 15; ++j) {
        leftQ[j]->reserve(frameCount);
        leftP[j]->reserve(frameCount);
        rightQ[j]->reserve(frameCount);
        rightP[j]->reserve(frameCount);
    }

    // The joint table is needed only for frames without finger data, where finger positions are
    // computed from it; it is read once for the whole take.
    JointPositionTable rest;
    getJointPositions(rest);
    auto quatAt = [](const std::vector<float>& v, std::size_t at) {
        return osg::Quat(v[at + 1], v[at + 2], v[at + 3], v[at]);  // stored w, x, y, z
    };
    auto vecAt = [](const std::vector<float>& v, std::size_t at) { return osg::Vec3(v[at], v[at + 1], v[at + 2]); };

    for (std::size_t n = 0; n < frameCount; ++n) {
        const TakePoseView f = frameAt(n);
        // Frames whose members are shorter than what is read are skipped.
        if (f.segmentRotations->size() < 4u * kSolverSegmentCount || f.segmentPositions->size() < 3u * kSolverSegmentCount)
            continue;
        // 128 floats are two hands of 16 quaternions: the hand itself, then its 15 joints. 90
        // floats are 30 joint positions of 3. Finger positions without hand rotations do not count
        // as finger data.
        const bool hasHands = f.handRotations->size() >= 128u;
        const bool hasFingers = hasHands && f.fingerPositions->size() >= 90u;
        const double t = f.time;
        osg::Quat qL, qR;
        osg::Vec3f pL, pR;
        for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i) {
            osg::Quat q = quatAt(*f.segmentRotations, 4 * i);
            // Index 14 is the left hand and 10 the right. The right hand's block starts at float
            // 64, after the left hand's 16 * 4.
            if (useGloveHands && hasHands && i == 14)
                q = quatAt(*f.handRotations, 0);
            if (useGloveHands && hasHands && i == 10)
                q = quatAt(*f.handRotations, 64);
            // Taken after the glove replacement, so that fingers without data of their own follow
            // the same hand rotation that was stored as the key.
            if (i == 14)
                qL = q;
            if (i == 10)
                qR = q;
            segQ[i]->push_back(osgAnimation::QuatKeyframe(t, q));
            const osg::Vec3 p = vecAt(*f.segmentPositions, 3 * i);
            if (i == 14)
                pL = p;
            if (i == 10)
                pR = p;
            segP[i]->push_back(osgAnimation::Vec3Keyframe(t, p));
        }
        if (hasFingers) {
            for (std::size_t j = 0; j < 15; ++j) {
                // The offset skips the hand's own quaternion: left joint 0 starts at float 4 and
                // joint 14 at 60, right joint 0 at 68 and joint 14 at 124, ending at 127. Right
                // positions start at 45, after the left hand's 15 * 3.
                leftQ[j]->push_back(osgAnimation::QuatKeyframe(t, quatAt(*f.handRotations, 4 * j + 4)));
                rightQ[j]->push_back(osgAnimation::QuatKeyframe(t, quatAt(*f.handRotations, 4 * j + 68)));
                leftP[j]->push_back(osgAnimation::Vec3Keyframe(t, vecAt(*f.fingerPositions, 3 * j)));
                rightP[j]->push_back(osgAnimation::Vec3Keyframe(t, vecAt(*f.fingerPositions, 3 * j + 45)));
            }
        } else {
            // No finger data: straight fingers that follow the hands.
            const std::vector<osg::Quat> left(15, qL), right(15, qR);
            std::vector<osg::Vec3f> lp, rp;
            computeFingerJointPositions(rest, qL, qR, pL, pR, left, right, lp, rp);
            // Rotation and position keys are added together and stop at the shorter computed list,
            // so a joint without a position gets no rotation key either.
            for (std::size_t j = 0; j < 15 && j < lp.size() && j < rp.size(); ++j) {
                leftQ[j]->push_back(osgAnimation::QuatKeyframe(t, qL));
                rightQ[j]->push_back(osgAnimation::QuatKeyframe(t, qR));
                leftP[j]->push_back(osgAnimation::Vec3Keyframe(t, lp[j]));
                rightP[j]->push_back(osgAnimation::Vec3Keyframe(t, rp[j]));
            }
        }
    }
}

void ActorModel::restoreSolverState()
{
    if (m_hasTakeState) {
        // An unknown state layout loads nothing; the solver keeps its defaults.
        if (!m_replaySolver->loadBasicData(m_takeStateFloats, m_takeStateFlags))
            std::printf("take solver state of %d floats not loaded\r\n", static_cast<int>(m_takeStateFloats.size()));
        // Set even when the floats and flags were refused, since the derivation is kept apart from
        // them.
        m_replaySolver->setDerivation(m_takeDerivation);
    }
    // Copies the four values bit for bit, without numeric conversion, and does so whether or not a
    // take state was stored.
    for (std::size_t i = 0; i < 4; ++i)
        std::memcpy(&m_replaySolver->storedTakeValues[i], &m_takeSegmentTable[23][i], sizeof(std::uint32_t));
    m_replaySolver->setReplayMode();
}
