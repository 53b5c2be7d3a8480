/*
 * Defines the joint and finger name tables and builds two texts from them, the CSV hand header and
 * the joint-rotation tooltip. Other tables and index formulas refer to these entries by position,
 * so the order of the names is as binding as their spelling. The finger tables share one order of
 * five fingers with three phalanges each, and the same runs of fifteen recur inside
 * HandJointNames32 and JointNames52. csvHandHeader() reads the first of those two and
 * jointRotationTooltip() the second, so reordering a table also reorders the text made from it.
 */
#include "core/tables/JointTables.h"

#include "core/tables/TableInit.h"

// Position 7, for example, is finger 7 / 3 = 2 (middle) and phalanx 7 % 3 + 1 = 2, hence
// "RightHandMiddle2", with sensor index 32 + 7 = 39 and bone position 11 + 7 = 18.
const std::array<QString, FingerBoneCount> RightFingerNames15 KINO_TABLE_INIT = makeQStringTable({
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightHandPinky1", "RightHandPinky2", "RightHandPinky3"});

// Same order as the right hand, so one k addresses both; only the offsets differ. Position 7 here
// has sensor index 17 + 7 = 24 and bone position 30 + 7 = 37.
const std::array<QString, FingerBoneCount> LeftFingerNames15 KINO_TABLE_INIT = makeQStringTable({
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3"});

// Labels pair with RightFingerNames15 purely by position, so a change of order in one table must
// be made in the other.
const std::array<QString, FingerBoneCount> RightFingerNamesZh15 KINO_TABLE_INIT = makeQStringTable({
    "右拇指1", "右拇指2", "右拇指3", "右食指1", "右食指2", "右食指3",
    "右中指1", "右中指2", "右中指3", "右无名指1", "右无名指2", "右无名指3",
    "右小指1", "右小指2", "右小指3"});

const std::array<QString, FingerBoneCount> LeftFingerNamesZh15 KINO_TABLE_INIT = makeQStringTable({
    "左拇指1", "左拇指2", "左拇指3", "左食指1", "左食指2", "左食指3",
    "左中指1", "左中指2", "左中指3", "左无名指1", "左无名指2", "左无名指3",
    "左小指1", "左小指2", "左小指3"});

// Entry k has the same text as HandJointNames32[1 + k] and JointNames52[10 + k]; a rename has to
// reach all three tables to keep lookups by name working.
const std::array<QString, FingerBoneCount> RightFingerJointNames15 KINO_TABLE_INIT = makeQStringTable({
    "RightHandThumbJoint1", "RightHandThumbJoint2", "RightHandThumbJoint3",
    "RightHandIndexJoint1", "RightHandIndexJoint2", "RightHandIndexJoint3",
    "RightHandMiddleJoint1", "RightHandMiddleJoint2", "RightHandMiddleJoint3",
    "RightHandRingJoint1", "RightHandRingJoint2", "RightHandRingJoint3",
    "RightHandPinkyJoint1", "RightHandPinkyJoint2", "RightHandPinkyJoint3"});

// Entry k repeats the text of HandJointNames32[17 + k] and JointNames52[29 + k].
const std::array<QString, FingerBoneCount> LeftFingerJointNames15 KINO_TABLE_INIT = makeQStringTable({
    "LeftHandThumbJoint1", "LeftHandThumbJoint2", "LeftHandThumbJoint3",
    "LeftHandIndexJoint1", "LeftHandIndexJoint2", "LeftHandIndexJoint3",
    "LeftHandMiddleJoint1", "LeftHandMiddleJoint2", "LeftHandMiddleJoint3",
    "LeftHandRingJoint1", "LeftHandRingJoint2", "LeftHandRingJoint3",
    "LeftHandPinkyJoint1", "LeftHandPinkyJoint2", "LeftHandPinkyJoint3"});

// Each hand is a block of 16, the wrist followed by its fifteen finger joints: right wrist at 0,
// left wrist at 16. The empty texts start at 32, so loops over the names must stop at
// HandJointCount, not at the array size.
const std::array<std::string, HandJointTableLength> HandJointNames32 KINO_TABLE_INIT = makeStringTable({
    "Right Wrist",
    "RightHandThumbJoint1", "RightHandThumbJoint2", "RightHandThumbJoint3",
    "RightHandIndexJoint1", "RightHandIndexJoint2", "RightHandIndexJoint3",
    "RightHandMiddleJoint1", "RightHandMiddleJoint2", "RightHandMiddleJoint3",
    "RightHandRingJoint1", "RightHandRingJoint2", "RightHandRingJoint3",
    "RightHandPinkyJoint1", "RightHandPinkyJoint2", "RightHandPinkyJoint3",
    "Left Wrist",
    "LeftHandThumbJoint1", "LeftHandThumbJoint2", "LeftHandThumbJoint3",
    "LeftHandIndexJoint1", "LeftHandIndexJoint2", "LeftHandIndexJoint3",
    "LeftHandMiddleJoint1", "LeftHandMiddleJoint2", "LeftHandMiddleJoint3",
    "LeftHandRingJoint1", "LeftHandRingJoint2", "LeftHandRingJoint3",
    "LeftHandPinkyJoint1", "LeftHandPinkyJoint2", "LeftHandPinkyJoint3",
    "", "", "", "", "", "", "", "", "", "", ""});

// Blocks: 0-5 spine and head, 6-9 right arm, 10-13 left arm, 14-17 right leg, 18-21 left leg.
const std::array<std::string, JointCount> JointNames22 KINO_TABLE_INIT = makeStringTable({
    "L5-S1", "L4-L3", "L1-T12", "T9-T8", "T1-C7", "C1-Head",
    "RightC7 Shoulder", "T4-Right Shoulder", "Right Elbow", "Right Wrist",
    "LeftC7 Shoulder", "Left Shoulder", "Left Elbow", "Left Wrist",
    "Right Hip", "Right Knee", "Right Ankle", "Right BallFoot",
    "Left Hip", "Left Knee", "Left Ankle", "Left Ball of Foot"});

const std::array<std::wstring, JointCount> JointNames22W KINO_TABLE_INIT = makeWideTable({
    L"L5-S1", L"L4-L3", L"L1-T12", L"T9-T8", L"T1-C7", L"C1-Head",
    L"RightC7 Shoulder", L"Right Shoulder", L"Right Elbow", L"Right Wrist",
    L"LeftC7 Shoulder", L"Left Shoulder", L"Left Elbow", L"Left Wrist",
    L"Right Hip", L"Right Knee", L"Right Ankle", L"Right Ball of Foot",
    L"Left Hip", L"Left Knee", L"Left Ankle", L"Left Ball of Foot"});

// The 22 body joints with each hand's fingers inserted after its wrist: right fingers at 10-24,
// left fingers at 29-43. A JointNames22 position therefore stays as it is up to 9, moves by 15 for
// 10-13 and by 30 from 14 on, so the left knee goes from 19 to 49. The texts at 7 and 47 match the
// wide table, not JointNames22, so a match by text against the latter fails there.
const std::array<std::string, SkeletonJointCount> JointNames52 KINO_TABLE_INIT = makeStringTable({
    "L5-S1", "L4-L3", "L1-T12", "T9-T8", "T1-C7", "C1-Head",
    "RightC7 Shoulder", "Right Shoulder", "Right Elbow", "Right Wrist",
    "RightHandThumbJoint1", "RightHandThumbJoint2", "RightHandThumbJoint3",
    "RightHandIndexJoint1", "RightHandIndexJoint2", "RightHandIndexJoint3",
    "RightHandMiddleJoint1", "RightHandMiddleJoint2", "RightHandMiddleJoint3",
    "RightHandRingJoint1", "RightHandRingJoint2", "RightHandRingJoint3",
    "RightHandPinkyJoint1", "RightHandPinkyJoint2", "RightHandPinkyJoint3",
    "LeftC7 Shoulder", "Left Shoulder", "Left Elbow", "Left Wrist",
    "LeftHandThumbJoint1", "LeftHandThumbJoint2", "LeftHandThumbJoint3",
    "LeftHandIndexJoint1", "LeftHandIndexJoint2", "LeftHandIndexJoint3",
    "LeftHandMiddleJoint1", "LeftHandMiddleJoint2", "LeftHandMiddleJoint3",
    "LeftHandRingJoint1", "LeftHandRingJoint2", "LeftHandRingJoint3",
    "LeftHandPinkyJoint1", "LeftHandPinkyJoint2", "LeftHandPinkyJoint3",
    "Right Hip", "Right Knee", "Right Ankle", "Right Ball of Foot",
    "Left Hip", "Left Knee", "Left Ankle", "Left Ball of Foot"});

// Fingers take four entries here, three phalanges and a "Nub" end, so fingerOfPosition() does not
// apply. With finger f from 0 and phalanx p from 1, the left hand is at 26 + 4f + p - 1 and the
// right at 46 + 4f + p - 1: "LeftHandRing2" is 26 + 12 + 1 = 39.
const std::array<QString, AvatarJointCount> AvatarJointNames66 KINO_TABLE_INIT = makeQStringTable({
    "Hips", "Spine1", "Spine2", "Spine3", "Spine4", "Neck", "Head", "HeadNub",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase", "LeftToeBaseNub",
    "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase", "RightToeBaseNub",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3", "LeftHandThumb3Nub",
    "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3", "LeftHandIndex3Nub",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3", "LeftHandMiddle3Nub",
    "LeftHandRing1", "LeftHandRing2", "LeftHandRing3", "LeftHandRing3Nub",
    "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3", "LeftHandPinky3Nub",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3", "RightHandThumb3Nub",
    "RightHandIndex1", "RightHandIndex2", "RightHandIndex3", "RightHandIndex3Nub",
    "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3", "RightHandMiddle3Nub",
    "RightHandRing1", "RightHandRing2", "RightHandRing3", "RightHandRing3Nub",
    "RightHandPinky1", "RightHandPinky2", "RightHandPinky3", "RightHandPinky3Nub"});

// Component c of joint i is column 4i + c in the local block and 128 + 4i + c in the global one,
// plus one when the time column is present. Left wrist Y (i = 16, c = 2) is thus column 66 or 194
// without time.
QString csvHandHeader(bool withTimeColumn)
{
    static const char* const components[4] = {"-W,", "-X,", "-Y,", "-Z,"};
    QString header;
    if (withTimeColumn)
        header += QStringLiteral("Time(Second),");
    for (const char* prefix : {"Hand Skeleton Quaternion(Local):", "Hand Skeleton Quaternion(Global):"}) {
        // Stopping at HandJointCount keeps the empty tail of the table from producing nameless
        // columns.
        for (int i = 0; i < HandJointCount; ++i) {
            const QString name = QString::fromStdString(HandJointNames32[i]);
            for (const char* component : components)
                header += QLatin1String(prefix) + name + QLatin1String(component);
        }
    }
    return header;
}

QString jointRotationTooltip()
{
    QString text;
    for (int line = 0; line < SkeletonJointCount / 2; ++line) {
        text += QString::fromStdString(JointNames52[2 * line]) + ","
              + QString::fromStdString(JointNames52[2 * line + 1]) + "\r\n";
    }
    return text;
}
