// What the 3D view draws of every mesh, down to the last index: the element lists a bone node
// gives its mesh (outward winding, flat corners shared) are the ones recorded, for three figures,
// the first time a mesh is seen (worked out) and every time after (kept).

#include "avatar_test_support.h"
#include "scene/avatar/AvatarNodes.h"
#include "scene/avatar/DrawnMeshes.h"
#include "scene/avatar/SegmentMeshes.h"

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/StateSet>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// FNV-1a over bytes.
struct Digest
{
    std::uint64_t value = 1469598103934665603ull;
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void add(std::uint32_t v) { add(&v, sizeof v); }
};

// The mesh as a node draws it: its arrays and its primitive sets, index by index.
void addDrawnMesh(Digest& d, const osg::Geometry& g)
{
    const osg::Array* arrays[3] = {g.getVertexArray(), g.getNormalArray(), g.getColorArray()};
    for (const osg::Array* a : arrays) {
        d.add(a ? a->getTotalDataSize() : 0u);
        if (a) {
            d.add(a->getDataPointer(), a->getTotalDataSize());
            d.add(static_cast<std::uint32_t>(a->getBinding()));
        }
    }
    d.add(g.getNumPrimitiveSets());
    for (unsigned i = 0; i < g.getNumPrimitiveSets(); ++i) {
        const osg::PrimitiveSet* p = g.getPrimitiveSet(i);
        d.add(static_cast<std::uint32_t>(p->getMode()));
        d.add(p->getNumIndices());
        for (unsigned k = 0; k < p->getNumIndices(); ++k)
            d.add(p->index(k));
    }
    const osg::StateSet* state = g.getStateSet();
    d.add(state && state->getAttribute(osg::StateAttribute::SHADEMODEL) ? 1u : 0u);
}

const osg::Geometry& meshOfNode(const osg::MatrixTransform& node)
{
    return *node.getChild(0)->asGeode()->getDrawable(0)->asGeometry();
}

// Every body mesh and every phalanx of 40- and 10-point rings of a figure, each put into a node.
std::uint64_t drawnDigest(const TestSource& s)
{
    Digest d;
    for (int seg = 0; seg < avatar::kSegmentCount; ++seg) {
        osg::ref_ptr<osg::MatrixTransform> node =
            avatar::boneNode("segment", nullptr, avatar::segmentMesh(s.source(), seg).get(), true, {}, {});
        addDrawnMesh(d, meshOfNode(*node));
    }
    for (avatar::Side side : {avatar::Side::Left, avatar::Side::Right})
        for (int a = 0; a < avatar::kPhalanxCount; ++a)
            for (int points : {40, 10}) {
                osg::ref_ptr<osg::MatrixTransform> node = avatar::boneNode(
                    "phalanx", nullptr, avatar::phalanxMesh(s.source(), side, a, points).get(), false, {}, {});
                addDrawnMesh(d, meshOfNode(*node));
            }
    return d.value;
}

}  // namespace

TEST(AvatarDrawnLists, EveryMeshIsDrawnFromTheRecordedElementListsTheFirstTimeAndEveryTimeAfter)
{
    TestSource standing;
    standing.joints = standingFigure();
    TestSource taller = standing;
    for (osg::Vec3f& j : taller.joints)
        j *= 1.25f;
    taller.jointColor = osg::Vec4f(0.0f, 64.0f, 255.0f, 0.0f);
    taller.boneColors[47] = osg::Vec4f(255.0f, 0.0f, 0.0f, 0.0f);
    const TestSource collapsed;  // every joint at the origin: flat and empty surfaces

    const struct
    {
        const char* name;
        const TestSource& source;
        std::uint64_t recorded;
    } figures[] = {
        {"standing", standing, 0x95bb597f6c0c7b39ull},
        {"taller, coloured", taller, 0xd65454148dee5154ull},
        {"collapsed", collapsed, 0x197d66f18f09c80bull},
    };
    avatar::clearDrawnLists();
    for (int round = 0; round < 2; ++round)
        for (const auto& f : figures)
            EXPECT_EQ(drawnDigest(f.source), f.recorded) << f.name << ", round " << round << ": 0x" << std::hex
                                                         << drawnDigest(f.source);
    // A figure seen again adds no list.
    EXPECT_GT(avatar::drawnListStore().lists, 0u);
    const std::size_t kept = avatar::drawnListStore().lists;
    drawnDigest(standing);
    EXPECT_EQ(avatar::drawnListStore().lists, kept);
}
