// Spot vertices, normals and colours of the profiles and builders, each within one unit in the
// last place of the float nearest the decimal value.

#include "avatar_test_support.h"
#include "scene/avatar/Profiles.h"
#include "scene/avatar/SegmentMeshes.h"

namespace {

using avatar::Side;

// An expected position at one index of a mesh array. The indexes depend on the vertex order, so a
// builder that emits the same surface in another order fails these tests.
struct Spot
{
    int index;
    osg::Vec3f want;
};

::testing::AssertionResult spotsMatch(const osg::Vec3Array& v, std::initializer_list<Spot> spots)
{
    for (const Spot& s : spots) {
        ::testing::AssertionResult r = nearUlp(v[static_cast<std::size_t>(s.index)], s.want);
        // Stops at the first mismatch and adds its index to the message of nearUlp.
        if (!r)
            return r << " at vertex " << s.index;
    }
    return ::testing::AssertionSuccess();
}

// Gives each ring the same radius, so the vertices show the bare ring directions and heights
// without a profile.
avatar::RingRadii allRadii(float r)
{
    avatar::RingRadii radii;
    radii.fill(r);
    return radii;
}

// Builds a source from index and position pairs. Joints that are not listed stay at the origin,
// and a repeated index keeps its last position. Indexes must lie within the joint table.
TestSource sourceWith(std::initializer_list<std::pair<int, osg::Vec3f>> joints)
{
    TestSource t;
    for (const auto& j : joints)
        t.joints[static_cast<std::size_t>(j.first)] = j.second;
    return t;
}

}  // namespace

TEST(AvatarSpots, TrunkLegTubeOfUnitLengthAndRadius)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    avatar::fillTrunkLegVertices(*v, 1.0f, allRadii(1.0f));
    ASSERT_EQ(v->size(), 690u);
    // Entries 0 to 2 are rim, centre and rim of the near cap, whose plane lies at 0.03 and not at
    // 0. Entries 25 to 28 are the first quad: points 0 and 1 on the lower ring, then 1 and 0 on
    // the upper one. The closing quad at 85 starts from point 0 again and goes to point 15. The
    // far cap starts at 665, so 666 is its centre.
    EXPECT_TRUE(spotsMatch(*v, {{0, {0, 1, 0.03f}}, {1, {0, 0, 0.03f}}, {2, {0.5f, 0.866f, 0.03f}},
                                {25, {0, 1, 0.03f}}, {26, {0.5f, 0.866f, 0.03f}}, {27, {0.5f, 0.866f, 0.1f}},
                                {28, {0, 1, 0.1f}}, {85, {0, 1, 0.03f}}, {86, {-0.5f, 0.866f, 0.03f}},
                                {87, {-0.5f, 0.866f, 0.1f}}, {88, {0, 1, 0.1f}}, {666, {0, 0, 1}}, {689, {0, 1, 1}}}));
    // Negative length and radii reflect the tube through the origin, exactly.
    osg::ref_ptr<osg::Vec3Array> m = new osg::Vec3Array;
    avatar::fillTrunkLegVertices(*m, -1.0f, allRadii(-1.0f));
    // Exact equality can be asked for because changing the sign of a factor changes only the sign
    // of a product, not its rounding.
    for (std::size_t i = 0; i < 690; ++i)
        ASSERT_EQ((*m)[i], -(*v)[i]) << i;
    EXPECT_TRUE(nearUlp((*m)[0], {0, -1, -0.03f}));
    // Appending keeps what the array holds; the normal table is appended whole each time.
    avatar::fillTrunkLegVertices(*m, 0.0f, allRadii(0.0f));
    // Twice 690: the second call added a full tube even though its length and radii were zero.
    EXPECT_EQ(m->size(), 1380u);
    std::vector<osg::Vec3f> n;
    avatar::fillTrunkLegNormals(n);
    avatar::fillTrunkLegNormals(n);
    ASSERT_EQ(n.size(), 320u);
    EXPECT_EQ(n[0], osg::Vec3f(-1.72707f, -6.44428f, 1.61107f));
    // Entry 159 is band 9, quad 15. The tube narrows there, so z has the opposite sign to that of
    // entry 0, where it widens.
    EXPECT_EQ(n[159], osg::Vec3f(1.72707f, -6.44428f, -1.2083f));
    // The second copy of the table starts right after the 160 entries of the first.
    EXPECT_EQ(n[160], n[0]);
}

TEST(AvatarSpots, ArmTubeOfUnitLengthAndRadius)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // The arm profile runs along x: the length goes into the first coordinate and the ring lies in
    // y and z.
    avatar::fillArmVertices(*v, 1.0f, allRadii(1.0f));
    ASSERT_EQ(v->size(), 690u);
    EXPECT_TRUE(spotsMatch(*v, {{0, {0, 0, 1}}, {1, {0, 0, 0}}, {2, {0, 0.5f, 0.866f}}, {27, {0.1f, 0.5f, 0.866f}},
                                {666, {1, 0, 0}}, {86, {0, -0.5f, 0.866f}}}));
    // Point 0 of the first ring opens the cap strip, closes it at 24 and starts the first quad at
    // 25. The three copies must be identical, or a crack would show between cap and side.
    EXPECT_EQ((*v)[0], (*v)[24]);
    EXPECT_EQ((*v)[0], (*v)[25]);
    // The same seam at the far end: 664 is the last corner of the last closing quad, 665 and 689
    // open and close the far cap.
    EXPECT_EQ((*v)[664], (*v)[665]);
    EXPECT_EQ((*v)[664], (*v)[689]);
    std::vector<osg::Vec3f> n;
    avatar::fillArmNormals(n);
    ASSERT_EQ(n.size(), 160u);
    EXPECT_EQ(n[0], osg::Vec3f(0.675169f, -0.413589f, -1.54324f));
    // Entry 16 is the first quad of band 1, so this also checks that the table goes ring by ring.
    EXPECT_EQ(n[16], osg::Vec3f(1.04169f, -0.992614f, -3.70378f));
    EXPECT_EQ(n[159], osg::Vec3f(-0.34723f, 0.74446f, -2.77784f));
}

TEST(AvatarSpots, ToeSlab)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // The slab lies between z = 0 and z = 0.008. Its outline has 21 points, with point 10 at the
    // tip (entry 15 of the cap), and quad 20 at entries 113 to 116 closes it along the straight
    // back edge from the first point to the last.
    avatar::fillToeVertices(*v, -0.05f, -0.045f, 0.08f);
    ASSERT_EQ(v->size(), 150u);
    EXPECT_TRUE(spotsMatch(*v, {{0, {-0.036f, 0, 0}}, {1, {0, 0, 0}}, {2, {-0.0324f, -0.0218f, 0}},
                                {15, {0, -0.05f, 0}}, {30, {0.036f, 0, 0}}, {33, {-0.036f, 0, 0}},
                                {34, {-0.0324f, -0.0218f, 0}}, {35, {-0.0324f, -0.0218f, 0.008f}},
                                {36, {-0.036f, 0, 0.008f}}, {113, {-0.036f, 0, 0}}, {114, {0.036f, 0, 0}},
                                {115, {0.036f, 0, 0.008f}}, {116, {-0.036f, 0, 0.008f}}, {117, {-0.036f, 0, 0.008f}}}));
    EXPECT_EQ((*v)[149], (*v)[117]);
    std::vector<osg::Vec3f> n;
    avatar::fillToeNormals(n);
    ASSERT_EQ(n.size(), 21u);
    EXPECT_EQ(n[0], osg::Vec3f(-2.45721f, -0.512346f, 0));
    // The closing quad is the longest straight edge of the outline, and the normals are not
    // brought to unit length, so this one stands out in size.
    EXPECT_EQ(n[20], osg::Vec3f(0, -10.2469f, 0));
}

TEST(AvatarSpots, FootRings)
{
    const float a = -0.1f, b = -0.08f, h = -0.2f;
    const osg::Vec3f c(0.0f, -0.2f, 0.05f);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    avatar::fillFootVertices(*v, a, b, osg::Vec3f(0.0f, h, 0.0f), c);
    ASSERT_EQ(v->size(), 1330u);
    // An absolute tolerance, since the expected values are themselves float products and may
    // differ from the builder's in the last digits.
    auto near = [](const osg::Vec3f& got, const osg::Vec3f& want) { return (got - want).length() < 2e-8f; };
    const float T = 0.12f * h;
    const float W20 = 7.1f * (a / 16.0f);
    EXPECT_TRUE(near((*v)[0], {0, 1.21f * 0.15f * h, 0}));
    EXPECT_EQ((*v)[1], osg::Vec3f());
    EXPECT_EQ((*v)[24], (*v)[0]);
    EXPECT_EQ((*v)[1305], osg::Vec3f(0, h, b));
    EXPECT_EQ((*v)[1329], (*v)[1305]);
    // In the sole strip the centre comes back at each third entry, from 1306 to 1327; these eight
    // entries have to be the given centre, not the middle of the ring.
    for (int i = 1306; i <= 1327; i += 3)
        EXPECT_EQ((*v)[static_cast<std::size_t>(i)], c);
    // Sole rim: ring 20 with its heel corner P7 and the mirror P9.
    EXPECT_TRUE(near((*v)[1305 + 11], {0.47f * W20, -1.5f * T, b}));
    // Point j of a cap strip sits at 3j / 2 rounded up, because each two rim points share one
    // centre entry: 7 gives 11 and 9 gives 14. With these inputs x is 0.47 * 0.044375 = 0.0208563
    // and y is 0.036.
    EXPECT_TRUE(near((*v)[1305 + 14], {-0.47f * W20, -1.5f * T, b}));
    // Quad 15 of band 0 runs from point 0 to point 15 of rings 0 and 1.
    EXPECT_EQ((*v)[85], (*v)[0]);
    // Entry 23 is point 15 of the cap by the same count, so the sides and the cap agree at the
    // closing edge.
    EXPECT_EQ((*v)[86], (*v)[23]);
    // The two z exceptions at the toe end of rings 15 and 16.
    const std::size_t ring15 = 25 + 64 * 15, ring16 = 25 + 64 * 16;
    // The first entry of a band is point 0 of its ring and the next is point 1. Point 0 lies at
    // 0.753 of b, its neighbour at 0.75.
    EXPECT_NEAR((*v)[ring15].z(), 0.753f * b, 1e-8f);
    EXPECT_NEAR((*v)[ring15 + 1].z(), 0.75f * b, 1e-8f);
    EXPECT_NEAR((*v)[ring16].z(), 0.82f * b, 1e-8f);
    EXPECT_NEAR((*v)[ring16 + 1].z(), 0.8f * b, 1e-8f);
    // Ring 17's toe end has no end factor; rings 18-20 share their heel and reach y = h.
    EXPECT_NEAR((*v)[25 + 64 * 17].y(), 0.96f * h, 1e-8f);
    for (int k : {18, 19}) {
        const std::size_t first = 25 + 64 * static_cast<std::size_t>(k);  // quad 0 of band k: P0, P1 of ring k
        EXPECT_EQ((*v)[first].y(), h);
        EXPECT_EQ((*v)[first + 1].y(), h);
        // Compares P7 of rings 18 and 19 with P7 of ring 20, which is read from the sole strip.
        EXPECT_EQ((*v)[first + 4 * 7].y(), (*v)[1305 + 11].y());  // quad 7 starts at P7
        EXPECT_EQ((*v)[first + 4 * 8].x(), 0.0f);                 // P8 on the centre line
    }
    std::vector<osg::Vec3f> n;
    avatar::fillFootNormals(n);
    EXPECT_EQ(n.size(), 320u);
}

TEST(AvatarSpots, TrunkSegmentsOfLength016)
{
    TestSource t = sourceWith({{1, {0, 0, 0}}, {2, {0, 0, 0.16f}}, {5, {0, 0, 0}}, {6, {0, 0, 0.16f}}});
    osg::ref_ptr<osg::Geometry> l5 = avatar::segmentMesh(t.source(), 1);
    osg::ref_ptr<osg::Geometry> neck = avatar::segmentMesh(t.source(), 5);
    // The near rim is at 0.03 of the length, 0.03 * 0.16 = 0.0048, as in the unit tube.
    EXPECT_TRUE(spotsMatch(verticesOf(*l5), {{0, {0, 0.032f, 0.0048f}}, {689, {0, 0.032f, 0.16f}}}));
    EXPECT_TRUE(spotsMatch(verticesOf(*neck), {{0, {0, 0.039f, 0.0048f}}, {689, {0, 0.027f, 0.16f}}}));
    const osg::Vec3Array& n = normalsOf(*l5);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(n[static_cast<std::size_t>(i)], osg::Vec3f(0, 0, -1));
        EXPECT_EQ(n[static_cast<std::size_t>(665 + i)], osg::Vec3f(0, 0, 1));
    }
    // The four corners of the first quad share one normal, the first table entry with its signs
    // reversed.
    for (int i = 25; i <= 28; ++i)
        EXPECT_EQ(n[static_cast<std::size_t>(i)], osg::Vec3f(1.72707f, 6.44428f, -1.61107f));
    // The spine segments share one shape; only the colour tells them apart.
    t.joints[2] = {0, 0, 0.16f};
    t.joints[3] = {0, 0, 0.32f};
    t.boneColors[2].set(255, 85, 0, 0);
    osg::ref_ptr<osg::Geometry> l3 = avatar::segmentMesh(t.source(), 2);
    // The third joint is at exactly twice 0.16 as a float, so both bones have exactly the same
    // length and the vertices can be compared without a tolerance.
    for (std::size_t i = 0; i < 690; ++i)
        ASSERT_EQ(verticesOf(*l3)[i], verticesOf(*l5)[i]);
    // The default bone colour: 0.627451 is 160 / 255.
    EXPECT_NEAR(coloursOf(*l5)[0].r(), 0.627451f, 1e-6f);
    EXPECT_EQ(coloursOf(*l5)[0].a(), 1.0f);
    // The alpha of 0 set above does not arrive; the mesh gets 1 in its place.
    EXPECT_EQ(coloursOf(*l3)[0], osg::Vec4f(1.0f, 85.0f / 255.0f, 0.0f, 1.0f));
}

TEST(AvatarSpots, HeadAndPelvis)
{
    // Head of length 0.16 (unit 0.01); pelvis 0.1 long between knees 0.16 apart.
    TestSource t = sourceWith({{6, {0, 0, 0}}, {7, {0, 0, 0.16f}}, {0, {0, 0, 0}}, {1, {0, 0, 0.1f}},
                               {17, {0.08f, 0, 0}}, {22, {-0.08f, 0, 0}}});
    osg::ref_ptr<osg::Geometry> head = avatar::segmentMesh(t.source(), 6);
    const osg::Vec3Array& hv = verticesOf(*head);
    // In units of 0.01 the first ring has radius 3 and the second lies 1.6 higher with radius 4 in
    // y. The top rim at 0.1536 stays below the centre at 0.16, so the crown is slightly domed.
    EXPECT_TRUE(spotsMatch(hv, {{0, {0, 0.03f, 0}}, {24, {0, 0.03f, 0}}, {25, {0, 0.03f, 0}},
                                {28, {0, 0.04f, 0.016f}}, {689, {0, 0.025f, 0.1536f}}, {666, {0, 0, 0.16f}}}));
    for (int k = 0; k < 10; ++k) {
        // Quad 15 starts 60 entries into its band. It lists point 0 first and point 15 second, and
        // quad 14 holds the same point 15 as its second corner, at 57.
        const std::size_t q15 = 25 + 64 * static_cast<std::size_t>(k) + 60;
        EXPECT_EQ(hv[q15], hv[25 + 64 * static_cast<std::size_t>(k)]);   // P(0, k)
        EXPECT_EQ(hv[q15 + 1], hv[25 + 64 * static_cast<std::size_t>(k) + 57]);  // P(15, k)
    }
    const osg::Vec3Array& hn = normalsOf(*head);
    EXPECT_EQ(hn[0], osg::Vec3f(0, 0, -1));
    // The top cap is given one tilted normal; its first and last entries are checked.
    EXPECT_EQ(hn[665], osg::Vec3f(0, -0.5f, 1));
    EXPECT_EQ(hn[689], osg::Vec3f(0, -0.5f, 1));
    for (int i = 25; i <= 28; ++i)
        EXPECT_EQ(hn[static_cast<std::size_t>(i)], osg::Vec3f(1.03197f, 3.85064f, -2.40665f));
    for (int i = 85; i <= 88; ++i)
        EXPECT_EQ(hn[static_cast<std::size_t>(i)], osg::Vec3f(-1.03197f, 3.85064f, -2.40665f));
    // One stripe of the face in the joint colour (default: 255, 85, 0, alpha 0).
    const osg::Vec4Array& hc = coloursOf(*head);
    const osg::Vec4f bone = hc[0];
    EXPECT_EQ(hc[428], bone);
    EXPECT_EQ(hc[453], bone);
    EXPECT_EQ(hc[689], bone);
    // These 24 entries are six quads: 429 is 25 + 6 * 64 + 20, so the stripe covers quads 5 to 10
    // of band 6. Entries 428 and 453 just outside it keep the bone colour.
    for (int i = 429; i <= 452; ++i)
        EXPECT_EQ(hc[static_cast<std::size_t>(i)], osg::Vec4f(1.0f, 85.0f / 255.0f, 0.0f, 0.0f));

    osg::ref_ptr<osg::Geometry> pelvis = avatar::segmentMesh(t.source(), 0);
    const osg::Vec3Array& pv = verticesOf(*pelvis);
    EXPECT_TRUE(spotsMatch(pv, {{0, {0, 0.008f, 0}}, {24, {0, 0.008f, 0}}, {25, {0, 0.008f, 0}},
                                {28, {0, 0.012f, 0.01f}}, {689, {0, 0.04f, 0.1f}}, {666, {0, 0, 0.1f}}}));
    const osg::Vec3Array& pn = normalsOf(*pelvis);
    for (int i = 25; i <= 28; ++i)
        EXPECT_EQ(pn[static_cast<std::size_t>(i)], osg::Vec3f(0.161451f, 1.20486f, -0.941296f));
    for (int i = 85; i <= 88; ++i)
        EXPECT_EQ(pn[static_cast<std::size_t>(i)], osg::Vec3f(-0.161451f, 1.20486f, -0.941296f));
    EXPECT_EQ(pn[665], osg::Vec3f(0, 0, 1));
    // The pelvis takes the joint colour with its alpha of 0, unlike the tube segments, which take
    // a bone colour and an alpha of 1.
    EXPECT_EQ(coloursOf(*pelvis)[0], osg::Vec4f(1.0f, 85.0f / 255.0f, 0.0f, 0.0f));
    // A top joint off the axis moves only the top cap's centre.
    t.joints[1] = {0.02f, 0.01f, 0.1f};
    osg::ref_ptr<osg::Geometry> leaning = avatar::segmentMesh(t.source(), 0);
    // The centre is repeated at each third entry of the top cap, so the eight copies have to move
    // together.
    for (int i = 666; i <= 687; i += 3)
        EXPECT_EQ(verticesOf(*leaning)[static_cast<std::size_t>(i)], osg::Vec3f(0.02f, 0.01f, 0.1f));
}

TEST(AvatarSpots, ShouldersOfUnitLength)
{
    TestSource t = sourceWith({{8, {0, 0, 0}}, {9, {1, 0, 0}}, {12, {0, 0, 0}}, {13, {-1, 0, 0}}});
    osg::ref_ptr<osg::Geometry> left = avatar::segmentMesh(t.source(), 11);
    osg::ref_ptr<osg::Geometry> right = avatar::segmentMesh(t.source(), 7);
    // Entry 9 is point 6 of the near cap, which lies on the axis. The far rim at 1.15 reaches
    // beyond the end joint, while the cap centre at 1 stays on it.
    EXPECT_TRUE(spotsMatch(verticesOf(*left), {{0, {0, 0, 0.375f}}, {1, {0, 0, 0}}, {9, {0, 0, 0}},
                                               {28, {0.1f, 0, 0.3625f}}, {665, {1.15f, 0, 0.225f}},
                                               {666, {1, 0, 0}}, {674, {1, 0, 0}}}));
    EXPECT_TRUE(spotsMatch(verticesOf(*right), {{0, {0, 0, 0}}, {12, {0, 0, 0.375f}}, {666, {-1, 0, 0}},
                                                {677, {-1.15f, 0, 0.225f}}}));
    // The right mesh mirrors the left through x = 0 with position k at the left's k + 8.
    for (std::size_t b = 0; b < 10; ++b) {
        for (std::size_t k = 0; k < 16; ++k) {
            const std::size_t r = 25 + 64 * b + 4 * k, l = 25 + 64 * b + 4 * ((k + 8) % 16);
            // The mirrored partner is the closing quad when k is 7, so both 7 and 15 are skipped.
            if (k == 15 || (k + 8) % 16 == 15)
                continue;  // the closing quads list their corners the other way round
            for (std::size_t c = 0; c < 4; ++c) {
                const osg::Vec3f& lv = verticesOf(*left)[l + c];
                ASSERT_EQ(verticesOf(*right)[r + c], osg::Vec3f(-lv.x(), lv.y(), lv.z())) << b << " " << k;
            }
        }
    }
    // Bands 1-8 scale band 0 by their first ring's radius factor; axis quads have no normal.
    const osg::Vec3Array& n = normalsOf(*left);
    const osg::Vec3f band8(0.20300f, 0.43522f, 1.62396f);
    // Entry 537, the first quad of band 8. The value is a computed product, so it gets a tolerance
    // in place of an exact match.
    EXPECT_LT((n[25 + 4 * 16 * 8] - band8).length(), 2e-5f);
    for (std::size_t b = 0; b < 10; ++b)
        for (std::size_t k : {6u, 7u, 8u, 9u})
            EXPECT_EQ(n[25 + 64 * b + 4 * k], osg::Vec3f());
    // The zero quads 6 to 9 of the left side move by eight places to 14, 15, 0 and 1.
    const osg::Vec3Array& rn = normalsOf(*right);
    for (std::size_t b = 0; b < 10; ++b)
        for (std::size_t k : {14u, 15u, 0u, 1u})
            EXPECT_EQ(rn[25 + 64 * b + 4 * k], osg::Vec3f());
    EXPECT_EQ(n[0], osg::Vec3f(-1, 0, 0));
    EXPECT_EQ(n[689], osg::Vec3f(1, 0, 0));
    EXPECT_EQ(rn[0], osg::Vec3f(1, 0, 0));
    EXPECT_EQ(rn[689], osg::Vec3f(-1, 0, 0));
    // The right side's normals are the left's re-indexed with x negated, but for one entry.
    for (std::size_t b = 0; b < 10; ++b) {
        for (std::size_t k = 0; k < 16; ++k) {
            const osg::Vec3f& l = n[25 + 64 * b + 4 * ((k + 8) % 16)];
            // The exception is position 7 of band 9, the partner of position 15 on the left; it is
            // checked against its own literal value.
            const osg::Vec3f want = b == 9 && k == 7 ? osg::Vec3f(-0.58138f, -1.03872f, 3.87584f)
                                                     : osg::Vec3f(-l.x(), l.y(), l.z());
            EXPECT_EQ(rn[25 + 64 * b + 4 * k], want) << b << " " << k;
        }
    }
    // A bone colour's fourth value is never read.
    t.boneColors[26].set(255, 0, 0, 0);
    EXPECT_EQ(coloursOf(*avatar::segmentMesh(t.source(), 11))[0], osg::Vec4f(1, 0, 0, 1));
}

TEST(AvatarSpots, PhalangesOf32And40Millimetres)
{
    TestSource t = sourceWith({{30, {0, 0, 0}}, {31, {0.032f, 0, 0}}, {50, {0, 0, 0}}, {51, {-0.04f, 0, 0}}});
    osg::ref_ptr<osg::Geometry> index1 = avatar::phalanxMesh(t.source(), Side::Left, 3);
    const osg::Vec3Array& v = verticesOf(*index1);
    // Near ring radius -0.008 at x = 0.0032, middle -0.005 at 0.0272, far -0.004 at the tip.
    EXPECT_TRUE(spotsMatch(v, {{0, {0.0032f, -0.00776f, 0}}, {1, {0, 0, 0}}, {62, {0.0272f, -0.00485f, 0}},
                               {144, {0.032f, -0.00388f, 0}}, {226, {0.032f, 0, 0}}, {15, {0.0032f, 0, -0.008f}}}));
    // The first band alternates between its two rings, so the odd entries from 61 on belong to the
    // near ring and the even ones to the middle ring.
    for (int i : {61, 63, 65})
        EXPECT_TRUE(nearUlp(osg::Vec3f(v[static_cast<std::size_t>(i)].x(), 0, 0), {0.0032f, 0, 0}));

    osg::ref_ptr<osg::Geometry> right = avatar::phalanxMesh(t.source(), Side::Right, 3);
    const osg::Vec3Array& r = verticesOf(*right);
    EXPECT_TRUE(spotsMatch(r, {{0, {-0.004f, -0.0097f, 0}}, {1, {0, 0, 0}}, {2, {-0.004f, -0.009f, -0.004f}},
                               {15, {-0.004f, 0, -0.01f}}, {62, {-0.034f, -0.0060625f, 0}}, {285, {-0.04f, -0.00485f, 0}}}));
    // Point 0 of each ring is repeated where a loop closes and where the strip goes on to the next
    // part. The copies must be equal, or the joining triangles would become visible.
    for (int i : {0, 60, 61, 141})
        EXPECT_EQ(r[static_cast<std::size_t>(i)], r[0]);
    for (int i : {62, 142, 143, 223})
        EXPECT_EQ(r[static_cast<std::size_t>(i)], r[62]);
    for (int i : {144, 224, 225, 285})
        EXPECT_EQ(r[static_cast<std::size_t>(i)], r[144]);
    EXPECT_TRUE(nearUlp(osg::Vec3f(coloursOf(*right)[0].r(), coloursOf(*right)[0].a(), 0), {0.627451f, 1.0f, 0}));
}

TEST(AvatarSpots, ColoursOfFeetToesAndHands)
{
    TestSource t;
    t.joints = standingFigure();
    // The alpha of 7 must leave no trace: the foot is expected with alpha 1.
    t.boneColors[47].set(255, 0, 0, 7);
    t.jointColor.set(0, 64, 1, 0.5f);
    osg::ref_ptr<osg::Geometry> foot = avatar::segmentMesh(t.source(), 17);
    EXPECT_EQ(coloursOf(*foot)[1184], osg::Vec4f(1, 0, 0, 1));
    const float grey = 40.0f / 255.0f;
    // Grey starts at entry 1185, which is 25 + 18 * 64 + 8, the third quad of band 18, and goes on
    // to the end of the sole cap.
    EXPECT_EQ(coloursOf(*foot)[1185], osg::Vec4f(grey, grey, grey, 1));
    EXPECT_EQ(coloursOf(*foot)[1329], osg::Vec4f(grey, grey, grey, 1));
    // Toes show the joint colour with its alpha; per-bone colours 48 and 52 reach no mesh.
    osg::ref_ptr<osg::Geometry> toe = avatar::segmentMesh(t.source(), 18);
    EXPECT_EQ(coloursOf(*toe)[0], osg::Vec4f(0, 64.0f / 255.0f, 1.0f / 255.0f, 0.5f));
    t.boneColors[48].set(1, 2, 3, 4);
    EXPECT_EQ(coloursOf(*avatar::segmentMesh(t.source(), 18))[0], coloursOf(*toe)[0]);
    t.boneColors[29].set(510, 0, 255, 0);
    // 510 / 255 gives 2, so colours above 255 are passed on without being clamped.
    EXPECT_EQ(coloursOf(*avatar::segmentMesh(t.source(), 14))[0], osg::Vec4f(2, 0, 1, 1));
}
