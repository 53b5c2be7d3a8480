/*
 * Turns the samples of the held poses into calibration quaternions for each sensor and into
 * orientation records for the arm bones. The Z-Pose supplies a first gravity and the I-Pose a
 * second one; together, or from a heading for items with pattern 0, they give the sensor-to-body
 * rotation S, while the last I-Pose orientation becomes the reference R. The T-Pose and S-Pose
 * then apply R and S to the arm sensors, so they need a calibration to be in place. Sensors that
 * moved or lack usable samples keep their previous calibration and are noted as failed if they
 * were expected. Successful results are also saved to the suit configuration, from which they can
 * be restored.
 */
#include "calibration/StandingPoseCalc.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "calibration/CalibrationConsole.h"
#include "core/QuatConvert.h"
#include "devices/net/w9SuitMgr.h"
#include "solver/CoordCalculate.h"
#include "solver/OsgRecords.h"

#include <QDebug>

#include <cmath>
#include <cstdio>

// The position of a bone here is its slot in both arm records, so a change of order changes what
// the model receives.
const std::array<const char*, 5> StandingPoseCalc::ArmPoseBones = {"Spine3", "RightArm", "RightForeArm", "LeftArm",
                                                                    "LeftForeArm"};

namespace {

constexpr float kPiF = 3.14159265358979f;
constexpr double kPi = 3.14159265358979323846;

float degreesToRadians(float degrees) { return kPiF * degrees / 180.0f; }


// The fixed gravities of the hip sensor when the root follows a VR tracker.
const osg::Vec3f kTrackerHipZPose(0.0287388396f, 0.971121669f, -0.25390625f);
const osg::Vec3f kTrackerHipIPose(0.00725446409f, 0.999162972f, -0.00823102705f);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

int StandingPoseCalc::sensorIndex(const ModelConnectionItem& item) { return static_cast<int>(item.sensorType) - 1; }

osg::Quat StandingPoseCalc::hamilton(const osg::Quat& a, const osg::Quat& b)
{
    return b * a;  // osg's product a * b is the Hamilton product b (x) a
}

// osg::Quat holds doubles, but the suit record stores floats. Rounding before use makes the
// calibration in memory equal to the values written to the record.
osg::Quat StandingPoseCalc::roundToFloat(const osg::Quat& q)
{
    return osg::Quat(static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
                     static_cast<float>(q.w()));
}

// Unit length is not required: anything longer than 1e-6 passes, so (0, 0, 0, 2) is accepted.
bool StandingPoseCalc::isUsable(const osg::Quat& q)
{
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(q[k]))
            return false;
    }
    return q.length2() > 1e-12;
}

// The absolute value of the dot product makes q and -q, which are the same rotation, 0 degrees
// apart. For the identity and a quarter turn the dot product is 0.7071, its arc cosine 45 degrees
// and the result 90.
double StandingPoseCalc::angleDegrees(const osg::Quat& a, const osg::Quat& b)
{
    const double norms = std::sqrt(a.length2() * b.length2());
    // Written as a negation so that NaN fails too. The 180 degrees then count as movement in
    // moved().
    if (!(norms > 0.0))
        return 180.0;
    const double dot = std::fabs(a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w()) / norms;
    // Rounding can lift the quotient just above 1, where acos would return NaN.
    return 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / kPi;
}

// Measures against the last sample because that is the orientation the calculations use. An empty
// list or a single usable sample does not count as movement.
bool StandingPoseCalc::moved(const std::vector<osg::Quat>& samples)
{
    if (samples.empty())
        return false;
    const osg::Quat& last = samples.back();
    for (const osg::Quat& q : samples) {
        if (angleDegrees(q, last) > MovingLimitDegrees)
            return true;
    }
    return false;
}

bool StandingPoseCalc::moved(const std::vector<CaliPoseSamples::QuatSample>& samples)
{
    std::vector<osg::Quat> quats;
    quats.reserve(samples.size());
    for (const auto& q : samples)
        quats.push_back(toOsg(q));
    return moved(quats);
}

// Uses the first angle and turns about Z by 180 degrees minus it: an angle of 180 gives the
// identity, 90 gives a turn of +90 degrees. Without samples the heading is the identity.
osg::Quat StandingPoseCalc::headingFromNodeAngle(const std::vector<float>* angles)
{
    osg::Quat h;  // identity
    if (angles && !angles->empty())
        h.makeRotate(degreesToRadians(180.0f - angles->front()), osg::Vec3(0.0f, 0.0f, 1.0f));
    return h;
}

int StandingPoseCalc::gravityPairRotation(const osg::Vec3f& gZ, const osg::Vec3f& gI, const osg::Vec3f& t,
                                          osg::Quat& out)
{
    // A return value of 0 leaves out untouched, so the caller keeps what it had there.
    if (!CaliPoseSamples::isFinite(gZ) || !CaliPoseSamples::isFinite(gI))
        return 0;
    const osg::Vec3f n = gZ ^ gI;
    // Parallel (or zero) gravities give no second direction.
    const double sinLimit = std::sin(ParallelLimitDegrees * kPi / 180.0);
    // The length of n is the product of both lengths and the sine of the angle between them, so
    // the limit does not depend on the scale of the gravities. The negated test also rejects zero
    // vectors.
    if (!(static_cast<double>(n.length()) > sinLimit * gZ.length() * gI.length()))
        return 0;
    // gI turned by +90 degrees about n: in the plane of the two gravities, perpendicular to gI,
    // on the side away from gZ.
    osg::Vec3f axis = n;
    axis.normalize();
    // For gZ = (0, 1, 0) and gI = (0, 0, 1), n is (1, 0, 0) and f is (0, -1, 0). The solver then
    // pairs gI with up and f with t.
    const osg::Vec3f f = axis ^ gI;
    const osg::Vec3f up(0.0f, 0.0f, 1.0f);
    osg::Quat q;
    if (!coordCalculate().rotationFromVectorPairs(gI, f, up, t, q) || !isUsable(q))
        return 0;
    out = q;
    return 1;
}

// Forgets the outcome of the previous run, so that an old Z-Pose success cannot stand in for a
// missing one and an old gravity is not put back. The samples are not touched.
void StandingPoseCalc::clearResults()
{
    m_failed.clear();
    m_zPoseGravityBefore.clear();
    for (auto& ok : m_poseOk)
        ok.clear();
    m_log.clear();
}

// Sensors 0 to 16 are always expected; 17 to 31 and 32 to 46 count as groups, expected once one of
// their members was sampled. With samples from 3 and 20, sensor 25 is expected but 40 is not.
bool StandingPoseCalc::isExpected(int i) const
{
    if (i >= 0 && i <= 16)
        return true;
    auto anySampled = [this](int first, int last) {
        // The set is ordered, so the first entry not below first decides: if it lies beyond last,
        // the range is empty.
        const auto it = m_samples.sampledSensors.lower_bound(first);
        return it != m_samples.sampledSensors.end() && *it <= last;
    };
    if (i >= 17 && i <= 31)
        return anySampled(17, 31);
    if (i >= 32 && i <= 46)
        return anySampled(32, 46);
    return false;
}

void StandingPoseCalc::fail(int index)
{
    if (isExpected(index))
        m_failed.insert(index);
}

void StandingPoseCalc::logLine(const char* prefix, const ModelConnectionItem& item, const osg::Quat& s,
                               const osg::Vec3f& e, bool compact)
{
    const QByteArray bone = item.connectedBone.toUtf8();
    const char* format = compact ? "%sm_sensorBodyCaliQuat:%-15s q_xyzw:[%.6f,%.6f,%.6f,%.6f] euler:[%.3f,%.3f,%.3f]\r\n"
                                 : "%sm_sensorBodyCaliQuat:%-15s q_xyzw : [%.6f, %.6f, %.6f, %.6f] euler : [%.3f, "
                                   "%.3f, %.3f]\r\n";
    char line[512];
    const int n = std::snprintf(line, sizeof line, format, prefix, bone.constData(), s.x(), s.y(), s.z(), s.w(),
                                double(e.x()), double(e.y()), double(e.z()));
    // snprintf returns the length the whole text would have had, so a cut line has to be limited
    // to the 511 characters in the buffer.
    if (n > 0)
        m_log.append(line, std::min(n, static_cast<int>(sizeof line) - 1));
}

// ---------------------------------------------------------------------------------------------
// Standard sequence

void StandingPoseCalc::onPushZPosStandard(ModelConnection& connection)
{
    std::set<int> moving;
    for (const auto& entry : m_samples.zPoseQuats) {
        if (moved(entry.second))
            moving.insert(entry.first);
    }
    m_samples.sensorPosCal(0, m_placementThreshold);
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        const int i = sensorIndex(*item);
        const auto* accel = CaliPoseSamples::held(m_samples.zPoseAccels, i);
        // A skipped item keeps its old gravity and stays out of m_poseOk[0], which makes the
        // I-Pose fail for patterns other than 0.
        if (!accel || !CaliPoseSamples::isFinite(accel->front()) || moving.count(i))
            continue;
        // Kept so that a failure in the I-Pose can undo the assignment on the next line.
        m_zPoseGravityBefore[i] = item->zPoseGravity;
        item->zPoseGravity = accel->front();
        m_poseOk[0].insert(i);
    }
}

// Works out each item in local copies and writes them back only after the last check, so an item
// gets either a complete new calibration or none. Only items that succeeded go into the suit
// record.
void StandingPoseCalc::onPushIPosStandard(ModelConnection& connection, w9SuitMgr* suitMgr, std::uint32_t suitNumber)
{
    std::set<int> moving;
    for (const auto& entry : m_samples.iPoseQuats) {
        if (moved(entry.second))
            moving.insert(entry.first);
    }
    m_samples.sensorPosCal(1, m_placementThreshold);
    qDebug() << "exec onPushIPosStandard()";
    m_log.clear();

    std::vector<ModelConnectionItem*> calibrated;
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        const int i = sensorIndex(*item);
        osg::Quat r, s, pose;
        connection.getItemCalibration(item, r, s, pose);
        const auto* quats = CaliPoseSamples::held(m_samples.iPoseQuats, i);
        const auto* held = CaliPoseSamples::held(m_samples.poseQuatSamples, i);
        bool ok = quats && held && !moving.count(i);

        osg::Quat newS = s;
        osg::Quat heading = item->headingQuat;
        osg::Vec3f iGravity = item->iPoseGravity;
        if (ok && item->rotationpattern == 0) {
            heading = headingFromNodeAngle(CaliPoseSamples::held(m_samples.iPoseAngleSamples, i));
            // S is the inverse heading times the last I-Pose orientation, as a Hamilton product.
            // This path needs no gravity, so it works without a Z-Pose result.
            newS = hamilton(heading.conj(), toOsg(quats->back()));
        } else if (ok) {
            const auto* accel = CaliPoseSamples::held(m_samples.iPoseAccels, i);
            // The Z-Pose must have succeeded in this run; otherwise the item's zPoseGravity is an
            // older value that does not belong with the new I-Pose gravity.
            ok = accel && CaliPoseSamples::isFinite(accel->front()) && m_poseOk[0].count(i);
            if (ok) {
                iGravity = accel->front();
                ok = calcSensorBodyQuat(i, item->zPoseGravity, iGravity, item->rotationpattern, newS) != 0;
            }
        }
        newS = roundToFloat(newS);
        const osg::Quat newR = ok ? roundToFloat(held->back()) : r;
        // Checked after rounding, because these are the values that get stored.
        ok = ok && isUsable(newS) && isUsable(newR);
        if (!ok) {
            // The entry keeps its previous calibration whole, the Z-Pose gravity included.
            const auto previous = m_zPoseGravityBefore.find(i);
            if (previous != m_zPoseGravityBefore.end())
                item->zPoseGravity = previous->second;
            // Sensors that are not expected also keep their old values, but without a log line or
            // a failure.
            if (isExpected(i)) {
                logLine("[FAIL]", *item, s, item->sensorBodyCaliEuler, true);
                m_failed.insert(i);
            }
            continue;
        }
        item->headingQuat = heading;
        item->iPoseGravity = iGravity;
        item->sensorBodyCaliEuler = QuatConvert::quatToEuler(newS, static_cast<unsigned>(item->sensorBodyEulerOrder));
        item->referenceEuler = QuatConvert::quatToEuler(newR, static_cast<unsigned>(item->referenceEulerOrder));
        connection.setItemCalibration(item, newR, newS);
        logLine(item->rotationpattern == 0 ? "" : "[OK]", *item, newS, item->sensorBodyCaliEuler,
                item->rotationpattern == 0);
        calibrated.push_back(item);
    }

    SuitConfigRecord record;
    // The record is read, changed and written back once, so bones that were not calibrated keep
    // their saved entries.
    if (suitMgr && suitMgr->getSuitConfig(suitNumber, record)) {
        for (ModelConnectionItem* item : calibrated) {
            osg::Quat r, s, pose;
            connection.getItemCalibration(item, r, s, pose);
            // The layout is S then R, each as x, y, z, w. restoreSensorBodyCaliQuat() reads the
            // eight numbers in this order.
            record.m_sensorBodyCaliQuat[item->connectedBone] = {
                float(s.x()), float(s.y()), float(s.z()), float(s.w()),
                float(r.x()), float(r.y()), float(r.z()), float(r.w())};
            logLine("[ALL]", *item, s, item->sensorBodyCaliEuler, true);
        }
        suitMgr->setSuitConfig(record);
    }
    CalibrationConsole::write(m_log);
    m_samples.poseQuatSamples.clear();
    qDebug() << "-----------------------------------------";
}

// The model gets the records even if some bones failed; their slots then keep the initial value.
void StandingPoseCalc::onPushTPosStandard(ModelConnection& connection, ActorModel* actor)
{
    std::array<QuatWXYZ, 5> records{};
    collectCaliPoseQuats(connection, records);
    if (actor)
        actor->setCaliPoseQuatsA(records);
}

void StandingPoseCalc::onPushSPosStandard(ModelConnection& connection, ActorModel* actor)
{
    std::array<QuatWXYZ, 5> records{};
    collectCaliPoseQuats(connection, records);
    if (actor)
        actor->setCaliPoseQuatsB(records);
}

int StandingPoseCalc::calcSensorBodyQuat(int index, osg::Vec3f gZ, osg::Vec3f gI, int pattern, osg::Quat& out) const
{
    // The gravities are passed by value, so the fixed ones affect only this calculation; the item
    // still stores the measured I-Pose gravity.
    if (m_captureMode == 2 && index == 0) {
        gZ = kTrackerHipZPose;
        gI = kTrackerHipIPose;
    }
    // The target of the second direction depends on the pattern: 1 gives -Y, 2 gives +Y and other
    // values give -X.
    const osg::Vec3f t = pattern == 1 ? osg::Vec3f(0, -1, 0) : pattern == 2 ? osg::Vec3f(0, 1, 0) : osg::Vec3f(-1, 0, 0);
    return gravityPairRotation(gZ, gI, t, out);
}

void StandingPoseCalc::collectCaliPoseQuats(ModelConnection& connection, std::array<QuatWXYZ, 5>& records)
{
    fillArmRecords(connection, records, &m_samples.poseQuatSamples, nullptr);
}

// Returns false if an arm bone found in the connection fails. A bone without an item does not
// change the result. If both lists are given, holdSamples is used.
bool StandingPoseCalc::fillArmRecords(ModelConnection& connection, std::array<QuatWXYZ, 5>& records,
                                      const CaliPoseSamples::Lists<osg::Quat>* holdSamples,
                                      const CaliPoseSamples::Lists<CaliPoseSamples::QuatSample>* wxyzSamples)
{
    bool all = true;
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        std::size_t slot = 0;
        while (slot < ArmPoseBones.size() && item->connectedBone != QLatin1String(ArmPoseBones[slot]))
            ++slot;
        if (slot == ArmPoseBones.size())
            continue;
        const int i = sensorIndex(*item);
        std::vector<osg::Quat> held;
        if (holdSamples) {
            if (const auto* list = CaliPoseSamples::held(*holdSamples, i))
                held = *list;
        } else if (wxyzSamples) {
            if (const auto* list = CaliPoseSamples::held(*wxyzSamples, i)) {
                for (const auto& q : *list)
                    held.push_back(toOsg(q));
            }
        }
        osg::Quat b;
        bool ok = !held.empty() && !moved(held) && isUsable(held.back());
        if (ok) {
            osg::Quat r, s, pose;
            connection.getItemCalibration(item, r, s, pose);
            // Applies the R and S currently in force, so after a body step these are the ones the
            // I-Pose has just set.
            b = ModelConnection::calibratedOrientation(held.back(), r, s);
            ok = isUsable(b);
        }
        if (!ok) {
            fail(i);
            all = false;
            continue;
        }
        records[slot] = toWxyz(b);
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Substitute calibration

void StandingPoseCalc::restoreSensorBodyCaliQuat(ModelConnection& connection, w9SuitMgr* suitMgr,
                                                 std::uint32_t suitNumber)
{
    // Without a suit manager or a record the current calibration stays as it is.
    SuitConfigRecord record;
    if (!suitMgr || !suitMgr->getSuitConfig(suitNumber, record))
        return;
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        const auto it = record.m_sensorBodyCaliQuat.constFind(item->connectedBone);
        // A bone with no entry, or one without exactly eight numbers, is reset to the identity for
        // both R and S.
        if (it == record.m_sensorBodyCaliQuat.constEnd() || it->size() != 8) {
            connection.setItemCalibration(item, osg::Quat(), osg::Quat());
            continue;
        }
        const std::vector<float>& l = *it;
        const osg::Quat s(l[0], l[1], l[2], l[3]);
        const osg::Quat r(l[4], l[5], l[6], l[7]);
        // An entry of the right size with an unusable quaternion is passed over, so that item
        // keeps its present calibration instead of being reset.
        if (isUsable(s) && isUsable(r))
            connection.setItemCalibration(item, r, s);
    }
}
