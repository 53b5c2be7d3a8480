/*
 * Holds the texts for sensors, calibration keys, markers, contact balls, axes and glove models,
 * and builds the strings that depend on them. A sensor index picks a display name by language, or
 * a station name that takes the gloves into account, and makeStationCommand() wraps a station name
 * in JSON. The calibration keys are in a different order from the sensor indices and serve to fill
 * gaps in a suit's values. The English names are used for display, station names and the tooltip
 * alike, so rewording one changes all of these.
 */
#include "core/tables/SensorTables.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/tables/TableInit.h"

// Finger entries follow base + 3 * finger + phalanx, with base 17 for the left hand and 32 for the
// right. LeftHandRing2 is 17 + 3 * 3 + 1 = 27.
const std::array<std::string, SensorPositionCount> SensorPositionNames47 KINO_TABLE_INIT = makeStringTable({
    "Hip", "Spine", "Head",
    "LeftShoulder", "LeftUpperArm", "LeftForearm", "LeftHand",
    "RightShoulder", "RightUpperArm", "RightForearm", "RightHand",
    "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
    "RightUpperLeg", "RightLowerLeg", "RightFoot",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightHandPinky1", "RightHandPinky2", "RightHandPinky3"});

const std::array<std::string, SensorPositionCount> SensorPositionNamesZh47 KINO_TABLE_INIT = makeStringTable({
    "胯", "后背", "头",
    "左肩", "左上臂", "左小臂", "左手",
    "右肩", "右上臂", "右小臂", "右手",
    "左大腿", "左小腿", "左脚",
    "右大腿", "右小腿", "右脚",
    "左拇指1", "左拇指2", "左拇指3", "左食指1", "左食指2", "左食指3",
    "左中指1", "左中指2", "左中指3", "左无名指1", "左无名指2", "左无名指3",
    "左小指1", "左小指2", "左小指3",
    "右拇指1", "右拇指2", "右拇指3", "右食指1", "右食指2", "右食指3",
    "右中指1", "右中指2", "右中指3", "右无名指1", "右无名指2", "右无名指3",
    "右小指1", "右小指2", "右小指3"});

const std::array<std::string, SensorPositionCount> SensorPositionNamesJa47 KINO_TABLE_INIT = makeStringTable({
    "腰", "背中", "頭",
    "左肩", "左上腕", "左小腕", "左手",
    "右肩", "右上腕", "右小腕", "右手",
    "左太もも", "左脛", "左足",
    "右太もも", "右脛", "右足",
    "左拇指1", "左拇指2", "左拇指3", "左食指1", "左食指2", "左食指3",
    "左中指1", "左中指2", "左中指3", "左无名指1", "左无名指2", "左无名指3",
    "左小指1", "左小指2", "左小指3",
    "右拇指1", "右拇指2", "右拇指3", "右食指1", "右食指2", "右食指3",
    "右中指1", "右中指2", "右中指3", "右无名指1", "右无名指2", "右无名指3",
    "右小指1", "右小指2", "右小指3"});

// A position here is not a sensor index: "Head" is entry 0 but sensor 2, and "LeftFoot" is entry 2
// but sensor 13. Use the entries as map keys, not by sensor number.
const std::array<QString, SensorPositionCount> SortedBoneKeys47 KINO_TABLE_INIT = makeQStringTable({
    "Head", "LeftArm", "LeftFoot", "LeftForeArm", "LeftHand",
    "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
    "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
    "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
    "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
    "LeftLeg", "LeftShoulder", "LeftUpLeg",
    "RightArm", "RightFoot", "RightForeArm", "RightHand",
    "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
    "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
    "RightHandPinky1", "RightHandPinky2", "RightHandPinky3",
    "RightHandRing1", "RightHandRing2", "RightHandRing3",
    "RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
    "RightLeg", "RightShoulder", "RightUpLeg", "Spine", "Spine3"});

// The step from a right marker to its left twin is not constant: 1 for pRightASI (1 and 2), 4 for
// pRightGreaterTrochanter (38 and 42), 6 for pRightToe (57 and 63). One side cannot be computed
// from the other with a single offset.
const std::array<std::string, MarkerCount> MarkerNames64 KINO_TABLE_INIT = makeStringTable({
    "pHipOrigin", "pRightASI", "pLeftASI", "pRightCSI", "pLeftCSI",
    "pRightIschialTub", "pLeftIschialTub", "pSacrum",
    "pL5SpinalProcess", "pL3SpinalProcess", "pT12SpinalProcess", "pPX", "pIJ",
    "pT4SpinalProcess", "pT8SpinalProcess", "pC7SpinalProcess", "pTopOfHead",
    "pRightAuricularis", "pLeftAuricularis", "pBackOfHead", "pRightAcromion", "pLeftAcromion",
    "pRightArmLatEpicondyle", "pRightArmMedEpicondyle", "pLeftArmLatEpicondyle", "pLeftArmMedEpicondyle",
    "pRightUlnarStyloid", "pRightRadialStyloid", "pRightOlecranon",
    "pLeftUlnarStyloid", "pLeftRadialStyloid", "pLeftOlecranon",
    "pRightTopOfHand", "pRightPinky", "pRightBallHand",
    "pLeftTopOfHand", "pLeftPinky", "pLeftBallHand",
    "pRightGreaterTrochanter", "pRightKneeLatEpicondyle", "pRightKneeMedEpicondyle", "pRightMiddleKneeCap",
    "pLeftGreaterTrochanter", "pLeftKneeLatEpicondyle", "pLeftKneeMedEpicondyle", "pLeftMiddleKneeCap",
    "pRightLatMalleolus", "pRightMedMalleolus", "pRightTibialTub",
    "pLeftLatMalleolus", "pLeftMedMalleolus", "pLeftTibialTub",
    "pRightHeelFoot", "pRightFirstMetatarsal", "pRightFifthMetatarsal",
    "pRightPivotFoot", "pRightHeelCenter", "pRightToe",
    "pLeftHeelFoot", "pLeftFirstMetatarsal", "pLeftFifthMetatarsal",
    "pLeftPivotFoot", "pLeftHeelCenter", "pLeftToe"});

// Left balls are 0-5 and right balls 6-11 in the same order, so the right twin of a left ball is 6
// further on.
const std::array<std::string, ContactBallCount> ContactBallNames12 KINO_TABLE_INIT = makeStringTable({
    "ContactBall_LeftToeHead", "ContactBall_LeftToeInner", "ContactBall_LeftToeOutside",
    "ContactBall_LeftHeel", "ContactBall_LeftHeelInner", "ContactBall_LeftHeelOutside",
    "ContactBall_RightToeHead", "ContactBall_RightToeInner", "ContactBall_RightToeOutside",
    "ContactBall_RightHeel", "ContactBall_RightHeelInner", "ContactBall_RightHeelOutside"});

// After "UNDEF" at 0, each axis takes two entries, plus before minus: axis a (0 for X) is at 1 + 2
// * a, and its minus direction one later, so "Z-" is 6.
const std::array<std::string, AxisDirectionCount> AxisDirectionNames7 KINO_TABLE_INIT = makeStringTable({
    "UNDEF", "X+", "X-", "Y+", "Y-", "Z+", "Z-"});

// The number in the text is one more than the position: entry 0 reads "Glove Type 1".
const std::array<std::string, GloveModelCount> GloveModelNames4 KINO_TABLE_INIT = makeStringTable({
    "Glove Type 1", "Glove Type 2", "Glove Type 3", "Glove Type 4"});

std::string sensorPositionName(int sensorIndex, int language)
{
    // The range is checked before the language, so a bad index gives empty text in every language
    // and the array reads below stay in bounds.
    if (sensorIndex < 0 || sensorIndex >= SensorPositionCount)
        return {};
    switch (language) {
    case 1: return SensorPositionNames47[sensorIndex];
    case 2: return SensorPositionNamesJa47[sensorIndex];
    default: return SensorPositionNamesZh47[sensorIndex];
    }
}

std::string sensorStationName(int sensorIndex, bool leftGlovePresent, bool rightGlovePresent)
{
    // A glove replaces only the hand sensor on its own side. Index 6 gives "LeftHandGlove" with
    // the left glove and "LeftHand" without it, whatever the right flag says; finger indices from
    // 17 up keep their own names in both cases.
    if (sensorIndex == 6 && leftGlovePresent)
        return "LeftHandGlove";
    if (sensorIndex == 10 && rightGlovePresent)
        return "RightHandGlove";
    if (sensorIndex < 0 || sensorIndex >= SensorPositionCount)
        return {};
    return SensorPositionNames47[sensorIndex];
}

QByteArray makeStationCommand(const QString& command, const std::string& stationName)
{
    // QJsonObject escapes quotes and control characters in both texts and writes its keys in
    // sorted order, so the order of the inserts does not matter. An empty station name is still
    // written, as "staname":"", so callers must check the name first if that is unwanted.
    QJsonObject object;
    object.insert(QStringLiteral("stacmd"), command);
    object.insert(QStringLiteral("staname"), QString::fromStdString(stationName));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int completeBodyCaliValues(BodyCaliValues& values)
{
    // Two groups of four numbers, each 0,0,0,1.
    static const std::array<float, 8> identityPair = {0, 0, 0, 1, 0, 0, 0, 1};
    int added = 0;
    for (const QString& key : SortedBoneKeys47) {
        // emplace leaves an existing key alone and reports whether it inserted, so stored
        // calibration is never overwritten. An empty map gains 47 entries and a second call
        // returns 0. Keys outside the list stay, so the map may end up larger than 47.
        if (values.emplace(key.toStdString(), identityPair).second)
            ++added;
    }
    return added;
}

QString sensorGroupTooltip()
{
    QString text;
    for (int i = 0; i < BodySensorCount; ++i) {
        // The separator goes before every name except the first, so 17 names get 16 breaks and the
        // text has no trailing line end.
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += QString::fromStdString(SensorPositionNames47[i]);
    }
    return text;
}
