// A phalanx node draws the full tube and sphere while the phalanx is large on screen and the
// coarse ones while it is small, chosen by the cull traversal of each view.

#include "avatar_test_support.h"
#include "scene/avatar/AvatarNodes.h"
#include "scene/avatar/SegmentMeshes.h"

#include <osg/Geode>
#include <osg/LOD>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>

#include <set>

namespace {

void collectDrawn(const osgUtil::RenderBin& bin, std::set<const osg::Drawable*>& out)
{
    for (const osgUtil::StateGraph* graph : bin.getStateGraphList())
        for (const auto& leaf : graph->_leaves)
            out.insert(leaf->getDrawable());
    for (const osgUtil::RenderLeaf* leaf : bin.getRenderLeafList())
        out.insert(leaf->getDrawable());
    for (const auto& child : bin.getRenderBinList())
        collectDrawn(*child.second, out);
}

// The drawables the cull traversal hands to the renderer when a 800 x 600 view with a vertical
// field of 30 degrees looks at `scene` from `distance` along -y.
std::set<const osg::Drawable*> drawnFrom(osg::Node* scene, double distance)
{
    osg::ref_ptr<osgUtil::SceneView> view = new osgUtil::SceneView;
    view->setDefaults();
    view->setViewport(0, 0, 800, 600);
    view->setProjectionMatrixAsPerspective(30.0, 800.0 / 600.0, 0.01, 100.0);
    view->setViewMatrixAsLookAt(osg::Vec3d(0, -distance, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1));
    view->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    view->setSceneData(scene);
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    view->setFrameStamp(stamp.get());
    view->cull();
    std::set<const osg::Drawable*> drawn;
    collectDrawn(*view->getRenderStage(), drawn);
    return drawn;
}

}  // namespace

TEST(PhalanxDetail, TheFullTubeAndSphereUpCloseTheCoarseOnesFarAway)
{
    TestSource s;
    s.joints = standingFigure();
    const osg::Vec4f colour(255.0f, 85.0f, 0.0f, 0.0f);
    const float radius = avatar::phalanxSphereRadius(3);
    osg::ref_ptr<osg::ShapeDrawable> nearSphere = avatar::jointSphere(radius, colour, avatar::kPhalanxSphereDetail);
    osg::ref_ptr<osg::ShapeDrawable> farSphere = avatar::jointSphere(radius, colour, avatar::kFarPhalanxSphereDetail);
    osg::ref_ptr<osg::Geometry> nearMesh = avatar::phalanxMesh(s.source(), avatar::Side::Left, 3);
    osg::ref_ptr<osg::Geometry> farMesh = avatar::phalanxMesh(s.source(), avatar::Side::Left, 3, avatar::kFarPhalanxRingPoints);
    osg::ref_ptr<osg::MatrixTransform> node = avatar::phalanxNode("LeftHandIndex1", nearSphere.get(), nearMesh.get(),
                                                                  farSphere.get(), farMesh.get(), {}, {});
    EXPECT_EQ(node->getName(), "LeftHandIndex1");
    ASSERT_EQ(node->getNumChildren(), 1u);
    const auto* lod = dynamic_cast<const osg::LOD*>(node->getChild(0));
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->getNumChildren(), 2u);
    const osg::Geode* nearGeode = lod->getChild(0)->asGeode();
    const osg::Geode* farGeode = lod->getChild(1)->asGeode();
    ASSERT_TRUE(nearGeode && farGeode);
    EXPECT_EQ(nearGeode->getDrawable(0), nearSphere.get());
    EXPECT_EQ(nearGeode->getDrawable(1), nearMesh.get());
    EXPECT_EQ(farGeode->getDrawable(0), farSphere.get());
    EXPECT_EQ(farGeode->getDrawable(1), farMesh.get());
    // Both drawn as boneNode draws a phalanx: outward triangles, back faces culled, no modes of
    // their own in the geode.
    EXPECT_EQ(nearGeode->getStateSet(), nullptr);
    EXPECT_NE(nearMesh->getStateSet(), nullptr);
    EXPECT_EQ(farMesh->getStateSet(), nearMesh->getStateSet());
    EXPECT_EQ(nearMesh->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_TRIANGLES));

    // The node's size on screen is the diameter of its bounding sphere in pixels: 1120 pixels per
    // metre at 1 m in this view. The full tube from kPhalanxNearPixels up, the coarse one below,
    // and never both.
    const double pixelsPerMetreAtOne = 300.0 / std::tan(osg::DegreesToRadians(15.0));
    const double diameter = 2.0 * node->getBound().radius();
    const double switchAt = diameter * pixelsPerMetreAtOne / avatar::kPhalanxNearPixels;
    const std::set<const osg::Drawable*> fullSet = {nearSphere.get(), nearMesh.get()};
    const std::set<const osg::Drawable*> coarseSet = {farSphere.get(), farMesh.get()};
    for (double f : {0.25, 0.67}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(drawnFrom(node.get(), f * switchAt), fullSet);
    }
    for (double f : {1.5, 4.0}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(drawnFrom(node.get(), f * switchAt), coarseSet);
    }
}
