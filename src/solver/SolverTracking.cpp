// Sensor position tracking: per-axis Kalman banks held to the ground anchors, and the joints of
// the tracking frame rebuilt from the tracked sensors.
#include "solver/BodyPoseSolver.h"

#include "solver/SolverVector.h"

#include <cmath>

using namespace solvervec;

namespace {
// Readings arrive in multiples of g; this factor turns them into m/s² and also sets the gravity
// vector taken off them.
constexpr float kGravity = 9.80665f;
constexpr int kToe[2] = {Seg::LeftToe, Seg::RightToe};
constexpr int kFoot[2] = {Seg::LeftFoot, Seg::RightFoot};
// Sensor numbers of the left and right foot, indexed like kFoot. The leg table in
// reconstructWorldJoints reaches the same two as hip sensor plus two.
constexpr int kFootSensor[2] = {13, 16};
} // namespace

// Removes gravity in the sensor's own frame, then turns the rest into the world through the
// segment's solved orientation.
Vec3F BodyPoseSolver::worldLinearAcceleration(const SegmentDefinition &input, int segment) const
{
    const Vec3F &a = input.accel;
    // An exact zero counts as no reading; carried on, it would come out as a false 1 g
    // acceleration after gravity is subtracted.
    if (a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f)
        return kZeroVec3;
    // With an identity orientation a resting sensor reads (0, 0, 1), which scales to (0, 0,
    // 9.80665) and cancels here to zero.
    const Vec3F gravity = rotateInverse(input.rawOrientation, {0.0f, 0.0f, kGravity});
    const Vec3F linear = sub(scale(a, kGravity), gravity);
    // Read right to left: undo the inverse mounting to get from sensor to segment, then apply the
    // segment orientation. The conjugate is an inverse only for a unit quaternion.
    const QuatWXYZ toWorld = mul(segments[static_cast<size_t>(segment)].orientation, conj(input.inverseMounting));
    return rotate(toWorld, linear);
}

// Gives the vector from a sensor to the proximal joint of its segment, so joint = sensor + lever
// and sensor = joint - lever. Bone vectors run from the proximal to the distal joint, which is why
// they enter with a minus sign.
Vec3F BodyPoseSolver::leverArm(int sensor) const
{
    const int seg = kSensorSegment[sensor];
    const Vec3F &b = segments[static_cast<size_t>(seg)].boneVector;
    const Vec3F &l = segments[static_cast<size_t>(seg)].sensorLever;
    switch (sensor) {
    case 0:
    case 1:
        return kZeroVec3;
    case 2:
    case 3:
    case 7:
        // The sensor is taken to sit halfway along the bone.
        return scale(b, -0.5f);
    case 4:
    case 5:
    case 8:
    case 9:
    case 11:
    case 14:
        return sub(l, scale(b, 0.5f));
    case 6:
    case 10:
        // The sensor is taken to sit at the far end of the bone.
        return neg(b);
    case 12:
    case 15:
        // The placement is a fraction measured from the far end: 0.25 puts the sensor 0.75 of the
        // bone length away from the proximal joint, before sensorLever is added.
        return sub(l, scale(b, 1.0f - sensorPlacement[static_cast<size_t>(seg)]));
    default: // 13, 16: the foot sensor stands for the toe joint
        return sub(l, b);
    }
}

// Reads back the levers that trackSensorPositions stored for this frame, one component per axis
// bank, so measurements and joint reconstruction use the same values.
Vec3F BodyPoseSolver::frameLeverArm(int sensor) const
{
    // Sensors 0 and 1 sit on their joints and have no stored lever; the arrays start at sensor 2,
    // hence the index shift.
    if (sensor < 2)
        return kZeroVec3;
    return {pointFilters[0].leverArms[sensor - 2], pointFilters[1].leverArms[sensor - 2],
            pointFilters[2].leverArms[sensor - 2]};
}

// Runs one filter step for the frame. The order matters: levers and accelerations go in before the
// prediction, settleFoot needs the predicted positions, the anchors must be final before the
// measurements are built, and the joints are read from the updated banks.
void BodyPoseSolver::trackSensorPositions(const std::vector<SegmentDefinition> &inputs)
{
    // Support flags as measurement enables.
    for (auto &bank : pointFilters) {
        // Slots 0 to 3 are left foot, right foot, left hand and right hand, the same order as the
        // anchors and the chains. A flag other than 1 disables the slot on each axis.
        bank.measurementEnabled[0] = footSupport[0] == 1 ? 1 : 0;
        bank.measurementEnabled[1] = footSupport[1] == 1 ? 1 : 0;
        bank.measurementEnabled[2] = handSupport[0] == 1 ? 1 : 0;
        bank.measurementEnabled[3] = handSupport[1] == 1 ? 1 : 0;
    }
    // Lever arms.
    for (int s = 2; s < kTrackedSensorCount; ++s) {
        const Vec3F lever = leverArm(s);
        for (int axis = 0; axis < 3; ++axis)
            pointFilters[static_cast<size_t>(axis)].leverArms[s - 2] = lever[static_cast<size_t>(axis)];
    }
    // Accelerations.
    for (int s = 0; s < kTrackedSensorCount; ++s) {
        // The flag of the first axis bank stands for all three.
        if (!pointFilters[0].unitOn[static_cast<size_t>(s)])
            continue;
        const int seg = kSensorSegment[s];
        // The input list is indexed by segment, not by sensor, so it must reach the highest
        // segment in kSensorSegment.
        const Vec3F acc = worldLinearAcceleration(inputs[static_cast<size_t>(seg)], seg);
        for (int axis = 0; axis < 3; ++axis)
            pointFilters[static_cast<size_t>(axis)].accelerations[s] = acc[static_cast<size_t>(axis)];
    }
    for (auto &bank : pointFilters)
        bank.predictAll();
    // Anchor values.
    for (int axis = 0; axis < 3; ++axis) {
        PointFilterBank &bank = pointFilters[static_cast<size_t>(axis)];
        // Anchors are copied afresh each frame, so the height changes made below stay in the banks
        // and do not alter footAnchor or handAnchor.
        bank.anchorValues[0] = footAnchor[0][static_cast<size_t>(axis)];
        bank.anchorValues[1] = footAnchor[1][static_cast<size_t>(axis)];
        bank.anchorValues[2] = handAnchor[0][static_cast<size_t>(axis)];
        bank.anchorValues[3] = handAnchor[1][static_cast<size_t>(axis)];
    }
    settleFoot(0);
    settleFoot(1);
    // Limit foot anchors so that the lowest body-frame point does not go below the floor.
    for (int f = 0; f < 2; ++f) {
        float h[7];
        bodyCandidateHeights(f, h);
        // The offset runs from the foot anchor to its lowest candidate point. With z = 0.05 and an
        // offset of -0.08 the point would lie at -0.03, so z is raised to 0.08.
        const Vec3F o = candidateOffset(f, lowestIndex(h));
        float &z = pointFilters[2].anchorValues[f];
        if (z + o[2] < 0.0f)
            z = -o[2];
    }
    for (int hnd = 0; hnd < 2; ++hnd) {
        // Hands have no candidate points; the anchor itself is held at or above zero.
        float &z = pointFilters[2].anchorValues[2 + hnd];
        if (z < 0.0f)
            z = 0.0f;
    }
    buildSupportMeasurements();
    for (auto &bank : pointFilters)
        bank.updateAll();
    reconstructWorldJoints();
}

// Replaces the vertical anchor value of a foot in contact so that its lowest point rests on the
// stored ground level. The horizontal anchor values stay as copied, and a foot without contact
// keeps its height too.
void BodyPoseSolver::settleFoot(int f)
{
    if (footContactKind[f] == 0)
        return;
    const int s = kFootSensor[f];
    const Vec3F sensor{pointFilters[0].position(s), pointFilters[1].position(s), pointFilters[2].position(s)};
    const Vec3F &b = segments[static_cast<size_t>(kFoot[f])].boneVector;
    float h[7];
    // Candidate 0 is the sensor itself, taken as the toe. Subtracting the foot bone leads back to
    // the foot joint, from which the heel (1) and the five sole points (2 to 6) are reached.
    h[0] = sensor[2];
    h[1] = sensor[2] - b[2] + heelOffset[f][2];
    for (int i = 0; i < 5; ++i)
        h[2 + i] = sensor[2] - b[2] + soleOffset[f][i][2];
    // The index goes on to candidateOffset, so both must number the candidates alike.
    const int k = lowestIndex(h);
    const float ground = storedFilters34[2].groundLevel(f);
    // Solved from anchor + offset = ground: a ground level of 0.02 and an offset of -0.08 give an
    // anchor height of 0.10.
    pointFilters[2].anchorValues[f] = ground - candidateOffset(f, k)[2];
}

// Four skeleton chains, one from each support anchor, give every sensor's implied position.
void BodyPoseSolver::buildSupportMeasurements()
{
    auto b = [this](int seg) -> const Vec3F & { return segments[static_cast<size_t>(seg)].boneVector; };
    // Each chain is computed whether or not its anchor supports the body; measurementEnabled
    // carries that choice separately.
    for (int chain = 0; chain < 4; ++chain) {
        const Vec3F anchor{pointFilters[0].anchorValues[chain], pointFilters[1].anchorValues[chain],
                           pointFilters[2].anchorValues[chain]};
        // The toe entries are not filled below, so kSensorSegment must not name a toe.
        Vec3F j[kSolverSegmentCount];  // proximal joints by segment
        Vec3F pelvis;
        Vec3F neck;
        bool fromHand = false;
        if (chain == 0) {
            j[Seg::LeftFoot] = anchor;
            // Towards the pelvis the bone of the segment being entered is subtracted; away from it
            // the bone of the segment being left is added.
            j[Seg::LeftLowerLeg] = sub(anchor, b(Seg::LeftLowerLeg));
            j[Seg::LeftUpperLeg] = sub(j[Seg::LeftLowerLeg], b(Seg::LeftUpperLeg));
            // The pelvis bone points from the pelvis to the right hip, so the left hip lies at
            // minus that vector and the right hip at plus.
            pelvis = add(j[Seg::LeftUpperLeg], b(Seg::Pelvis));
            j[Seg::RightUpperLeg] = add(pelvis, b(Seg::Pelvis));
            j[Seg::RightLowerLeg] = add(j[Seg::RightUpperLeg], b(Seg::RightUpperLeg));
            j[Seg::RightFoot] = add(j[Seg::RightLowerLeg], b(Seg::RightLowerLeg));
        } else if (chain == 1) {
            j[Seg::RightFoot] = anchor;
            j[Seg::RightLowerLeg] = sub(anchor, b(Seg::RightLowerLeg));
            j[Seg::RightUpperLeg] = sub(j[Seg::RightLowerLeg], b(Seg::RightUpperLeg));
            pelvis = sub(j[Seg::RightUpperLeg], b(Seg::Pelvis));
            j[Seg::LeftUpperLeg] = sub(pelvis, b(Seg::Pelvis));
            j[Seg::LeftLowerLeg] = add(j[Seg::LeftUpperLeg], b(Seg::LeftUpperLeg));
            j[Seg::LeftFoot] = add(j[Seg::LeftLowerLeg], b(Seg::LeftLowerLeg));
        } else {
            fromHand = true;
            const bool left = chain == 2;
            const int hand = left ? Seg::LeftHand : Seg::RightHand;
            const int fore = left ? Seg::LeftForeArm : Seg::RightForeArm;
            const int upper = left ? Seg::LeftUpperArm : Seg::RightUpperArm;
            const int shoulder = left ? Seg::LeftShoulder : Seg::RightShoulder;
            j[hand] = anchor;
            j[fore] = sub(anchor, b(fore));
            j[upper] = sub(j[fore], b(upper));
            j[shoulder] = sub(j[upper], b(shoulder));
            // Leaves the arm at the neck and descends the spine, because the legs can only be
            // placed once the pelvis is known.
            neck = sub(j[shoulder], neckToShoulderNow[left ? 0 : 1]);
            const Vec3F t8 = sub(neck, b(Seg::T8));
            const Vec3F t12 = sub(t8, b(Seg::T12));
            const Vec3F l3 = sub(t12, b(Seg::L3));
            const Vec3F base = sub(l3, b(Seg::L5));
            // The pelvis offset links the pelvis to the L5 joint and is separate from the pelvis
            // bone, which spans the hips.
            pelvis = sub(base, pelvisOffsetNow);
            j[Seg::LeftUpperLeg] = sub(pelvis, b(Seg::Pelvis));
            j[Seg::RightUpperLeg] = add(pelvis, b(Seg::Pelvis));
            j[Seg::LeftLowerLeg] = add(j[Seg::LeftUpperLeg], b(Seg::LeftUpperLeg));
            j[Seg::LeftFoot] = add(j[Seg::LeftLowerLeg], b(Seg::LeftLowerLeg));
            j[Seg::RightLowerLeg] = add(j[Seg::RightUpperLeg], b(Seg::RightUpperLeg));
            j[Seg::RightFoot] = add(j[Seg::RightLowerLeg], b(Seg::RightLowerLeg));
        }
        j[Seg::Pelvis] = pelvis;
        j[Seg::L5] = add(pelvis, pelvisOffsetNow);
        // Relies on the segments from L5 to Head being numbered consecutively, each the parent of
        // the next. In a hand chain this climbs back to the neck it came from.
        for (int i = Seg::L3; i <= Seg::Head; ++i)
            j[i] = add(j[i - 1], b(i - 1));
        // A hand chain keeps its own arm; the other arm (and both arms of a foot chain) follow
        // from the neck.
        const bool keepLeftArm = fromHand && chain == 2;
        const bool keepRightArm = fromHand && chain == 3;
        if (!keepRightArm) {
            j[Seg::RightShoulder] = add(j[Seg::Neck], neckToShoulderNow[1]);
            for (int i = Seg::RightUpperArm; i <= Seg::RightHand; ++i)
                j[i] = add(j[i - 1], b(i - 1));
        }
        if (!keepLeftArm) {
            j[Seg::LeftShoulder] = add(j[Seg::Neck], neckToShoulderNow[0]);
            for (int i = Seg::LeftUpperArm; i <= Seg::LeftHand; ++i)
                j[i] = add(j[i - 1], b(i - 1));
        }
        for (int s = 0; s < kTrackedSensorCount; ++s) {
            // Inverse of the step in reconstructWorldJoints, which adds the same lever to get from
            // sensor to joint.
            const Vec3F m = sub(j[kSensorSegment[s]], frameLeverArm(s));
            for (int axis = 0; axis < 3; ++axis)
                pointFilters[static_cast<size_t>(axis)].measurementValues[chain][s] = m[static_cast<size_t>(axis)];
        }
    }
}

// Takes each joint from its own sensor where that is switched on and otherwise extends the bone
// from its parent. Parents must therefore be written before their children: pelvis, T12, then the
// limbs outwards.
void BodyPoseSolver::reconstructWorldJoints()
{
    auto &seg = segments;
    auto b = [this](int s) -> const Vec3F & { return segments[static_cast<size_t>(s)].boneVector; };
    auto tracked = [this](int sensor) { return pointFilters[0].unitOn[static_cast<size_t>(sensor)]; };
    auto pos = [this](int sensor) {
        return Vec3F{pointFilters[0].position(sensor), pointFilters[1].position(sensor), pointFilters[2].position(sensor)};
    };
    auto world = [&seg](int s) -> Vec3F & { return seg[static_cast<size_t>(s)].worldPosition; };
    auto fromSensor = [&](int sensor) { return add(pos(sensor), frameLeverArm(sensor)); };

    // Without a pelvis sensor the previous world position stays and the joints below build on it.
    if (tracked(0))
        world(Seg::Pelvis) = pos(0);
    if (tracked(1))
        world(Seg::T12) = pos(1);
    else
        world(Seg::T12) = add(add(add(world(Seg::Pelvis), pelvisOffsetNow), b(Seg::L5)), b(Seg::L3));
    // Kept local because the head and shoulders need it now, while the T8 and Neck joints are
    // stored further down.
    const Vec3F neckFromT12 = add(add(world(Seg::T12), b(Seg::T12)), b(Seg::T8));
    world(Seg::Head) = tracked(2) ? fromSensor(2) : add(neckFromT12, b(Seg::Neck));

    struct Arm {
        int shoulderSensor;
        int side;
        int segs[4];
    };
    const Arm arms[2] = {{3, 0, {Seg::LeftShoulder, Seg::LeftUpperArm, Seg::LeftForeArm, Seg::LeftHand}},
                         {7, 1, {Seg::RightShoulder, Seg::RightUpperArm, Seg::RightForeArm, Seg::RightHand}}};
    for (const Arm &arm : arms) {
        world(arm.segs[0]) = tracked(arm.shoulderSensor) ? fromSensor(arm.shoulderSensor)
                                                         : add(neckFromT12, neckToShoulderNow[arm.side]);
        for (int k = 1; k < 4; ++k) {
            // Sensors of a limb are numbered consecutively from the shoulder outwards: 3 to 6 on
            // the left, 7 to 10 on the right.
            const int sensor = arm.shoulderSensor + k;
            world(arm.segs[k]) = tracked(sensor) ? fromSensor(sensor) : add(world(arm.segs[k - 1]), b(arm.segs[k - 1]));
        }
    }
    struct Leg {
        int hipSensor;
        int side;  // -1 left (pelvis - bone), +1 right
        int segs[3];
    };
    const Leg legs[2] = {{11, -1, {Seg::LeftUpperLeg, Seg::LeftLowerLeg, Seg::LeftFoot}},
                         {14, 1, {Seg::RightUpperLeg, Seg::RightLowerLeg, Seg::RightFoot}}};
    for (const Leg &leg : legs) {
        // Without a hip sensor the side sign picks the end of the pelvis bone: minus for the left
        // hip, plus for the right.
        world(leg.segs[0]) = tracked(leg.hipSensor) ? fromSensor(leg.hipSensor)
                                                    : add(world(Seg::Pelvis), scale(b(Seg::Pelvis), static_cast<float>(leg.side)));
        for (int k = 1; k < 3; ++k) {
            const int sensor = leg.hipSensor + k;
            world(leg.segs[k]) = tracked(sensor) ? fromSensor(sensor) : add(world(leg.segs[k - 1]), b(leg.segs[k - 1]));
        }
    }
    // Toes have no position of their own in the banks; they follow from the foot joint and bone.
    world(Seg::LeftToe) = add(world(Seg::LeftFoot), b(Seg::LeftFoot));
    world(Seg::RightToe) = add(world(Seg::RightFoot), b(Seg::RightFoot));
    world(Seg::T8) = add(world(Seg::T12), b(Seg::T12));
    world(Seg::Neck) = add(world(Seg::T8), b(Seg::T8));
    // The lower spine hangs down from T12. When both T12 and pelvis are tracked, any mismatch
    // between them shows up between L5 and the pelvis, not inside the spine.
    world(Seg::L3) = sub(world(Seg::T12), b(Seg::L3));
    world(Seg::L5) = sub(world(Seg::L3), b(Seg::L5));
    for (int f = 0; f < 2; ++f) {
        const Vec3F &foot = world(kFoot[f]);
        // Heel and sole offsets are added without rotation, so they must already be in world axes
        // for this frame.
        heelWorld[f] = add(foot, heelOffset[f]);
        for (int i = 0; i < 5; ++i)
            soleWorld[f][i] = add(foot, soleOffset[f][i]);
    }
    (void)kToe;
}
