/*
 * Holds the texts of the 23-segment and 53-bone orders and converts positions between the two. The
 * name tables are separate literals matched by position alone. The bone names also feed the sensor
 * flags, the lookup by name and the tooltip, so a changed bone name shows in all three. The two
 * position converters use fixed offsets instead of the texts, so inserting or moving a bone means
 * changing the tables, the flags and the offsets together.
 */
#include "core/tables/SegmentTables.h"

#include <QObject>

#include "core/tables/TableInit.h"

const std::array<std::string, SegmentCount> SegmentNames23 KINO_TABLE_INIT = makeStringTable({
    "Pelvis", "L5", "L3", "T12", "T8", "Neck", "Head",
    "RightShoulder", "RightUpperArm", "RightForeArm", "RightHand",
    "LeftShoulder", "LeftUpperArm", "LeftForeArm", "LeftHand",
    "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToe",
    "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToe"});

// A second hand-written copy of SegmentNames23: an edit to one list has to be made at the same
// position in the other.
const std::array<std::wstring, SegmentCount> SegmentNames23W KINO_TABLE_INIT = makeWideTable({
    L"Pelvis", L"L5", L"L3", L"T12", L"T8", L"Neck", L"Head",
    L"RightShoulder", L"RightUpperArm", L"RightForeArm", L"RightHand",
    L"LeftShoulder", L"LeftUpperArm", L"LeftForeArm", L"LeftHand",
    L"RightUpperLeg", L"RightLowerLeg", L"RightFoot", L"RightToe",
    L"LeftUpperLeg", L"LeftLowerLeg", L"LeftFoot", L"LeftToe"});

// The four spine keys keep their capitals while the rest are lower case, so a match against
// lowered text works only if the key is lowered too, as boneIndexByLowerCaseName() does.
const std::array<std::string, SegmentCount> SegmentKeys23 KINO_TABLE_INIT = makeStringTable({
    "pelvis", "L5", "L3", "T12", "T8", "neck", "head",
    "rightshoulder", "rightupperarm", "rightforearm", "righthand",
    "leftshoulder", "leftupperarm", "leftforearm", "lefthand",
    "rightupperleg", "rightlowerleg", "rightfoot", "righttoe",
    "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"});

// Similar words mean different segments here: position 0, the pelvis, is "Spine", and position 16,
// the lower leg, is plain "RightLeg", while "RightUpLeg" at 15 is the upper leg.
const std::array<std::string, SegmentCount> RigSegmentNames23 KINO_TABLE_INIT = makeStringTable({
    "Spine", "Spine1", "Spine2", "Spine3", "Spine4", "Neck", "Head",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase",
    "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase"});

const std::array<std::string, SkeletonBoneCount> SkeletonBoneNames53 KINO_TABLE_INIT = makeStringTable({
    "Pelvis", "L5", "L3", "T12", "T8", "Neck", "Head",
    "RightShoulder", "RightUpperArm", "RightForeArm", "RightHand",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightHandPinky1", "RightHandPinky2", "RightHandPinky3",
    "LeftShoulder", "LeftUpperArm", "LeftForeArm", "LeftHand",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
    "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToe",
    "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToe"});

const std::array<std::wstring, SkeletonBoneCount> SkeletonBoneNames53W KINO_TABLE_INIT = makeWideTable({
    L"Pelvis", L"L5", L"L3", L"T12", L"T8", L"Neck", L"Head",
    L"RightShoulder", L"RightUpperArm", L"RightForeArm", L"RightHand",
    L"RightHandThumb1", L"RightHandThumb2", L"RightHandThumb3",
    L"RightHandIndex1", L"RightHandIndex2", L"RightHandIndex3",
    L"RightHandMiddle1", L"RightHandMiddle2", L"RightHandMiddle3",
    L"RightHandRing1", L"RightHandRing2", L"RightHandRing3",
    L"RightHandPinky1", L"RightHandPinky2", L"RightHandPinky3",
    L"LeftShoulder", L"LeftUpperArm", L"LeftForeArm", L"LeftHand",
    L"LeftHandThumb1", L"LeftHandThumb2", L"LeftHandThumb3",
    L"LeftHandIndex1", L"LeftHandIndex2", L"LeftHandIndex3",
    L"LeftHandMiddle1", L"LeftHandMiddle2", L"LeftHandMiddle3",
    L"LeftHandRing1", L"LeftHandRing2", L"LeftHandRing3",
    L"LeftHandPinky1", L"LeftHandPinky2", L"LeftHandPinky3",
    L"RightUpperLeg", L"RightLowerLeg", L"RightFoot", L"RightToe",
    L"LeftUpperLeg", L"LeftLowerLeg", L"LeftFoot", L"LeftToe"});

// Upper and lower leg differ by one letter: "ruLEG" is bone 45 and "rLEG" bone 46.
const std::array<std::string, SkeletonBoneCount> SkeletonBoneCodes53 KINO_TABLE_INIT = makeStringTable({
    "PELV", "L5", "L3", "T12", "T8", "NECK", "HEAD",
    "rSHOU", "ruARM", "rfARM", "rHAND",
    "RHT1", "RHT2", "RHT3", "RHI1", "RHI2", "RHI3", "RHM1", "RHM2", "RHM3",
    "RHR1", "RHR2", "RHR3", "RHP1", "RHP2", "RHP3",
    "lSHOU", "luARM", "lfARM", "lHAND",
    "LHT1", "LHT2", "LHT3", "LHI1", "LHI2", "LHI3", "LHM1", "LHM2", "LHM3",
    "LHR1", "LHR2", "LHR3", "LHP1", "LHP2", "LHP3",
    "ruLEG", "rLEG", "rFOOT", "rTOE",
    "luLEG", "lLEG", "lFOOT", "lTOE"});

namespace {
// 1 for the 27 bones that carry a sensor, in bone order.
std::map<std::string, int> buildSensorFlags()
{
    // On each hand the thumb is flagged at its third phalanx and the other fingers at their
    // second, for example bone 13 (RightHandThumb3) and bone 15 (RightHandIndex2). The toes carry
    // 0.
    static const int flags[SkeletonBoneCount] = {
        1, 0, 0, 0, 1, 0, 1,                 // Pelvis .. Head
        1, 1, 1, 1,                          // right arm
        0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,  // right fingers
        1, 1, 1, 1,                          // left arm
        0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,  // left fingers
        1, 1, 1, 0,                          // right leg
        1, 1, 1, 0};                         // left leg
    std::map<std::string, int> map;
    // Reads SkeletonBoneNames53 during static initialisation, so the map that calls this must stay
    // defined below that table. The 53 names are distinct, so emplace drops none.
    for (int i = 0; i < SkeletonBoneCount; ++i)
        map.emplace(SkeletonBoneNames53[i], flags[i]);
    return map;
}

std::array<QString, BodyPartCount> buildBodyPartNamesZh()
{
    static const char* const texts[BodyPartCount] = {
        "胯", "后背", "头", "左肩", "左上臂", "左小臂", "左手", "右肩", "右上臂", "右小臂", "右手",
        "左大腿", "左小腿", "左脚", "右大腿", "右小腿", "右脚"};
    std::array<QString, BodyPartCount> out;
    // With no translator installed, tr() hands back its source text, which is what fixes these
    // names as Chinese.
    for (int i = 0; i < BodyPartCount; ++i)
        out[i] = QObject::tr(texts[i]);
    return out;
}

std::string toLower(std::string s)
{
    // Changes only the ASCII letters A-Z and ignores the locale, so bytes of multi-byte characters
    // pass through untouched and the result is the same on every machine.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}
} // namespace

const std::map<std::string, int> SkeletonBoneSensorFlags53 KINO_TABLE_INIT = buildSensorFlags();

const std::array<QString, BodyPartCount> BodyPartNamesZh17 KINO_TABLE_INIT = buildBodyPartNamesZh();

int segmentBonePosition(int segment)
{
    if (segment < 0 || segment >= SegmentCount)
        return -1;
    // Each later range is shifted by the phalanges that come before it in bone order: 15 after the
    // right hand, 30 after both. Segment 11 becomes bone 26, and segment 22 becomes bone 52.
    if (segment <= 10)
        return segment;
    if (segment <= 14)
        return segment + 15;
    return segment + 30;
}

int boneSegmentPosition(int bone)
{
    // Inverse of segmentBonePosition() over the same three ranges. The gaps 11-25 and 30-44 are
    // the phalanges and fall through to -1, so bone 29 gives segment 14 but bone 30 gives none.
    if (bone >= 0 && bone <= 10)
        return bone;
    if (bone >= 26 && bone <= 29)
        return bone - 15;
    if (bone >= 45 && bone < SkeletonBoneCount)
        return bone - 30;
    return -1;
}

int boneIndexByLowerCaseName(const std::string& name)
{
    const std::string lower = toLower(name);
    // A linear scan that lowers every candidate again on each call, so callers with many records
    // do better to keep the result. "rightforearm" gives 9; an empty name matches nothing and
    // gives -1.
    for (int i = 0; i < SkeletonBoneCount; ++i)
        if (toLower(SkeletonBoneNames53[i]) == lower)
            return i;
    return -1;
}

QString skeletonBoneListTooltip()
{
    QString text;
    // Pairs 2 * line and 2 * line + 1 cover bones 0 to 51. The count is odd, so bone 52 is added
    // after the loop; both numbers are tied to SkeletonBoneCount being 53.
    for (int line = 0; line < 26; ++line) {
        text += QString::fromStdString(SkeletonBoneNames53[2 * line]) + ",";
        text += QString::fromStdString(SkeletonBoneNames53[2 * line + 1]) + ",\r\n";
    }
    text += QString::fromStdString(SkeletonBoneNames53[52]);
    return text;
}
