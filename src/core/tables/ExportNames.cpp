/*
 * Holds the name tables of the motion export and looks names up in them. Several tables are
 * parallel: position alone ties their entries together, so a rig name's index in one table picks
 * its biped name in another. The FBX lookup works differently, by searching for a text within the
 * descriptions it is given.
 */
#include "core/tables/ExportNames.h"

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/TableInit.h"

const std::array<std::string, 11> ExportFormatNames KINO_TABLE_INIT = makeStringTable({
    "Biovision BVH", "3Ds Max Biped BVH", "FBX binary", "FBX ascii", "FBX encrypted",
    "FBX 6.0 binary", "FBX 6.0 ascii", "FBX 6.0 encrypted", "C3D", "glTF binary", "glTF"});

const std::array<std::string, 13> ExportRawBasicKeys13 KINO_TABLE_INIT = makeStringTable({
    "ExportRawBasic/Export", "ExportRawBasic/AxisOrder", "ExportRawBasic/TimeStamp",
    "ExportRawBasic/RawAttitude", "ExportRawBasic/RawAccel", "ExportRawBasic/RawLAccel",
    "ExportRawBasic/RawGyro", "ExportRawBasic/RawMag", "ExportRawBasic/Skeleton53",
    "ExportRawBasic/Joint52", "ExportRawBasic/SkeletonCoord53", "ExportRawBasic/JointVectorAngle52",
    "ExportRawBasic/CoM"});

// Matched by position to the 13 keys above: AxisOrder gets "ZXY" and Joint52 gets "Euler". A key
// added or moved there needs the same change here.
const std::array<std::string, 13> ExportRawBasicDefaults13 KINO_TABLE_INIT = makeStringTable({
    "", "ZXY", "1", "Euler", "1", "1", "1", "1", "Euler", "Euler", "0", "0", "1"});

const std::array<QString, 8> RawExportChannelLabels8 KINO_TABLE_INIT = makeQStringTable({
    "Quaternion", "Euler Angle(Degree)", "Acceleration(g)", "Gyroscope(Degree/s)",
    "Magnetometer(mGauss)", "Skeleton-Quaternion", "Joint-Quaternion", "Center of Mass(m)"});

// Must keep the order of RigSegmentNames23, whose index bipedJointName uses here: trunk and head,
// right arm, left arm, right leg, left leg.
const std::array<std::string, 23> BipedBVHSegmentNames23 KINO_TABLE_INIT = makeStringTable({
    "Hips", "Chest", "Chest2", "Chest3", "Chest4", "Neck", "Head",
    "RightCollar", "RightShoulder", "RightElbow", "RightWrist",
    "LeftCollar", "LeftShoulder", "LeftElbow", "LeftWrist",
    "RightHip", "RightKnee", "RightAnkle", "RightToe",
    "LeftHip", "LeftKnee", "LeftAnkle", "LeftToe"});

// Three names for each of five fingers, so name b of finger f is at 3 * f + b: "RightFinger21" is
// at 7. The order must match RightFingerNames15.
const std::array<QString, 15> RightBipedFingerNames15 KINO_TABLE_INIT = makeQStringTable({
    "RightFinger0", "RightFinger01", "RightFinger02", "RightFinger1", "RightFinger11", "RightFinger12",
    "RightFinger2", "RightFinger21", "RightFinger22", "RightFinger3", "RightFinger31", "RightFinger32",
    "RightFinger4", "RightFinger41", "RightFinger42"});

// Same order as the right hand, because bipedJointName checks both hands with one index.
const std::array<QString, 15> LeftBipedFingerNames15 KINO_TABLE_INIT = makeQStringTable({
    "LeftFinger0", "LeftFinger01", "LeftFinger02", "LeftFinger1", "LeftFinger11", "LeftFinger12",
    "LeftFinger2", "LeftFinger21", "LeftFinger22", "LeftFinger3", "LeftFinger31", "LeftFinger32",
    "LeftFinger4", "LeftFinger41", "LeftFinger42"});

// The names of BipedBVHSegmentNames23 with both legs moved ahead of the chest. An index into one
// table does not fit the other: "LeftHip" is at 5 here and at 19 there.
const std::array<std::string, 23> BipedBVHSegmentNamesLegsFirst23 KINO_TABLE_INIT = makeStringTable({
    "Hips", "RightHip", "RightKnee", "RightAnkle", "RightToe",
    "LeftHip", "LeftKnee", "LeftAnkle", "LeftToe",
    "Chest", "Chest2", "Chest3", "Chest4", "Neck", "Head",
    "RightCollar", "RightShoulder", "RightElbow", "RightWrist",
    "LeftCollar", "LeftShoulder", "LeftElbow", "LeftWrist"});

// Parallel to BipedBVHSegmentNames23, not to the legs-first table: index 8 is "RightShoulder"
// there and "Bip001 R UpperArm" here.
const std::array<std::string, 23> BipedBoneNames23 KINO_TABLE_INIT = makeStringTable({
    "Bip001 Pelvis", "Bip001 Spine", "Bip001 Spine1", "Bip001 Spine2", "Bip001 Spine3",
    "Bip001 Neck", "Bip001 Head",
    "Bip001 R Clavicle", "Bip001 R UpperArm", "Bip001 R Forearm", "Bip001 R Hand",
    "Bip001 L Clavicle", "Bip001 L UpperArm", "Bip001 L Forearm", "Bip001 L Hand",
    "Bip001 R Thigh", "Bip001 R Calf", "Bip001 R Foot", "Bip001 R Toe0",
    "Bip001 L Thigh", "Bip001 L Calf", "Bip001 L Foot", "Bip001 L Toe0"});

// The same names as BipedBoneNames23 in wide characters, entry for entry; a name changed in one
// must be changed in both.
const std::array<std::wstring, 23> BipedBoneNames23W KINO_TABLE_INIT = makeWideTable({
    L"Bip001 Pelvis", L"Bip001 Spine", L"Bip001 Spine1", L"Bip001 Spine2", L"Bip001 Spine3",
    L"Bip001 Neck", L"Bip001 Head",
    L"Bip001 R Clavicle", L"Bip001 R UpperArm", L"Bip001 R Forearm", L"Bip001 R Hand",
    L"Bip001 L Clavicle", L"Bip001 L UpperArm", L"Bip001 L Forearm", L"Bip001 L Hand",
    L"Bip001 R Thigh", L"Bip001 R Calf", L"Bip001 R Foot", L"Bip001 R Toe0",
    L"Bip001 L Thigh", L"Bip001 L Calf", L"Bip001 L Foot", L"Bip001 L Toe0"});

// Matches the whole name, case included, first among the body segments and then among the fingers.
// bipedName is written only on a match, so after false it still holds what the caller put there.
bool bipedJointName(const std::string& name, std::string& bipedName)
{
    for (int i = 0; i < SegmentCount; ++i) {
        if (RigSegmentNames23[i] == name) {
            bipedName = BipedBVHSegmentNames23[i];
            return true;
        }
    }
    for (int i = 0; i < FingerBoneCount; ++i) {
        if (RightFingerNames15[i].toStdString() == name) {
            bipedName = RightBipedFingerNames15[i].toStdString();
            return true;
        }
        if (LeftFingerNames15[i].toStdString() == name) {
            bipedName = LeftBipedFingerNames15[i].toStdString();
            return true;
        }
    }
    return false;
}

// Returns the first description that contains formatText anywhere, case included, so the order of
// the list decides when several do. "FBX binary" is found in "FBX binary (*.fbx)" but not in "FBX
// 6.0 binary (*.fbx)". An empty text matches the first description; an empty list gives -1.
int fbxWriterFormatIndex(const std::vector<std::string>& descriptions, const std::string& formatText)
{
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        if (descriptions[i].find(formatText) != std::string::npos)
            return int(i);
    }
    return -1;
}
