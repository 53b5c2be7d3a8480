#pragma once
// The BVH writer with biped joint names (Chest, RightCollar, RightElbow, RightFinger0 ...) and a
// quarter turn about the file's Z axis added to both hands (left +90, right -90 degrees, in the
// hand's own frame). Everything else, threading included, as BVHFileWrite.

#include "export/BVHFileWrite.h"

class BipedBVHFileWrite : public BVHFileWrite
{
protected:
    const std::string& jointText(const BvhJointNode& node) const override;
    void adjustRotation(BoneSample& sample) override;
    void nameRecord(BvhJointNode& node) const override;
};
