/*
 * Pins what the settings reader returns for given ini text: its defaults, stored values, and how
 * odd or unrecognised text is taken. A test writes the file through the fixture, then builds a
 * ConfigReadWrite and calls its getters, in that order. Plain getters return a value, while
 * getExportRawBasic fills a struct the caller passes in, so the tests preset that struct to tell
 * values that were written from values left alone. Loops over several texts move to a fresh file
 * for each one.
 */
#include "SettingsFixture.h"

#include "core/ConfigReadWrite.h"

#include <QDir>

namespace {

using ConfigReadWriteTest = SettingsFixture;

TEST_F(ConfigReadWriteTest, DefaultPathIsRelativeToTheCurrentFolder)
{
    // An empty path selects the built-in relative one, so the result depends on the folder the
    // program runs in.
    ConfigReadWrite::setSettingsFilePath(QString());
    EXPECT_EQ(ConfigReadWrite::settingsFilePath(), QString("./Resources/config.ini"));
}

TEST_F(ConfigReadWriteTest, EmptyFileGivesDefaultsAndStaysEmpty)
{
    // The file exists but holds no keys, unlike the missing file of the next test.
    writeIni("");
    {
        // The reader goes out of scope before the file is read back, so anything it stored on
        // destruction would show too.
        ConfigReadWrite c;
        EXPECT_EQ(c.getUe4SkeletonTemplateAposeArmAngle(), 45);
        EXPECT_EQ(c.getUe4SkeletonTemplate(), 0);
        EXPECT_EQ(c.getUnity3DSkeletonTemplateAposeArmAngle(), 45);
        EXPECT_EQ(c.getUnity3DSkeletonTemplate(), 0);
        EXPECT_EQ(c.getSteamVRAutoBootCmd(), QString("steam://rungameid/250820"));
        EXPECT_FALSE(c.getSteamVRAutoBoot());
        EXPECT_EQ(c.getLiveSuitNameRule(), 1);

        // These fields are preset to the opposite of the expected defaults, so a field that the
        // getter skipped fails its check.
        ExportRawBasicConfig r;
        r.exportFlag = false;
        r.axisOrder = 0;
        r.timeStamp = false;
        r.rawAttitudeQuat = true;
        r.skeletonCoord53 = true;
        r.centreOfMass = false;
        c.getExportRawBasic(r);
        EXPECT_TRUE(r.exportFlag);
        // 4 is ZXY, counting from 0 in the order list of ChoiceAndAxisOrderTexts.
        EXPECT_EQ(r.axisOrder, 4);
        EXPECT_TRUE(r.timeStamp);
        EXPECT_FALSE(r.rawAttitudeQuat);
        EXPECT_TRUE(r.rawAttitudeEuler);
        EXPECT_TRUE(r.rawAccel && r.rawLAccel && r.rawGyro && r.rawMag);
        EXPECT_FALSE(r.skeleton53Quat);
        EXPECT_TRUE(r.skeleton53Euler);
        EXPECT_FALSE(r.joint52Quat);
        EXPECT_TRUE(r.joint52Euler);
        EXPECT_FALSE(r.skeletonCoord53);
        EXPECT_FALSE(r.jointVectorAngle52);
        EXPECT_TRUE(r.centreOfMass);
    }
    // Asking for a default must not store it.
    EXPECT_EQ(readIni(), QByteArray());
}

TEST_F(ConfigReadWriteTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    {
        // Closed before the check below, so a file created late, on destruction, would be noticed.
        ConfigReadWrite c;
        EXPECT_EQ(c.getLiveSuitNameRule(), 1);
        ExportRawBasicConfig r;
        c.getExportRawBasic(r);
        EXPECT_EQ(r.axisOrder, 4);
    }
    EXPECT_FALSE(QFile::exists(iniPath));
}

TEST_F(ConfigReadWriteTest, UnreadableFileGivesDefaults)
{
    // A folder in place of the file cannot be read as settings.
    ASSERT_TRUE(QDir().mkpath(iniPath));
    ConfigReadWrite c;
    EXPECT_EQ(c.getUe4SkeletonTemplateAposeArmAngle(), 45);
    EXPECT_EQ(c.getLiveSuitNameRule(), 1);
}

TEST_F(ConfigReadWriteTest, StoredValuesAreRead)
{
    // Every value differs from its default, for instance angles of 30 and 60 against 45, so a key
    // that was not read cannot pass. The command is quoted because it contains a comma.
    writeIni("[PreDefinedUDPTxRule]\nue4SkeletonTemplateAposeArmAngle=30\nue4SkeletonTemplate=5\n"
             "unity3DSkeletonTemplateAposeArmAngle=60\nunity3DSkeletonTemplate=2\n"
             "[SteamVR]\nautoBoot=true\nautoBootCmd=\"C:/Program Files/Steam/steam.exe -applaunch 250820, now\"\n"
             "[SoftSetting]\nLiveSuitNameRule=0\n");
    ConfigReadWrite c;
    EXPECT_EQ(c.getUe4SkeletonTemplateAposeArmAngle(), 30);
    EXPECT_EQ(c.getUe4SkeletonTemplate(), 5);
    EXPECT_EQ(c.getUnity3DSkeletonTemplateAposeArmAngle(), 60);
    EXPECT_EQ(c.getUnity3DSkeletonTemplate(), 2);
    EXPECT_TRUE(c.getSteamVRAutoBoot());
    EXPECT_EQ(c.getSteamVRAutoBootCmd(), QString("C:/Program Files/Steam/steam.exe -applaunch 250820, now"));
    EXPECT_EQ(c.getLiveSuitNameRule(), 0);
}

TEST_F(ConfigReadWriteTest, UnquotedTextWithCommasStaysOneText)
{
    // QSettings splits an unquoted value at its commas into a list, and a list of several entries
    // turns into an empty string when read as text. The getter has to put the pieces together
    // again.
    writeIni("[SteamVR]\nautoBootCmd=a,b,c\n");
    ConfigReadWrite c;
    EXPECT_EQ(c.getSteamVRAutoBootCmd(), QString("a,b,c"));
}

// Text-to-bool for the flag keys: stored text -> value.
TEST_F(ConfigReadWriteTest, FlagTexts)
{
    // Empty text, "0" and "false" in any letter case are false; other text such as "yes" is true.
    // A key that is present but empty therefore gives false, while a missing key gives the
    // default, true.
    const struct
    {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"1", true}, {"yes", true}, {"TRUE", true}, {"false", false},
                 {"FaLsE", false}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        // Keeps the text of the previous case out of this read.
        useFreshIni();
        writeIni(QByteArray("[ExportRawBasic]\nTimeStamp=") + c.text + "\nCoM=" + c.text + "\n");
        ConfigReadWrite cfg;
        ExportRawBasicConfig r;
        cfg.getExportRawBasic(r);
        EXPECT_EQ(r.timeStamp, c.value) << c.text;
        EXPECT_EQ(r.centreOfMass, c.value) << c.text;
    }
}

// Choice keys and axis orders: unrecognised text keeps the caller's values.
TEST_F(ConfigReadWriteTest, ChoiceAndAxisOrderTexts)
{
    const struct
    {
        const char* text;
        bool quat, euler;
    } choices[] = {{"None", false, false}, {"Quat", true, false}, {"Euler", false, true},
                   {"quat", true, true} /* unrecognised: caller's (true, true) kept */};
    for (const auto& c : choices) {
        useFreshIni();
        writeIni(QByteArray("[ExportRawBasic]\nRawAttitude=") + c.text + "\nSkeleton53=" + c.text +
                 "\nJoint52=" + c.text + "\n");
        ConfigReadWrite cfg;
        ExportRawBasicConfig r;
        // Both flags set is a pair that none of the recognised texts produces, so finding it
        // afterwards proves that the caller's values were kept.
        r.rawAttitudeQuat = r.rawAttitudeEuler = true;
        r.skeleton53Quat = r.skeleton53Euler = true;
        r.joint52Quat = r.joint52Euler = true;
        cfg.getExportRawBasic(r);
        EXPECT_EQ(r.rawAttitudeQuat, c.quat) << c.text;
        EXPECT_EQ(r.rawAttitudeEuler, c.euler) << c.text;
        EXPECT_EQ(r.skeleton53Quat, c.quat) << c.text;
        EXPECT_EQ(r.skeleton53Euler, c.euler) << c.text;
        EXPECT_EQ(r.joint52Quat, c.quat) << c.text;
        EXPECT_EQ(r.joint52Euler, c.euler) << c.text;
    }
    const char* orders[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    // The position in the list is the number expected in axisOrder: "XYZ" gives 0 and "ZYX" gives
    // 5.
    for (int i = 0; i < 6; ++i) {
        useFreshIni();
        writeIni(QByteArray("[ExportRawBasic]\nAxisOrder=") + orders[i] + "\n");
        ConfigReadWrite cfg;
        ExportRawBasicConfig r;
        // Outside 0 to 5, so a match can only come from the file.
        r.axisOrder = 99;
        cfg.getExportRawBasic(r);
        EXPECT_EQ(r.axisOrder, i);
    }
    useFreshIni();
    // The names are case-sensitive. The lower-case "zxy" is not recognised and leaves the caller's
    // 2, rather than the 4 that a missing key gives.
    writeIni("[ExportRawBasic]\nAxisOrder=zxy\nExport=false\n");
    ConfigReadWrite cfg;
    ExportRawBasicConfig r;
    r.axisOrder = 2;
    r.exportFlag = false;
    cfg.getExportRawBasic(r);
    EXPECT_EQ(r.axisOrder, 2);
    // True although both the stored text and the caller's value are false.
    EXPECT_TRUE(r.exportFlag);
}

// "View/MultiSamples": stored text -> samples of the 3D views.
TEST_F(ConfigReadWriteTest, ViewMultiSamples)
{
    {
        ConfigReadWrite c;
        EXPECT_EQ(c.getViewMultiSamples(), 4) << "no file";
    }
    const struct
    {
        const char* text;
        // Numbers are limited to 0 to 8, so 9 becomes 8 and -1 becomes 0; text that is not a
        // number, or is empty, gives the default 4.
        int samples;
    } cases[] = {{"0", 0}, {"2", 2}, {"8", 8}, {"9", 8}, {"-1", 0}, {"many", 4}, {"", 4}};
    for (const auto& c : cases) {
        useFreshIni();
        writeIni(QByteArray("[View]\nMultiSamples=") + c.text + "\n");
        ConfigReadWrite config;
        EXPECT_EQ(config.getViewMultiSamples(), c.samples) << c.text;
    }
}

}  // namespace
