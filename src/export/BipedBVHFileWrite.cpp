/*
 * Changes the base writer's joint names and hand rotations through its hooks, leaving a name or
 * rotation alone where no biped rule applies.
 */
#include "export/BipedBVHFileWrite.h"

#include "core/tables/ExportNames.h"

#include <cmath>

const std::string& BipedBVHFileWrite::jointText(const BvhJointNode& node) const
{
    return node.displayName.empty() ? node.name : node.displayName;
}

void BipedBVHFileWrite::nameRecord(BvhJointNode& node) const
{
    std::string biped;
    if (bipedJointName(node.name, biped))
        node.displayName = biped;
}

void BipedBVHFileWrite::adjustRotation(BoneSample& sample)
{
    constexpr double kPi = 3.141592653589793;
    if (sample.name == "LeftHand") {
        // a is half the turn, as a quaternion needs; negating all its parts, as done here, leaves
        // the rotation the same.
        const double a = 45.0 * kPi / 180.0;
        const osg::Quat c(0.0, 0.0, -std::sin(a), -std::cos(a));
        sample.rotation = c * sample.rotation;
    } else if (sample.name == "RightHand") {
        const double a = 135.0 * kPi / 180.0;
        const osg::Quat c(0.0, 0.0, std::sin(a), std::cos(a));
        sample.rotation = c * sample.rotation;
    }
}
