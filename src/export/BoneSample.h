#pragma once
// One export sample: a joint or bone name (or "Hips"), the time from the start of the exported
// range, a rotation and a position (metres, z up; meaningful in the Hips sample). The export pass
// creates them, the writers change them in place. Plain value type, no thread rule of its own.

#include <osg/Quat>
#include <osg/Vec3f>

#include <string>

struct BoneSample
{
    std::string name;
    double time = 0.0;                     // seconds from the start of the exported range
    osg::Quat rotation{0.0, 0.0, 0.0, 1.0};
    osg::Vec3f position{0.f, 0.f, 0.f};    // metres, z up

    BoneSample() = default;
    explicit BoneSample(std::string boneName) : name(std::move(boneName)) {}
};
