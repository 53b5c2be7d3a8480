#include "takes/TakeAnimation.h"

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"

#include <algorithm>
#include <type_traits>

namespace takeanimation {

namespace {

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
        for (int k = 0; k < kBoneCount; ++k)
            p[std::size_t(k)] = k - 1;
        p[0] = -1;
        p[7] = 5;    // RightShoulder under Neck
        p[26] = 5;   // LeftShoulder under Neck
        p[45] = 0;   // RightUpLeg under the pelvis
        p[49] = 0;   // LeftUpLeg under the pelvis
        for (int f = 0; f < 5; ++f) {
            p[std::size_t(11 + 3 * f)] = 10;  // first right phalanx under RightHand
            p[std::size_t(30 + 3 * f)] = 29;  // first left phalanx under LeftHand
        }
        return p;
    }();
    return parents;
}

std::array<osg::Quat, kBoneCount> localRotations(const KeyFrameData& frame)
{
    std::array<osg::Quat, kBoneCount> global;
    for (int k = 0; k < kBoneCount; ++k) {
        const std::size_t at = std::size_t(k) * 4;
        if (at + 3 < frame.member22.size()) {
            const float* q = &frame.member22[at];
            // Stored in single precision, so a little off unit length; normalised, so that the
            // local rotations chained down the hierarchy give back the stored global ones.
            osg::Quat g(q[1], q[2], q[3], q[0]);
            const double len = g.length();
            global[std::size_t(k)] = len > 0.0 ? g / len : osg::Quat();
        } else {
            global[std::size_t(k)] = osg::Quat();
        }
    }
    std::array<osg::Quat, kBoneCount> local;
    const auto& parents = boneParents();
    for (int k = 0; k < kBoneCount; ++k) {
        const int p = parents[std::size_t(k)];
        local[std::size_t(k)] = p < 0 ? global[std::size_t(k)]
                                      : global[std::size_t(k)] * global[std::size_t(p)].conj();  // parent* (x) child
    }
    return local;
}

osg::ref_ptr<osgAnimation::Animation> buildAnimation(const TakeContents& take, double* duration)
{
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("newAnimation");
    animation->setPlayMode(osgAnimation::Animation::STAY);

    osg::ref_ptr<osgAnimation::Vec3LinearChannel> hips = new osgAnimation::Vec3LinearChannel;
    hips->setName("MCTranslate");
    hips->setTargetName("Hips");
    auto* hipKeys = hips->getOrCreateSampler()->getOrCreateKeyframeContainer();
    std::vector<osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel>> bones;
    std::vector<osgAnimation::QuatKeyframeContainer*> boneKeys;
    for (const std::string& name : boneNames()) {
        osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> c = new osgAnimation::QuatSphericalLinearChannel;
        c->setName("MCQuaternion");
        c->setTargetName(name);
        boneKeys.push_back(c->getOrCreateSampler()->getOrCreateKeyframeContainer());
        bones.push_back(c);
    }

    hipKeys->reserve(take.frames.size());
    for (auto* keys : boneKeys)
        keys->reserve(take.frames.size());

    const std::array<float, 3> ref = take.header.segmentTable.rootReference();
    double last = 0.0;
    bool any = false;
    for (const KeyFrameData& frame : take.frames) {
        if (any && !(frame.time > last))
            continue;
        last = frame.time;
        any = true;
        osg::Vec3f pelvis;
        if (frame.member4.size() >= 3)
            pelvis.set(frame.member4[0], frame.member4[1], frame.member4[2]);
        hipKeys->push_back(osgAnimation::Vec3Keyframe(frame.time, pelvis - osg::Vec3f(ref[0], ref[1], ref[2])));
        const std::array<osg::Quat, kBoneCount> local = localRotations(frame);
        for (int k = 0; k < kBoneCount; ++k)
            boneKeys[std::size_t(k)]->push_back(osgAnimation::QuatKeyframe(frame.time, local[std::size_t(k)]));
    }
    animation->addChannel(hips.get());
    for (const auto& c : bones)
        animation->addChannel(c.get());
    if (duration)
        *duration = any ? last : 0.0;
    return animation;
}

namespace {

// The channel's value at t: blend(earlier key, later key, weight of the later one) between two
// keys, the first or last key outside them, the value type's default with no keys.
template <typename Channel, typename Blend>
auto sampleChannel(const Channel& channel, double t, Blend blend)
{
    const auto* sampler = channel.getSamplerTyped();
    const auto* keys = sampler ? sampler->getKeyframeContainerTyped() : nullptr;
    using Value = std::decay_t<decltype((*keys)[0].getValue())>;
    if (!keys || keys->empty())
        return Value();
    const std::size_t i = upperKey(*keys, t);
    if (i == 0)
        return Value((*keys)[0].getValue());
    if (i == keys->size())
        return Value(keys->back().getValue());
    const auto& a = (*keys)[i - 1];
    const auto& b = (*keys)[i];
    const double span = b.getTime() - a.getTime();
    return Value(blend(a.getValue(), b.getValue(), span > 0 ? (t - a.getTime()) / span : 0.0));
}

}  // namespace

osg::Quat sampleQuat(const osgAnimation::QuatSphericalLinearChannel& channel, double t)
{
    return sampleChannel(channel, t, [](const osg::Quat& a, const osg::Quat& b, double w) {
        osg::Quat q;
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
