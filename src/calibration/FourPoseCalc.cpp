// The four-pose variant of the standing-pose computation (Z-, I-, T- and S-Pose held in a row):
// the I-Pose orientations aligned to the hip's heading, gravity pairs for the legs (and, with
// method 1, the arms) and the node angle for the feet.
#include "calibration/StandingPoseCalc.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "core/QuatConvert.h"
#include "solver/OsgRecords.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reduces one pose's acceleration lists after noting who moved; the usable means go into the
// entries through store.
template <typename Store>
void takePoseGravity(CaliPoseSamples& samples, const CaliPoseSamples::Lists<CaliPoseSamples::QuatSample>& quats,
                     CaliPoseSamples::Lists<osg::Vec3f>& accels, int pose, ModelConnection& connection,
                     std::set<int>& ok, Store store)
{
    // Movement is judged from the orientation samples and kept by sensor index, because the
    // gravity of a sensor that moved during the pose must not be used.
    std::set<int> moving;
    for (const auto& entry : quats) {
        if (StandingPoseCalc::moved(entry.second))
            moving.insert(entry.first);
    }
    samples.reducePoseAccelSamples(pose);
    // After the reduction, the front of each acceleration list is read as that sensor's mean. An
    // item is skipped when its list is missing, the mean is not finite, the sensor moved or it has
    // no orientation samples. Its gravity field then keeps its old value, so later steps must ask
    // the ok set, not the field, whether the pose succeeded.
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        const int i = StandingPoseCalc::sensorIndex(*item);
        const auto* accel = CaliPoseSamples::held(accels, i);
        if (!accel || !CaliPoseSamples::isFinite(accel->front()) || moving.count(i) || !CaliPoseSamples::held(quats, i))
            continue;
        store(*item, accel->front());
        ok.insert(i);
    }
}

enum class Rule { Heading, HipAlignment, GravityPairS, GravityPairT, Aligned };

// The order of the tests matters: 13, 16 and 0 get their rule before the method is looked at.
// Index 11 gives GravityPairS with methods 1 and 3 but Aligned with method 2; index 5 gives
// GravityPairT with method 1 and Aligned otherwise.
Rule ruleOf(int i, int method)
{
    if (i == 13 || i == 16)
        return Rule::Heading;
    if (i == 0)
        return Rule::HipAlignment;
    if (i == 11 || i == 12 || i == 14 || i == 15)
        return method == 2 ? Rule::Aligned : Rule::GravityPairS;
    if (method == 1 && i != 1 && i != 2 && i != 3 && i != 7)
        return Rule::GravityPairT;
    return Rule::Aligned;
}

}  // namespace

// This pose supplies both gravity and the orientation that computeNewCalibration builds on, so a
// sensor must pass both tests to stay in m_poseOk[1]. One without a usable orientation is taken
// out again even if its gravity was good, which bars it from every rule that asks lastIPose.
void StandingPoseCalc::onNewCaliIPoseEnd(ModelConnection& connection)
{
    takePoseGravity(m_samples, m_samples.iPoseQuats, m_samples.iPoseAccels, 1, connection, m_poseOk[1],
                    [](ModelConnectionItem& item, const osg::Vec3f& g) { item.iPoseGravity = g; });
    for (ModelConnectionItem* item : connection.getItemsByName()) {
        const int i = sensorIndex(*item);
        const auto* quats = CaliPoseSamples::held(m_samples.iPoseQuats, i);
        const osg::Quat r = quats ? roundToFloat(toOsg(quats->back())) : osg::Quat();
        if (!m_poseOk[1].count(i) || !isUsable(r)) {
            m_poseOk[1].erase(i);
            fail(i);
            continue;
        }
        osg::Quat oldR, s, pose;
        // The setter takes both rotations, so the second is read first and handed back unchanged
        // while r replaces the first.
        connection.getItemCalibration(item, oldR, s, pose);
        connection.setItemCalibration(item, r, s);
        item->referenceEuler = QuatConvert::quatToEuler(r, static_cast<unsigned>(item->referenceEulerOrder));
    }
}

void StandingPoseCalc::onNewCaliTPoseEnd(ModelConnection& connection)
{
    takePoseGravity(m_samples, m_samples.tPoseQuats, m_samples.tPoseAccels, 2, connection, m_poseOk[2],
                    [](ModelConnectionItem& item, const osg::Vec3f& g) { item.tPoseGravity = g; });
}

void StandingPoseCalc::onNewCaliSPoseEnd(ModelConnection& connection)
{
    takePoseGravity(m_samples, m_samples.sPoseQuats, m_samples.sPoseAccels, 3, connection, m_poseOk[3],
                    [](ModelConnectionItem& item, const osg::Vec3f& g) { item.sPoseGravity = g; });
}

// The pattern picks the signed x or y axis passed on as the target. A pattern outside 1 to 4
// returns 0 with out untouched, and computeNewCalibration then fails the sensor.
int StandingPoseCalc::calcSensorBodyQuatFromPoses(int index, osg::Vec3f a, osg::Vec3f b, int pattern,
                                                  osg::Quat& out) const
{
    (void)index;
    osg::Vec3f t;
    switch (pattern) {
    case 1: t.set(0, -1, 0); break;
    case 2: t.set(0, 1, 0); break;
    case 3: t.set(-1, 0, 0); break;
    case 4: t.set(1, 0, 0); break;
    default: return 0;  // no target axis
    }
    return gravityPairRotation(a, b, t, out);
}

// Works in two passes because the hip may stand anywhere in the item list, while the Aligned
// sensors need the turn it yields. A method outside 1 to 3 changes nothing, not even the actor's
// records.
void StandingPoseCalc::computeNewCalibration(ModelConnection& connection, ActorModel* actor, int method)
{
    if (method < 1 || method > 3)
        return;
    const auto items = connection.getItemsByName();
    // Reads the same last sample that onNewCaliIPoseEnd accepted. q may be overwritten even when
    // the answer is false, so the result must be tested before q is used.
    auto lastIPose = [this](int i, osg::Quat& q) {
        const auto* quats = CaliPoseSamples::held(m_samples.iPoseQuats, i);
        if (!quats || !m_poseOk[1].count(i))
            return false;
        q = toOsg(quats->back());
        return isUsable(q);
    };
    // The test comes after rounding to float, since the rounded value is the one stored. On false
    // the item is left as it was.
    auto store = [&connection](ModelConnectionItem* item, const osg::Quat& computed) {
        const osg::Quat s = roundToFloat(computed);
        if (!isUsable(s))
            return false;
        osg::Quat r, old, pose;
        connection.getItemCalibration(item, r, old, pose);
        connection.setItemCalibration(item, r, s);
        item->sensorBodyCaliEuler = QuatConvert::quatToEuler(s, static_cast<unsigned>(item->sensorBodyEulerOrder));
        return true;
    };

    // First pass: feet, hip and the gravity-pair entries.
    bool haveAlignment = false;
    osg::Quat alignment;
    for (ModelConnectionItem* item : items) {
        const int i = sensorIndex(*item);
        const Rule rule = ruleOf(i, method);
        osg::Quat q;
        bool ok = true;
        switch (rule) {
        case Rule::Heading: {
            ok = lastIPose(i, q);
            if (ok) {
                item->headingQuat = headingFromNodeAngle(CaliPoseSamples::held(m_samples.iPoseAngleSamples, i));
                ok = store(item, hamilton(item->headingQuat.conj(), q));
            }
            break;
        }
        case Rule::HipAlignment: {
            ok = lastIPose(i, q);
            if (!ok)
                break;
            // The hip sensor's z axis in world axes (third column of its rotation matrix).
            const double zx = 2.0 * (q.x() * q.z() + q.w() * q.y());
            const double zy = 2.0 * (q.y() * q.z() - q.w() * q.x());
            // The angle is measured from +y. A sensor z axis level along +x gives zx = 1, zy = 0
            // and g = -90 degrees; h.conj() then turns by +90 degrees about z and brings that axis
            // onto +y. An axis already along +y gives g = 0 and s = q.
            const double g = std::atan2(zy, zx) - kPi / 2.0;
            const osg::Quat h(0.0, 0.0, std::sin(g / 2.0), std::cos(g / 2.0));
            const osg::Quat s = hamilton(h.conj(), q);
            ok = store(item, s);
            if (ok) {
                // For a unit q this product is h.conj() again, a pure turn about world z. It is
                // set only after the store succeeded, so a failed hip leaves the second pass
                // switched off.
                alignment = hamilton(s, q.conj());
                haveAlignment = true;
            }
            break;
        }
        case Rule::GravityPairS:
        case Rule::GravityPairT: {
            const int other = rule == Rule::GravityPairS ? 3 : 2;
            const osg::Vec3f& a = rule == Rule::GravityPairS ? item->sPoseGravity : item->tPoseGravity;
            osg::Quat s;
            // The checks stop at the first failure. q itself is not used further: lastIPose only
            // confirms the I-Pose here, and m_poseOk confirms that the other pose really filled
            // its gravity field.
            ok = lastIPose(i, q) && m_poseOk[static_cast<std::size_t>(other)].count(i)
                 && calcSensorBodyQuatFromPoses(i, a, item->iPoseGravity, item->rotationpattern, s)
                 && store(item, s);
            break;
        }
        // Aligned sensors wait for the second pass; ok stays true, so they are not failed here.
        default:
            break;
        }
        if (!ok)
            fail(i);
    }

    // Second pass: the I-Pose orientations turned by the hip's alignment, keeping each sensor's
    // heading relative to the hip. Without a hip alignment there is nothing to align with.
    if (haveAlignment) {
        for (ModelConnectionItem* item : items) {
            const int i = sensorIndex(*item);
            if (ruleOf(i, method) != Rule::Aligned)
                continue;
            osg::Quat q;
            if (!lastIPose(i, q) || !store(item, hamilton(alignment, q)))
                fail(i);
        }
    }
    collectNewCaliPoseQuats(connection, actor);
}

// Hands the actor two sets of arm records, T-Pose through the A setter and S-Pose through the B
// setter. Without an actor the records are still built but go nowhere.
void StandingPoseCalc::collectNewCaliPoseQuats(ModelConnection& connection, ActorModel* actor)
{
    std::array<QuatWXYZ, 5> records{};
    fillArmRecords(connection, records, nullptr, &m_samples.tPoseQuats);
    if (actor)
        actor->setCaliPoseQuatsA(records);
    records = {};  // the S-Pose record holds S-Pose values only
    fillArmRecords(connection, records, nullptr, &m_samples.sPoseQuats);
    if (actor)
        actor->setCaliPoseQuatsB(records);
}
