/*
 * Drives the BVH writers against real files in a temporary folder and checks the text that comes
 * back, either byte by byte or through parseBvh. Each test opens a writer, sends one header call
 * per name in exportJointOrder(), then records its samples in that same order. close() has to come
 * before the file is read, because a writer destroyed while open removes its file. The expected
 * numbers pin down the conversion from model space to BVH: metres become centimetres and (x, y, z)
 * becomes (x, z, -y).
 */
#include "BvhParser.h"
#include "TestSupport.h"

#include "export/BVHFileWrite.h"
#include "export/BipedBVHFileWrite.h"
#include "export/ExportJoints.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The rest skeleton of the worked example: Hips (0, 0.0625, 1.0), the spine every 0.125 higher,
// RightShoulder (-0.125, 0.0625, 1.5); the other joints as in the default skeleton.
JointPositionTable exampleRestJoints()
{
    // Table indexes are not export order indexes: 0 to 7 run from Hips up to the end site above
    // Head, and RightShoulder sits at 12. The values are multiples of 1/16, which floats hold
    // exactly, so the expected offsets have no rounding noise.
    JointPositionTable joints = defaultRestJoints();
    for (int i = 0; i <= 7; ++i)
        joints[static_cast<size_t>(i)] = osg::Vec3f(0.f, 0.0625f, 1.0f + 0.125f * static_cast<float>(i));
    joints[12] = osg::Vec3f(-0.125f, 0.0625f, 1.5f);
    return joints;
}

// Splits on CR LF only, so a lone LF stays inside its line. The piece after the last break is kept
// even when empty, which means the result has one more entry than the text has breaks; empty text
// gives one empty line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// The hierarchy is built up over many calls, one per joint name, so the whole loop must run before
// the first sample is recorded. Interval and frame count are passed unchanged every time.
void writeHeaders(BVHFileWrite& w, const JointPositionTable& rest, double interval, int frames)
{
    for (const std::string& name : exportJointOrder())
        w.writeHeader(rest, name, true, interval, frames);
}

// One frame: Hips at hipPos, every bone the identity except those given.
void writeFrame(BVHFileWrite& w, const osg::Vec3f& hipPos,
                const std::map<std::string, osg::Quat>& rotations = {})
{
    // Samples go out in the order of the header calls, since a motion line holds bare numbers with
    // no joint names. A key in rotations that is not an export joint name is silently ignored.
    for (const std::string& name : exportJointOrder()) {
        BoneSample s(name);
        if (name == "Hips")
            s.position = hipPos;
        const auto it = rotations.find(name);
        if (it != rotations.end())
            s.rotation = it->second;
        w.recordData(s);
    }
}

// GoogleTest builds a new fixture for each test, so every test gets its own folder and file names
// may repeat between tests. The folder is deleted with the fixture.
class BvhWriterTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(BvhWriterTest, HeaderMatchesTheWorkedExampleByteForByte)
{
    BVHFileWrite w;
    ASSERT_TRUE(w.open(path("a.bvh")));
    // The frame count is only declared here: no frame is recorded, and close() is still expected
    // to succeed with 302 in the header.
    writeHeaders(w, exampleRestJoints(), 1.0 / 60.0, 302);
    ASSERT_TRUE(w.close());
    const std::string text = readAll(path("a.bvh"));
    const std::vector<std::string> lines = splitLines(text);
    // RightShoulder shows the offset rule: its parent Neck is at (0, 0.0625, 1.625), so the
    // difference (-0.125, 0, -0.125) becomes (-12.5, -12.5, 0) after the axis change and the scale
    // of 100.
    const std::vector<std::string> expected = {
        "HIERARCHY",
        "ROOT Hips",
        "{",
        "\tOFFSET 0.000000 100.000000 -6.250000",
        "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation",
        "\tJOINT Spine1",
        "\t{",
        "\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\tJOINT Spine2",
        "\t\t{",
        "\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\t\tJOINT Spine3",
        "\t\t\t{",
        "\t\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\t\t\tJOINT Spine4",
        "\t\t\t\t{",
        "\t\t\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\t\t\t\tJOINT Neck",
        "\t\t\t\t\t{",
        "\t\t\t\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\t\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\t\t\t\t\tJOINT Head",
        "\t\t\t\t\t\t{",
        "\t\t\t\t\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\t\t\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
        "\t\t\t\t\t\t\tEnd Site",
        "\t\t\t\t\t\t\t{",
        "\t\t\t\t\t\t\t\tOFFSET 0.000000 12.500000 0.000000",
        "\t\t\t\t\t\t\t}",
        "\t\t\t\t\t\t}",
        "\t\t\t\t\t\tJOINT RightShoulder",
        "\t\t\t\t\t\t{",
        "\t\t\t\t\t\t\tOFFSET -12.500000 -12.500000 0.000000",
        "\t\t\t\t\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation",
    };
    ASSERT_GT(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    ASSERT_GE(lines.size(), 3u);
    // With no motion lines the header's tail is also the end of the file, so the last three lines
    // can be counted from the back. 1/60 prints as 0.016667.
    EXPECT_EQ(lines[lines.size() - 3], "MOTION");
    EXPECT_EQ(lines[lines.size() - 2], "Frames: 302");
    EXPECT_EQ(lines[lines.size() - 1], "Frame Time: 0.016667");
    // CR LF everywhere, no lone LF, ends without a line break.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    size_t lf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            ++lf;
            ASSERT_EQ(text[i - 1], '\r');
        }
    EXPECT_EQ(lf + 1, lines.size());
    EXPECT_NE(text.back(), '\n');
}

TEST_F(BvhWriterTest, MotionValuesOfTheWorkedExample)
{
    const double d = 3.141592653589793 / 180.0;
    struct Case
    {
        const char* what;
        osg::Quat rotation;
        const char* text;
    };
    // Columns are Z, X, Y. A model X turn lands in the second column, a model Z turn in the third,
    // and a model Y turn in the first with its sign flipped, because BVH Z is model -Y. The minus
    // signs on zeros are part of the expected text.
    const Case cases[] = {
        {"identity", osg::Quat(), "-0.000000 0.000000 -0.000000 "},
        {"30 about X", osg::Quat(30 * d, osg::X_AXIS), "-0.000000 30.000000 -0.000000 "},
        {"90 about Z", osg::Quat(90 * d, osg::Z_AXIS), "-0.000000 0.000000 90.000000 "},
        {"30 about Y", osg::Quat(30 * d, osg::Y_AXIS), "-30.000000 0.000000 -0.000000 "},
    };
    for (const Case& c : cases) {
        BVHFileWrite w;
        ASSERT_TRUE(w.open(path("m.bvh")));
        writeHeaders(w, exampleRestJoints(), 1.0 / 60.0, 1);
        writeFrame(w, osg::Vec3f(0.f, 0.0625f, 1.0f), {{"Spine1", c.rotation}});
        ASSERT_TRUE(w.close());
        const std::string text = readAll(path("m.bvh"));
        // The file ends without a line break, so what follows the last CR LF is the single motion
        // line.
        const std::string line = text.substr(text.rfind("\r\n") + 2);
        const std::string expected = std::string("0.000000 100.000000 -6.250000 ") +
                                     "-0.000000 0.000000 -0.000000 " + c.text;
        EXPECT_EQ(line.substr(0, expected.size()), expected) << c.what;
        // Every value is followed by a space, the last one too, so spaces count values: 6 for the
        // root plus 3 for each of the other 52 joints makes 162.
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 162) << c.what;
    }
}

TEST_F(BvhWriterTest, SpineBeforeAnyHipsWritesTheZeroRootAndNegativeZeroOffsets)
{
    JointPositionTable rest = exampleRestJoints();
    rest[0] = osg::Vec3f(0.f, 0.f, 1.f);   // model y 0: third root offset value is -0
    BVHFileWrite w;
    ASSERT_TRUE(w.open(path("z.bvh")));
    writeHeaders(w, rest, 0.04, 1);
    // Spine has no JOINT of its own in the file; its record completes the root's six values. With
    // no Hips sample before it, the position part is written as plain zeros.
    BoneSample spine("Spine");
    w.recordData(spine);
    ASSERT_TRUE(w.close());
    const std::string text = readAll(path("z.bvh"));
    EXPECT_NE(text.find("\tOFFSET 0.000000 100.000000 -0.000000\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "0.000000 0.000000 0.000000 -0.000000 0.000000 -0.000000 ");
}

TEST_F(BvhWriterTest, ParserReadsBackEveryFrame)
{
    BVHFileWrite w;
    ASSERT_TRUE(w.open(path("p.bvh")));
    const int frames = 5;
    writeHeaders(w, defaultRestJoints(), 1.0 / 30.0, frames);
    for (int f = 0; f < frames; ++f)
        writeFrame(w, osg::Vec3f(0.1f * f, 0.f, 1.f), {{"LeftArm", osg::Quat(0.2 * f, osg::Y_AXIS)}});
    ASSERT_TRUE(w.close());
    EXPECT_EQ(w.motionLineCount(), frames);
    const ParsedBvh bvh = parseBvh(readAll(path("p.bvh")));
    ASSERT_TRUE(bvh.ok) << bvh.error;
    // The export order has 54 names but the file 53 joints, because Spine is folded into the root.
    // The 13 end sites close the open chains: the head, ten fingers and two toes.
    EXPECT_EQ(bvh.jointNames.size(), 53u);
    EXPECT_EQ(bvh.endSites, 13);
    EXPECT_EQ(bvh.channels, 162);
    EXPECT_EQ(bvh.declaredFrames, frames);
    ASSERT_EQ(bvh.frames.size(), static_cast<size_t>(frames));
    for (const auto& frame : bvh.frames)
        EXPECT_EQ(frame.size(), 162u);
    EXPECT_NEAR(bvh.frames[3][0], 30.0, 1e-4);   // root x in centimetres
}

TEST_F(BvhWriterTest, UnopenableFileWritesNothingAndReportsIt)
{
    BVHFileWrite w;
    EXPECT_FALSE(w.open(path("no/such/folder/x.bvh")));
    EXPECT_FALSE(w.errorText().empty());
    // After a failed open() the remaining calls must be harmless, and close() even returns true. A
    // caller therefore has to check open() itself, as close() does not report the failure.
    writeHeaders(w, defaultRestJoints(), 0.1, 1);
    writeFrame(w, osg::Vec3f());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.headerWritten());
}

TEST_F(BvhWriterTest, DestroyedWhileOpenOrAbortedLeavesNoFile)
{
    {
        // The inner scope makes the destructor run without close(), which must remove the
        // half-written file.
        BVHFileWrite w;
        ASSERT_TRUE(w.open(path("d.bvh")));
        writeHeaders(w, defaultRestJoints(), 0.1, 1);
    }
    EXPECT_FALSE(fileExists(path("d.bvh")));
    BVHFileWrite w;
    ASSERT_TRUE(w.open(path("e.bvh")));
    w.abort();
    EXPECT_FALSE(fileExists(path("e.bvh")));
}

TEST_F(BvhWriterTest, BipedNamesAndWristTurns)
{
    BipedBVHFileWrite w;
    ASSERT_TRUE(w.open(path("b.bvh")));
    writeHeaders(w, defaultRestJoints(), 1.0 / 60.0, 2);
    writeFrame(w, osg::Vec3f(0.f, 0.f, 1.f));
    const double d = 3.141592653589793 / 180.0;
    // Frame 1 turns only the left wrist, so it can be compared with the identity pose of frame 0.
    writeFrame(w, osg::Vec3f(0.f, 0.f, 1.f), {{"LeftHand", osg::Quat(30 * d, osg::X_AXIS)}});
    ASSERT_TRUE(w.close());
    const std::string text = readAll(path("b.bvh"));
    const ParsedBvh bvh = parseBvh(text);
    ASSERT_TRUE(bvh.ok) << bvh.error;
    const std::vector<std::string> expectedNames = {
        "Hips", "Chest", "Chest2", "Chest3", "Chest4", "Neck", "Head",
        "RightCollar", "RightShoulder", "RightElbow", "RightWrist",
        "RightFinger0", "RightFinger01", "RightFinger02", "RightFinger1", "RightFinger11", "RightFinger12",
        "RightFinger2", "RightFinger21", "RightFinger22", "RightFinger3", "RightFinger31", "RightFinger32",
        "RightFinger4", "RightFinger41", "RightFinger42",
        "LeftCollar", "LeftShoulder", "LeftElbow", "LeftWrist",
        "LeftFinger0", "LeftFinger01", "LeftFinger02", "LeftFinger1", "LeftFinger11", "LeftFinger12",
        "LeftFinger2", "LeftFinger21", "LeftFinger22", "LeftFinger3", "LeftFinger31", "LeftFinger32",
        "LeftFinger4", "LeftFinger41", "LeftFinger42",
        "RightHip", "RightKnee", "RightAnkle", "RightToe", "LeftHip", "LeftKnee", "LeftAnkle", "LeftToe"};
    EXPECT_EQ(bvh.jointNames, expectedNames);
    // The trailing CR LF makes this match whole names only, so the expected RightToe cannot be
    // mistaken for RightToeBase.
    for (const char* rigName : {"Spine1", "RightForeArm", "LeftHandThumb1", "RightToeBase"})
        EXPECT_EQ(text.find(std::string("JOINT ") + rigName + "\r\n"), std::string::npos) << rigName;

    // Values: 3 root values, then 3 per joint in the order above.
    auto angles = [&](const std::vector<double>& frame, const std::string& joint) {
        // LeftWrist has index 29, so its angles are values 90 to 92 of the frame. The joint must
        // be in expectedNames, or the range would start past the end of the frame.
        const size_t i = static_cast<size_t>(std::find(expectedNames.begin(), expectedNames.end(), joint) -
                                             expectedNames.begin());
        return std::vector<double>(frame.begin() + 3 + 3 * i, frame.begin() + 6 + 3 * i);
    };
    ASSERT_EQ(bvh.frames.size(), 2u);
    EXPECT_EQ(angles(bvh.frames[0], "LeftWrist"), (std::vector<double>{90, 0, 0}));
    EXPECT_EQ(angles(bvh.frames[0], "RightWrist"), (std::vector<double>{-90, 0, 0}));
    EXPECT_EQ(angles(bvh.frames[0], "LeftElbow"), (std::vector<double>{0, 0, 0}));
    // The wrist's fixed 90 degree turn stays in the first column, while the 30 degree X turn
    // appears as -30 in the third column instead of 30 in the second.
    EXPECT_EQ(angles(bvh.frames[1], "LeftWrist"), (std::vector<double>{90, 0, -30}));
    // Exact texts of the identity first frame.
    const std::string firstLine = splitLines(text)[splitLines(text).size() - 2];
    // The parsed comparison above treats -0 and 0 as equal, so the signs are checked in the text.
    // The leading space keeps 90 from matching inside -90.
    EXPECT_NE(firstLine.find(" 90.000000 0.000000 -0.000000 "), std::string::npos);
    EXPECT_NE(firstLine.find(" -90.000000 0.000000 -0.000000 "), std::string::npos);
}

} // namespace
