// Exports under every skeleton naming, in metres and with our Z up: the joints take the naming's
// names, the motion stays the take's, and converting the lengths and axes back gives the joint
// positions of the default export.
#include "BvhParser.h"
#include "ScratchExport.h"

#include "export/ExportJoints.h"

#include <cmath>

namespace {

// A naming added to the enum must be added here by hand to be tested.
constexpr SkeletonNaming kNamings[] = {SkeletonNaming::Own, SkeletonNaming::Unity, SkeletonNaming::Mixamo,
                                       SkeletonNaming::Mannequin};

// Names in bone index order, the order in which the exported hierarchy must list its joints.
std::vector<std::string> boneNames(SkeletonNaming naming)
{
    std::vector<std::string> names;
    for (int bone = 0; bone < SkeletonBoneCount; ++bone)
        names.push_back(skeletonBoneName(naming, bone));
    return names;
}

// Everything from the MOTION keyword on. The hierarchy before it contains the joint names, so only
// this part can be equal between namings.
std::string motionText(const std::string& bvh)
{
    const size_t at = bvh.find("MOTION");
    return at == std::string::npos ? std::string() : bvh.substr(at);
}

// Column-vector rotation matrices.
using Mat3 = std::array<std::array<double, 3>, 3>;
using Vec3 = std::array<double, 3>;

// The product applies b first and then a, as usual with column vectors.
Mat3 product(const Mat3& a, const Mat3& b)
{
    // The braces set the matrix to zero, which the sums below need as their start.
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Vec3 rotated(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Turns counter-clockwise about the axis: 'Z' with 90 degrees takes (1, 0, 0) to (0, 1, 0). A
// letter other than X or Y is taken as Z.
Mat3 axisRotation(char axis, double degrees)
{
    const double a = degrees * 3.141592653589793 / 180.0, c = std::cos(a), s = std::sin(a);
    if (axis == 'X')
        return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (axis == 'Y')
        return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// World positions of every joint of one frame, as a BVH player poses them.
std::vector<Vec3> jointPositions(const ParsedBvh& bvh, size_t frame)
{
    std::vector<Vec3> positions(bvh.joints.size());
    std::vector<Mat3> rotations(bvh.joints.size());
    const std::vector<double>& values = bvh.frames.at(frame);
    // Runs through the frame's values across all joints, because a BVH line lists them in
    // hierarchy order without separators.
    size_t next = 0;
    for (size_t j = 0; j < bvh.joints.size(); ++j) {
        const ParsedBvhJoint& joint = bvh.joints[j];
        // Position channels are added to the offset; they do not replace it.
        Vec3 position = joint.offset;
        Mat3 rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        // Channels are applied in the order the file names them, so Z X Y builds Rz * Rx * Ry. The
        // first letter selects the component: 'Y' - 'X' is 1.
        for (const std::string& channel : joint.channels) {
            const double v = values.at(next++);
            if (channel.find("position") != std::string::npos)
                position[static_cast<size_t>(channel[0] - 'X')] += v;
            else
                rotation = product(rotation, axisRotation(channel[0], v));
        }
        // The parent's world pose must already be known, so joints have to come after their
        // parents. The position is turned by the parent's rotation only; a joint's own rotation
        // moves its children, not itself.
        if (joint.parent >= 0) {
            const size_t p = static_cast<size_t>(joint.parent);
            const Vec3 d = rotated(rotations[p], position);
            position = {positions[p][0] + d[0], positions[p][1] + d[1], positions[p][2] + d[2]};
            rotation = product(rotations[p], rotation);
        }
        positions[j] = position;
        rotations[j] = rotation;
    }
    return positions;
}

class NamingExportTest : public ScratchExportTest
{
protected:
    // Exports take type 0 and parses it. A parse error is reported but the result is still
    // returned, so callers check sizes before they index. The raw bytes go to text when a caller
    // wants to compare whole files.
    ParsedBvh exportBvh(const std::string& name, const ExportOptions& options, std::string* text = nullptr)
    {
        const std::string file = exportTake(0, name, options);
        const std::string bytes = readAll(file);
        if (text)
            *text = bytes;
        ParsedBvh bvh = parseBvh(bytes);
        EXPECT_TRUE(bvh.ok) << name << ": " << bvh.error;
        return bvh;
    }
};

// Ties two numberings together: the export order has Hips in front, which has no bone, so the
// joint at place i is bone i - 1. Unknown names give -1 as well, the same answer as Hips.
TEST(ExportJointBones, FollowTheOrderOfTheNamings)
{
    const auto& order = exportJointOrder();
    ASSERT_EQ(order.size(), static_cast<size_t>(SkeletonBoneCount + 1));
    EXPECT_EQ(exportJointBone("Hips"), -1);
    EXPECT_EQ(exportJointBone("NotAJoint"), -1);
    EXPECT_EQ(exportJointBone("Spine"), 0);
    for (size_t i = 1; i < order.size(); ++i) {
        const int bone = exportJointBone(order[i]);
        EXPECT_EQ(bone, static_cast<int>(i) - 1) << order[i];
        // Our naming is the export's own names, but for the pelvis that BVH files call Hips.
        if (bone > 0) {
            EXPECT_EQ(skeletonBoneName(SkeletonNaming::Own, bone), order[i]);
        }
    }
}

TEST_F(NamingExportTest, BvhTakesEveryNamingWithTheSameSkeletonAndMotion)
{
    std::string ownText;
    const ParsedBvh own = exportBvh("default.bvh", ExportOptions(), &ownText);
    ASSERT_EQ(own.joints.size(), 53u);
    for (SkeletonNaming naming : kNamings) {
        SCOPED_TRACE(skeletonNamingKey(naming));
        std::string text;
        const ParsedBvh bvh = exportBvh(std::string(skeletonNamingKey(naming)) + ".bvh", makeOptions(naming), &text);
        EXPECT_EQ(bvh.jointNames, boneNames(naming));
        ASSERT_EQ(bvh.joints.size(), own.joints.size());
        for (size_t j = 0; j < own.joints.size(); ++j) {
            EXPECT_EQ(bvh.joints[j].parent, own.joints[j].parent);
            // Exact equality is right here: naming does not touch the lengths, so both files hold
            // the same printed numbers.
            EXPECT_EQ(bvh.joints[j].offset, own.joints[j].offset);
            EXPECT_EQ(bvh.joints[j].endSites, own.joints[j].endSites);
        }
        EXPECT_EQ(bvh.endSites, 13);
        EXPECT_EQ(motionText(text), motionText(ownText));
        if (naming == SkeletonNaming::Own) {
            // Choosing the default naming explicitly must give the same file as choosing nothing,
            // byte for byte.
            EXPECT_EQ(text, ownText);
        }
    }
}

TEST_F(NamingExportTest, OptionsOfOneExportDoNotReachTheNext)
{
    const std::string first = readAll(exportTake(0, "first.bvh", ExportOptions()));
    // Differs from the defaults in naming, unit and axis at once, so a leak of one of them into
    // the last export would show.
    const ExportOptions other = makeOptions(SkeletonNaming::Mannequin, false, false);
    EXPECT_EQ(h.driver->exportOptions(), ExportOptions());
    h.driver->setExportOptions(other);
    EXPECT_EQ(h.driver->exportOptions(), other);
    const std::string changed = readAll(exportTake(0, "other.bvh", other));
    EXPECT_NE(changed, first);
    // Equal bytes prove that nothing of the options used in between is left over.
    EXPECT_EQ(readAll(exportTake(0, "again.bvh", ExportOptions())), first);
}

TEST_F(NamingExportTest, OptionsChangedDuringAnExportWaitForTheNext)
{
    const std::string plain = readAll(exportTake(0, "plain.bvh", ExportOptions()));
    const ExportOptions other = makeOptions(SkeletonNaming::Mixamo, false, false);
    int steps = 0;
    source.onStep = [&](double) {
        // The third step falls in the middle of the run, when the export must hold to the options
        // it began with.
        if (++steps == 3)
            h.driver->setExportOptions(other);
    };
    EXPECT_EQ(readAll(exportTake(0, "during.bvh", ExportOptions())), plain);
    EXPECT_EQ(h.driver->exportOptions(), ExportOptions());
}

// Type 1 ignores the options: naming, unit and axis all differ in the second export, yet the bytes
// must be the same.
TEST_F(NamingExportTest, BipedBvhKeepsItsNamesUnitAndAxis)
{
    const std::string plain = readAll(exportTake(1, "biped.bvh", ExportOptions()));
    EXPECT_EQ(readAll(exportTake(1, "biped_other.bvh", makeOptions(SkeletonNaming::Unity, false, false))), plain);
    EXPECT_NE(plain.find("JOINT RightCollar"), std::string::npos);
}

TEST_F(NamingExportTest, BvhInMetresIsTheCentimetreFileScaled)
{
    const ParsedBvh cm = exportBvh("cm.bvh", ExportOptions());
    const ParsedBvh m = exportBvh("m.bvh", makeOptions(SkeletonNaming::Own, false));
    ASSERT_EQ(m.joints.size(), cm.joints.size());
    // Printed numbers are rounded, and the factor of 100 enlarges the rounding of the metre file,
    // so lengths need a tolerance.
    for (size_t j = 0; j < cm.joints.size(); ++j)
        for (size_t a = 0; a < 3; ++a)
            EXPECT_NEAR(100.0 * m.joints[j].offset[a], cm.joints[j].offset[a], 1.5e-4) << cm.joints[j].name;
    ASSERT_EQ(m.frames.size(), cm.frames.size());
    for (size_t f = 0; f < cm.frames.size(); ++f) {
        ASSERT_EQ(m.frames[f].size(), cm.frames[f].size());
        for (size_t v = 0; v < cm.frames[f].size(); ++v) {
            // The first three values of a line are the root's position; the others are angles.
            if (v < 3) {
                EXPECT_NEAR(100.0 * m.frames[f][v], cm.frames[f][v], 1.5e-4);
            } else {
                EXPECT_EQ(m.frames[f][v], cm.frames[f][v]);   // angles do not depend on the unit
            }
        }
    }
}

// Turning the axes changes offsets and angles alike, so the files cannot be compared number by
// number. Both are posed into world positions first, and those must agree.
TEST_F(NamingExportTest, BvhWithZUpPosesTheSameJointsOnceTurnedBack)
{
    const ParsedBvh yUp = exportBvh("y.bvh", ExportOptions());
    const ParsedBvh zUp = exportBvh("z.bvh", makeOptions(SkeletonNaming::Unity, false, false));
    ASSERT_EQ(zUp.frames.size(), yUp.frames.size());
    // The frames picked below need more than 24 frames to exist, and the last one should lie well
    // beyond them.
    ASSERT_GT(yUp.frames.size(), 40u);
    // The rest skeleton stands along our z.
    const std::vector<Vec3> rest = jointPositions(zUp, 0);
    EXPECT_GT(rest[6][2] - rest[0][2], 0.3);   // the head above the hips
    double largest = 0.0;
    for (size_t f : {size_t(0), size_t(7), size_t(23), yUp.frames.size() - 1}) {
        const std::vector<Vec3> expected = jointPositions(yUp, f);
        const std::vector<Vec3> turned = jointPositions(zUp, f);
        for (size_t j = 0; j < expected.size(); ++j) {
            // Metres, z up -> centimetres, y up.
            const Vec3 back = {100.0 * turned[j][0], 100.0 * turned[j][2], -100.0 * turned[j][1]};
            for (size_t a = 0; a < 3; ++a) {
                EXPECT_NEAR(back[a], expected[j][a], 2e-3) << "frame " << f << " joint " << zUp.joints[j].name;
                // Measures how far the joints would be off if only the unit were converted and the
                // axes were not.
                largest = std::max(largest, std::fabs(expected[j][a] - 100.0 * turned[j][a]));
            }
        }
    }
    EXPECT_GT(largest, 10.0);   // the two files really differ in their axes
}

}  // namespace
