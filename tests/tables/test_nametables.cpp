// Cross-table identities of the name tables: positions, keys, fingers, sensors, encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "QtPrinters.h"
#include "core/tables/ExportNames.h"
#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/SensorTables.h"
#include "core/tables/StyleSheets.h"

namespace {
// The two overloads let one comparison put a wide table beside a narrow one: both sides become
// QString, which gtest prints as readable text through PrintTo.
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const std::wstring& s) { return QString::fromStdWString(s); }

std::string lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, and a plain char may be signed, so
    // the character is taken as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Valid UTF-8 that decodes without replacement characters and encodes back to the same bytes.
bool validUtf8(const std::string& s)
{
    // Qt puts U+FFFD in place of a bad sequence instead of failing, so that character marks an
    // error; the way back to bytes catches what else was changed.
    const QString decoded = QString::fromUtf8(s.data(), int(s.size()));
    return !decoded.contains(QChar(0xFFFD)) && decoded.toStdString() == s;
}
} // namespace

TEST(SegmentTables, SegmentMapsToBoneWithSameName)
{
    // segments 0..10 -> bones 0..10, 11..14 -> 26..29, 15..22 -> 45..52
    const int expected[SegmentCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26, 27, 28, 29,
                                        45, 46, 47, 48, 49, 50, 51, 52};
    for (int s = 0; s < SegmentCount; ++s) {
        const int b = segmentBonePosition(s);
        // b is used as an index on the next lines, so a wrong position has to end the test here.
        // The bones skipped by the segments, 11..25 and 30..44, are the finger bones.
        ASSERT_EQ(b, expected[s]) << s;
        EXPECT_EQ(boneSegmentPosition(b), s);
        EXPECT_EQ(SkeletonBoneNames53[b], SegmentNames23[s]);
        EXPECT_EQ(q(SkeletonBoneNames53W[b]), q(SegmentNames23[s]));
        EXPECT_EQ(q(SegmentNames23W[s]), q(SegmentNames23[s]));
    }
    for (int b : {11, 25, 30, 44, -1, 53})
        EXPECT_EQ(boneSegmentPosition(b), -1) << b;
    EXPECT_EQ(segmentBonePosition(23), -1);
    for (int b = 0; b < SkeletonBoneCount; ++b)
        EXPECT_EQ(q(SkeletonBoneNames53W[b]), q(SkeletonBoneNames53[b]));
}

TEST(SegmentTables, KeysAreLowerCaseNamesExceptSpine)
{
    // Segments 1 to 4 keep their capitals in the key, for example L5. The bone lookup ignores
    // case, so those keys still match, as does PELVIS further down; Hips is no name of this table
    // and gives -1.
    for (int s = 0; s < SegmentCount; ++s) {
        if (s >= 1 && s <= 4)
            EXPECT_EQ(SegmentKeys23[s], SegmentNames23[s]);
        else
            EXPECT_EQ(SegmentKeys23[s], lower(SegmentNames23[s]));
        // The stream matches records to bones by lower-cased names.
        EXPECT_EQ(boneIndexByLowerCaseName(SegmentKeys23[s]), segmentBonePosition(s));
    }
    EXPECT_EQ(boneIndexByLowerCaseName("PELVIS"), 0);
    EXPECT_EQ(boneIndexByLowerCaseName("Hips"), -1);
    // Rig names and keys share no text ("Neck" vs "neck").
    for (const auto& key : SegmentKeys23)
        EXPECT_EQ(std::count(RigSegmentNames23.begin(), RigSegmentNames23.end(), key), 0) << key;
}

TEST(SegmentTables, NoBlanksAndNoHips)
{
    for (const auto* table : {&SegmentNames23, &SegmentKeys23, &RigSegmentNames23})
        for (const auto& s : *table) {
            EXPECT_EQ(s.find(' '), std::string::npos) << s;
            EXPECT_NE(s, "Hips");
        }
}

TEST(SegmentTables, CodesUniqueAndSensorFlags)
{
    EXPECT_EQ(std::set<std::string>(SkeletonBoneCodes53.begin(), SkeletonBoneCodes53.end()).size(), 53u);
    ASSERT_EQ(SkeletonBoneSensorFlags53.size(), 53u);
    int ones = 0;
    for (const auto& entry : SkeletonBoneSensorFlags53)
        ones += entry.second;
    EXPECT_EQ(ones, 27);
    // at throws if a name is missing, so a renamed bone cannot pass as flag 0; count asks for Hips
    // without an exception.
    const std::pair<const char*, int> cases[] = {{"Pelvis", 1}, {"L5", 0}, {"LeftHandThumb3", 1},
                                                 {"LeftHandThumb1", 0}, {"LeftToe", 0}, {"T8", 1},
                                                 {"RightHandPinky2", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SkeletonBoneSensorFlags53.at(c.first), c.second) << c.first;
    EXPECT_EQ(SkeletonBoneSensorFlags53.count("Hips"), 0u);
}

TEST(FingerTables, FingerPositionSensorIndexBonePosition)
{
    for (int k = 0; k < FingerBoneCount; ++k) {
        // One position k, 0 to 14, reaches the same finger bone in several tables. In the sensor
        // table the left fingers begin at 17 and the right ones at 32, so k = 14 is sensor 31 or
        // 46; in the bone table the right hand comes first.
        EXPECT_EQ(RightFingerNames15[k], q(SensorPositionNames47[rightFingerSensorIndex(k)]));
        EXPECT_EQ(LeftFingerNames15[k], q(SensorPositionNames47[leftFingerSensorIndex(k)]));
        EXPECT_EQ(RightFingerNames15[k], q(SkeletonBoneNames53[rightFingerBonePosition(k)]));
        EXPECT_EQ(LeftFingerNames15[k], q(SkeletonBoneNames53[leftFingerBonePosition(k)]));
        EXPECT_EQ(RightFingerNamesZh15[k], q(SensorPositionNamesZh47[32 + k]));
        EXPECT_EQ(LeftFingerNamesZh15[k], q(SensorPositionNamesZh47[17 + k]));
        // Phalanx digit and the joint at its hand-side end.
        EXPECT_TRUE(RightFingerNames15[k].endsWith(QString::number(phalanxOfPosition(k))));
        QString joint = RightFingerNames15[k];
        // The joint name has its extra word before the digit: RightHandThumb1 becomes
        // RightHandThumbJoint1. replace works in place, so the right-hand name is copied before it
        // is turned into the left one.
        joint.insert(joint.size() - 1, "Joint");
        EXPECT_EQ(RightFingerJointNames15[k], joint);
        EXPECT_EQ(LeftFingerJointNames15[k], QString(RightFingerJointNames15[k]).replace("Right", "Left"));
        // Avatar joints: finger f holds 4 entries from the hand out, the last the fingertip.
        const int f = fingerOfPosition(k), p = k % 3;
        // p is the place within the finger, 0 to 2. The left hand fills entries 26 to 45, 5
        // fingers of 4, and the right hand 46 to 65: with f = 2 and p = 1 the left joint is 26 + 8
        // + 1 = 35.
        EXPECT_EQ(AvatarJointNames66[26 + 4 * f + p], LeftFingerNames15[k]);
        EXPECT_EQ(AvatarJointNames66[46 + 4 * f + p], RightFingerNames15[k]);
        if (p == 2) {
            EXPECT_EQ(AvatarJointNames66[29 + 4 * f], LeftFingerNames15[k] + "Nub");
            EXPECT_EQ(AvatarJointNames66[49 + 4 * f], RightFingerNames15[k] + "Nub");
        }
    }
    // Finger solvers start at bones 11, 14, ... and 30, 33, ...: the first phalanges.
    for (int f = 0; f < 5; ++f)
        EXPECT_TRUE(QString::fromStdString(SkeletonBoneNames53[11 + 3 * f]).endsWith('1'));
}

TEST(JointTables, CompositionOfJointTables)
{
    for (int j = 0; j < JointCount; ++j) {
        // Joints 7 and 17 are spelled differently in the two tables, and the test holds that
        // difference: the narrow spelling follows below. The 52-joint table takes over the wide
        // spelling.
        if (j == 7 || j == 17)
            EXPECT_NE(q(JointNames22[j]), q(JointNames22W[j]));
        else
            EXPECT_EQ(q(JointNames22[j]), q(JointNames22W[j])) << j;
    }
    EXPECT_EQ(JointNames22[7], "T4-Right Shoulder");
    EXPECT_EQ(JointNames22[17], "Right BallFoot");
    // The 52 joints are the 22 body joints with the fingers put in after the wrist of their hand:
    // 10 body joints, 15 right finger joints, 4 body joints, 15 left finger joints, 8 body joints.
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(q(JointNames52[j]), q(JointNames22W[j]));
    for (int k = 0; k < FingerBoneCount; ++k) {
        EXPECT_EQ(q(JointNames52[10 + k]), RightFingerJointNames15[k]);
        EXPECT_EQ(q(JointNames52[29 + k]), LeftFingerJointNames15[k]);
        EXPECT_EQ(q(HandJointNames32[1 + k]), RightFingerJointNames15[k]);
        EXPECT_EQ(q(HandJointNames32[17 + k]), LeftFingerJointNames15[k]);
    }
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(q(JointNames52[25 + j]), q(JointNames22W[10 + j]));
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(q(JointNames52[44 + j]), q(JointNames22W[14 + j]));
    // A hand takes 16 entries, its wrist and then 15 finger joints, so the left wrist stands at
    // 16. Entries from HandJointCount on hold no joint and must stay empty.
    EXPECT_EQ(HandJointNames32[0], JointNames22[9]);
    EXPECT_EQ(HandJointNames32[16], JointNames22[13]);
    for (int i = 0; i < HandJointTableLength; ++i)
        EXPECT_EQ(HandJointNames32[i].empty(), i >= HandJointCount) << i;
}

TEST(JointTables, CsvHeaderAndTooltips)
{
    const QString header = csvHandHeader(false);
    const QStringList columns = header.split(',');
    // 32 joints with the parts W, X, Y, Z make 128 columns for the local rotations, and as many
    // global ones follow from column 128 on. The split adds the empty last piece, hence 257.
    ASSERT_EQ(columns.size(), 257); // 256 columns, each ending in ",", then the empty tail
    EXPECT_TRUE(columns.last().isEmpty());
    EXPECT_EQ(columns[0], "Hand Skeleton Quaternion(Local):Right Wrist-W");
    EXPECT_EQ(columns[3], "Hand Skeleton Quaternion(Local):Right Wrist-Z");
    EXPECT_EQ(columns[128], "Hand Skeleton Quaternion(Global):Right Wrist-W");
    EXPECT_EQ(columns[255], "Hand Skeleton Quaternion(Global):LeftHandPinkyJoint3-Z");
    EXPECT_EQ(csvHandHeader(true), "Time(Second)," + header);

    // The last line ends in a line break too, so 26 lines split into 27 pieces. The bone list
    // below has no break at its end: 26 lines of two bones and the last bone alone make 53.
    const QStringList jointLines = jointRotationTooltip().split("\r\n");
    ASSERT_EQ(jointLines.size(), 27);
    EXPECT_EQ(jointLines[0], "L5-S1,L4-L3");
    EXPECT_EQ(jointLines[25], "Left Ankle,Left Ball of Foot");
    EXPECT_TRUE(jointLines[26].isEmpty());

    const QStringList boneLines = skeletonBoneListTooltip().split("\r\n");
    ASSERT_EQ(boneLines.size(), 27);
    EXPECT_EQ(boneLines[0], "Pelvis,L5,");
    EXPECT_EQ(boneLines[25], "LeftLowerLeg,LeftFoot,");
    EXPECT_EQ(boneLines[26], "LeftToe");

    EXPECT_TRUE(sensorGroupTooltip().startsWith("Hip\r\nSpine\r\n"));
    EXPECT_TRUE(sensorGroupTooltip().endsWith("RightLowerLeg\r\nRightFoot"));
    EXPECT_EQ(sensorGroupTooltip().count("\r\n"), 16);
}

TEST(SensorTables, ChineseAndJapaneseTables)
{
    for (int i = 0; i < BodyPartCount; ++i)
        EXPECT_EQ(BodyPartNamesZh17[i], q(SensorPositionNamesZh47[i]));
    // The comparison works both ways: a listed position must differ from the Chinese text, and an
    // unlisted one, which includes the fingers from 17 on, must be equal to it.
    const std::set<int> jaDiffers = {0, 1, 2, 4, 5, 8, 9, 11, 12, 13, 14, 15, 16};
    for (int i = 0; i < SensorPositionCount; ++i) {
        EXPECT_EQ(SensorPositionNamesJa47[i] != SensorPositionNamesZh47[i], jaDiffers.count(i) == 1) << i;
        EXPECT_TRUE(validUtf8(SensorPositionNamesZh47[i])) << i;
        EXPECT_TRUE(validUtf8(SensorPositionNamesJa47[i])) << i;
        EXPECT_EQ(sensorPositionName(i, 0), SensorPositionNamesZh47[i]);
        EXPECT_EQ(sensorPositionName(i, 1), SensorPositionNames47[i]);
        EXPECT_EQ(sensorPositionName(i, 2), SensorPositionNamesJa47[i]);
    }
    EXPECT_EQ(sensorPositionName(47, 1), "");
    EXPECT_EQ(q(SensorPositionNamesJa47[0]), QString(QChar(0x8170)));              // 腰
    // QString counts UTF-16 units, so this text has size 5, while its UTF-8 form takes 4 * 3 + 1 =
    // 13 bytes.
    EXPECT_EQ(q(SensorPositionNamesZh47[26]).size(), 5);                             // 左无名指1
    EXPECT_EQ(q(SensorPositionNamesZh47[26]).at(2), QChar(0x540D));                  // 名
    EXPECT_EQ(q(SensorPositionNamesJa47[43]), q(SensorPositionNamesZh47[43]));       // simplified 无 kept
    for (int k = 0; k < FingerBoneCount; ++k)
        for (const QString& s : {RightFingerNamesZh15[k], LeftFingerNamesZh15[k]})
            EXPECT_TRUE(s.at(s.size() - 1).isDigit() && !s.contains(' ')) << s.toStdString();
    for (const auto& name : ColorNamesZh23) {
        EXPECT_TRUE(validUtf8(name));
        EXPECT_EQ(q(name).size(), 2) << name;
    }
    int endsInColour = 0;
    for (int i = 0; i < ActorColorCount; ++i)
        if (q(ColorNamesZh23[i]).endsWith(QChar(0x8272))) // 色
            ++endsInColour;
    EXPECT_EQ(endsInColour, 12);
    EXPECT_EQ(SensorPositionNames47[5], "LeftForearm");
    EXPECT_EQ(std::count(SensorPositionNames47.begin(), SensorPositionNames47.end(), "LeftForeArm"), 0);
}

TEST(SensorTables, SortedBoneKeysAreSortedRigAndFingerNames)
{
    // std::map walks its keys in QString order, so the entries met must carry the table positions
    // 0, 1, 2 and so on. The strict comparison of neighbours also rules out duplicates, which
    // emplace would drop silently.
    std::map<QString, int> walked;
    for (int i = 0; i < SensorPositionCount; ++i) {
        if (i > 0) {
            EXPECT_LT(SortedBoneKeys47[i - 1].toStdString(), SortedBoneKeys47[i].toStdString());
        }
        walked.emplace(SortedBoneKeys47[i], i);
    }
    int pos = 0;
    for (const auto& entry : walked)
        EXPECT_EQ(entry.second, pos++);

    std::set<QString> expected;
    // Six of the 23 rig segments are left out; 17 remain, and with 30 finger bones they give the
    // 47 sensor positions.
    for (int s = 0; s < SegmentCount; ++s)
        if (s != 1 && s != 2 && s != 4 && s != 5 && s != 18 && s != 22)
            expected.insert(q(RigSegmentNames23[s]));
    for (int k = 0; k < FingerBoneCount; ++k) {
        expected.insert(RightFingerNames15[k]);
        expected.insert(LeftFingerNames15[k]);
    }
    EXPECT_EQ(std::set<QString>(SortedBoneKeys47.begin(), SortedBoneKeys47.end()), expected);
}

TEST(SensorTables, StationNames)
{
    struct Case
    {
        int index;
        bool left, right;
        const char* station;
    };
    // The hand stations at 6 and 10 follow the flag of their own side: if it is set, the name ends
    // in Glove, while the other side's flag changes nothing. The flags do not touch the other
    // stations listed here, and 47, past the table, gives an empty name.
    const Case cases[] = {{6, true, false, "LeftHandGlove"}, {6, false, true, "LeftHand"},
                          {10, false, true, "RightHandGlove"}, {10, true, false, "RightHand"},
                          {0, true, true, "Hip"}, {17, true, true, "LeftHandThumb1"},
                          {46, false, false, "RightHandPinky3"}, {47, true, true, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(sensorStationName(c.index, c.left, c.right), c.station) << c.index;
    EXPECT_EQ(makeStationCommand("poweroff", "LeftHand"),
              QByteArray(R"({"stacmd":"poweroff","staname":"LeftHand"})"));
}

TEST(SensorTables, CompletesCalibrationValues)
{
    // Missing keys are filled with two identity quaternions, w last, and the return value counts
    // the keys added.
    BodyCaliValues values;
    EXPECT_EQ(completeBodyCaliValues(values), 47);
    ASSERT_EQ(values.size(), 47u);
    const std::array<float, 8> identity = {0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(values.at("Spine3"), identity);

    // Entries already present keep their values, and a key outside the 47 is neither removed nor
    // counted: Head is there, so 46 are added, and 46 + Head + Hips = 48.
    BodyCaliValues withExtra;
    withExtra["Hips"] = {1, 2, 3, 4, 5, 6, 7, 8};
    withExtra["Head"] = {0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(completeBodyCaliValues(withExtra), 46);
    EXPECT_EQ(withExtra.size(), 48u);
    EXPECT_EQ(withExtra.at("Head")[7], 2.0f);
    EXPECT_EQ(withExtra.at("Hips")[0], 1.0f);
}

TEST(ExportNames, BipedNames)
{
    std::set<std::string> legsFirst(BipedBVHSegmentNamesLegsFirst23.begin(), BipedBVHSegmentNamesLegsFirst23.end());
    EXPECT_EQ(legsFirst, std::set<std::string>(BipedBVHSegmentNames23.begin(), BipedBVHSegmentNames23.end()));
    EXPECT_EQ(legsFirst.size(), 23u);

    // Renaming moves names along: RightArm becomes RightShoulder, which is itself a source name,
    // so a result must not be looked up again. Fingers count from 0 at the thumb to 4 at the
    // pinky, and a second digit appears from the second phalanx: Pinky3 gives 42, Thumb1 just 0.
    const std::pair<const char*, const char*> renames[] = {
        {"RightArm", "RightShoulder"}, {"RightShoulder", "RightCollar"}, {"Neck", "Neck"},
        {"Spine", "Hips"}, {"LeftToeBase", "LeftToe"}, {"RightHandThumb1", "RightFinger0"},
        {"LeftHandPinky3", "LeftFinger42"}, {"LeftHandRing2", "LeftFinger31"}};
    for (const auto& r : renames) {
        std::string out;
        ASSERT_TRUE(bipedJointName(r.first, out)) << r.first;
        EXPECT_EQ(out, r.second);
    }
    std::string untouched = "keep";
    EXPECT_FALSE(bipedJointName("Hips", untouched));
    EXPECT_FALSE(bipedJointName("rightarm", untouched));
    EXPECT_EQ(untouched, "keep");
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(q(BipedBoneNames23W[i]), q(BipedBoneNames23[i]));
        EXPECT_EQ(BipedBoneNames23[i].rfind("Bip001 ", 0), 0u);
    }
}

TEST(ExportNames, FbxWriterFormatBySubstring)
{
    // The list has an order of its own, so the result is a position in this list and not in
    // ExportFormatNames. No description contains name 4, and the search minds upper and lower
    // case: both give -1.
    const std::vector<std::string> descriptions = {"FBX 6.0 binary (*.fbx)", "FBX ascii (*.fbx)",
                                                   "FBX binary (*.fbx)", "FBX 6.0 ascii (*.fbx)"};
    EXPECT_EQ(fbxWriterFormatIndex(descriptions, ExportFormatNames[2]), 2);
    EXPECT_EQ(fbxWriterFormatIndex(descriptions, ExportFormatNames[3]), 1);
    EXPECT_EQ(fbxWriterFormatIndex(descriptions, ExportFormatNames[5]), 0);
    EXPECT_EQ(fbxWriterFormatIndex(descriptions, ExportFormatNames[4]), -1);
    EXPECT_EQ(fbxWriterFormatIndex(descriptions, "fbx binary"), -1);
    for (const auto& key : ExportRawBasicKeys13)
        EXPECT_EQ(key.rfind("ExportRawBasic/", 0), 0u);
}

TEST(StyleSheets, AssembledTexts)
{
    EXPECT_EQ(PushButtonStyleRadius5,
              "QPushButton{background-color:rgb(0, 122,204); color: white;   border-radius: 5px;  "
              "border: 0px groove gray; border-style: outset;font-size:15px;font:bold; }"
              "QPushButton:hover{background-color:rgb(0, 64,115); color: white;border-radius: 5px; }"
              "QPushButton:pressed{background-color:rgb(85, 170,255); border-style: inset;border-radius: 5px; }");
    EXPECT_EQ(ToolButtonStyleRadius1,
              "QToolButton{background-color:rgb(0, 122,204);color: white;   border-radius: 1px;  "
              "border: 0px groove gray; border-style: outset;font-size:15px;font:bold; }"
              "QToolButton:hover{background-color:rgb(0, 64,115); color: white;border-radius: 1px; }"
              "QToolButton:checked {\tbackground: #CCCCCC;}");
    // The radius variants differ from their siblings only in the radius.
    EXPECT_EQ(QString(PushButtonStyleRadius2).replace("radius: 2px", "radius: 1px"), PushButtonStyleRadius1);
    EXPECT_EQ(QString(ToolButtonStyleRadius5).replace("radius: 5px", "radius: 1px"), ToolButtonStyleRadius1);
    // These three sheets have no blank between the background colour and the text colour, unlike
    // PushButtonStyleRadius5, so that sheet does not turn into one of its siblings by swapping the
    // radius alone.
    for (const QString* sheet : {&PushButtonStyleRadius2, &PushButtonStyleRadius1, &ToolButtonStyleRadius5})
        EXPECT_TRUE(sheet->contains("rgb(0, 122,204);color: white;"));
    EXPECT_FALSE(ToolButtonStyleRadius5.contains("pressed"));
}
