/*
 * Reduces the per-sensor sample lists of the held poses to one mean each and tests from the I-Pose
 * accelerations whether the body sensors sit correctly. The reductions work in place: the raw
 * samples are gone afterwards, and each reduced list holds exactly one element. Samples must
 * therefore be complete before a pose is reduced.
 */
#include "calibration/CaliPoseSamples.h"

#include "calibration/CalibrationConsole.h"
#include "core/NumericUtils.h"

namespace {

void reduceToMean(CaliPoseSamples::Lists<osg::Vec3f>& lists)
{
    for (auto& entry : lists) {
        const osg::Vec3f mean = averageVec3(entry.second);
        entry.second.assign(1, mean);
    }
}

void reduceAngles(CaliPoseSamples::Lists<float>& lists)
{
    for (auto& entry : lists) {
        double sum = 0.0;
        for (float a : entry.second)
            sum += a;
        // An empty list would divide by zero, so it becomes a single 0 and held() then finds a
        // value for that sensor.
        const float mean = entry.second.empty() ? 0.0f : static_cast<float>(sum / entry.second.size());
        entry.second.assign(1, mean);
    }
}

}  // namespace

void CaliPoseSamples::clearStandingPoses()
{
    for (auto* lists : {&zPoseQuats, &iPoseQuats, &tPoseQuats, &sPoseQuats})
        lists->clear();
    for (auto* lists : {&zPoseAccels, &iPoseAccels, &tPoseAccels, &sPoseAccels, &zPoseGyros, &iPoseGyros,
                        &tPoseGyros, &sPoseGyros, &zPoseEulers, &iPoseEulers})
        lists->clear();
    // The gait samples are not touched here; they outlive a reset of the standing poses.
    iPoseAngleSamples.clear();
    poseQuatSamples.clear();
    sensorDisturbed.clear();
    sampledSensors.clear();
}

bool CaliPoseSamples::placementPasses(int k, const osg::Vec3f& m, float placementThreshold)
{
    if (k == 3 || k == 7)  // shoulders are not tested
        return true;
    // The feet are judged on y instead of x, with fixed limits: -0.5 passes, 0.1 fails. A NaN
    // fails both this range and the one below.
    if (k == 13 || k == 16)  // feet
        return m.y() >= -0.75f && m.y() <= 0.0f;
    return m.x() >= -placementThreshold && m.x() <= placementThreshold;
}

std::vector<int> CaliPoseSamples::sensorPosCal(int pose, float placementThreshold)
{
    std::vector<int> misplaced;
    if (pose == 0) {
        // Only the samples go; the sensor keys stay, and held() reports such an entry as null.
        for (auto& entry : zPoseEulers)
            entry.second.clear();
        reduceToMean(zPoseAccels);
        reduceToMean(zPoseGyros);
    } else if (pose == 1) {
        for (auto& entry : iPoseEulers)
            entry.second.clear();
        for (auto& entry : iPoseAccels) {
            const osg::Vec3f mean = averageVec3(entry.second);
            const int k = entry.first;
            // The index range keeps sensors above 16 out of the placement test, yet their lists
            // are still reduced below.
            if (k >= 0 && k <= 16 && !placementPasses(k, mean, placementThreshold)) {
                CalibrationConsole::print("sensorPosCal_Diff_AccelDiffG %d unlegal.\r\n", k);
                misplaced.push_back(k);
            }
            entry.second.assign(1, mean);
        }
        reduceToMean(iPoseGyros);
    }
    reduceAngles(iPoseAngleSamples);
    return misplaced;
}

void CaliPoseSamples::reducePoseAccelSamples(int pose)
{
    switch (pose) {
    case 1:
        reduceToMean(iPoseAccels);
        reduceAngles(iPoseAngleSamples);
        break;
    case 2:
        reduceToMean(tPoseAccels);
        break;
    case 3:
        reduceToMean(sPoseAccels);
        break;
    default:
        break;
    }
}
