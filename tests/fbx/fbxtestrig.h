// A small animated rig shared by the FBX tests: Hips (translation and rotation curves) with
// Spine -> Head and a leg, one stack "Take 001" with one layer, keys at 30 fps.
#pragma once

#include "platform/fbx/fbxio.h"
#include "platform/fbx/fbxscene.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace fbxtest {

inline constexpr int kFrames = 31;   // one second at 30 fps, both ends keyed

// Keys one value per frame along a straight line, base + step * frame. The curve must not be null,
// so callers pass one obtained with creation requested.
inline void keyCurve(fbx::AnimCurve* c, float base, float step, fbx::Interpolation interp = fbx::Interpolation::Linear)
{
    c->keyModifyBegin();
    for (int f = 0; f < kFrames; ++f) {
        // Each time is computed from the frame number, not by adding up frame lengths, so no
        // rounding error builds up and frame 30 falls exactly on the one second where the stack
        // ends.
        const fbx::Time t = fbx::timeFromSeconds(f / 30.0);
        const int i = c->keyAdd(t);
        // keyAdd gives the new key a value taken from the curve, so the wanted value and
        // interpolation are set afterwards, at the unchanged time, which keeps the keys in order.
        c->keySet(i, t, base + step * f, interp);
    }
    c->keyModifyEnd();
}

// The numbers used here, such as 98.5, -2.25 and 0.125, are exact in binary floating point, so a
// file that keeps them can be compared with plain equality.
inline void buildRig(fbx::Scene& s)
{
    using namespace fbx;
    s.globalSettings().setFrameRate(30.0);
    s.globalSettings().setTimeSpan({0, kTicksPerSecond});
    Node* hips = s.createNode("Hips", NodeType::LimbNode);
    hips->setLclTranslation({0.0, 98.5, -2.25});
    hips->setPreRotation({-90.0, 0.0, 0.0});
    hips->setRotationActive(true);
    Node* spine = s.createNode("Spine", NodeType::LimbNode, hips);
    spine->setLclTranslation({0.0, 0.0, 10.5});
    // Hips has its rotation set active and Spine inactive, so a round trip has to carry both
    // states.
    spine->setRotationActive(false);
    Node* head = s.createNode("Head", NodeType::LimbNode, spine);
    head->setLclTranslation({0.0, 0.0, 45.0});
    Node* leg = s.createNode("LeftUpLeg", NodeType::LimbNode, hips);
    leg->setLclTranslation({9.0, 0.0, -3.0});
    // Without a parent argument the node goes directly under the root, which gives the rig a
    // second top-level node, of another type and without curves.
    s.createNode("Marker", NodeType::Null);

    AnimStack* stack = s.createAnimStack("Take 001");
    stack->setLocalTimeSpan({0, timeFromSeconds(1.0)});
    stack->setReferenceTimeSpan({0, timeFromSeconds(1.0)});
    AnimLayer* layer = s.createAnimLayer(stack, "BaseLayer");
    layer->setBlendModeBypass(AnimLayer::All, true);
    layer->setBlendModeBypass(AnimLayer::Bool, false);
    const char* axes[] = {"X", "Y", "Z"};
    // Makes 12 curves of 31 keys in four curve nodes: translation and rotation of Hips, rotation
    // of Spine and of Head.
    for (int a = 0; a < 3; ++a) {
        // The Y keys start at 10 while the node's own Y is 98.5, so a mix-up of a curve's default
        // with its first key shows in the comparison.
        keyCurve(hips->curve(layer, "Lcl Translation", axes[a], true), 10.0f * a, 0.5f);
        // Runs from -170 to -170 + 12.25 * 30 = 197.5, past 180 degrees, so angles wrapped on the
        // way would not compare equal.
        keyCurve(hips->curve(layer, "Lcl Rotation", axes[a], true), -170.0f, 12.25f);
        keyCurve(spine->curve(layer, "Lcl Rotation", axes[a], true), 1.0f * a, -0.125f);
        // The one set of curves with constant keys, so the key flags differ within the rig and
        // interpolation has to survive per curve.
        keyCurve(head->curve(layer, "Lcl Rotation", axes[a], true), 0.0f, 1.0f, Interpolation::Constant);
    }
}

// A top-level node and a node without a parent both give "<root>", so the comparison does not
// depend on what a scene calls its root.
inline std::string parentName(const fbx::Node* n)
{
    return n->parent() && !n->parent()->isRoot() ? n->parent()->name() : std::string("<root>");
}

// Everything the writers promise to keep: nodes, hierarchy, transform properties, attributes,
// global settings, stacks, layers, curves with their keys.
// FBX 6 files have no layer properties (withLayerProperties false).
inline void expectSameScene(const fbx::Scene& a, const fbx::Scene& b, bool withLayerProperties = true)
{
    using namespace fbx;
    // A failed ASSERT leaves this function but not the calling test, which goes on unless it
    // checks for fatal failures itself.
    ASSERT_EQ(a.nodeCount(), b.nodeCount());
    for (int i = 0; i < a.nodeCount(); ++i) {
        const Node* na = a.node(i);
        // Nodes are matched by name, not by index, so their order in the file may differ; names
        // must be unique, since findNode returns the first match.
        const Node* nb = b.findNode(na->name());
        ASSERT_NE(nb, nullptr) << na->name();
        EXPECT_EQ(na->modelType(), nb->modelType()) << na->name();
        EXPECT_EQ(parentName(na), parentName(nb)) << na->name();
        EXPECT_EQ(na->childCount(), nb->childCount()) << na->name();
        // The count check above does not stop the function, so the loop is bounded by both counts.
        // Children are compared by position, so their order must be kept.
        for (int c = 0; c < na->childCount() && c < nb->childCount(); ++c)
            EXPECT_EQ(na->child(c)->name(), nb->child(c)->name());
        EXPECT_EQ(na->lclTranslation(), nb->lclTranslation()) << na->name();
        EXPECT_EQ(na->lclRotation(), nb->lclRotation()) << na->name();
        EXPECT_EQ(na->preRotation(), nb->preRotation()) << na->name();
        EXPECT_EQ(na->rotationActive(), nb->rotationActive()) << na->name();
        EXPECT_EQ(na->attributeType(), nb->attributeType()) << na->name();
        EXPECT_EQ(na->attributeTypeFlags(), nb->attributeTypeFlags()) << na->name();
    }
    const GlobalSettings& ga = a.globalSettings();
    const GlobalSettings& gb = b.globalSettings();
    EXPECT_EQ(ga.axisSystem(), gb.axisSystem());
    EXPECT_EQ(ga.unitScaleFactor(), gb.unitScaleFactor());
    EXPECT_EQ(ga.timeMode(), gb.timeMode());
    EXPECT_EQ(ga.frameRate(), gb.frameRate());
    EXPECT_EQ(ga.timeSpan(), gb.timeSpan());

    ASSERT_EQ(a.animStackCount(), b.animStackCount());
    for (int s = 0; s < a.animStackCount(); ++s) {
        // Stacks and layers are matched by index, so they must come back in the same order.
        const AnimStack* sa = a.animStack(s);
        const AnimStack* sb = b.animStack(s);
        EXPECT_EQ(sa->name(), sb->name());
        EXPECT_EQ(sa->localTimeSpan(), sb->localTimeSpan());
        EXPECT_EQ(sa->referenceTimeSpan(), sb->referenceTimeSpan());
        ASSERT_EQ(sa->layerCount(), sb->layerCount());
        for (int l = 0; l < sa->layerCount(); ++l) {
            const AnimLayer* la = sa->layer(l);
            const AnimLayer* lb = sb->layer(l);
            EXPECT_EQ(la->name(), lb->name());
            if (withLayerProperties) {
                EXPECT_EQ(la->blendModeBypass(), lb->blendModeBypass());
            }
            ASSERT_EQ(la->curveNodeCount(), lb->curveNodeCount());
            for (int k = 0; k < la->curveNodeCount(); ++k) {
                const AnimCurveNode* ca = la->curveNode(k);
                // Curve nodes are found by their node and property, so their order may change. The
                // node has to be looked up in b first, because the pointer from a means nothing
                // there.
                const AnimCurveNode* cb = lb->findCurveNode(b.findNode(ca->node()->name()), ca->nodeProperty());
                ASSERT_NE(cb, nullptr) << ca->node()->name() << " " << ca->nodeProperty();
                EXPECT_EQ(ca->name(), cb->name());
                // Equal sizes, together with finding each channel of a in b below, rule out extra
                // channels in b.
                ASSERT_EQ(ca->curves().size(), cb->curves().size());
                for (const auto& ch : ca->curves()) {
                    const AnimCurve* xa = ch.second;
                    const AnimCurve* xb = cb->curve(ch.first);
                    ASSERT_NE(xb, nullptr) << ch.first;
                    EXPECT_EQ(xa->times(), xb->times()) << ca->node()->name() << ch.first;
                    EXPECT_EQ(xa->values(), xb->values()) << ca->node()->name() << ch.first;
                    EXPECT_EQ(xa->attrFlags(), xb->attrFlags()) << ca->node()->name() << ch.first;
                    EXPECT_EQ(xa->defaultValue(), xb->defaultValue());
                }
            }
        }
    }
}

// The bytes of the rig written to a file, as ASCII or binary.
inline QByteArray rigFileBytes(bool ascii, const fbx::WriteOptions& opt = {})
{
    // The directory is deleted on return, so the content is handed back as bytes and not as a
    // path. The file object is declared later and thus closed before that.
    QTemporaryDir dir;
    const QString path = dir.filePath("rig.fbx");
    fbx::Scene scene;
    buildRig(scene);
    std::string err;
    const bool ok = ascii ? fbx::writeAscii(scene, path.toStdString(), &err, opt)
                          : fbx::writeBinary(scene, path.toStdString(), &err, opt);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value; after a failure the function still returns whatever could be read.
    EXPECT_TRUE(ok) << err;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace fbxtest
