#pragma once
// Internal to the actor folder: sampling a sensor channel's keyframes at a time, with the values
// the channel's own interpolator gives (osgAnimation's step and spherical linear interpolators),
// bit for bit. The keys are sorted by time and a pose step samples near the newest of them, so
// the key before the time is looked for from the back: a few neighbouring keys are read instead
// of a binary search across the whole container (several cache misses per channel and step).

#include <osgAnimation/Keyframe>

#include <algorithm>
#include <cstddef>

namespace keyframesampling {

// How many of the newest keys are looked at one by one before a binary search over the rest.
constexpr std::size_t kBackScan = 8;

// The index of the last key whose time is before t, for front().getTime() < t < back().getTime()
// (keys sorted by time, at least two): the same key osgAnimation's binary search picks, as the
// keys before t are a prefix of a sorted container.
template <typename T>
std::size_t keyBefore(const osgAnimation::TemplateKeyframeContainer<T>& keys, double t)
{
    const std::size_t n = keys.size();
    const std::size_t last = n - 1;  // its time is after t
    const std::size_t stop = last > kBackScan ? last - kBackScan : 0;
    for (std::size_t i = last; i-- > stop;)
        if (keys[i].getTime() < t)
            return i;
    // Every key from `stop` on is at or after t: the answer is before it (key 0 is before t).
    const auto first = std::partition_point(keys.begin(), keys.begin() + std::ptrdiff_t(stop),
                                            [t](const osgAnimation::TemplateKeyframe<T>& k) { return k.getTime() < t; });
    const std::size_t before = std::size_t(first - keys.begin());
    return before > 0 ? before - 1 : 0;
}

// The value of a step channel at t: the key at or before t (the first key before them all, the
// last after them all). False when there are no keys.
template <typename T>
bool sampleStep(const osgAnimation::TemplateKeyframeContainer<T>* keys, double t, T& out)
{
    if (!keys || keys->empty())
        return false;
    if (t >= keys->back().getTime())
        out = keys->back().getValue();
    else if (t <= keys->front().getTime())
        out = keys->front().getValue();
    else
        out = (*keys)[keyBefore(*keys, t)].getValue();
    return true;
}

// The value of a spherical linear quaternion channel at t: the slerp between the keys around t.
// False when there are no keys.
inline bool sampleSlerp(const osgAnimation::QuatKeyframeContainer* keys, double t, osg::Quat& out)
{
    if (!keys || keys->empty())
        return false;
    if (t >= keys->back().getTime()) {
        out = keys->back().getValue();
    } else if (t <= keys->front().getTime()) {
        out = keys->front().getValue();
    } else {
        const std::size_t i = keyBefore(*keys, t);
        const osgAnimation::QuatKeyframe& a = (*keys)[i];
        const osgAnimation::QuatKeyframe& b = (*keys)[i + 1];
        const float blend = float((t - a.getTime()) / (b.getTime() - a.getTime()));
        out.slerp(blend, a.getValue(), b.getValue());
    }
    return true;
}

}  // namespace keyframesampling
