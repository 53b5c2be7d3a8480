/*
 * Converts a take's frames into keyframe channels and reads values back from such channels. An
 * AnimationBuilder needs takeHeader() first, which creates empty channels and keeps plain pointers
 * to their key containers; add() then appends a key per accepted frame to each container, and
 * finish() attaches the channels and hands the animation over. takeFrame() and buildAnimation()
 * differ only in where the floats come from, and both end in add(). Names, parents, channels and
 * the quaternions of member 22 share one bone index, so a change to the order must be made in all
 * of them.
 */
#include "takes/TakeAnimation.h"

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <type_traits>

namespace takeanimation {

namespace {

// Binary search that relies on ascending key times, which add() ensures. With keys at 0, 0.01 and
// 0.02, t = 0.01 gives 2, a time before 0 gives 0, and 0.02 or later gives 3, the size.
template <typename Container>
std::size_t upperKey(const Container& keys, double t)
{
    // First key whose time is greater than t.
    std::size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (keys[mid].getTime() <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

const std::vector<std::string>& boneNames()
{
    // Built once, on first use. The resulting indices are 0 to 10 for the first segments, 11 to 25
    // for the right fingers, 26 to 29 for the next segments, 30 to 44 for the left fingers and 45
    // to 52 for the rest; boneParents() has these numbers written in.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int s = 0; s <= 10; ++s)
            n.push_back(RigSegmentNames23[std::size_t(s)]);
        for (const QString& f : RightFingerNames15)
            n.push_back(f.toStdString());
        for (int s = 11; s <= 14; ++s)
            n.push_back(RigSegmentNames23[std::size_t(s)]);
        for (const QString& f : LeftFingerNames15)
            n.push_back(f.toStdString());
        for (int s = 15; s <= 22; ++s)
            n.push_back(RigSegmentNames23[std::size_t(s)]);
        return n;
    }();
    return names;
}

const std::array<int, kBoneCount>& boneParents()
{
    static const std::array<int, kBoneCount> parents = [] {
        std::array<int, kBoneCount> p{};
        // Each bone starts out as the child of the one before it, and the lines below override
        // only the places where a new branch begins.
        for (int k = 0; k < kBoneCount; ++k)
            p[std::size_t(k)] = k - 1;
        p[0] = -1;
        p[7] = 5;    // RightShoulder under Neck
        p[26] = 5;   // LeftShoulder under Neck
        p[45] = 0;   // RightUpLeg under the pelvis
        p[49] = 0;   // LeftUpLeg under the pelvis
        for (int f = 0; f < 5; ++f) {
            // Only every third finger bone is set, 11, 14, 17, 20 and 23; the two after each keep
            // the bone before them as parent, so 12 hangs under 11 and 13 under 12.
            p[std::size_t(11 + 3 * f)] = 10;  // first right phalanx under RightHand
            p[std::size_t(30 + 3 * f)] = 29;  // first left phalanx under LeftHand
        }
        return p;
    }();
    return parents;
}

namespace {

// Local rotations from a frame's member 22 (`count` floats at `m22`).
std::array<osg::Quat, kBoneCount> localRotationsOf(const float* m22, std::size_t count)
{
    std::array<osg::Quat, kBoneCount> global;
    for (int k = 0; k < kBoneCount; ++k) {
        const std::size_t at = std::size_t(k) * 4;
        // A quaternion counts only if all four floats are there: bone 52 starts at 208 and needs a
        // count of at least 212, otherwise it becomes the identity.
        if (at + 3 < count) {
            const float* q = m22 + at;
            // Stored in single precision, so a little off unit length; normalised, so that the
            // local rotations chained down the hierarchy give back the stored global ones.
            osg::Quat g(q[1], q[2], q[3], q[0]);
            const double len = g.length();
            // A zero quaternion has no direction to normalise, so the identity replaces it and no
            // division by zero occurs.
            global[std::size_t(k)] = len > 0.0 ? g / len : osg::Quat();
        } else {
            global[std::size_t(k)] = osg::Quat();
        }
    }
    // The conjugate equals the inverse only for unit quaternions, hence the normalising pass
    // first. A parent turned 30 degrees and a child turned 50 about the same axis give a local
    // turn of 20.
    std::array<osg::Quat, kBoneCount> local;
    const auto& parents = boneParents();
    for (int k = 0; k < kBoneCount; ++k) {
        const int p = parents[std::size_t(k)];
        local[std::size_t(k)] = p < 0 ? global[std::size_t(k)]
                                      : global[std::size_t(k)] * global[std::size_t(p)].conj();  // parent* (x) child
    }
    return local;
}

}  // namespace

std::array<osg::Quat, kBoneCount> localRotations(const KeyFrameData& frame)
{
    return localRotationsOf(frame.member22.data(), frame.member22.size());
}

void AnimationBuilder::takeHeader(const TakeFileHeader& header, std::size_t expectedFrames)
{
    m_animation = new osgAnimation::Animation;
    m_animation->setName("newAnimation");
    m_animation->setPlayMode(osgAnimation::Animation::STAY);
    m_hips = new osgAnimation::Vec3LinearChannel;
    m_hips->setName("MCTranslate");
    m_hips->setTargetName("Hips");
    // The containers belong to the samplers of the channels, so these pointers stay valid only
    // while m_hips and m_bones hold those channels.
    m_hipKeys = m_hips->getOrCreateSampler()->getOrCreateKeyframeContainer();
    m_bones.clear();
    m_boneKeys.clear();
    for (const std::string& name : boneNames()) {
        osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> c = new osgAnimation::QuatSphericalLinearChannel;
        c->setName("MCQuaternion");
        c->setTargetName(name);
        m_boneKeys.push_back(c->getOrCreateSampler()->getOrCreateKeyframeContainer());
        m_bones.push_back(c);
    }
    // The expected count only reserves memory; more or fewer frames may follow.
    m_hipKeys->reserve(expectedFrames);
    for (auto* keys : m_boneKeys)
        keys->reserve(expectedFrames);
    const std::array<float, 3> ref = header.segmentTable.rootReference();
    m_reference.set(ref[0], ref[1], ref[2]);
    m_last = 0.0;
    m_any = false;
}

void AnimationBuilder::takeFrame(const uint8_t* payload, const takefile::FrameLayout& layout)
{
    // Only the values used are copied, into fixed buffers.
    std::array<float, 3> pelvis{};
    std::array<float, 4 * kBoneCount> rotations{};
    // n22 is cut to the 212 floats of the buffer because add() reads as far as that count. n4 can
    // stay as it is: add() only checks that it reaches 3, and the load below has its own limit.
    const std::size_t n4 = layout.count[4], n22 = std::min<std::size_t>(layout.count[22], rotations.size());
    le::loadArray(payload + layout.at[4], pelvis.data(), std::min(n4, pelvis.size()));
    le::loadArray(payload + layout.at[22], rotations.data(), n22);
    add(layout.time, pelvis.data(), n4, rotations.data(), n22);
}

void AnimationBuilder::add(double time, const float* m4, std::size_t n4, const float* m22, std::size_t n22)
{
    // m_any lets the first frame in even at time 0, which is not greater than the initial m_last.
    // Times 0, 0.01, 0.01, 0.02 give three keys; leaving before any push keeps all channels at the
    // same number of keys.
    if (m_any && !(time > m_last))
        return;
    m_last = time;
    m_any = true;
    osg::Vec3f pelvis;
    // With fewer than three floats the pelvis stays at zero, and a hip key is still written so
    // that the channels stay in step.
    if (n4 >= 3)
        pelvis.set(m4[0], m4[1], m4[2]);
    m_hipKeys->push_back(osgAnimation::Vec3Keyframe(time, pelvis - m_reference));
    const std::array<osg::Quat, kBoneCount> local = localRotationsOf(m22, n22);
    for (int k = 0; k < kBoneCount; ++k)
        m_boneKeys[std::size_t(k)]->push_back(osgAnimation::QuatKeyframe(time, local[std::size_t(k)]));
}

osg::ref_ptr<osgAnimation::Animation> AnimationBuilder::finish(double* duration)
{
    // Without a preceding takeHeader(), a default header provides the channels, so the caller gets
    // an animation without keys and a duration of 0 rather than null.
    if (!m_animation)
        takeHeader(TakeFileHeader(), 0);
    m_animation->addChannel(m_hips.get());
    for (const auto& c : m_bones)
        m_animation->addChannel(c.get());
    if (duration)
        *duration = m_any ? m_last : 0.0;
    osg::ref_ptr<osgAnimation::Animation> done = m_animation;
    // Letting go of it makes a further finish() start a new, empty animation instead of returning
    // this one again.
    m_animation = nullptr;
    return done;
}

osg::ref_ptr<osgAnimation::Animation> buildAnimation(const TakeContents& take, double* duration)
{
    AnimationBuilder builder;
    builder.takeHeader(take.header, take.frames.size());
    for (const KeyFrameData& frame : take.frames)
        builder.add(frame.time, frame.member4.data(), frame.member4.size(), frame.member22.data(),
                    frame.member22.size());
    return builder.finish(duration);
}

namespace {

// The channel's value at t: blend(earlier key, later key, weight of the later one) between two
// keys, the first or last key outside them, the value type's default with no keys.
template <typename Channel, typename Blend>
auto sampleChannel(const Channel& channel, double t, Blend blend)
{
    // Plain getters, unlike the getOrCreate calls of the builder: sampling must not add a sampler
    // or container to a channel that another thread may be reading.
    const auto* sampler = channel.getSamplerTyped();
    const auto* keys = sampler ? sampler->getKeyframeContainerTyped() : nullptr;
    using Value = std::decay_t<decltype((*keys)[0].getValue())>;
    if (!keys || keys->empty())
        return Value();
    const std::size_t i = upperKey(*keys, t);
    if (i == 0)
        return Value((*keys)[0].getValue());
    // Also reached when t is exactly the last key's time.
    if (i == keys->size())
        return Value(keys->back().getValue());
    const auto& a = (*keys)[i - 1];
    const auto& b = (*keys)[i];
    const double span = b.getTime() - a.getTime();
    // Keys at 0.10 and 0.20 with t = 0.125 give the later key a weight of 0.25.
    return Value(blend(a.getValue(), b.getValue(), span > 0 ? (t - a.getTime()) / span : 0.0));
}

}  // namespace

osg::Quat sampleQuat(const osgAnimation::QuatSphericalLinearChannel& channel, double t)
{
    return sampleChannel(channel, t, [](const osg::Quat& a, const osg::Quat& b, double w) {
        osg::Quat q;
        // slerp takes the weight first: 0 gives a, 1 gives b.
        q.slerp(w, a, b);
        return q;
    });
}

osg::Vec3f sampleVec3(const osgAnimation::Vec3LinearChannel& channel, double t)
{
    return sampleChannel(channel, t, [](const osg::Vec3f& a, const osg::Vec3f& b, double w) {
        const float u = float(w);
        return osg::Vec3f(a * (1.0f - u) + b * u);
    });
}

}  // namespace takeanimation
