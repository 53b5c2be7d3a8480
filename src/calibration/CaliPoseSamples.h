#pragma once
// The samples a calibration gathers while the wearer holds its poses, per sensor index (0..46,
// the low six bits of the sensor id), and their reduction to one mean value per sensor.
// A list exists once its sensor delivered a frame in the pose; the sequence only appends and
// clears, the computations read (and reduce) them.
// Thread rule: GUI thread (owned by the calibration sequence).

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct CaliPoseSamples
{
    using QuatSample = std::array<float, 4>;  // w, x, y, z
    template <typename T>
    using Lists = std::map<int, std::vector<T>>;

    // Orientation, acceleration (g) and angular rate of the four poses; Euler angles (degrees)
    // of the Z- and I-Pose; the node angle (degrees) of the I-Pose.
    Lists<QuatSample> zPoseQuats, iPoseQuats, tPoseQuats, sPoseQuats;
    Lists<osg::Vec3f> zPoseAccels, iPoseAccels, tPoseAccels, sPoseAccels;
    Lists<osg::Vec3f> zPoseGyros, iPoseGyros, tPoseGyros, sPoseGyros;
    Lists<osg::Vec3f> zPoseEulers, iPoseEulers;
    Lists<float> iPoseAngleSamples;
    // Orientations of the hold in progress of the I-, T- or S-Pose.
    Lists<osg::Quat> poseQuatSamples;
    // Disturbance flag of the last sampled frame per sensor (1 disturbed).
    std::map<int, int> sensorDisturbed;
    // Sensors that delivered a usable frame since the calibration started.
    std::set<int> sampledSensors;
    // Acceleration samples of the gait calibration.
    Lists<osg::Vec3f> gaitAccelSamples;

    // Empties every list of the standing poses, the disturbance flags and the sampled set.
    void clearStandingPoses();

    // Reduces the samples of the Z-Pose (pose 0) or the I-Pose (pose 1) to their means and, for
    // the I-Pose, checks the placement of every body sensor (indexes 0..16) from its mean
    // acceleration; any other pose only reduces the node angles. Every misplaced sensor gets the
    // console line "sensorPosCal_Diff_AccelDiffG %d unlegal.\r\n"; their indexes are returned.
    std::vector<int> sensorPosCal(int pose, float placementThreshold);
    // Four-pose variant: pose 1 reduces the I-Pose accelerations and node angles, pose 2 the
    // T-Pose and pose 3 the S-Pose accelerations, each list to its mean.
    void reducePoseAccelSamples(int pose);

    // Whether the placement test passes for body sensor k with mean acceleration m (g).
    static bool placementPasses(int k, const osg::Vec3f& m, float placementThreshold);

    // The samples of a sensor in one of the lists, null when it has none.
    template <typename T>
    static const std::vector<T>* held(const Lists<T>& lists, int index)
    {
        const auto it = lists.find(index);
        return it == lists.end() || it->second.empty() ? nullptr : &it->second;
    }
    static bool isFinite(const osg::Vec3f& v)
    {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    }
};
