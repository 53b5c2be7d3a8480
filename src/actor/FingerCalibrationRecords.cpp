// Stored finger calibration: a hand's five finger calibration records as the flat list kept in the
// suit's settings, and back; loading it into and saving it from the finger solvers.
#include "actor/ActorModel.h"

#include "devices/net/w9SuitMgr.h"
#include "solver/FingerRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Each finger takes nine numbers (five parameters, three pose degrees, the pair count n) followed
// by n angle and value pairs. Five fingers with 4 pairs each give 5 * (9 + 8) = 85 floats. One
// null finger makes the whole result empty, never a partial hand.
std::vector<float> ActorModel::flattenHandCalibration(const std::array<const FingerCalibrationRecord*, 5>& fingers)
{
    std::vector<float> list;
    for (const FingerCalibrationRecord* r : fingers) {
        if (!r)
            return {};
        // The shorter of the two lists sets the count, so every stored pair is complete: 6 angles
        // with 5 values are written as 5 pairs.
        const std::size_t n = std::min(r->blendAngles.size(), r->blendValues.size());
        list.push_back(r->stretchAngle);
        list.push_back(r->fistAngle);
        list.push_back(r->angleOffset);
        list.push_back(r->valueBaseline);
        list.push_back(r->slope);
        for (int d : r->poseDegrees)
            list.push_back(static_cast<float>(d));
        list.push_back(static_cast<float>(n));
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(r->blendAngles[i]);
            list.push_back(r->blendValues[i]);
        }
    }
    return list;
}

// Reads the layout written by flattenHandCalibration with k as the cursor. Everything goes into a
// local result first, so out is untouched whenever false is returned.
bool ActorModel::unflattenHandCalibration(const std::vector<float>& list, std::array<FingerCalibrationRecord, 5>& out)
{
    std::array<FingerCalibrationRecord, 5> result;
    std::size_t k = 0;
    for (auto& r : result) {
        if (list.size() < k + 9)
            return false;
        // The nine header values must be finite before any of them is converted to an integer,
        // since NaN or infinity has no integer value to convert to.
        for (std::size_t i = k; i < k + 9; ++i) {
            if (!std::isfinite(list[i]))
                return false;
        }
        r.stretchAngle = list[k];
        r.fistAngle = list[k + 1];
        r.angleOffset = list[k + 2];
        r.valueBaseline = list[k + 3];
        r.slope = list[k + 4];
        for (std::size_t d = 0; d < 3; ++d)
            r.poseDegrees[d] = roundHalfAway(list[k + 5 + d]);
        const float nf = list[k + 8];
        // The count must be a whole number within the limit, so 2.5 or -1 rejects the list. Only
        // then is it converted to a size and used to work out how many floats follow.
        if (nf < 0.0f || nf > static_cast<float>(MaxCalibrationEntries) || std::nearbyint(nf) != nf)
            return false;
        const std::size_t n = static_cast<std::size_t>(nf);
        k += 9;
        if (list.size() < k + 2 * n)
            return false;
        r.blendCount = static_cast<std::int32_t>(n);
        r.blendAngles.clear();
        r.blendValues.clear();
        for (std::size_t i = 0; i < n; ++i) {
            r.blendAngles.push_back(list[k + 2 * i]);
            r.blendValues.push_back(list[k + 2 * i + 1]);
        }
        k += 2 * n;
    }
    // Numbers left over after the fifth finger mean the list does not have this layout, so it is
    // refused as a whole.
    if (k != list.size())
        return false;
    out = std::move(result);
    return true;
}

// Handles one hand per call; if both flags are set, left wins. The suit's stored list comes first,
// and the factory list is used when there is no manager, no record or an empty list.
bool ActorModel::loadGloveCaliParam(bool left, bool right)
{
    if (!left && !right)
        return false;
    std::vector<float> list;
    SuitConfigRecord record;
    w9SuitMgr* manager = m_suitMgr.load();
    if (manager && manager->getSuitConfig(m_suitNumber, record))
        list = left ? record.gloveLeftCaliParam : record.gloveRightCaliParam;
    if (list.empty())
        list = factoryGloveCalibration(m_suitNumber, left);
    if (list.empty())
        return false;
    std::array<FingerCalibrationRecord, 5> loaded;
    if (!unflattenHandCalibration(list, loaded)) {
        std::printf("stored finger calibration of suit %u has a wrong length, not loaded\r\n", m_suitNumber);
        return false;
    }
    // Taken only after the list has been parsed, so a rejected list never reaches the solvers and
    // the lock covers just the copying.
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    const auto solvers = handSolvers(left);
    for (std::size_t i = 0; i < 5; ++i) {
        FingerCalibrationRecord& dst = solvers[i]->calibration;
        const FingerCalibrationRecord& src = loaded[i];
        dst.stretchAngle = src.stretchAngle;
        dst.fistAngle = src.fistAngle;
        dst.angleOffset = src.angleOffset;
        dst.valueBaseline = src.valueBaseline;
        dst.slope = src.slope;
        dst.poseDegrees = src.poseDegrees;
        dst.blendCount = src.blendCount;
        dst.blendAngles = src.blendAngles;
        dst.blendValues = src.blendValues;
    }
    return true;
}

// Reads the suit's whole configuration, replaces one hand's list and writes the record back, so
// its other settings are carried over. The caller must not hold the finger calibration mutex,
// because handCalibration locks it.
bool ActorModel::saveGloveCaliParam(bool left, bool right)
{
    w9SuitMgr* manager = m_suitMgr.load();
    if (!manager || (!left && !right))
        return false;
    SuitConfigRecord record;
    if (!manager->getSuitConfig(m_suitNumber, record))
        return false;
    (left ? record.gloveLeftCaliParam : record.gloveRightCaliParam) = handCalibration(left);
    manager->setSuitConfig(record);
    return true;
}

std::vector<float> ActorModel::handCalibration(bool left) const
{
    // Held until the flat list has been built, so the five records are not read halfway through
    // loadGloveCaliParam's update.
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    const auto solvers = handSolvers(left);
    return flattenHandCalibration({&solvers[0]->calibration, &solvers[1]->calibration, &solvers[2]->calibration,
                                   &solvers[3]->calibration, &solvers[4]->calibration});
}
