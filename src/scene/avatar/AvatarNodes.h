#pragma once
// Scene nodes of the avatar: one transform per body segment or phalanx holding a geode with the
// bone's joint sphere and its mesh. The transform's matrix is rotate(q) x translate(p): a mesh
// point is first turned by the bone's orientation, then moved to its position.
//
// A phalanx is a few pixels wide at the usual viewing distance and fills a good part of the view
// up close: its transform holds a level-of-detail node choosing between a near geode (the full
// sphere and tube) and a far one (coarser), by the phalanx's size on screen.

#include "scene/avatar/AvatarTypes.h"

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Quat>
#include <osg/ShapeDrawable>
#include <osg/ref_ptr>

#include <string>

namespace avatar {

// Joint sphere radius (metres) of body segment s (0-22) and of phalanx a (0-14); 0 outside.
float segmentSphereRadius(int s);
float phalanxSphereRadius(int a);

// Tessellation detail of the joint spheres: 4 rows of 8 slices on the body and on the fingers up
// close, 3 rows of 6 slices on the fingers while they are small on screen.
inline constexpr float kSegmentSphereDetail = 0.2f;
inline constexpr float kPhalanxSphereDetail = 0.2f;
inline constexpr float kFarPhalanxSphereDetail = 0.15f;

// Size on screen (the diameter of the phalanx node's bounding sphere, pixels) from which a phalanx
// is drawn with its near geode. A tube's widest ring is about a fifth of that diameter, so the far
// tube's outline (at most a tenth of the radius inside, kFarPhalanxRingPoints) is then about half
// a pixel off; below it the two draw the same pixels but for a few along the edges.
inline constexpr float kPhalanxNearPixels = 24.0f;

// A sphere at the bone's origin in the joint colour (r, g, b on 0-255 divided by 255, alpha as
// stored), of the tessellation detail given. A radius of 0 draws nothing.
osg::ref_ptr<osg::ShapeDrawable> jointSphere(float radius, const osg::Vec4f& jointColor,
                                             float detailRatio = kSegmentSphereDetail);

// The placement matrix rotate(q) x translate(p).
osg::Matrix bonePlacement(const osg::Quat& q, const osg::Vec3f& p);

// A named transform with one geode holding the sphere, then the mesh (a null mesh is left out).
// Both are drawn with back faces culled. The mesh is drawn as its outward-wound triangles
// (orientOutward: the primitive sets are replaced, the arrays stay); one whose faces are flat (a
// normal and colour per face, as on the body) is drawn with flat shading from shared corners
// (shareFlatCorners: the element list is rewritten, the arrays stay); see prepareForDrawing.
// `normalize` switches GL_NORMALIZE and GL_RESCALE_NORMAL on in the geode (body segments, whose
// normals are not of unit length).
osg::ref_ptr<osg::MatrixTransform> boneNode(const std::string& name, osg::Drawable* sphere, osg::Geometry* mesh,
                                            bool normalize, const osg::Quat& q, const osg::Vec3f& p);

// A named phalanx transform over an osg::LOD (by pixel size on screen) with two geodes made as
// boneNode makes its one (without normalising): first the near sphere and mesh, drawn from
// kPhalanxNearPixels up, then the far ones, drawn below.
osg::ref_ptr<osg::MatrixTransform> phalanxNode(const std::string& name, osg::Drawable* nearSphere, osg::Geometry* nearMesh,
                                               osg::Drawable* farSphere, osg::Geometry* farMesh, const osg::Quat& q,
                                               const osg::Vec3f& p);

}  // namespace avatar
