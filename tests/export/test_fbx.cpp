/*
 * Checks FBX export on three levels: the committed template rig, the writer driven by hand, and
 * whole exports run through the driver. The first test reads the template and compares it with the
 * joint tables. The writer tests pick a format, load a template, prepare curves, add keys, save,
 * and read the result back as a scene. The driver tests set a target, run the synthetic source
 * over a time range and inspect either the file or the reported failure. Target and options live
 * in the driver, so a test sets the target before its run.
 */
#include "ScratchExport.h"

#include "export/ExportJoints.h"
#include "export/FbxTemplateRig.h"
#include "export/FbxWriter.h"
#include "core/QuatConvert.h"
#include "export/SyntheticExportSource.h"
#include "platform/fbx/fbxio.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Built from the source directory, so it names the template under version control and not a copy
// made for a test.
const std::string kCommittedTemplate = KINO_SOURCE_DIR "/Resources/Models/ZelkBindActorForFBX.fbx";

// Adds nothing to its base; it exists so that these tests get the base fixture under a suite name
// of their own.
class FbxExportTest : public ScratchExportTest
{
};

// The rig table, the default rest joints and the committed file must change together: a joint
// moved or renamed in one of them fails here.
TEST(FbxTemplate, CommittedRigIsTheDefaultSkeleton)
{
    fbx::Scene scene;
    std::string error;
    ASSERT_TRUE(fbx::read(kCommittedTemplate, &scene, &error)) << error;
    const JointPositionTable rest = defaultRestJoints();
    ASSERT_EQ(fbxRigJoints().size(), 54u);
    for (const FbxRigJoint& joint : fbxRigJoints()) {
        const fbx::Node* node = fbxWriter::findNode(scene.rootNode(), joint.name);
        ASSERT_NE(node, nullptr) << joint.name;
        // A joint with an empty parent in the table hangs directly under the scene's root node, so
        // the root's own name is what is compared.
        EXPECT_EQ(node->parent()->name(), joint.parent.empty() ? scene.rootNode()->name() : joint.parent);
        fbx::Vec3 expected;
        ASSERT_TRUE(fbxRigTranslation(joint.name, rest, &expected));
        const fbx::Vec3 t = node->lclTranslation();
        EXPECT_NEAR(t.x, expected.x, 1e-3) << joint.name;
        EXPECT_NEAR(t.y, expected.y, 1e-3) << joint.name;
        EXPECT_NEAR(t.z, expected.z, 1e-3) << joint.name;
    }
    // Every export joint is in the rig.
    for (const std::string& name : exportJointOrder())
        EXPECT_NE(scene.findNode(name), nullptr) << name;
    // ASSERT, because the next line dereferences the first stack and would have nothing to read in
    // a scene without one.
    ASSERT_EQ(scene.animStackCount(), 1);
    EXPECT_EQ(scene.animStack(0)->layerCount(), 1);
    EXPECT_EQ(scene.findNode("Hips")->preRotation(), (fbx::Vec3{-90.0, 0.0, 0.0}));
}

// Covers both directions: the type texts that must be accepted, and the encrypted ones that must
// be refused with a message in the user's language.
TEST(FbxWriterFormat, TypeTextsPickTheirWriter)
{
    EXPECT_EQ(fbx::writerFormat(fbx::findWriterFormat("FBX ascii")).description, "FBX ascii (*.fbx)");
    EXPECT_EQ(fbx::writerFormat(fbx::findWriterFormat("FBX binary")).description, "FBX binary (*.fbx)");
    fbxWriter w;
    QString error;
    for (const char* text : {"FBX binary", "FBX ascii", "FBX 6.0 binary", "FBX 6.0 ascii"}) {
        w.setWriterFormat(text);
        EXPECT_TRUE(w.canWriteFormat(&error)) << text;
    }
    EXPECT_EQ(fbx::writerFormat(fbx::findWriterFormat("FBX 6.0 ascii")).description, "FBX 6.0 ascii (*.fbx)");
    // The refusal names the format and the ones to choose as the user reads them.
    const char* const refused[][2] = {{"FBX encrypted", "FBX 加密 (*.fbx)"}, {"FBX 6.0 encrypted", "FBX 6.0 加密 (*.fbx)"}};
    for (const auto& row : refused) {
        w.setWriterFormat(row[0]);
        // Cleared for each row, otherwise names left from the previous refusal could satisfy the
        // checks on this one.
        error.clear();
        EXPECT_FALSE(w.canWriteFormat(&error)) << row[0];
        for (const QString& name : {QString::fromUtf8(row[1]), QStringLiteral("FBX 二进制 (*.fbx)"), QStringLiteral("FBX 文本 (*.fbx)")})
            EXPECT_TRUE(error.contains(name)) << row[0] << ": " << error.toStdString();
    }
    // A text that is not one of the FBX types comes back unchanged.
    EXPECT_EQ(fbxWriter::formatName("C3D(*.c3d)"), QStringLiteral("C3D(*.c3d)"));
}

TEST_F(FbxExportTest, WriterKeysHipsTranslationAndSkipsJointsWithoutNodes)
{
    // A template without LeftHandPinky3.
    fbx::Scene rig;
    buildFbxTemplateRig(rig, defaultRestJoints());
    fbx::Scene partial;
    // Copies names and parents only, not translations. Each parent is looked up by name in the
    // copy made so far, so the loop relies on the rig listing parents before their children.
    for (int i = 0; i < rig.nodeCount(); ++i) {
        const fbx::Node* n = rig.node(i);
        if (n->name() == "LeftHandPinky3")
            continue;
        fbx::Node* parent = n->parent()->isRoot() ? nullptr : partial.findNode(n->parent()->name());
        partial.createNode(n->name(), fbx::NodeType::LimbNode, parent);
    }
    partial.createAnimLayer(partial.createAnimStack("Take 001"), "BaseLayer");
    std::string error;
    // The writer takes its template as a path, so the reduced rig has to go to disk first.
    ASSERT_TRUE(fbx::writeBinary(partial, path("partial.fbx"), &error)) << error;

    fbxWriter w;
    w.setWriterFormat("FBX binary");
    ASSERT_TRUE(w.importTemplate(path("partial.fbx")));
    for (const std::string& name : exportJointOrder())
        w.prepareAnimation(BoneSample(name), 3.27);
    // The export order has 54 joints and one of them has no node in this template, which leaves 53
    // with curves.
    EXPECT_EQ(w.jointsWithCurves(), 53);
    // The second key lies past the 3.27 s given to prepareAnimation, so that the time span checked
    // below can only come from the keys themselves.
    for (double t : {0.0, 3.3}) {
        for (const std::string& name : exportJointOrder()) {
            BoneSample s(name);
            s.time = t;
            if (name == "Hips")
                s.position = osg::Vec3f(0.5f, 0.2f, 1.0f);
            w.addBoneKeys(s);
        }
    }
    // A name that no node carries must be passed over without adding keys or failing the export.
    BoneSample stray("NotAJoint");
    w.addBoneKeys(stray);
    w.endModify();
    ASSERT_TRUE(w.exportScene(path("out.fbx"))) << w.errorText();
    w.cleanup();

    fbx::Scene back;
    ASSERT_TRUE(fbx::read(path("out.fbx"), &back, &error)) << error;
    fbx::AnimLayer* layer = back.animStack(0)->layer(0);
    const fbx::Node* hips = back.findNode("Hips");
    // The sample is in metres with z up, the file in centimetres with y up: (x, y, z) becomes
    // (100x, 100z, -100y), so (0.5, 0.2, 1.0) gives (50, 100, -20).
    const float expected[3] = {50.f, 100.f, -20.f};
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const fbx::AnimCurve* c = hips->findCurve(layer, "Lcl Translation", axes[i]);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->keyCount(), 2);
        EXPECT_FLOAT_EQ(c->keyValue(1), expected[i]);
        EXPECT_EQ(c->keyInterpolation(1), fbx::Interpolation::Linear);
    }
    // The stack spans every key (3.3 s), not the duration cut to tenths.
    EXPECT_EQ(back.animStack(0)->localTimeSpan().stop, fbx::timeFromSeconds(3.3));
    // Body bones have their rotation settings off.
    EXPECT_FALSE(back.findNode("RightForeArm")->rotationActive());
}

// Rotation keys read back from our own file agree with the take.
// Every FBX type that is written (7.4 binary and ASCII, 6.1 binary and ASCII) reads back with the
// take's rotations and declares the export's frame rate: a 100 Hz export opens at 100 fps.
TEST_F(FbxExportTest, EveryWrittenTypeReadsBackWithTheTakesRotationsAndRate)
{
    // 37 has no time mode of its own, so it must be declared as Custom with the exact rate beside
    // it; the other rates must map to their named modes.
    const struct { int type; double rate; fbx::TimeMode mode; } cases[] = {
        {2, 30.0, fbx::TimeMode::Frames30}, {3, 100.0, fbx::TimeMode::Frames100},
        {5, 100.0, fbx::TimeMode::Frames100}, {6, 60.0, fbx::TimeMode::Frames60},
        {2, 37.0, fbx::TimeMode::Custom}, {5, 37.0, fbx::TimeMode::Custom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.rate));
        h.driver->setExportTarget(c.type, path("take.fbx"));
        const ExportRun r = h.run(0.0, 1.0, c.rate);
        ASSERT_TRUE(r.started) << r.startError.toStdString();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        fbx::Scene back;
        std::string error;
        ASSERT_TRUE(fbx::read(path("take.fbx"), &back, &error)) << error;
        EXPECT_EQ(back.globalSettings().timeMode(), c.mode);
        EXPECT_EQ(back.globalSettings().frameRate(), c.rate);
        fbx::AnimLayer* layer = back.animStack(0)->layer(0);
        // The root's y-up turn is its own rotation, not a pre-rotation (which assimp applies twice).
        EXPECT_TRUE(back.findNode("Hips")->rotationActive());
        // The template holds this turn as a pre-rotation of -90 about x. The export must have
        // moved it into the rotation and left zero here, or the figure would be turned twice.
        EXPECT_EQ(back.findNode("Hips")->preRotation(), (fbx::Vec3{0.0, 0.0, 0.0}));
        EXPECT_FALSE(back.findNode("Spine")->rotationActive());
        const int steps = h.driver->frameCount();
        EXPECT_EQ(steps, exportStepCount(0.0, 1.0, 1.0 / c.rate));
        const auto& names = exportJointOrder();
        for (size_t j = 0; j < names.size(); ++j) {
            const fbx::Node* node = back.findNode(names[j]);
            ASSERT_NE(node, nullptr) << names[j];
            const fbx::AnimCurve* curves[3] = {node->findCurve(layer, "Lcl Rotation", "X"),
                                               node->findCurve(layer, "Lcl Rotation", "Y"),
                                               node->findCurve(layer, "Lcl Rotation", "Z")};
            // The first frame is the rest pose: no rotation, the root's turn of -90 degrees about x.
            const fbx::Vec3 rest = node->lclRotation();
            EXPECT_EQ(rest, (j == 0 ? fbx::Vec3{-90.0, 0.0, 0.0} : fbx::Vec3{0.0, 0.0, 0.0})) << names[j];
            const double restAngles[3] = {rest.x, rest.y, rest.z};
            for (int a = 0; a < 3; ++a) {
                ASSERT_NE(curves[a], nullptr) << names[j];
                ASSERT_EQ(curves[a]->keyCount(), steps) << names[j];
                EXPECT_NEAR(curves[a]->keyValue(0), restAngles[a], 1e-4) << names[j];
            }
            // The root is done after its rest check: its curves include the -90 degree turn, and
            // the source numbers its rotations from the joint after it, so j - 1 would be -1.
            if (j == 0)
                continue;
            // An arbitrary later frame that has to exist in the shortest case too, one second at
            // 30 Hz.
            const int k = 27;
            const double t = exportStepTime(0.0, 1.0, 1.0 / c.rate, k);
            EXPECT_EQ(curves[0]->keyTime(k), fbx::timeFromSeconds(t)) << names[j];
            const osg::Quat q = SyntheticExportSource::rotationAt(static_cast<int>(j) - 1, t);
            const float wxyz[4] = {float(q.w()), float(q.x()), float(q.y()), float(q.z())};
            float e[3];
            quatToEulerDeg(wxyz, e);
            for (int a = 0; a < 3; ++a) {
                // Angles that differ by whole turns are the same rotation. For 179.9999 and
                // -179.9999 the plain difference is 359.9998, which remainder brings to -0.0002.
                const float d = std::remainder(curves[a]->keyValue(k) - e[a], 360.f);
                EXPECT_NEAR(d, 0.f, 1e-3) << names[j] << " axis " << a;
            }
        }
    }
}

TEST_F(FbxExportTest, MissingTemplateIsAClearError)
{
    // A relative path, resolved against the current directory, unlike kCommittedTemplate.
    QFile::remove("Resources/Models/ZelkBindActorForFBX.fbx");
    h.driver->setExportTarget(2, path("x.fbx"));
    const ExportRun r = h.run(0.0, 1.0, 30.0);
    EXPECT_FALSE(r.started);
    // The text looked for is the Chinese word for template; the message must tell the user which
    // file is at fault.
    EXPECT_TRUE(r.startError.contains("模板")) << r.startError.toStdString();
    EXPECT_FALSE(fileExists(path("x.fbx")));
}

TEST_F(FbxExportTest, CancelLeavesNoFile)
{
    int calls = 0;
    // Called by the source during the run, so the cancel arrives while the export is under way, at
    // the fifth step.
    source.onStep = [&](double) {
        if (++calls == 5)
            h.driver->cancelExport();
    };
    h.driver->setExportTarget(2, path("c.fbx"));
    const ExportRun r = h.run(0.0, 1.0, 30.0);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.ok);
    // After a cancel the last reported progress must be back at 0, not left at the value reached.
    EXPECT_EQ(r.progress.back(), 0);
    EXPECT_FALSE(fileExists(path("c.fbx")));
    // The next export starts from a fresh template.
    source.onStep = nullptr;
    // No target is set again: the one given before the cancelled run still holds, so this run
    // writes the file that the cancelled one must not leave.
    EXPECT_TRUE(h.run(0.0, 0.2, 30.0).ok);
    EXPECT_TRUE(fileExists(path("c.fbx")));
}

} // namespace
