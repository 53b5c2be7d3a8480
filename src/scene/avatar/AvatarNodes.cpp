#include "scene/avatar/AvatarNodes.h"

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/DrawnMeshes.h"
#include "scene/avatar/MeshAssembly.h"

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/LOD>
#include <osg/ShadeModel>
#include <osg/Shape>

#include <limits>

namespace avatar {

namespace {

// One state for every body segment's geode of every avatar: the renderer groups all segments
// under one state and switches the normalisation modes once per frame, not once per segment.
osg::StateSet* normalizingState()
{
    static const osg::ref_ptr<osg::StateSet> state = [] {
        osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
        s->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
        s->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
        s->setDataVariance(osg::Object::STATIC);
        return s;
    }();
    return state.get();
}

osg::ref_ptr<osg::StateSet> culledState(bool flat)
{
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    if (flat)
        s->setAttribute(new osg::ShadeModel(osg::ShadeModel::FLAT));
    s->setDataVariance(osg::Object::STATIC);
    return s;
}

// One state for the joint spheres and smooth meshes of every avatar: back faces culled. Spheres
// and meshes are closed and wound outward (orientOutward), so only the side facing away from the
// viewer is skipped, which the front side hides anyway. Sharing the state also keeps a sphere and
// its phalanx next to each other in the draw order, under one placement.
osg::StateSet* backFacesCulled()
{
    static const osg::ref_ptr<osg::StateSet> state = culledState(false);
    return state.get();
}

// The same for the flat-shaded meshes (shareFlatCorners), whose triangles take their normal and
// colour from their last corner.
osg::StateSet* flatBackFacesCulled()
{
    static const osg::ref_ptr<osg::StateSet> state = culledState(true);
    return state.get();
}

osg::ref_ptr<osg::Geode> boneGeode(osg::Drawable* sphere, osg::Geometry* mesh, bool normalize)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    if (normalize)
        geode->setStateSet(normalizingState());
    if (sphere)
        sphere->setStateSet(backFacesCulled());
    geode->addDrawable(sphere);
    if (mesh) {
        const bool flat = prepareForDrawing(*mesh);
        if (mesh->getNumPrimitiveSets() > 0)
            mesh->setStateSet(flat ? flatBackFacesCulled() : backFacesCulled());
        geode->addDrawable(mesh);
    }
    return geode;
}

osg::ref_ptr<osg::MatrixTransform> placedNode(const std::string& name, osg::Node* child, const osg::Quat& q,
                                              const osg::Vec3f& p)
{
    osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform(bonePlacement(q, p));
    node->setName(name);
    node->addChild(child);
    return node;
}

}  // namespace

float segmentSphereRadius(int s)
{
    return s >= 0 && s < kSegmentCount ? tables::kSegmentSphereRadius[s] : 0.0f;
}

float phalanxSphereRadius(int a)
{
    return a >= 0 && a < kPhalanxCount ? tables::kPhalanxSphereRadius[a] : 0.0f;
}

osg::ref_ptr<osg::ShapeDrawable> jointSphere(float radius, const osg::Vec4f& jointColor, float detailRatio)
{
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(detailRatio);
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3f(0.0f, 0.0f, 0.0f), radius), hints.get());
    sphere->setColor(detail::sceneColor(jointColor, jointColor.a()));
    // A sphere of radius 0 covers no pixel: the cull traversal skips it instead of handing the
    // renderer its degenerate triangles (eleven such spheres per body).
    if (radius <= 0.0f)
        sphere->setNodeMask(0u);
    return sphere;
}

osg::Matrix bonePlacement(const osg::Quat& q, const osg::Vec3f& p)
{
    return osg::Matrix::rotate(q) * osg::Matrix::translate(p);
}

osg::ref_ptr<osg::MatrixTransform> boneNode(const std::string& name, osg::Drawable* sphere, osg::Geometry* mesh,
                                            bool normalize, const osg::Quat& q, const osg::Vec3f& p)
{
    return placedNode(name, boneGeode(sphere, mesh, normalize).get(), q, p);
}

osg::ref_ptr<osg::MatrixTransform> phalanxNode(const std::string& name, osg::Drawable* nearSphere, osg::Geometry* nearMesh,
                                               osg::Drawable* farSphere, osg::Geometry* farMesh, const osg::Quat& q,
                                               const osg::Vec3f& p)
{
    osg::ref_ptr<osg::LOD> levels = new osg::LOD;
    levels->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
    levels->addChild(boneGeode(nearSphere, nearMesh, false).get(), kPhalanxNearPixels, std::numeric_limits<float>::max());
    levels->addChild(boneGeode(farSphere, farMesh, false).get(), 0.0f, kPhalanxNearPixels);
    return placedNode(name, levels.get(), q, p);
}

}  // namespace avatar
