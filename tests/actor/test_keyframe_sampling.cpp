// Sampling a sensor channel's keyframes from the back gives what the channel's own sampler gives,
// to the bit: before, between, on and after the keys, with keys that share a time, and in long
// containers where the time lies far from the newest key.
#include "actor/KeyframeSampling.h"
#include "actor/SensorChannelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using sensorchannels::FloatChannel;
using sensorchannels::QuatChannel;
using sensorchannels::Vec3Channel;

template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Key times: increasing by about 10 ms, some repeated, starting with two keys at 0 as a channel
// fresh from its reset.
std::vector<double> keyTimes(std::mt19937& rng, std::size_t count)
{
    std::uniform_real_distribution<double> step(0.004, 0.016);
    std::bernoulli_distribution repeat(0.1);
    std::vector<double> times{0.0, 0.0};
    while (times.size() < count)
        times.push_back(repeat(rng) ? times.back() : times.back() + step(rng));
    return times;
}

// The times to sample at: every key's own time, between each pair, before and after them all.
std::vector<double> sampleTimes(const std::vector<double>& times)
{
    std::vector<double> at{-1.0, times.back() + 0.5, times.back()};
    for (std::size_t i = 0; i < times.size(); ++i) {
        at.push_back(times[i]);
        if (i + 1 < times.size())
            at.push_back(0.5 * (times[i] + times[i + 1]));
    }
    return at;
}

osg::Quat randomQuat(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    osg::Quat q(n(rng), n(rng), n(rng), n(rng));
    return q / std::sqrt(q.length2());
}

}  // namespace

TEST(KeyframeSampling, QuaternionsMatchTheChannelsOwnSlerp)
{
    std::mt19937 rng(7);
    for (std::size_t count : {2u, 3u, 9u, 10u, 11u, 40u, 4000u}) {
        osg::ref_ptr<QuatChannel> channel = new QuatChannel;
        auto* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
        for (double t : keyTimes(rng, count))
            keys->push_back(osgAnimation::QuatKeyframe(t, randomQuat(rng)));
        std::vector<double> times;
        for (const auto& k : *keys)
            times.push_back(k.getTime());
        for (double t : sampleTimes(times)) {
            osg::Quat expected, got;
            channel->getSamplerTyped()->getValueAt(t, expected);
            ASSERT_TRUE(keyframesampling::sampleSlerp(keys, t, got));
            ASSERT_TRUE(sameBits(expected, got)) << "at " << t << " of " << count << " keys";
        }
    }
}

TEST(KeyframeSampling, StepsMatchTheChannelsOwnStep)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (std::size_t count : {2u, 5u, 9u, 10u, 17u, 4000u}) {
        osg::ref_ptr<Vec3Channel> vectors = new Vec3Channel;
        osg::ref_ptr<FloatChannel> numbers = new FloatChannel;
        auto* vectorKeys = vectors->getOrCreateSampler()->getOrCreateKeyframeContainer();
        auto* numberKeys = numbers->getOrCreateSampler()->getOrCreateKeyframeContainer();
        const std::vector<double> times = keyTimes(rng, count);
        for (double t : times) {
            vectorKeys->push_back(osgAnimation::Vec3Keyframe(t, osg::Vec3(value(rng), value(rng), value(rng))));
            numberKeys->push_back(osgAnimation::FloatKeyframe(t, value(rng)));
        }
        for (double t : sampleTimes(times)) {
            osg::Vec3 expectedVector, gotVector;
            vectors->getSamplerTyped()->getValueAt(t, expectedVector);
            ASSERT_TRUE(keyframesampling::sampleStep(vectorKeys, t, gotVector));
            ASSERT_TRUE(sameBits(expectedVector, gotVector)) << "at " << t << " of " << count << " keys";
            float expectedNumber = 0.0f, gotNumber = 0.0f;
            numbers->getSamplerTyped()->getValueAt(t, expectedNumber);
            ASSERT_TRUE(keyframesampling::sampleStep(numberKeys, t, gotNumber));
            ASSERT_TRUE(sameBits(expectedNumber, gotNumber)) << "at " << t << " of " << count << " keys";
        }
    }
}

TEST(KeyframeSampling, NoKeysLeaveTheValueAlone)
{
    osg::ref_ptr<QuatChannel> channel = new QuatChannel;
    auto* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    osg::Quat q(1, 2, 3, 4);
    EXPECT_FALSE(keyframesampling::sampleSlerp(keys, 1.0, q));
    EXPECT_FALSE(keyframesampling::sampleSlerp(nullptr, 1.0, q));
    EXPECT_EQ(q, osg::Quat(1, 2, 3, 4));
    osg::Vec3 v(1, 2, 3);
    EXPECT_FALSE(keyframesampling::sampleStep<osg::Vec3>(nullptr, 1.0, v));
    EXPECT_EQ(v, osg::Vec3(1, 2, 3));
}
