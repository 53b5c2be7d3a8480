// Paths and take naming, the take folder, vocabularies and the start-up globals.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "QtPrinters.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StartupGlobals.h"
#include "core/tables/Vocabularies.h"

// A take path is folder, date and time as yyyyMMdd_HHmmss, actor name and .RAW; a companion path
// puts another suffix in place of RAW.
TEST(ResourcePaths, TakeNameAndCompanions)
{
    const QDateTime when(QDate(2022, 8, 16), QTime(10, 15, 0));
    const std::string take = newTakePath("./takes/", when, "Actor1");
    EXPECT_EQ(take, "./takes/20220816_101500_Actor1.RAW");
    EXPECT_EQ(newTakePath("./takes", when, "Actor1"), take); // folder without trailing "/"
    // Both kinds of slash and the line break each turn into one underscore, so an actor name
    // cannot lead out of the take folder; the dots stay, as without separators they are plain file
    // name characters.
    EXPECT_EQ(newTakePath("./takes/", when, "../../etc/x\\y\n"), "./takes/20220816_101500_.._.._etc_x_y_.RAW");
    EXPECT_EQ(newTakePath("./takes/", when, "演员1"), "./takes/20220816_101500_演员1.RAW");
    EXPECT_EQ(companionFilePath(take, VideoFileSuffix), "./takes/20220816_101500_Actor1.avi");
    EXPECT_EQ(companionFilePath(take, CsvFileSuffix), "./takes/20220816_101500_Actor1.csv");
    EXPECT_EQ(companionFilePath(QString::fromStdString(take), "TRE"), "./takes/20220816_101500_Actor1.TRE");
    EXPECT_EQ(companionFilePath(std::string("ab"), "csv"), "abcsv");
    EXPECT_EQ(resourcePath(ConfigFilePath), "./Resources/config.ini");
    EXPECT_EQ(WindowIconPath, "./Resources/Images/Daktilune.ico");
    EXPECT_EQ(WindowPictureIconPath, "./Resources/Images/Daktilune.png");
    EXPECT_EQ("PackageFiles/" + VideoFileSuffix, "PackageFiles/avi");
}

TEST(ResourcePaths, StartupFolderAndManifest)
{
    EXPECT_EQ(startupTakeFolder(""), "./ExportAnimation/");
    EXPECT_EQ(startupTakeFolder("/data/takes/"), "/data/takes/");
    EXPECT_EQ(startupTakeFolder("/data/takes"), "/data/takes/");
    // The manifest path hangs on the folder of the executable, not on the working directory: the
    // program name is cut off and backslashes become forward slashes.
    EXPECT_EQ(vrActionManifestAbsolutePath("/opt/kino/bin/kinovara"),
              "/opt/kino/bin/Resources/openvr-binding-files/openvr_tracking_example_actions.json");
    EXPECT_EQ(vrActionManifestAbsolutePath("C:\\kino\\kinovara.exe"),
              "C:/kino/Resources/openvr-binding-files/openvr_tracking_example_actions.json");
}

TEST(ResourcePaths, TakeFolderIsNormalisedAndSafeToReadFromOtherThreads)
{
    setTakeFolder("/tmp/a");
    EXPECT_EQ(TakeFolder(), "/tmp/a/");
    EXPECT_EQ(takeFolderFilePath("run.log"), "/tmp/a/run.log");
    setTakeFolder("/tmp/b/");
    EXPECT_EQ(TakeFolder(), "/tmp/b/");

    // A read that met a half-finished write could yield a third text. The folder is /tmp/b/ when
    // the reader starts, so even a read before the first write below sees one of the two allowed
    // values.
    std::atomic<bool> bad{false};
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            const QString f = TakeFolder();
            if (f != "/tmp/a/" && f != "/tmp/b/")
                bad = true;
        }
    });
    for (int i = 0; i < 2000; ++i)
        setTakeFolder(i % 2 ? "/tmp/a" : "/tmp/b/");
    reader.join();
    EXPECT_FALSE(bad);
    // An empty folder stays empty instead of turning into "/", which would name the root folder.
    setTakeFolder("");
    EXPECT_EQ(TakeFolder(), "");
}

TEST(Vocabularies, RotationOrdersLegendsAndPlotTypes)
{
    // The odd start value makes a write visible: success replaces -7 by the position 3, while the
    // lower-case text is refused and leaves the 3 in place.
    int order = -7;
    EXPECT_TRUE(rotationOrderFromText("YZX", order));
    EXPECT_EQ(order, 3);
    EXPECT_FALSE(rotationOrderFromText("zxy", order));
    EXPECT_EQ(order, 3);
    EXPECT_EQ(rotationOrderText(4), "ZXY");
    EXPECT_EQ(rotationOrderText(6), "");

    // Signed forms put a blank where a negative number has its minus, so the text keeps its width
    // when the sign changes: both X texts are 10 characters long.
    EXPECT_EQ(plotLegendText(PlotAccelLabels[0], 0.5, PlotValueForm::Signed3), "  X  0.500");
    EXPECT_EQ(plotLegendText(PlotAccelLabels[0], -0.5, PlotValueForm::Signed3), "  X -0.500");
    EXPECT_EQ(plotLegendText(PlotQuatLabels[0], 1.0, PlotValueForm::Signed4), "W  1.0000");
    EXPECT_EQ(plotLegendText(PlotQuatLabels[0], -0.25, PlotValueForm::Signed4), "W -0.2500");
    EXPECT_EQ(plotLegendText(PlotPressureLabel[0], 100800.25, PlotValueForm::Pressure4), " 100800.2500");

    // The inner pair holds the plot type for flag false and for flag true. For the known parents
    // the two differ by 27, for example 19 and 46; an unknown parent gives -1 both times.
    const std::pair<const char*, std::pair<int, int>> parents[] = {
        {"Kinematics", {19, 46}}, {"RightHand", {21, 48}}, {"LeftHand", {20, 47}},
        {"Right Wrist", {24, 51}}, {"Left Wrist", {23, 50}}, {"Joints", {22, 49}},
        {"Center of Mass", {27, 54}}, {"SensorRelative", {28, 55}}, {"Head", {-1, -1}}};
    for (const auto& p : parents) {
        EXPECT_EQ(kinePlotTypeForParent(p.first, false), p.second.first) << p.first;
        EXPECT_EQ(kinePlotTypeForParent(p.first, true), p.second.second) << p.first;
    }
    EXPECT_EQ(PoseTemplateNames[4], "Mixamo");
    EXPECT_EQ(PoseTemplateFullNames[4], "Adobe Mixamo");
    for (int i : {0, 1, 2, 3, 5})
        EXPECT_EQ(PoseTemplateNames[i], PoseTemplateFullNames[i]);
}

TEST(TrackerDeviceInfo, DefaultsAndWireBytes)
{
    const TrackerDeviceInfo info;
    unsigned char bytes[TrackerDeviceInfo::WireSize];
    info.toBytes(bytes);
    unsigned char expected[244] = {};
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
    // The quaternion starts at byte 1 with x, so w sits at 1 + 3 * 4 = 13. A default record thus
    // holds the identity rotation and not four zeros. Floats are little-endian, lowest byte first.
    std::memcpy(expected + 13, one, 4);                      // quatW
    expected[29] = 4;                                        // rotation order ZXY
    std::memset(expected + 87, 0xFF, 4);                     // activity level -1
    EXPECT_EQ(std::memcmp(bytes, expected, 244), 0);
    // Here the raw memory of the entries is compared, without toBytes, so the struct layout itself
    // must equal the wire layout, with no padding between fields.
    for (const TrackerDeviceInfo& entry : TrackerDevices16)
        EXPECT_EQ(std::memcmp(&entry, expected, 244), 0);

    // A hand-built record reads back field by field.
    unsigned char wire[245] = {};
    wire[0] = 1;
    const float x = 0.5f, battery = 0.75f;
    std::memcpy(wire + 1, &x, 4);
    std::memcpy(wire + 74, &battery, 4);
    const uint64_t firmware = 0x0102030405060708ull;
    std::memcpy(wire + 78, &firmware, 8);
    wire[91] = 3;
    wire[95] = 12;
    std::memcpy(wire + 99, "LHR-12345678", 12);
    std::memcpy(wire + 116, "rev-b", 5);
    // Packed fields are read by value (unary +), never bound to a reference.
    TrackerDeviceInfo read;
    // The buffer has 245 bytes, one more than a record, so input that is too long is accepted and
    // just its first 244 bytes count.
    ASSERT_TRUE(TrackerDeviceInfo::fromBytes(wire, sizeof wire, read));
    EXPECT_EQ(+read.newPose, 1);
    EXPECT_EQ(+read.quatX, 0.5f);
    EXPECT_EQ(+read.quatW, 0.0f);
    EXPECT_EQ(+read.battery, 0.75f);
    EXPECT_EQ(+read.firmwareVersion, firmware);
    EXPECT_EQ(+read.deviceClass, 3);
    EXPECT_EQ(+read.serialLength, 12);
    EXPECT_EQ(std::string(read.serial, 12), "LHR-12345678");
    EXPECT_STREQ(read.hardwareRevision, "rev-b");
    unsigned char back[244];
    read.toBytes(back);
    EXPECT_EQ(std::memcmp(back, wire, 244), 0);

    // One byte too few or a null pointer is refused, and the output keeps its defaults: w is still
    // 1 rather than the 0 held in the buffer.
    TrackerDeviceInfo untouched;
    EXPECT_FALSE(TrackerDeviceInfo::fromBytes(wire, 243, untouched));
    EXPECT_FALSE(TrackerDeviceInfo::fromBytes(nullptr, 244, untouched));
    EXPECT_EQ(+untouched.quatW, 1.0f);
}

TEST(StartupGlobals, LatencyRecordAndLayoutRule)
{
    LatencyTimers timers;
    for (double v : {timers.decodeUs, timers.decodeMs, timers.handOffUs, timers.handOffMs, timers.intakeUs,
                     timers.intakeMs, timers.prevPoseUs, timers.prevPoseMs, timers.poseUs, timers.poseMs})
        EXPECT_EQ(v, 0.0);
    // The begin stamp must be set first. markLatencyEnd takes the end stamp and stores the same
    // interval in microseconds and milliseconds of the record it is given, so the global record
    // stays at zero.
    timers.poseBegin.setStartTick();
    markLatencyEnd(timers.poseBegin, timers.poseEnd, timers.poseUs, timers.poseMs);
    EXPECT_GE(timers.poseUs, 0.0);
    EXPECT_NEAR(timers.poseUs, timers.poseMs * 1000.0, 1e-6);
    EXPECT_EQ(LatencyTimerRecord.poseMs, 0.0);

    EXPECT_TRUE(LostFrameLayoutRect.isNull());
    EXPECT_FALSE(layoutRectChanged(QRect(), LostFrameLayoutRect));
    EXPECT_TRUE(layoutRectChanged(QRect(0, 0, 10, 10), LostFrameLayoutRect));
    EXPECT_FALSE(layoutRectChanged(QRect(1, 2, 3, 4), QRect(1, 2, 3, 4)));
    // Both limits belong to the allowed range: exactly 10.0 and 150.0 still pass, and a value just
    // above trips.
    EXPECT_FALSE(poseStepTimedOut(10.0));
    EXPECT_TRUE(poseStepTimedOut(10.001));
    EXPECT_FALSE(poseStepGapTooLong(150.0));
    EXPECT_TRUE(poseStepGapTooLong(150.5));

    EXPECT_EQ(UnitAxisZ, osg::Vec3f(0, 0, 1));
    EXPECT_EQ(UnitAxisX, osg::Vec3f(1, 0, 0));
    EXPECT_EQ(MiddleDotChar.unicode(), 183);
    EXPECT_EQ(MultiplicationSignChar.unicode(), 215);
}

TEST(ActorColors, TextIsWhiteExactlyOnTheDarkColours)
{
    for (int i = 0; i < ActorColorCount; ++i) {
        const auto& c = actorColorTable[static_cast<std::size_t>(i)];
        const auto& t = actorTextColorTable[static_cast<std::size_t>(i)];
        // Weighted brightness decides the text colour: below 75 white, else black. Entry 5 gives
        // 0.299 * 246 + 0.587 * 164 + 0.114 * 21 = 172.2, so its text is black.
        const double luminance = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        const bool white = t == ActorColorEntry{255, 255, 255, 0};
        EXPECT_EQ(white, luminance < 75.0) << i;
        EXPECT_TRUE(white || t == (ActorColorEntry{0, 0, 0, 0})) << i;
        EXPECT_EQ(c[3], 0) << i;
    }
    EXPECT_EQ(actorColorTable[5], (ActorColorEntry{246, 164, 21, 0}));
    EXPECT_FALSE(isActorColorIndex(-1));
    EXPECT_FALSE(isActorColorIndex(23));
}
