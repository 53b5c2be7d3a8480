// The actor's avatar: nodes, placement, colours, rebuilds and the hand-over of new rest joints from
// the pose thread, on the default skeleton.

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "solver/BoneLengths.h"
#include "actor/DrawActorBones.h"
#include "core/GlobalContext.h"
#include "scene/avatar/AvatarNodes.h"
#include "solver/OsgRecords.h"

#include <osg/Geode>
#include <osg/LOD>
#include <osg/NodeVisitor>
#include <osg/ShapeDrawable>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A replay actor that is not live, so the tests need no sensor data and supply each pose
// themselves.
osg::ref_ptr<ActorModel> makeActor()
{
    ActorCreateInfo info;
    info.name = QStringLiteral("avatar");
    info.policy = SuitPolicyReplay;
    info.live = false;
    return new ActorModel(info);
}

// Each node at its mesh's first rest joint, unrotated.
constexpr int kBuilderFirstJoint[23] = {0, 1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 8, 9, 10, 11, 21, 22, 23, 24, 16, 17, 18, 19};

// One frame of input for positionBones: 23 segment records and 15 phalanges per hand. The tests
// alter single entries, or shorten the lists, before calling place again.
struct RestPose
{
    std::vector<boneOutput> segments;
    std::vector<osg::Quat> leftRotations, rightRotations;
    std::vector<osg::Vec3f> leftPositions, rightPositions;

    explicit RestPose(const JointPositionTable& j)
    {
        segments.resize(23);
        for (int s = 0; s < 23; ++s) {
            // Segments and joints are numbered differently: segment 7 starts at joint 12, while
            // segment 11 starts at joint 8.
            const osg::Vec3f& p = j[static_cast<std::size_t>(kBuilderFirstJoint[s])];
            segments[static_cast<std::size_t>(s)].position = toVec3F(p);
        }
        leftRotations.assign(15, osg::Quat());
        rightRotations.assign(15, osg::Quat());
        for (int a = 0; a < 15; ++a) {
            // A finger has four joints but three phalanges, so its fourth joint is never an
            // origin. For a = 7 the finger is 2 and the phalanx 1: left joint 26 + 8 + 1 = 35,
            // right joint 46 + 8 + 1 = 55.
            leftPositions.push_back(j[static_cast<std::size_t>(26 + 4 * (a / 3) + a % 3)]);
            rightPositions.push_back(j[static_cast<std::size_t>(46 + 4 * (a / 3) + a % 3)]);
        }
    }
    // Draws one frame. The first call builds the nodes, and so does the first one after a rebuild
    // request; the others only move them.
    void place(DrawActorBones& d) const
    {
        d.positionBones(segments, leftRotations, rightRotations, leftPositions, rightPositions);
    }
};

// The geode of a segment node; of a phalanx node, the one drawn up close.
osg::Geode* geodeOf(const osg::MatrixTransform& node)
{
    // The const_cast lets const nodes from the drawing's maps be inspected through accessors that
    // return non-const objects.
    osg::Node* child = const_cast<osg::Node*>(node.getChild(0));
    if (auto* detail = dynamic_cast<osg::LOD*>(child))
        return detail->getChild(0)->asGeode();
    return child->asGeode();
}
// Relies on the drawable order, sphere at 0 and mesh at 1, which the first test checks for the
// segments.
osg::Geometry* meshOf(const osg::MatrixTransform& node) { return geodeOf(node)->getDrawable(1)->asGeometry(); }
// The reference points into the node's own mesh and is valid only as long as that mesh lives, so
// fetch it again after a rebuild.
const osg::Vec3Array& vertices(const osg::MatrixTransform& node)
{
    return *static_cast<const osg::Vec3Array*>(meshOf(node)->getVertexArray());
}
osg::Vec4f meshColour(const osg::MatrixTransform& node, std::size_t i = 0)
{
    return (*static_cast<const osg::Vec4Array*>(meshOf(node)->getColorArray()))[i];
}
// OSG multiplies row vectors from the left. Only the node's own matrix is used, so the result is
// relative to the group that holds the nodes.
osg::Vec3f world(const osg::MatrixTransform& node, const osg::Vec3f& local) { return local * node.getMatrix(); }

std::vector<std::string> childNames(const osg::Group& g)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < g.getNumChildren(); ++i)
        names.push_back(g.getChild(i)->getName());
    return names;
}

// Gives each test a fresh actor, a copy of its default rest joints and a drawing attached to it.
// The drawing is declared last and so destroyed first, while the actor it was given still exists.
class AvatarDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        actor = makeActor();
        actor->getJointPositions(joints);
        drawing.setActorModel(actor.get());
    }
    osg::ref_ptr<ActorModel> actor;
    JointPositionTable joints;
    DrawActorBones drawing;
};

}  // namespace

TEST_F(AvatarDrawing, FirstFrameBuildsTheNodesInPartOrderUnderPositionBones)
{
    RestPose(joints).place(drawing);
    osg::Group* group = drawing.positionBonesGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), "PositionBones");
    ASSERT_EQ(actor->getBonesNode()->getNumChildren(), 1u);
    EXPECT_EQ(actor->getBonesNode()->getChild(0), group);
    // The order is 23 segments, then 15 left and 15 right phalanges, 53 in all. The first 23 names
    // follow the segment numbers used as keys in segmentNodes().
    const std::vector<std::string> want = {
        "Hips", "Spine1", "Spine2", "Spine3", "Spine4", "Neck", "Head", "RightShoulder", "RightArm", "RightForeArm",
        "RightHand", "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand", "RightUpLeg", "RightLeg", "RightFoot",
        "RightToeBase", "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase", "LeftHandThumb1", "LeftHandThumb2",
        "LeftHandThumb3", "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3", "LeftHandMiddle1", "LeftHandMiddle2",
        "LeftHandMiddle3", "LeftHandRing1", "LeftHandRing2", "LeftHandRing3", "LeftHandPinky1", "LeftHandPinky2",
        "LeftHandPinky3", "RightHandThumb1", "RightHandThumb2", "RightHandThumb3", "RightHandIndex1", "RightHandIndex2",
        "RightHandIndex3", "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3", "RightHandRing1", "RightHandRing2",
        "RightHandRing3", "RightHandPinky1", "RightHandPinky2", "RightHandPinky3"};
    EXPECT_EQ(childNames(*group), want);
    // Segment geodes normalise their normals, phalanx geodes set no modes; sphere first, then mesh.
    for (const auto& [s, node] : drawing.segmentNodes()) {
        osg::StateSet* state = geodeOf(*node)->getStateSet();
        ASSERT_NE(state, nullptr);
        // A mode value can carry further flag bits, so only the ON bit is compared.
        EXPECT_EQ(state->getMode(GL_NORMALIZE) & osg::StateAttribute::ON, osg::StateAttribute::ON);
        EXPECT_EQ(state->getMode(GL_RESCALE_NORMAL) & osg::StateAttribute::ON, osg::StateAttribute::ON);
        EXPECT_NE(dynamic_cast<osg::ShapeDrawable*>(geodeOf(*node)->getDrawable(0)), nullptr);
        EXPECT_EQ(geodeOf(*node)->getNumDrawables(), 2u) << s;
    }
    for (const auto& [a, node] : drawing.leftFingerNodes())
        EXPECT_EQ(geodeOf(*node)->getStateSet(), nullptr) << a;
}

// Each phalanx holds the full tube (the 286-vertex strip of 40-point rings) and a sphere of
// 4 rows of 8 slices for up close, and the coarse tube and sphere for far away; the named builders
// give the full tube.
TEST_F(AvatarDrawing, PhalangesHoldTheFullTubeForUpCloseAndTheCoarseOneForFarAway)
{
    RestPose(joints).place(drawing);
    for (const auto* nodes : {&drawing.leftFingerNodes(), &drawing.rightFingerNodes()}) {
        for (const auto& [a, node] : *nodes) {
            SCOPED_TRACE(node->getName());
            const auto* detail = dynamic_cast<const osg::LOD*>(node->getChild(0));
            ASSERT_NE(detail, nullptr);
            ASSERT_EQ(detail->getNumChildren(), 2u);
            EXPECT_EQ(detail->getRangeMode(), osg::LOD::PIXEL_SIZE_ON_SCREEN);
            // In pixel-size mode a larger number means closer. The near child starts at the very
            // size where the far one ends, so there is no gap in which a phalanx would vanish.
            EXPECT_EQ(detail->getMinRange(0), avatar::kPhalanxNearPixels);
            EXPECT_EQ(detail->getMaxRange(1), avatar::kPhalanxNearPixels);
            // Index 0 describes the near child and index 1 the far one, in both arrays.
            const std::size_t points[2] = {286, 76};
            const float sphereDetail[2] = {0.2f, 0.15f};
            for (unsigned k = 0; k < 2; ++k) {
                const osg::Geode* geode = detail->getChild(k)->asGeode();
                ASSERT_NE(geode, nullptr);
                ASSERT_EQ(geode->getNumDrawables(), 2u);
                const auto* sphere = dynamic_cast<const osg::ShapeDrawable*>(geode->getDrawable(0));
                ASSERT_NE(sphere, nullptr);
                EXPECT_FLOAT_EQ(sphere->getTessellationHints()->getDetailRatio(), sphereDetail[k]);
                EXPECT_FLOAT_EQ(static_cast<const osg::Sphere*>(sphere->getShape())->getRadius(), avatar::phalanxSphereRadius(a));
                const osg::Geometry* mesh = geode->getDrawable(1)->asGeometry();
                EXPECT_EQ(mesh->getVertexArray()->getNumElements(), points[k]);
            }
        }
    }
    const std::vector<osg::ref_ptr<osg::Geometry>> named = {drawing.createLeftHandIndex1Mesh(), drawing.createRightHandPinky3Mesh(),
                                                            drawing.createLeftHandThumb2Mesh()};
    for (const osg::ref_ptr<osg::Geometry>& mesh : named) {
        ASSERT_EQ(mesh->getVertexArray()->getNumElements(), 286u);
        ASSERT_EQ(mesh->getNumPrimitiveSets(), 1u);
        const auto* strip = dynamic_cast<const osg::DrawArrays*>(mesh->getPrimitiveSet(0));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getMode(), static_cast<GLenum>(GL_TRIANGLE_STRIP));
        EXPECT_EQ(strip->getCount(), 286);
        EXPECT_EQ(mesh->getNormalArray(), nullptr);
    }
}

TEST_F(AvatarDrawing, AtRestEveryFarEndLandsOnItsChildJoint)
{
    RestPose(joints).place(drawing);
    const auto& seg = drawing.segmentNodes();
    // Compares by distance, as the far end passes through a rotation and a translation in float;
    // the message prints the point reached.
    auto expectAt = [](const osg::Vec3f& got, const osg::Vec3f& want, const char* what) {
        EXPECT_LT((got - want).length(), 1e-5f) << what << " (" << got.x() << ", " << got.y() << ", " << got.z() << ")";
    };
    // The point at fraction f of the way from joint a to joint b.
    auto along = [this](int a, int b, float f) { return joints[std::size_t(a)] + (joints[std::size_t(b)] - joints[std::size_t(a)]) * f; };
    // Top cap centres (vertex 666) of the tubes, head and shoulders.
    const struct
    {
        int segment;
        // Where the cap centre must land. Segments 8, 12, 15 and 19 (upper arms and thighs) stop
        // at 0.96 of the way to the next joint; the other entries reach the joint itself.
        osg::Vec3f want;
    } ends[] = {
        {0, joints[1]},  {1, joints[2]},  {2, joints[3]},  {3, joints[4]},  {4, joints[5]},
        {5, joints[6]},  {6, joints[7]},  {7, joints[13]}, {11, joints[9]}, {8, along(13, 14, 0.96f)},
        {12, along(9, 10, 0.96f)}, {9, joints[15]}, {13, joints[11]}, {15, along(21, 22, 0.96f)},
        {19, along(16, 17, 0.96f)}, {16, joints[23]}, {20, joints[18]},
    };
    for (const auto& e : ends) {
        const osg::MatrixTransform& node = *seg.at(e.segment);
        expectAt(world(node, vertices(node)[666]), e.want, node.getName().c_str());
    }
    // Hand boxes end on the finger bases (far-cap centre, second far-cap vertex of each box).
    const std::size_t farCentre[5] = {24, 72, 104, 136, 184};
    // Finger b starts at joint 26 + 4b on the left and 46 + 4b on the right, so box 2 must end on
    // joints 34 and 54.
    for (int b = 0; b < 5; ++b) {
        expectAt(world(*seg.at(14), vertices(*seg.at(14))[farCentre[b]]), joints[std::size_t(26 + 4 * b)], "left hand");
        expectAt(world(*seg.at(10), vertices(*seg.at(10))[farCentre[b]]), joints[std::size_t(46 + 4 * b)], "right hand");
    }
    // Soles stand on the floor; toe tips (vertex 15) reach the toe ends.
    for (int s : {17, 21})
        for (std::size_t i = 1305; i < 1330; ++i)
            EXPECT_NEAR(world(*seg.at(s), vertices(*seg.at(s))[i]).z(), 0.0f, 1e-6f) << s;
    expectAt(world(*seg.at(18), vertices(*seg.at(18))[15]), joints[25], "right toe");
    expectAt(world(*seg.at(22), vertices(*seg.at(22))[15]), joints[20], "left toe");
    // Phalanx tips (the far disc's centre, vertex 226 of the 40-point rings) on the next joint.
    const std::size_t tip = 226;
    for (int a = 0; a < 15; ++a) {
        // The joint after the phalanx's origin. For a = 4 the origin is 26 + 4 + 1 = 31 and the
        // tip must reach 32; the right hand's numbers are 20 higher.
        const std::size_t next = std::size_t(26 + 4 * (a / 3) + a % 3 + 1);
        expectAt(world(*drawing.leftFingerNodes().at(a), vertices(*drawing.leftFingerNodes().at(a))[tip]), joints[next], "left phalanx");
        expectAt(world(*drawing.rightFingerNodes().at(a), vertices(*drawing.rightFingerNodes().at(a))[tip]), joints[next + 20],
                 "right phalanx");
    }
    // The label floats 0.2 above the head's end.
    expectAt(actor->getNamePosition(), joints[7] + osg::Vec3f(0, 0, 0.2f), "label");
}

TEST_F(AvatarDrawing, LeftAndRightMeshesMirrorExactly)
{
    RestPose(joints).place(drawing);
    // Upper arms: the left is the right with every coordinate negated.
    const osg::Vec3Array& r = vertices(*drawing.segmentNodes().at(8));
    const osg::Vec3Array& l = vertices(*drawing.segmentNodes().at(12));
    // Compared without tolerance: both sides must come from the same arithmetic with only signs
    // changed. A coordinate of 0 passes too, since -0 equals 0.
    for (std::size_t i = 0; i < r.size(); ++i)
        ASSERT_EQ(l[i], -r[i]) << i;
    // Phalanges: the right is the left with x negated.
    for (int a = 0; a < 15; ++a) {
        const osg::Vec3Array& lv = vertices(*drawing.leftFingerNodes().at(a));
        const osg::Vec3Array& rv = vertices(*drawing.rightFingerNodes().at(a));
        for (std::size_t i = 0; i < lv.size(); ++i)
            ASSERT_EQ(rv[i], osg::Vec3f(-lv[i].x(), lv[i].y(), lv[i].z())) << a << " " << i;
    }
}

TEST_F(AvatarDrawing, EveryPushedNormalPointsOutOfItsSolid)
{
    RestPose(joints).place(drawing);
    // Each quad's normal against the direction from a point inside the solid next to the quad.
    using Inside = std::function<osg::Vec3f(std::size_t quad, const osg::Vec3f& centre)>;
    // Walks quads of four vertices starting at vertex first and tests the normal stored at each
    // quad's first vertex. It adds to the two counters, which the caller sets to zero for each
    // mesh.
    auto count = [](const osg::Vec3Array& v, const osg::Vec3Array& n, std::size_t first, std::size_t quads,
                    const Inside& inside, int& inward, int& zero) {
        for (std::size_t q = 0; q < quads; ++q) {
            const std::size_t i = first + 4 * q;
            const osg::Vec3f centre = (v[i] + v[i + 1] + v[i + 2] + v[i + 3]) * 0.25f;
            // A zero normal gives a dot product of 0 and would count as inward, so it is sorted
            // out first.
            if (n[i] == osg::Vec3f())
                ++zero;
            else if (n[i] * (centre - inside(q, centre)) <= 0.0f)
                ++inward;
        }
    };
    for (const auto& [s, node] : drawing.segmentNodes()) {
        SCOPED_TRACE(node->getName());
        osg::Geometry* g = meshOf(*node);
        const auto& v = *static_cast<const osg::Vec3Array*>(g->getVertexArray());
        const auto& n = *static_cast<const osg::Vec3Array*>(g->getNormalArray());
        int inward = 0, zero = 0;
        if (s == 10 || s == 14) {
            // Hand boxes: the inside is the box's axis (wrist to finger base) at the quad.
            const std::size_t first[5] = {0, 32, 80, 112, 144}, quads[5] = {4, 8, 4, 4, 8};
            for (int b = 0; b < 5; ++b) {
                // The box's axis, from the wrist (joint 11 left, 15 right) to the finger's first
                // joint.
                const osg::Vec3f base = joints[std::size_t((s == 14 ? 26 : 46) + 4 * b)] - joints[std::size_t(s == 14 ? 11 : 15)];
                // Projects the quad's centre onto the axis: with base (2, 0, 0) and centre (1,
                // 0.5, 0) the factor is 2 / 4 = 0.5 and the inside point (1, 0, 0).
                Inside inside = [&](std::size_t, const osg::Vec3f& c) { return base * ((c * base) / (base * base)); };
                // Seven near-cap vertices precede the side quads. For box 0 the sides fill
                // vertices 7 to 22, so the far cap starts at 23, in line with the far-cap vertex
                // 24 used in the rest pose test.
                count(v, n, first[b] + 7, quads[b], inside, inward, zero);
            }
            EXPECT_EQ(inward, 0);
            EXPECT_EQ(zero, 0);
            continue;
        }
        const bool toe = s == 18 || s == 22;
        const std::size_t cap = toe ? 33 : 25;
        // What lies between the two caps is side quads with four vertices of their own. With
        // 25-vertex caps and 690 vertices that is (690 - 50) / 4 = 160 quads.
        const std::size_t quads = (v.size() - 2 * cap) / 4;
        Inside inside;
        if (s == 7 || s == 11) {
            // Shoulders: above the axis, away from the notch cut out of the underside.
            const float lift = 0.1f * v[666].length();
            inside = [lift](std::size_t, const osg::Vec3f& c) { return osg::Vec3f(c.x(), 0, lift); };
        } else if (s == 8 || s == 9 || s == 12 || s == 13) {
            // Arm meshes run along x, so the inside point is on the x axis level with the quad.
            inside = [](std::size_t, const osg::Vec3f& c) { return osg::Vec3f(c.x(), 0, 0); };
        } else if (s == 17 || s == 21) {
            // Feet: the middle of the quad's upper ring.
            inside = [&v](std::size_t q, const osg::Vec3f& c) {
                // Averages the first vertices of the 16 quads in the same ring. Quad 20 is in ring
                // 1, whose vertices start at 25 + 64 = 89. The average supplies x and y, the quad
                // itself the height.
                osg::Vec3f m;
                for (std::size_t j = 0; j < 16; ++j)
                    m += v[25 + 64 * (q / 16) + 4 * j];
                m /= 16.0f;
                return osg::Vec3f(m.x(), m.y(), c.z());
            };
        } else if (toe) {
            // Vertex 15 is the toe tip, so the inside point lies at 0.4 of the toe's length, at
            // the quad's height.
            const float reach = v[15].y();
            inside = [reach](std::size_t, const osg::Vec3f& c) { return osg::Vec3f(0, 0.4f * reach, c.z()); };
        } else {
            // The remaining segments are built along z, with the axis through their own origin.
            inside = [](std::size_t, const osg::Vec3f& c) { return osg::Vec3f(0, 0, c.z()); };
        }
        count(v, n, cap, quads, inside, inward, zero);
        EXPECT_EQ(inward, toe ? 1 : 0);  // a toe's back quad faces into the slab
        EXPECT_EQ(zero, s == 7 || s == 11 ? 40 : 0);  // the shoulders' quads on the axis
        // Caps: the first faces away from the segment, the last beyond its end.
        const osg::Vec3f toEnd = v[v.size() - cap + 1] - v[1];  // last cap centre minus the first's
        // The side check above skips the caps, so their directions are tested here against the
        // line between the cap centres.
        EXPECT_LT(n[0] * toEnd, 0.0f);
        EXPECT_GT(n[v.size() - 1] * toEnd, 0.0f);
    }
}

TEST_F(AvatarDrawing, NextFramesOnlyMoveTheNodes)
{
    RestPose pose(joints);
    pose.place(drawing);
    osg::Group* group = drawing.positionBonesGroup();
    // Holding references keeps the old objects alive, so a replacement could not get the same
    // address and pass the pointer comparisons below.
    osg::ref_ptr<osg::MatrixTransform> pelvis = drawing.segmentNodes().at(0);
    osg::ref_ptr<osg::Geometry> pelvisMesh = meshOf(*pelvis);
    pose.segments[0].position = {1.0f, 2.0f, 3.0f};
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); adding the position (1, 2, 3) gives the
    // expected (1, 3, 3). Moving before turning would give another point.
    const osg::Quat turn(osg::PI_2, osg::Vec3d(0, 0, 1));
    pose.segments[0].globalRotation = toWxyz(turn);
    pose.leftPositions[4] = osg::Vec3f(5, 6, 7);
    pose.place(drawing);
    EXPECT_EQ(drawing.positionBonesGroup(), group);
    EXPECT_EQ(drawing.segmentNodes().at(0), pelvis);
    EXPECT_EQ(meshOf(*pelvis), pelvisMesh.get());
    // Rotated first, then moved: local +x lands on +y of the placed origin.
    EXPECT_LT((world(*pelvis, osg::Vec3f(1, 0, 0)) - osg::Vec3f(1, 3, 3)).length(), 1e-6f);
    // The local origin is unaffected by rotation, so the phalanx must sit exactly at the position
    // supplied.
    EXPECT_EQ(world(*drawing.leftFingerNodes().at(4), osg::Vec3f()), osg::Vec3f(5, 6, 7));
}

TEST_F(AvatarDrawing, BadFramesAreSkipped)
{
    RestPose pose(joints);
    pose.segments.pop_back();  // 22 records: nothing happens, the label stays
    // The label is first moved 1 up from its present place. Had the short frame updated it, it
    // would have gone back to the head and the comparison would fail.
    const osg::Vec3f label = actor->getNamePosition() + osg::Vec3f(0, 0, 1);
    actor->setNamePosition(label);
    pose.place(drawing);
    EXPECT_EQ(drawing.positionBonesGroup(), nullptr);
    EXPECT_EQ(actor->getNamePosition(), label);

    // A hand with short lists stays where it is; the other hand moves.
    RestPose full(joints);
    full.place(drawing);
    // A copy of the matrix, since the node's own one would follow any move.
    const osg::Matrix leftBefore = drawing.leftFingerNodes().at(0)->getMatrix();
    full.leftPositions.resize(14);
    // The right hand gets a visible change in the same frame, which shows that the frame was
    // processed and only the left hand left out.
    full.rightPositions[0] += osg::Vec3f(0, 0, 1);
    full.leftRotations.resize(3);
    full.place(drawing);
    EXPECT_EQ(drawing.leftFingerNodes().at(0)->getMatrix(), leftBefore);
    EXPECT_EQ(world(*drawing.rightFingerNodes().at(0), osg::Vec3f()), full.rightPositions[0]);
}

TEST_F(AvatarDrawing, RebuildReplacesTheGroupAndTakesTheNewRestJoints)
{
    RestPose(joints).place(drawing);
    // The reference keeps the replaced group alive, so that its parent count can still be read
    // after the swap.
    osg::ref_ptr<osg::Group> old = drawing.positionBonesGroup();
    JointPositionTable longer = joints;
    for (osg::Vec3f& p : longer)
        p *= 1.1f;
    // The second argument is the height of the left thigh's origin above the left foot's, scaled
    // by the same 1.1 as the joints so that both describe one skeleton.
    ASSERT_TRUE(actor->setJointPositions(longer, 1.1f * (joints[16].z() - joints[18].z())));
    // The actor asks its own callback to rebuild; this drawing is told here.
    drawing.rebuild();
    // rebuild() only leaves a request; the joints are copied and the nodes replaced by the next
    // positionBones call.
    EXPECT_EQ(drawing.jointPositions(), joints);  // nothing copied before the next frame
    RestPose(longer).place(drawing);
    EXPECT_NE(drawing.positionBonesGroup(), old.get());
    EXPECT_EQ(old->getNumParents(), 0u);
    EXPECT_EQ(childNames(*actor->getBonesNode()), std::vector<std::string>{"PositionBones"});
    EXPECT_EQ(drawing.jointPositions(), longer);
    EXPECT_EQ(drawing.positionBonesGroup()->getNumChildren(), 53u);
    const osg::MatrixTransform& neck = *drawing.segmentNodes().at(5);
    // The neck tube runs along z from its origin, so its top centre's height is the new distance
    // between joints 5 and 6.
    EXPECT_FLOAT_EQ(vertices(neck)[666].z(), (longer[6] - longer[5]).length());
}

TEST_F(AvatarDrawing, GloveOnlyModeShowsTheHandsAndPhalanges)
{
    GlobalContext* ctx = GlobalContext::instance();
    // The mode is set back right after construction, yet the drawing still shows only hands: it
    // takes the mode in its constructor. GlobalContext is shared, so leaving 1 there would change
    // the drawings of later tests.
    ctx->setCaptureMode(1);
    DrawActorBones gloves;
    ctx->setCaptureMode(0);
    gloves.setActorModel(actor.get());
    RestPose(joints).place(gloves);
    // Two hand segments (10 and 14) plus 30 phalanges.
    ASSERT_EQ(gloves.positionBonesGroup()->getNumChildren(), 32u);
    EXPECT_EQ(gloves.segmentNodes().size(), 2u);
    EXPECT_EQ(gloves.segmentNodes().count(10), 1u);
    EXPECT_EQ(gloves.segmentNodes().count(14), 1u);
    // The label still follows the (hidden) head.
    EXPECT_LT((actor->getNamePosition() - (joints[7] + osg::Vec3f(0, 0, 0.2f))).length(), 1e-5f);
    // The switch takes effect through a rebuild, which brings the count back to 23 + 30 = 53.
    gloves.setHandsOnly(false);
    gloves.rebuild();
    RestPose(joints).place(gloves);
    EXPECT_EQ(gloves.positionBonesGroup()->getNumChildren(), 53u);
}

TEST_F(AvatarDrawing, ColourChangesReachTheMeshesThroughARebuild)
{
    RestPose pose(joints);
    // Lists colours in a fixed order so that two snapshots can be compared entry by entry: for
    // each segment its mesh colours and then its sphere, followed by the first mesh colour of each
    // phalanx. Phalanx spheres are left out and need their own check.
    auto meshColours = [this] {
        std::vector<osg::Vec4f> c;
        for (const auto& [s, node] : drawing.segmentNodes()) {
            const auto& colours = *static_cast<const osg::Vec4Array*>(meshOf(*node)->getColorArray());
            c.insert(c.end(), colours.begin(), colours.end());
            c.push_back(static_cast<osg::ShapeDrawable*>(geodeOf(*node)->getDrawable(0))->getColor());
        }
        for (const auto* map : {&drawing.leftFingerNodes(), &drawing.rightFingerNodes()})
            for (const auto& [a, node] : *map)
                c.push_back(meshColour(*node));
        return c;
    };
    pose.place(drawing);
    const std::vector<osg::Vec4f> grey = meshColours();
    const osg::Vec4f boneGrey(160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1.0f);

    // Highlighting the right foot recolours it from the next frame on (after the rebuild).
    drawing.highlightBone(47, 255, 0, 0);
    // The highlight is stored, but the existing mesh keeps its colour until a rebuild and a
    // further frame.
    EXPECT_EQ(meshColour(*drawing.segmentNodes().at(17)), boneGrey);
    drawing.rebuild();
    pose.place(drawing);
    EXPECT_EQ(meshColour(*drawing.segmentNodes().at(17)), osg::Vec4f(1, 0, 0, 1));
    // Bones 0 and 48 show no change but clear the earlier highlight; 53 changes nothing.
    for (int k : {0, 48}) {
        drawing.highlightBone(k, 0, 0, 255);
        drawing.rebuild();
        pose.place(drawing);
        EXPECT_EQ(meshColours(), grey) << k;
    }
    drawing.highlightBone(53, 255, 0, 0);
    // The table holds components from 0 to 255 with alpha 0, whereas the meshes carry them divided
    // by 255 with alpha 1. Entry 47 being grey shows that the earlier red is gone.
    EXPECT_EQ(drawing.boneColors()[47], osg::Vec4f(160, 160, 160, 0));

    // The actor colour changes the pelvis, toes, head band and spheres, and nothing else.
    drawing.setJointColor(0, 64, 1);
    drawing.rebuild();
    pose.place(drawing);
    const std::vector<osg::Vec4f> coloured = meshColours();
    ASSERT_EQ(coloured.size(), grey.size());
    // The channels 0, 64 and 1 divided by 255. Alpha stays 0, unlike the bone colours, whose alpha
    // is 1 in the mesh.
    const osg::Vec4f joint(0, 64 / 255.0f, 1 / 255.0f, 0);
    std::size_t changed = 0;
    // Each entry that differs from the grey snapshot must have the joint colour, and the count of
    // 50 then shows that no other entry was touched.
    for (std::size_t i = 0; i < grey.size(); ++i) {
        if (coloured[i] != grey[i]) {
            EXPECT_EQ(coloured[i], joint);
            ++changed;
        }
    }
    // pelvis 1 + head 24 + two toes + 23 spheres
    EXPECT_EQ(changed, 1u + 24u + 2u + 23u);
    EXPECT_EQ(static_cast<osg::ShapeDrawable*>(geodeOf(*drawing.leftFingerNodes().at(0))->getDrawable(0))->getColor(), joint);
}

TEST_F(AvatarDrawing, NothingTurnsBlendingOn)
{
    RestPose(joints).place(drawing);
    // Counts state sets that switch blending on or ask for the transparent bin, at nodes, geodes
    // and drawables. A joint colour with alpha 0 would make its spheres invisible under ordinary
    // alpha blending.
    struct BlendFinder : osg::NodeVisitor
    {
        // Visiting all children reaches both detail levels of each phalanx, whatever the view
        // distance.
        BlendFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        int blended = 0;
        void check(const osg::StateSet* s)
        {
            if (s && ((s->getMode(GL_BLEND) & osg::StateAttribute::ON) || s->getRenderingHint() == osg::StateSet::TRANSPARENT_BIN))
                ++blended;
        }
        void apply(osg::Node& node) override
        {
            check(node.getStateSet());
            // Without this call the search would end at the group itself.
            traverse(node);
        }
        void apply(osg::Geode& geode) override
        {
            check(geode.getStateSet());
            // Drawables are checked in this loop and the geode is not traversed further, so none
            // is counted twice.
            for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
                check(geode.getDrawable(i)->getStateSet());
        }
    } finder;
    drawing.positionBonesGroup()->accept(finder);
    EXPECT_EQ(finder.blended, 0);
    // The joint colour keeps its alpha of 0.
    EXPECT_EQ(drawing.jointColor().a(), 0.0f);
}

TEST_F(AvatarDrawing, EveryMeshMatchesOneWholeRestTableWhileThePoseThreadReplacesThem)
{
    // Tables the pose thread installs: the default one scaled by 1 + i / 4096 (exact in float).
    auto table = [this](int i) {
        JointPositionTable t = joints;
        // The step number can be recovered from the scale, which is how a copied table is
        // identified below. For i = 512 the scale is 1.125.
        const float scale = 1.0f + static_cast<float>(i) / 4096.0f;
        for (osg::Vec3f& p : t)
            p *= scale;
        return t;
    };
    std::atomic<bool> done{false};
    const float leg = joints[16].z() - joints[18].z();
    std::thread poseThread([&] {
        for (int i = 1; i <= 1000; ++i) {
            // The table is installed before the rebuild is requested, so a frame that sees the
            // request finds this table or a later one.
            actor->setJointPositions(table(i), leg);
            drawing.rebuild();
        }
        // Set after the last request, which the drawing loop's end condition depends on.
        done.store(true);
    });
    RestPose pose(joints);
    int rebuilds = 0;
    // The flag is read first: once it is true no further request can come, so nothing pending then
    // means that the last table has been taken. Stopping on the flag alone could miss table 1000.
    while (!done.load() || drawing.rebuildPending()) {
        // Read before the frame, because placing the bones consumes the request. One that arrives
        // between this line and the call may be served without being counted; the next pass simply
        // skips its checks.
        const bool pending = drawing.rebuildPending();
        pose.place(drawing);
        if (!pending)
            continue;
        ++rebuilds;
        // The copy is one whole table ...
        const JointPositionTable& copy = drawing.jointPositions();
        // Recovers i from the height of joint 7: a ratio of 1.125 gives 0.125 * 4096 = 512.
        // Rounding to the nearest integer absorbs the float error of the division.
        const int i = static_cast<int>(std::lround((copy[7].z() / joints[7].z() - 1.0f) * 4096.0f));
        ASSERT_EQ(copy, table(i)) << "torn copy";
        // ... and the meshes were built from it.
        EXPECT_FLOAT_EQ(vertices(*drawing.segmentNodes().at(5))[666].z(), (copy[6] - copy[5]).length());
        // The forearm mesh runs along x, so its length is read from x, while the neck's was read
        // from z. Checking two segments far apart would reveal meshes built from different tables.
        EXPECT_FLOAT_EQ(vertices(*drawing.segmentNodes().at(13))[666].x(), (copy[11] - copy[10]).length());
    }
    poseThread.join();
    // Guards against a run in which the loop never met a pending request and so compared nothing.
    EXPECT_GT(rebuilds, 0);
    EXPECT_EQ(drawing.jointPositions(), table(1000));
}
