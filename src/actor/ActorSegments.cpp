/*
 * Holds the segment table and turns rest joints or stored rows into the records built from it. The
 * row order of the table is the segment index: output records and segment definitions are both
 * made by walking it, so entry i means the same segment in each list. The list builders replace
 * what the output held, while the finger kinematics append to it. No state is kept between calls;
 * the constant tables are all that is shared.
 */
#include "actor/ActorSegments.h"

// The joint numbers index the rest table, and several bones may leave one joint: the neck and both
// shoulders start at joint 5. Both name columns become keys of one map in ActorModel, so a name
// must not occur twice. "neck" and "Neck" differ only in case, so lookups have to stay
// case-sensitive.
const std::array<ActorSegmentRow, kSolverSegmentCount> ActorSegmentTable = {{
    {"pelvis", "Spine", 0, 21},
    {"L5", "Spine1", 1, 2},
    {"L3", "Spine2", 2, 3},
    {"T12", "Spine3", 3, 4},
    {"T8", "Spine4", 4, 5},
    {"neck", "Neck", 5, 6},
    {"head", "Head", 6, 7},
    {"rightshoulder", "RightShoulder", 5, 13},
    {"rightupperarm", "RightArm", 13, 14},
    {"rightforearm", "RightForeArm", 14, 15},
    {"righthand", "RightHand", 15, 54},
    {"leftshoulder", "LeftShoulder", 5, 9},
    {"leftupperarm", "LeftArm", 9, 10},
    {"leftforearm", "LeftForeArm", 10, 11},
    {"lefthand", "LeftHand", 11, 34},
    {"rightupperleg", "RightUpLeg", 21, 22},
    {"rightlowerleg", "RightLeg", 22, 23},
    {"rightfoot", "RightFoot", 23, 24},
    {"righttoe", "RightToeBase", 24, 25},
    {"leftupperleg", "LeftUpLeg", 16, 17},
    {"leftlowerleg", "LeftLeg", 17, 18},
    {"leftfoot", "LeftFoot", 18, 19},
    {"lefttoe", "LeftToeBase", 19, 20},
}};

// Three entries per finger, in the order thumb, index, middle, ring, pinky. LeftHandRing2 is
// finger 3, joint 1, so it stands at 3 * 3 + 1 = 10.
const std::array<const char*, 15> LeftHandFingerNames = {
    "LeftHandThumb1",  "LeftHandThumb2",  "LeftHandThumb3",  "LeftHandIndex1", "LeftHandIndex2",
    "LeftHandIndex3",  "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3", "LeftHandRing1",
    "LeftHandRing2",   "LeftHandRing3",   "LeftHandPinky1",  "LeftHandPinky2", "LeftHandPinky3"};
const std::array<const char*, 15> RightHandFingerNames = {
    "RightHandThumb1",  "RightHandThumb2",  "RightHandThumb3",  "RightHandIndex1", "RightHandIndex2",
    "RightHandIndex3",  "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3", "RightHandRing1",
    "RightHandRing2",   "RightHandRing3",   "RightHandPinky1",  "RightHandPinky2", "RightHandPinky3"};

SegmentDefinition makeSegmentDefinition(const std::string& name, float x, float y, float z, float length)
{
    SegmentDefinition d;
    d.name = name;
    d.offset = {x, y, z};
    d.length = length;
    return d;
}

SegmentDefinition makeSegmentDefinitionFromVector(const std::string& name, const osg::Vec3f& offset, float length)
{
    // Zero is a valid explicit length and is kept; only a negative one asks for measuring. An
    // offset of (0, 0, -0.4) with length -1 gives 0.4.
    if (length < 0.0f)
        length = offset.length();
    return makeSegmentDefinition(name, offset.x(), offset.y(), offset.z(), length);
}

boneOutput makeBoneOutput(const std::string& name) { return boneOutput(name); }

void initBoneOutputs(std::vector<boneOutput>& out)
{
    out.clear();
    out.reserve(kSolverSegmentCount);
    for (const auto& row : ActorSegmentTable)
        out.push_back(makeBoneOutput(row.name));
}

// osg::Quat takes x, y, z, w, so (0, 0, 0, 1) is the identity rotation.
void initFingerQuats(std::vector<osg::Quat>& out) { out.assign(15, osg::Quat(0, 0, 0, 1)); }

void initFingerPositions(std::vector<osg::Vec3f>& out) { out.assign(15, osg::Vec3f(0, 0, 0)); }

void buildSegmentDefinitions(std::vector<SegmentDefinition>& out, const JointPositionTable& joints)
{
    out.clear();
    out.reserve(kSolverSegmentCount);
    // A short table still produces one named definition per segment, so indexing by segment stays
    // valid before a skeleton is known.
    const bool full = static_cast<int>(joints.size()) >= kRestJointCount;
    for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i) {
        const auto& row = ActorSegmentTable[i];
        if (!full) {
            out.push_back(makeSegmentDefinition(row.name, 0, 0, 0, 0));
            continue;
        }
        const osg::Vec3f v = joints[static_cast<std::size_t>(row.toJoint)] - joints[static_cast<std::size_t>(row.fromJoint)];
        // The pelvis vector runs from joint 0 to the right hip (21), but its length is the
        // distance between the hips, joints 16 and 21. The other segments pass -1 and get the
        // length of their own vector.
        const float length = (i == 0) ? (joints[21] - joints[16]).length() : -1.0f;
        out.push_back(makeSegmentDefinitionFromVector(row.name, v, length));
    }
}

// The pointer carries no row count: the caller must supply at least kSolverSegmentCount rows.
void loadSegmentDefinitions(std::vector<SegmentDefinition>& out, const float table[][4])
{
    out.clear();
    out.reserve(kSolverSegmentCount);
    for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i)
        out.push_back(makeSegmentDefinition(ActorSegmentTable[i].name, table[i][0], table[i][1], table[i][2],
                                            table[i][3]));
}

void computeFingerJointPositions(const JointPositionTable& T, osg::Quat leftHand, osg::Quat rightHand,
                                 osg::Vec3f leftWrist, osg::Vec3f rightWrist,
                                 const std::vector<osg::Quat>& leftSkeleton,
                                 const std::vector<osg::Quat>& rightSkeleton,
                                 std::vector<osg::Vec3f>& leftOut, std::vector<osg::Vec3f>& rightOut)
{
    // Checked before either hand is computed, so a bad input never leaves one list extended and
    // the other not.
    if (static_cast<int>(T.size()) < kRestJointCount || leftSkeleton.size() < 15 || rightSkeleton.size() < 15)
        return;
    // Each finger owns four consecutive rest joints, of which the first three are placed. Ring
    // finger of the left hand: b = 26 + 4 * 3 = 38, so joints 38, 39 and 40 are read.
    auto hand = [&T](int wristJoint, int firstBase, const osg::Quat& H, const osg::Vec3f& P,
                     const std::vector<osg::Quat>& K, std::vector<osg::Vec3f>& out) {
        const osg::Vec3f W = T[static_cast<std::size_t>(wristJoint)];
        for (int f = 0; f < 5; ++f) {
            const std::size_t b = static_cast<std::size_t>(firstBase + 4 * f);
            // The finger base moves rigidly with the hand. The next two joints add rest bone
            // vectors turned by K alone, so K must hold orientations in the same frame as H, not
            // rotations relative to the parent joint. K's third entry per finger is not needed, as
            // no joint is placed beyond p3.
            const osg::Vec3f p1 = P + H * (T[b] - W);
            const osg::Vec3f p2 = p1 + K[static_cast<std::size_t>(3 * f)] * (T[b + 1] - T[b]);
            const osg::Vec3f p3 = p2 + K[static_cast<std::size_t>(3 * f + 1)] * (T[b + 2] - T[b + 1]);
            out.push_back(p1);
            out.push_back(p2);
            out.push_back(p3);
        }
    };
    // Joints 11 and 15 are the wrists, where the forearm rows of ActorSegmentTable end.
    hand(11, 26, leftHand, leftWrist, leftSkeleton, leftOut);
    hand(15, 46, rightHand, rightWrist, rightSkeleton, rightOut);
}
