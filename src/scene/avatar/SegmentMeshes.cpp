/*
 * Builds the drawable geometry of single body segments from rest joints and colours. The
 * dispatcher at the end checks its input and picks a builder; the builder measures bones as
 * distances between joints, fills vertices through a shared profile or from rings of its own, lays
 * out normals to match, and hands the arrays over to be joined into one geometry. Vertices,
 * normals and per-vertex colours must agree in count and order. Limbs that run toward -z or -x get
 * negative lengths and radii, which moves each side quad to the opposite side of the tube and so
 * decides whether a stored normal is used as it is or negated. No state is kept between calls.
 */
#include "scene/avatar/SegmentMeshes.h"

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/MeshAssembly.h"
#include "scene/avatar/Profiles.h"

namespace avatar {

using detail::ringCoordinate;
using detail::scaled;
using detail::sceneColor;
namespace t = tables;

namespace {

const osg::Vec3f kUp(0.0f, 0.0f, 1.0f), kDown(0.0f, 0.0f, -1.0f);
const osg::Vec3f kPlusX(1.0f, 0.0f, 0.0f);

// Does no range check, so the index must lie in the 66-joint table that the dispatcher has
// verified.
osg::Vec3f joint(const MeshSource& s, int i) { return s.joints[static_cast<std::size_t>(i)]; }

// A single entry stands for one overall colour; a mesh with several colours needs one entry per
// vertex instead, as the foot and head build.
osg::ref_ptr<osg::Vec4Array> oneColour(const osg::Vec4f& colour)
{
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    return c;
}

// Alpha is fixed at 1, so whatever alpha the bone colour holds is ignored.
osg::Vec4f boneColour(const MeshSource& s, int k)
{
    return sceneColor(s.boneColors[static_cast<std::size_t>(k)], 1.0f);
}

// Unlike the bone colours this one keeps its own alpha, which is passed on undivided while red,
// green and blue are divided by 255.
osg::Vec4f jointColour(const MeshSource& s) { return sceneColor(s.jointColor, s.jointColor.a()); }

// The sign of `unit` carries over into the radii, which the mirrored tubes rely on. The products
// are taken in single precision, unlike those of `scaled`, so swapping one for the other can
// change the last bit.
RingRadii radii(float unit, const float (&factors)[11])
{
    RingRadii r;
    for (std::size_t i = 0; i < 11; ++i)
        r[i] = unit * factors[i];
    return r;
}

// A tube from one of the tube profiles along `axis`. Built from positive dimensions it pushes the
// profile's (inward) table negated, its first cap facing -axis; mirrored through the origin
// (negative dimensions) it pushes the table as stored and its first cap faces +axis.
using FillTube = void (*)(osg::Vec3Array&, float, const RingRadii&);
using FillTubeNormals = void (*)(std::vector<osg::Vec3f>&);
osg::ref_ptr<osg::Geometry> profileTube(FillTube fill, FillTubeNormals fillNormals, const osg::Vec3f& axis, float length,
                                        const RingRadii& r, bool mirrored, const osg::Vec4f& colour)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    fill(*v, length, r);
    std::vector<osg::Vec3f> table;
    fillNormals(table);
    // The swap of cap directions and the sign of the table belong together; changing one alone
    // would leave caps and sides facing opposite ways. Either way 25 + 160 x 4 + 25 = 690 normals
    // match the 690 vertices.
    osg::ref_ptr<osg::Vec3Array> n = mirrored ? detail::layoutNormals(25, axis, table, 1.0f, -axis)
                                              : detail::layoutNormals(25, -axis, table, -1.0f, axis);
    return detail::capQuadsCapGeometry(v.get(), oneColour(colour).get(), n.get(), 25);
}

// The tube hangs from the origin toward -z, hence the negative length and radii and the mirrored
// layout. The right upper leg spans joints 21 to 22 and the lower leg 22 to 23; on the left they
// are 16 to 17 and 17 to 18.
osg::ref_ptr<osg::Geometry> legMesh(const MeshSource& s, Side side, bool upper)
{
    const int a = (side == Side::Right ? 21 : 16) + (upper ? 0 : 1);
    const float L = (joint(s, a + 1) - joint(s, a)).length();
    // The upper leg stops at 0.96 of the bone, but its radii still come from the full length: L =
    // 0.4 gives a length of -0.384 and a radius unit of -0.025.
    const float length = upper ? -scaled(L, 0.96) : -L;
    const RingRadii r = radii(-L / 16.0f, upper ? t::kUpperLegFactors : t::kLowerLegFactors);
    const int colour = (side == Side::Right ? 45 : 49) + (upper ? 0 : 1);
    return profileTube(fillTrunkLegVertices, fillTrunkLegNormals, kUp, length, r, true, boneColour(s, colour));
}

// The left arm runs along +x and the right along -x. `sigma` must multiply both length and radii,
// and `right` doubles as the mirrored flag, so the three always change together.
osg::ref_ptr<osg::Geometry> armMesh(const MeshSource& s, Side side, bool upper)
{
    const bool right = side == Side::Right;
    const int a = (right ? 13 : 9) + (upper ? 0 : 1);
    const float L = (joint(s, a + 1) - joint(s, a)).length();
    const float sigma = right ? -1.0f : 1.0f;
    const float length = sigma * (upper ? scaled(L, 0.96) : L);
    // Both upper arms share one set of factors, while the forearms have a set for each side.
    const float(&factors)[11] = upper ? t::kUpperArmFactors : (right ? t::kRightForeArmFactors : t::kLeftForeArmFactors);
    const RingRadii r = radii(sigma * L / 16.0f, factors);
    const int colour = (right ? 8 : 27) + (upper ? 0 : 1);
    return profileTube(fillArmVertices, fillArmNormals, kPlusX, length, r, right, boneColour(s, colour));
}

// Body of revolution along z (head, pelvis): 11 rings of given radii and heights, points by the
// ring directions with the second factor scaled by `depth`, bottom cap around the origin, top cap
// around `apex`.
osg::ref_ptr<osg::Vec3Array> revolution(const float (&r)[11], const float (&z)[11], double depth,
                                        const osg::Vec3f& apex)
{
    std::array<detail::Ring16, 11> rings;
    // `depth` multiplies the direction before ringCoordinate sees it. At depth 1 the factors 0, 1
    // and -1 still take its exact branches; at 0.5 a factor of 1 becomes 0.5 and is rounded like
    // the others.
    for (std::size_t k = 0; k < 11; ++k)
        for (std::size_t j = 0; j < 16; ++j)
            rings[k][j] = osg::Vec3f(ringCoordinate(r[k], t::kRingDirections[j][0]),
                                     ringCoordinate(r[k], depth * t::kRingDirections[j][1]), z[k]);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->reserve(690);
    detail::appendCap16(*v, rings[0], osg::Vec3f(0.0f, 0.0f, 0.0f));
    detail::appendBands16(*v, rings.data(), 11);
    detail::appendCap16(*v, rings[10], apex);
    return v;
}

}  // namespace

// Serves segments 1 to 5, where the segment number is also the index of the first joint and of the
// colour. Segment 5 has its own radius factors. The positive length keeps the tube unmirrored, so
// the inward table is negated.
osg::ref_ptr<osg::Geometry> trunkMesh(const MeshSource& s, int segment)
{
    const float L = (joint(s, segment + 1) - joint(s, segment)).length();
    const RingRadii r = radii(L / 16.0f, segment == 5 ? t::kNeckFactors : t::kSpineFactors);
    return profileTube(fillTrunkLegVertices, fillTrunkLegNormals, kUp, L, r, false, boneColour(s, segment));
}

osg::ref_ptr<osg::Geometry> upperLegMesh(const MeshSource& s, Side side) { return legMesh(s, side, true); }
osg::ref_ptr<osg::Geometry> lowerLegMesh(const MeshSource& s, Side side) { return legMesh(s, side, false); }
osg::ref_ptr<osg::Geometry> upperArmMesh(const MeshSource& s, Side side) { return armMesh(s, side, true); }
osg::ref_ptr<osg::Geometry> foreArmMesh(const MeshSource& s, Side side) { return armMesh(s, side, false); }

// `v` serves twice: its y component sets the reach of the foot and the whole vector is the centre
// of the sole cap. The negative half length and negative height match the mirrored form for which
// the foot normals are stored, so they go in with sign 1.
osg::ref_ptr<osg::Geometry> footMesh(const MeshSource& s, Side side)
{
    const int ankle = side == Side::Right ? 23 : 18;
    const osg::Vec3f v = joint(s, ankle + 1) - joint(s, ankle);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    // The sole lies at the height of the foot's own ankle below it.
    fillFootVertices(*vertices, -v.length() * 0.5f, -joint(s, ankle).z(), v, v);
    std::vector<osg::Vec3f> table;
    fillFootNormals(table);
    osg::ref_ptr<osg::Vec3Array> n = detail::layoutNormals(25, kUp, table, 1.0f, kDown);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    const std::size_t count = vertices->size();
    // The sole colour goes to the last vertices of the list, where the sole cap is. This count
    // must not exceed the total, because the subtraction below is unsigned.
    const std::size_t sole = static_cast<std::size_t>(t::kFootSoleVertices);
    colours->assign(count - sole, boneColour(s, side == Side::Right ? 47 : 51));
    const float grey = t::kSoleGrey / 255.0f;
    colours->insert(colours->end(), sole, osg::Vec4f(grey, grey, grey, 1.0f));
    return detail::capQuadsCapGeometry(vertices.get(), colours.get(), n.get(), 25);
}

// Length comes from the toe bone, but width comes from the foot bone before it, so the toe fits
// the foot. With F = 0.16 the width passed is -0.005 x 7.2 = -0.036, close to the 7.1 units of the
// last foot ring, and the profile then takes 0.8 of it.
osg::ref_ptr<osg::Geometry> toeMesh(const MeshSource& s, Side side)
{
    const int base = side == Side::Right ? 24 : 19;
    const float L = (joint(s, base + 1) - joint(s, base)).length();
    const float F = (joint(s, base) - joint(s, base - 1)).length();
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // Both toes take their thickness from the right ankle, as the rest table gives both ankles one
    // height.
    fillToeVertices(*v, -L, scaled((-0.5f * F) / 16.0f, 7.2), joint(s, 23).z());
    std::vector<osg::Vec3f> table;
    fillToeNormals(table);
    // The slab has larger caps than the tubes: 33 + 21 x 4 + 33 = 150 normals. The bottom cap
    // comes first, so the down direction does too.
    osg::ref_ptr<osg::Vec3Array> n = detail::layoutNormals(33, kDown, table, 1.0f, kUp);
    return detail::capQuadsCapGeometry(v.get(), oneColour(jointColour(s)).get(), n.get(), 33);
}

osg::ref_ptr<osg::Geometry> pelvisMesh(const MeshSource& s)
{
    const osg::Vec3f v = joint(s, 1) - joint(s, 0);
    const float L = v.length();
    // Width follows the distance between the joints where the two lower legs start, not the pelvis
    // bone, whose length sets only the height.
    const float c = (joint(s, 22) - joint(s, 17)).length() / 16.0f;
    float r[11], z[11];
    for (std::size_t k = 0; k < 11; ++k) {
        r[k] = scaled(c, t::kPelvisFactors[k]);
        // The end rings take exactly 0 and L, free of table rounding. The top cap centre is `v`
        // itself, which lies in the plane of the last ring only when the bone points straight up.
        z[k] = k == 10 ? L : (k == 0 ? 0.0f : scaled(L, t::kPelvisHeights[k]));
    }
    osg::ref_ptr<osg::Vec3Array> vertices = revolution(r, z, 0.5, v);
    osg::ref_ptr<osg::Vec3Array> n = detail::layoutNormals(25, kDown, t::pelvisNormalTable(), -1.0f, kUp);
    return detail::capQuadsCapGeometry(vertices.get(), oneColour(jointColour(s)).get(), n.get(), 25);
}

osg::ref_ptr<osg::Geometry> headMesh(const MeshSource& s)
{
    const osg::Vec3f h = joint(s, 7) - joint(s, 6);
    const float L = h.length();
    const float c = L / 16.0f;
    float r[11], z[11];
    for (std::size_t k = 0; k < 11; ++k) {
        r[k] = c * t::kHeadFactors[k];
        z[k] = k == 0 ? 0.0f : scaled(L, t::kHeadHeights[k]);
    }
    osg::ref_ptr<osg::Vec3Array> vertices = revolution(r, z, 1.0, h);
    // The last cap normal leans toward -y instead of pointing straight up; like the others it is
    // not of unit length.
    osg::ref_ptr<osg::Vec3Array> n =
        detail::layoutNormals(25, kDown, t::headNormalTable(), -1.0f, osg::Vec3f(0.0f, -0.5f, 1.0f));
    // One band of the face in the joint colour: quads 5-10 of band 6.
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->assign(vertices->size(), boneColour(s, 6));
    // Overwrites entries in place and adds none, so the stripe has to lie inside the vertex count;
    // each quad takes four entries in a row.
    std::fill_n(colours->begin() + t::kHeadStripeFirst, t::kHeadStripeCount, jointColour(s));
    return detail::capQuadsCapGeometry(vertices.get(), colours.get(), n.get(), 25);
}

osg::ref_ptr<osg::Geometry> shoulderMesh(const MeshSource& s, Side side)
{
    const bool left = side == Side::Left;
    const int start = left ? 8 : 12;
    const osg::Vec3f v = joint(s, start + 1) - joint(s, start);
    const float L = v.length();
    // On the right both the x direction and the radii turn negative, which puts ring point k on
    // the opposite side of the axis.
    const float lambda = left ? L : -L;
    const float u = lambda / 16.0f;
    const int offset = left ? 0 : 8;
    std::array<detail::Ring16, 11> rings;
    for (std::size_t n = 0; n < 11; ++n) {
        const float rho = u * t::kShoulderFactors[n];
        for (std::size_t k = 0; k < 16; ++k) {
            // `p` names the place a point really takes after that turn, so notch, end fractions
            // and top point are described once for both sides. On the right k = 8 gives p = 0 and
            // k = 0 gives p = 8.
            const std::size_t p = (k + static_cast<std::size_t>(offset)) % 16;
            const bool notch = p >= t::kShoulderNotchFirst && p <= t::kShoulderNotchLast;
            // The last ring reads its x per point, so it need not be flat as the other ten are.
            const double fraction = n < 10 ? t::kTenths[n] : t::kShoulderEndFraction[p];
            const float x = ringCoordinate(lambda, fraction);
            // Notch points fall onto the axis on every ring. They are kept, not dropped, so each
            // ring still has the 16 points the caps and bands expect; quads between two of them
            // have no area.
            if (notch) {
                rings[n][k] = osg::Vec3f(x, 0.0f, 0.0f);
                continue;
            }
            float z = ringCoordinate(rho, t::kRingDirections[k][1]);
            if (n == 10 && p == 0)
                z = scaled(z, 0.9);  // the end ring's top point is pulled down
            rings[n][k] = osg::Vec3f(x, ringCoordinate(rho, t::kRingDirections[k][0]), z);
        }
    }
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(690);
    detail::appendCap16(*vertices, rings[0], osg::Vec3f(0.0f, 0.0f, 0.0f));
    detail::appendBands16(*vertices, rings.data(), 11);
    detail::appendCap16(*vertices, rings[10], v);  // closes on the true arm joint
    const float sx = left ? 1.0f : -1.0f;
    // The normal table is chosen by side and used as stored, so only the cap directions need a
    // sign here.
    osg::ref_ptr<osg::Vec3Array> n = detail::layoutNormals(25, osg::Vec3f(-sx, 0.0f, 0.0f), t::shoulderNormalTable(side),
                                                           1.0f, osg::Vec3f(sx, 0.0f, 0.0f));
    return detail::capQuadsCapGeometry(vertices.get(), oneColour(boneColour(s, left ? 26 : 7)).get(), n.get(), 25);
}

osg::ref_ptr<osg::Geometry> segmentMesh(const MeshSource& s, int segment)
{
    // The builders index joints unchecked, so this test must come before the switch. A refusal
    // yields a null reference, which callers have to test for, whereas phalanxMesh returns a
    // geometry without arrays.
    if (segment < 0 || segment >= kSegmentCount || s.joints.size() != static_cast<std::size_t>(kRestJointCount))
        return {};
    switch (segment) {
    case 0: return pelvisMesh(s);
    case 6: return headMesh(s);
    case 7: return shoulderMesh(s, Side::Right);
    case 8: return upperArmMesh(s, Side::Right);
    case 9: return foreArmMesh(s, Side::Right);
    case 10: return handMesh(s, Side::Right);
    case 11: return shoulderMesh(s, Side::Left);
    case 12: return upperArmMesh(s, Side::Left);
    case 13: return foreArmMesh(s, Side::Left);
    case 14: return handMesh(s, Side::Left);
    case 15: return upperLegMesh(s, Side::Right);
    case 16: return lowerLegMesh(s, Side::Right);
    case 17: return footMesh(s, Side::Right);
    case 18: return toeMesh(s, Side::Right);
    case 19: return upperLegMesh(s, Side::Left);
    case 20: return lowerLegMesh(s, Side::Left);
    case 21: return footMesh(s, Side::Left);
    case 22: return toeMesh(s, Side::Left);
    // Only 1 to 5 arrive here, since the range test and the cases above take all other numbers; a
    // new segment needs its own case or it would be built as a trunk tube.
    default: return trunkMesh(s, segment);
    }
}

}  // namespace avatar
