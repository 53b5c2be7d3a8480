// Our reader reads back what our writers wrote, for every written flavour.
#include "fbxtestrig.h"

#include "platform/fbx/fbxio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes a scene, reads it back and compares the two, for the binary, uncompressed binary, ASCII
// and 6.1 outputs. Most tests start from fbxtest::buildRig() and leave the broad comparison to
// fbxtest::expectSameScene(), adding direct checks where an exact value matters. A second write
// and read then shows that nothing drifts between generations. The last two tests cover content
// outside the plain rig: objects kept without being modelled, and a stack whose time span is found
// in the takes section.
struct Flavour
{
    const char* name;
    bool ascii;
    bool compress;
};

// Holds no state and exists to carry the parameter. The plain TEST cases below share the suite
// name but not this class, so they cannot call GetParam().
class FbxRoundTrip : public ::testing::TestWithParam<Flavour> {};

TEST_P(FbxRoundTrip, ReadsBackWhatWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("rig.fbx").toStdString();
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    // The time stamp keeps its default here, since scenes are compared and not bytes.
    fbx::WriteOptions opt;
    opt.binary.compressArrays = GetParam().compress;
    std::string err;
    const bool written = GetParam().ascii ? fbx::writeAscii(scene, path, &err, opt)
                                          : fbx::writeBinary(scene, path, &err, opt);
    ASSERT_TRUE(written) << err;

    fbx::Scene back;
    ASSERT_TRUE(fbx::read(path, &back, &err)) << err;
    fbxtest::expectSameScene(scene, back);

    // Spot checks of values that matter to the export: span, key times in ticks, key values.
    const fbx::AnimStack* stack = back.animStack(0);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->name(), "Take 001");
    // One second in ticks: 30 steps of the 1539538600 checked below make 46186158000.
    EXPECT_EQ(stack->localTimeSpan().stop, 46186158000LL);
    const fbx::Node* hips = back.findNode("Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->type(), fbx::NodeType::LimbNode);
    EXPECT_EQ(hips->attributeTypeFlags(), "Skeleton");
    EXPECT_EQ(back.findNode("Marker")->type(), fbx::NodeType::Null);
    const fbx::AnimCurve* ty = hips->findCurve(stack->layer(0), "Lcl Translation", "Y");
    ASSERT_NE(ty, nullptr);
    // An assert, because keys 1 and 30 are read next and a shorter curve must stop the test here.
    ASSERT_EQ(ty->keyCount(), fbxtest::kFrames);
    EXPECT_EQ(ty->keyTime(1), 1539538600LL);   // 1/30 s
    EXPECT_FLOAT_EQ(ty->keyValue(30), 25.0f);
    const fbx::AnimCurve* headX = back.findNode("Head")->findCurve(stack->layer(0), "Lcl Rotation", "X");
    ASSERT_NE(headX, nullptr);
    EXPECT_EQ(headX->keyInterpolation(3), fbx::Interpolation::Constant);
    // A curve that the rig does not have must not appear after reading, not even as an empty one.
    EXPECT_EQ(back.findNode("Spine")->findCurve(stack->layer(0), "Lcl Translation", "X"), nullptr);

    // A second generation is identical to the first.
    const std::string again = dir.filePath("again.fbx").toStdString();
    ASSERT_TRUE(GetParam().ascii ? fbx::writeAscii(back, again, &err, opt) : fbx::writeBinary(back, again, &err, opt));
    fbx::Scene third;
    ASSERT_TRUE(fbx::read(again, &third, &err)) << err;
    // Compared with the original scene and not with back, so small losses cannot add up unnoticed
    // over two generations.
    fbxtest::expectSameScene(scene, third);
}

// The lambda turns the flavour's name into the suffix of the test name. GoogleTest wants these
// unique and made of letters, digits or underscores, which rules out blanks and dashes in a new
// flavour.
INSTANTIATE_TEST_SUITE_P(Flavours, FbxRoundTrip,
                         ::testing::Values(Flavour{"binary", false, true}, Flavour{"binaryPlain", false, false},
                                           Flavour{"ascii", true, false}),
                         [](const ::testing::TestParamInfo<Flavour>& info) { return std::string(info.param.name); });

// FBX 6.1 (the "FBX 6.0" writer formats): models, hierarchy, settings with the frame rate, the
// take's span and every curve's keys read back; a second generation is the same again.
TEST(FbxRoundTrip, Version6FilesReadBackWhatWasWritten)
{
    QTemporaryDir dir;
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    // Set before exporting so that one number can be followed all the way: as the text "100" in
    // the file, then as time mode and frame rate of the scene read back.
    scene.globalSettings().setFrameRate(100.0);
    for (const char* format : {"FBX 6.0 binary", "FBX 6.0 ascii"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.filePath(QString(format).replace(' ', '_') + ".fbx").toStdString();
        fbx::Exporter exporter;
        ASSERT_TRUE(exporter.initialize(path, fbx::findWriterFormat(format))) << exporter.errorText();
        ASSERT_TRUE(exporter.exportScene(scene)) << exporter.errorText();

        // The raw document is examined before the scene, so that an error shared by writer and
        // scene reader cannot hide a wrong file.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        fbx::Document doc;
        std::string err;
        ASSERT_TRUE(fbx::readDocument(bytes.constData(), size_t(bytes.size()), &doc, &err)) << err;
        // The formats are called 6.0, yet the version stored in the file is 6100.
        EXPECT_EQ(doc.version, 6100u);
        EXPECT_EQ(fbx::isBinaryFbx(bytes.constData(), size_t(bytes.size())), std::string(format).find("binary") != std::string::npos);
        ASSERT_NE(doc.find("Takes"), nullptr);
        // Asserted because the next line goes straight on from this element to its children.
        ASSERT_NE(doc.find("Version5"), nullptr);
        const fbx::Element* frameRate = doc.find("Version5")->child("Settings")->child("FrameRate");
        ASSERT_NE(frameRate, nullptr);
        EXPECT_EQ(frameRate->values.at(0).toString(), "100");

        fbx::Scene back;
        ASSERT_TRUE(fbx::read(path, &back, &err)) << err;
        fbxtest::expectSameScene(scene, back, false);
        EXPECT_EQ(back.globalSettings().timeMode(), fbx::TimeMode::Frames100);
        EXPECT_EQ(back.globalSettings().frameRate(), 100.0);
        EXPECT_EQ(back.findNode("Hips")->type(), fbx::NodeType::LimbNode);
        // The parentheses around Vec3 are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(back.findNode("Hips")->preRotation(), (fbx::Vec3{-90.0, 0.0, 0.0}));

        // A name of its own, so the second export does not overwrite the first file.
        const std::string again = path + ".again.fbx";
        fbx::Exporter second;
        ASSERT_TRUE(second.initialize(again, fbx::findWriterFormat(format)));
        ASSERT_TRUE(second.exportScene(back)) << second.errorText();
        fbx::Scene third;
        ASSERT_TRUE(fbx::read(again, &third, &err)) << err;
        fbxtest::expectSameScene(scene, third, false);
    }
}

TEST(FbxRoundTrip, AsciiAndBinaryDescribeTheSameScene)
{
    QTemporaryDir dir;
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    std::string err;
    const std::string a = dir.filePath("a.fbx").toStdString();
    const std::string b = dir.filePath("b.fbx").toStdString();
    ASSERT_TRUE(fbx::writeAscii(scene, a, &err)) << err;
    ASSERT_TRUE(fbx::writeBinary(scene, b, &err)) << err;
    fbx::Scene fromAscii, fromBinary;
    ASSERT_TRUE(fbx::read(a, &fromAscii, &err)) << err;
    ASSERT_TRUE(fbx::read(b, &fromBinary, &err)) << err;
    // The two results are compared with each other instead of the source scene, so a difference
    // between the formats shows up directly.
    fbxtest::expectSameScene(fromAscii, fromBinary);
}

// Objects the scene does not model (a mesh here) survive a read and a write.
TEST(FbxRoundTrip, KeepsObjectsItDoesNotModel)
{
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    fbx::Element geometry("Geometry", {fbx::Value::int64(77), fbx::Value::string("Body\x00\x01Geometry"),
                                       fbx::Value::string("Mesh")});
    const std::vector<double> vertices{0, 0, 0, 1, 0, 0, 0, 1, 0};
    geometry.add("Vertices", {fbx::Value::doubleArray(vertices)});
    scene.extraObjects().push_back(geometry);
    // Child first, then parent: 77 is the geometry's id, tied to Hips. Without the link the object
    // would be kept, but not its place in the scene.
    scene.extraConnections().push_back({"OO", 77, scene.findNode("Hips")->id(), ""});

    QTemporaryDir dir;
    const std::string path = dir.filePath("mesh.fbx").toStdString();
    std::string err;
    ASSERT_TRUE(fbx::writeBinary(scene, path, &err)) << err;
    fbx::Scene back;
    ASSERT_TRUE(fbx::read(path, &back, &err)) << err;
    // Exactly one: the mesh must be kept, and the rig's own nodes and curves must not land among
    // the extra objects as well.
    ASSERT_EQ(back.extraObjects().size(), 1u);
    EXPECT_EQ(back.extraObjects()[0], geometry);
    ASSERT_EQ(back.extraConnections().size(), 1u);
    EXPECT_EQ(back.extraConnections()[0].child, 77);
    // The id is taken from the scene read back, so the link has to lead to that scene's Hips
    // whatever number it has there.
    EXPECT_EQ(back.extraConnections()[0].parent, back.findNode("Hips")->id());
}

} // namespace

namespace {

// A stack without span properties takes its span from the takes section.
TEST(FbxRoundTrip, StackSpanFromTakes)
{
    // The document is built in memory and handed to documentToScene(), so no file or encoder takes
    // part.
    fbx::Document doc;
    fbx::Element& objects = doc.elements.emplace_back("Objects");
    // The element gets no children, so it carries no span. Its name has the prefix "AnimStack::"
    // while the take below is plain "Walk"; the two match only once the prefix is dropped.
    objects.add("AnimationStack", {fbx::Value::int64(9), fbx::Value::string("AnimStack::Walk"), fbx::Value::string("")});
    fbx::Element& takes = doc.elements.emplace_back("Takes");
    fbx::Element& take = takes.add("Take", {fbx::Value::string("Walk")});
    // 3.2 s in ticks: 3.2 * 46186158000 = 147795705600, the value the checks below obtain from
    // timeFromSeconds(3.2).
    take.add("LocalTime", {fbx::Value::int64(0), fbx::Value::int64(147795705600LL)});
    take.add("ReferenceTime", {fbx::Value::int64(0), fbx::Value::int64(147795705600LL)});
    fbx::Scene scene;
    std::string err;
    ASSERT_TRUE(fbx::documentToScene(doc, &scene, &err)) << err;
    ASSERT_EQ(scene.animStackCount(), 1);
    EXPECT_EQ(scene.animStack(0)->name(), "Walk");
    EXPECT_EQ(scene.animStack(0)->localTimeSpan().stop, fbx::timeFromSeconds(3.2));
    EXPECT_EQ(scene.animStack(0)->referenceTimeSpan().stop, fbx::timeFromSeconds(3.2));
}

} // namespace
