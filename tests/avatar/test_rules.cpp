// The typed normal tables against the rules they come from: a slip in a typed digit shows up as a
// row that leaves its rule.

#include "avatar_test_support.h"
#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/Profiles.h"
#include "scene/avatar/SegmentMeshes.h"

#include <cmath>

namespace {

using avatar::Side;
namespace t = avatar::tables;

// Units of the sixth significant digit of a printed value.
double sixthDigitUnits(double table, double rule)
{
    // The value of one step in the sixth digit: for -1.72707 the logarithm's floor is 0, the unit
    // is 1e-5, and a difference of 0.00002 counts as 2. The table value must not be zero, since
    // its logarithm has no finite value; callers handle zero components themselves.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(table))) - 5.0);
    return std::fabs(table - rule) / unit;
}

// The modulo lets callers pass j + 1 for the last point: 16 wraps to 0 and closes the ring. The
// index must not be negative.
double dirX(int j) { return t::kRingDirections[j % 16][0]; }
double dirY(int j) { return t::kRingDirections[j % 16][1]; }

// Quad (k, j) of a 16-point ring mesh as corners E = P(j, k), F = P(j + 1, k), G = P(j, k + 1), in
// the neighbours' sense also for the closing quad.
void quadCorners(const osg::Vec3Array& v, int k, int j, osg::Vec3d& E, osg::Vec3d& F, osg::Vec3d& G)
{
    // Skips the 25 vertices of the near cap, then 16 quads of 4 vertices per band: band 2, quad 3
    // starts at 25 + 128 + 12 = 165.
    const std::size_t q = 25 + 64 * static_cast<std::size_t>(k) + 4 * static_cast<std::size_t>(j);
    if (j < 15) {
        E = v[q];
        F = v[q + 1];
        G = v[q + 3];
    } else {
        // The closing quad lists point 0 before point 15, so its first two corners swap roles
        // here. Without the swap the cross product of this one quad would point the opposite way.
        E = v[q + 1];
        F = v[q];
        G = v[q + 2];
    }
}

}  // namespace

TEST(AvatarRules, TrunkLegTubeNormalsAreTheReferenceTubesFaces)
{
    // Reference tube: u^2 = 8.05535, rings 1.6 u apart with the upper-leg radius factors.
    const double u2 = 8.05535;
    // Eleven rings bound ten bands. No two neighbouring factors are equal, so the z component does
    // not vanish through them and sixthDigitUnits can be used on it.
    const double rho[11] = {1.0, 1.4, 1.7, 1.9, 2.0, 1.9, 1.8, 1.5, 1.25, 1.0, 0.7};
    std::vector<osg::Vec3f> table;
    avatar::fillTrunkLegNormals(table);
    ASSERT_EQ(table.size(), 160u);
    double worst = 0.0;
    for (int k = 0; k < 10; ++k) {
        for (int j = 0; j < 16; ++j) {
            const double rule[3] = {1.6 * rho[k] * u2 * (dirY(j + 1) - dirY(j)),
                                    -1.6 * rho[k] * u2 * (dirX(j + 1) - dirX(j)),
                                    rho[k] * (rho[k + 1] - rho[k]) * u2 * (dirX(j + 1) * dirY(j) - dirY(j + 1) * dirX(j))};
            const osg::Vec3f& n = table[static_cast<std::size_t>(16 * k + j)];
            for (int c = 0; c < 3; ++c) {
                const double units = sixthDigitUnits(n[c], rule[c]);
                worst = std::max(worst, units);
                EXPECT_LE(units, 1.3) << "band " << k << " quad " << j << " component " << c;
            }
        }
    }
    // Rounding to six digits explains at most half a unit, so a larger error shows that the rule
    // does not reproduce the table exactly.
    EXPECT_GT(worst, 0.5);  // the rule is an approximation: the table is what is typed
}

TEST(AvatarRules, HeadNormalsAreTheFacesOfAReferenceHead)
{
    TestSource s;
    // The stored normals do not scale with the bone, so they equal the unscaled faces at this
    // length only. One sixteenth of it is 1.26666, whose square is 1.60443; the first quad then
    // has 3 * 0.134 * 1.6 * 1.60443 = 1.03197 as its x.
    s.joints[7] = osg::Vec3f(0.0f, 0.0f, 20.2666f);
    osg::ref_ptr<osg::Geometry> head = avatar::headMesh(s.source());
    const osg::Vec3Array& v = verticesOf(*head);
    const osg::Vec3Array& n = normalsOf(*head);
    for (int k = 0; k < 10; ++k) {
        for (int j = 0; j < 16; ++j) {
            osg::Vec3d E, F, G;
            quadCorners(v, k, j, E, F, G);
            // With the corners in this order the product points toward the axis, while the mesh
            // holds outward normals; hence the minus sign on the stored value below.
            const osg::Vec3d rule = (F - E) ^ (G - E);
            const osg::Vec3d stored = -osg::Vec3d(n[25 + 64 * static_cast<std::size_t>(k) + 4 * static_cast<std::size_t>(j)]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(stored[c], rule[c], 1e-5) << "band " << k << " quad " << j << " component " << c;
        }
    }
}

TEST(AvatarRules, PelvisNormalsAreScaledFacesOfAReferenceTube)
{
    // The last three factors are equal, so the top two bands are straight and their normals have
    // no z. That is why the error is measured against the length of the whole vector and not per
    // component in sixth digits.
    const double rho[11] = {1.5, 2.75, 3.5, 4.25, 5, 5.75, 6.5, 7.5, 8.5, 8.5, 8.5};
    auto P = [&](int j, int k) { return osg::Vec3d(rho[k] * dirX(j), rho[k] * 0.5 * dirY(j), 0.8 * k); };
    const auto& stored = t::pelvisNormalTable();
    for (int k = 0; k < 10; ++k) {
        for (int j = 0; j < 16; ++j) {
            // For band 0, quad 0 the steps are (0.75, -0.1005, 0) and (0, 0.625, 0.8). Their
            // product is (-0.0804, -0.6, 0.46875), and times 2.0081 it gives (-0.161451, -1.20486,
            // 0.941296).
            const osg::Vec3d rule = ((P(j + 1, k) - P(j, k)) ^ (P(j, k + 1) - P(j, k))) * 2.0081;
            const osg::Vec3d n(stored[static_cast<std::size_t>(16 * k + j)]);
            EXPECT_LE((n - rule).length(), 5e-6 * rule.length()) << "band " << k << " quad " << j;
        }
    }
    // The mesh pushes them negated.
    TestSource s;
    s.joints = standingFigure();
    osg::ref_ptr<osg::Geometry> pelvis = avatar::pelvisMesh(s.source());
    const osg::Vec3Array& pushed = normalsOf(*pelvis);
    // Reads the fourth corner of each quad, vertex 28 for quad 0, so a normal written only to the
    // first corner would fail.
    for (std::size_t i = 0; i < 160; ++i)
        ASSERT_EQ(pushed[25 + 4 * i + 3], -stored[i]);
}

TEST(AvatarRules, ToeNormalsAreScaledStepsAlongTheReferenceOutline)
{
    std::vector<osg::Vec3f> table;
    avatar::fillToeNormals(table);
    ASSERT_EQ(table.size(), 21u);
    // Reference toe: a = -1, l = -1.1; normal = 5.12346 (dy, -dx, 0) of the quad's first step.
    auto point = [](int k) { return osg::Vec2d(-t::kToeOutline[k][0], -1.1 * t::kToeOutline[k][1]); };
    for (int k = 0; k < 21; ++k) {
        // Quad 20 closes the outline and runs from point 0 to point 20, against the sense of the
        // other quads, so its step is not point(0) - point(20). A step of 2 in x gives a normal y
        // of -5.12346 * 2 = -10.2469.
        const osg::Vec2d d = k < 20 ? point(k + 1) - point(k) : point(20) - point(0);
        const double rule[2] = {5.12346 * d.y(), -5.12346 * d.x()};
        const osg::Vec3f& n = table[static_cast<std::size_t>(k)];
        EXPECT_EQ(n.z(), 0.0f);
        for (int c = 0; c < 2; ++c) {
            // Zero components are compared exactly, because sixthDigitUnits needs a table value
            // other than zero.
            if (rule[c] == 0.0) {
                EXPECT_EQ(n[c], 0.0f) << k;
                continue;
            }
            EXPECT_LE(sixthDigitUnits(n[c], rule[c]), 3.0) << "quad " << k << " component " << c;
        }
    }
}

TEST(AvatarRules, FootNormalsPointAlongThePrintedRows)
{
    // One expected normal, addressed by band along the foot and face around the ring.
    struct Row
    {
        int band, face;
        double x, y, z;
    };
    // Covers the sixteen faces of the first and last bands, plus four faces of band 16, two on
    // either side of the closing edge.
    const Row printed[] = {
        {0, 0, -0.0368585, -0.411564, 0.1259},     {0, 1, -0.0368584, -0.411564, 0.124549},
        {0, 2, -0.433086, -0.0274376, 0.123125},   {0, 3, -0.304082, -0.0411564, 0.0898561},
        {0, 4, -0.304082, -0.0274376, 0.0737398},  {0, 5, -0.0737168, -0.0137188, 0.00985959},
        {0, 6, -0.645022, 0.288095, 0.131907},     {0, 7, -0.276438, 0.644784, 0.125595},
        {0, 8, 0.276438, 0.644784, 0.158077},      {0, 9, 0.645022, 0.288095, 0.16577},
        {0, 10, 0.0737168, -0.0137188, 0.0178763}, {0, 11, 0.304082, -0.0274376, 0.0839772},
        {0, 12, 0.304082, -0.0411564, 0.105212},   {0, 13, 0.433086, -0.0274376, 0.105195},
        {0, 14, 0.0368584, -0.411564, 0.1259},     {0, 15, 0.0368585, -0.411564, 0.1259},
        {16, 0, -0.00778549, -0.996648, 2.35313},  {16, 1, -0.186356, -0.638634, 2.19249},
        {16, 14, 0.186356, -0.638634, 1.54956},    {16, 15, 0.00778549, -0.996648, 2.35313},
        {19, 0, 0, -1.0489, 0},                    {19, 1, 0, -0.642182, 0},
        {19, 2, -2.08864, -0.0428122, 0.086417},   {19, 3, -2.02721, -0.0642182, 0.0785542},
        {19, 4, -2.02721, -0.0428122, 0.0750057},  {19, 5, -0.737168, 0.385309, -0.0438617},
        {19, 6, -0.645022, 0.449528, -0.0265268},  {19, 7, -0.276438, 1.00609, 0},
        {19, 8, 0.276438, 1.00609, -0.0113685},    {19, 9, 0.645022, 0.449528, -0.0383789},
        {19, 10, 0.737168, 0.385309, 0.0272748},   {19, 11, 2.02721, -0.0428122, 0.0785542},
        {19, 12, 2.02721, -0.0642182, 0.0838754},  {19, 13, 2.08864, -0.0428122, 0.0900731},
        {19, 14, 0, -0.642182, 0},                 {19, 15, 0, -1.0489, 0},
    };
    std::vector<osg::Vec3f> table;
    avatar::fillFootNormals(table);
    for (const Row& r : printed) {
        const osg::Vec3d n(table[static_cast<std::size_t>(16 * r.band + r.face)]);
        // Direction and length are checked apart, so a failure tells a turned normal from a
        // wrongly scaled one.
        EXPECT_LE(angleBetween(n, osg::Vec3d(r.x, r.y, r.z)), 1e-5) << "band " << r.band << " face " << r.face;
        EXPECT_NEAR(n.length(), osg::Vec3d(r.x, r.y, r.z).length(), 1e-5 * n.length());
    }
    // Faces 6 and 9, 7 and 8 keep their x in every band.
    for (int k = 0; k < 20; ++k) {
        EXPECT_NEAR(table[static_cast<std::size_t>(16 * k + 6)].x(), -0.645022, 1e-6);
        EXPECT_NEAR(table[static_cast<std::size_t>(16 * k + 9)].x(), 0.645022, 1e-6);
        EXPECT_NEAR(table[static_cast<std::size_t>(16 * k + 7)].x(), -0.276438, 1e-6);
        EXPECT_NEAR(table[static_cast<std::size_t>(16 * k + 8)].x(), 0.276438, 1e-6);
    }
}

TEST(AvatarRules, ArmNormalsPointTowardTheAxisOfThePositiveTube)
{
    std::vector<osg::Vec3f> table;
    avatar::fillArmNormals(table);
    for (int k = 0; k < 10; ++k) {
        for (int j = 0; j < 16; ++j) {
            // Middle of the quad's sector in the (y, z) plane.
            const osg::Vec2d mid(dirX(j) + dirX(j + 1), dirY(j) + dirY(j + 1));
            const osg::Vec3f& n = table[static_cast<std::size_t>(16 * k + j)];
            // The arm tube runs along x, so y and z span its cross-section. The x component, which
            // comes from the change of radius along the tube, is left out of the angle.
            const osg::Vec2d cross(n.y(), n.z());
            // The minus sign makes the cosine positive for a normal that points inward; an outward
            // one gives about -1 and fails.
            const double cosine = -(cross * mid) / (cross.length() * mid.length());
            EXPECT_GT(cosine, std::cos(osg::DegreesToRadians(12.0))) << "band " << k << " quad " << j;
        }
    }
}

TEST(AvatarRules, HandFaceNormalsFaceAwayOnTheirSide)
{
    // Face of each quad of a segment: left +z, -y, -z, +y; right -z, +y, +z, -y.
    TestSource s;
    s.joints = standingFigure();
    for (Side side : {Side::Left, Side::Right}) {
        osg::ref_ptr<osg::Geometry> hand = avatar::handMesh(s.source(), side);
        const osg::Vec3Array& n = normalsOf(*hand);
        // The right hand mirrors the left, so one sign flips the whole table of face directions.
        const int sign = side == Side::Left ? 1 : -1;
        const int faceAxis[4] = {2, 1, 2, 1};
        const int faceSign[4] = {sign, -sign, -sign, sign};
        const int first[5] = {0, 32, 80, 112, 144};
        // Side vertices divided by four: 4 quads make one segment, 8 make two, and q % 4 restarts
        // the face order at the second segment.
        const int quads[5] = {4, 8, 4, 4, 8};
        for (int b = 0; b < 5; ++b) {
            for (int q = 0; q < quads[b]; ++q) {
                // The 7 skips the near cap of the box. Quad 5 of box 1 has its first corner at 32
                // + 7 + 20 = 59 and is face 1, which looks along -y on the left hand.
                const osg::Vec3f& f = n[static_cast<std::size_t>(first[b] + 7 + 4 * q)];
                const int axis = faceAxis[q % 4];
                EXPECT_GT(f[axis] * static_cast<float>(faceSign[q % 4]), 0.0f) << "box " << b << " quad " << q;
                // 3 - axis swaps 1 and 2, so this is the other cross axis, which must be exactly
                // zero; x may have any value.
                EXPECT_EQ(f[3 - axis], 0.0f) << "box " << b << " quad " << q;
            }
        }
    }
}

TEST(AvatarRules, ShoulderBandZeroNormalsAreItsFaces)
{
    TestSource s;
    s.joints[9] = osg::Vec3f(1.0f, 0.0f, 0.0f);
    osg::ref_ptr<osg::Geometry> left = avatar::shoulderMesh(s.source(), Side::Left);
    const osg::Vec3Array& v = verticesOf(*left);
    const osg::Vec3Array& n = normalsOf(*left);
    for (int j = 0; j < 16; ++j) {
        osg::Vec3d E, F, G;
        quadCorners(v, 0, j, E, F, G);
        const osg::Vec3d face = -((F - E) ^ (G - E));
        const osg::Vec3d pushed(n[25 + 4 * static_cast<std::size_t>(j)]);
        // Quads that lie on the axis have no area and thus no direction to compare; their normal
        // has to be exactly zero.
        if (face.length() < 1e-9) {
            EXPECT_EQ(pushed, osg::Vec3d()) << j;
            continue;
        }
        // Only the direction is compared; the length of the pushed normal is left open.
        EXPECT_LE(angleBetween(pushed, face), 2e-4) << "quad " << j;
    }
}

TEST(AvatarRules, PhalangesAreClosed)
{
    TestSource s;
    s.joints = standingFigure();
    for (Side side : {Side::Left, Side::Right}) {
        for (int a = 0; a < avatar::kPhalanxCount; ++a) {
            osg::ref_ptr<osg::Geometry> mesh = avatar::phalanxMesh(s.source(), side, a);
            const osg::Vec3Array& v = verticesOf(*mesh);
            // Triangles of the strip with three distinct corners, as unordered sets.
            std::map<std::array<std::size_t, 3>, int> triangles;
            // Gives equal positions the index of their first occurrence, so repeated strip
            // vertices count as one corner.
            auto id = [&v](std::size_t i) {
                for (std::size_t k = 0; k < i; ++k)
                    if (v[k] == v[i])
                        return k;
                return i;
            };
            for (std::size_t i = 2; i < v.size(); ++i) {
                std::array<std::size_t, 3> t = {id(i - 2), id(i - 1), id(i)};
                // The strip repeats vertices to get from one part to the next; the triangles this
                // makes have no area and are no part of the surface.
                if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
                    continue;
                // Sorting drops the winding and puts the smaller index first in each edge pair
                // below, so the two triangles at an edge count the same key.
                std::sort(t.begin(), t.end());
                ++triangles[t];
            }
            // Forty triangles for each cap and eighty for each of the two bands: 40 * 6 = 240.
            ASSERT_EQ(triangles.size(), 240u) << a;
            std::map<std::pair<std::size_t, std::size_t>, int> edges;
            for (const auto& t : triangles) {
                ++edges[{t.first[0], t.first[1]}];
                ++edges[{t.first[1], t.first[2]}];
                ++edges[{t.first[0], t.first[2]}];
            }
            // Each triangle has three edges and shares each with one neighbour: 240 * 3 / 2 = 360.
            // A count other than 2 below would mean a hole or an extra sheet.
            EXPECT_EQ(edges.size(), 360u) << a;
            for (const auto& e : edges)
                ASSERT_EQ(e.second, 2) << "phalanx " << a;
            // Cap rims are the rings of the bands.
            for (std::size_t i = 0; i < 40; ++i) {
                // In a cap strip the centre takes entries 1, 4, 7 and so on, so the rim points sit
                // at 0, 2, 3, 5, 6. Point 3 is at 2 + 3 * 1 = 5 in the cap and at 61 + 6 = 67 in
                // the band.
                ASSERT_EQ(v[61 + 2 * i], v[i == 0 ? 0 : (i % 2 ? 2 + 3 * (i / 2) : 3 + 3 * (i / 2 - 1))]);
                // The same pattern for the far cap, which starts at 225; the far ring takes the
                // even entries from 144 on.
                ASSERT_EQ(v[144 + 2 * i], v[i == 0 ? 225 : 225 + (i % 2 ? 2 + 3 * (i / 2) : 3 + 3 * (i / 2 - 1))]);
            }
        }
    }
}
