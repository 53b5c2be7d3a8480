// Whole-file fingerprints of the 7.4 and 6.1 writers, and of what a file read back writes again: any change
// of a byte in any section of the document changes a fingerprint.
#include "fbxtestrig.h"

#include "platform/fbx/fbxio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Pins complete output files by size and hash, so a change anywhere in the written bytes fails a
// test. buildFullScene() extends the shared rig, writeScene() writes it with a fixed creation time
// and returns the file's bytes, and fingerprint() reduces these to a short string for the tables.
// The first test also reads each file back and writes it again; the second covers the 6.1 formats
// through fbx::Exporter. When output changes on purpose, the strings in the tables have to be
// replaced.
std::string fingerprint(const QByteArray& bytes)
{
    // The start value and the multiplier are baked into every expected string, so neither can
    // change alone. The product wraps modulo 2^64, which is defined for unsigned types.
    uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would alter the upper bits of the hash.
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    char out[48];
    std::snprintf(out, sizeof out, "%d/%016llx", int(bytes.size()), static_cast<unsigned long long>(hash));
    return out;
}

// The rig with an object the scene does not model, its template, its link and a second stack.
void buildFullScene(fbx::Scene& scene)
{
    // Must come first: the links and curves below look up Hips, Spine and Head by name.
    fbxtest::buildRig(scene);
    fbx::Element geometry("Geometry", {fbx::Value::int64(77), fbx::Value::string(std::string("Body\x00\x01Geometry", 14)),
                                       fbx::Value::string("Mesh")});
    geometry.add("Vertices", {fbx::Value::doubleArray(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0})});
    scene.extraObjects().push_back(geometry);
    fbx::Element tpl("PropertyTemplate", {fbx::Value::string("FbxMesh")});
    tpl.add("Properties70");
    scene.extraTemplates()["Geometry"].push_back(tpl);
    // 77 is the id given to the geometry above. It is linked twice, once to a node as a whole and
    // once to a named property, so both kinds of connection are written.
    scene.extraConnections().push_back({"OO", 77, scene.findNode("Hips")->id(), ""});
    scene.extraConnections().push_back({"OP", 77, scene.findNode("Spine")->id(), "Lcl Rotation"});
    fbx::AnimStack* stack = scene.createAnimStack("Walk/Run: 2");
    stack->setLocalTimeSpan({0, fbx::timeFromSeconds(2.0)});
    // Differs from the local span at both ends, so mixing up the two spans would change the
    // output.
    stack->setReferenceTimeSpan({fbx::timeFromSeconds(0.5), fbx::timeFromSeconds(1.5)});
    fbx::AnimLayer* layer = scene.createAnimLayer(stack, "Second");
    fbx::AnimCurve* c = scene.findNode("Head")->curve(layer, "Lcl Translation", "Y", true);
    c->keyModifyBegin();
    // Five keys from 0 to 0.4 s with values 1 to 5; the first two are constant, the other three
    // linear.
    for (int f = 0; f < 5; ++f) {
        const int i = c->keyAdd(fbx::timeFromSeconds(f / 10.0));
        c->keySet(i, fbx::timeFromSeconds(f / 10.0), 1.0f + f, f < 2 ? fbx::Interpolation::Constant
                                                                  : fbx::Interpolation::Linear);
    }
    c->keyModifyEnd();
}

struct Written {
    const char* name;
    bool ascii;
    bool compress;
    const char* expected;
    const char* expectedAgain;  // read back, then written again
};

QByteArray writeScene(const fbx::Scene& scene, const Written& w, const QString& path)
{
    fbx::WriteOptions opt;
    opt.stampCurrentTime = false;
    // The creation time is fixed and the current time left out, so the bytes do not depend on the
    // clock. All seven numbers differ, so two swapped fields would show.
    opt.document.created = {2024, 2, 29, 13, 14, 15, 16};
    opt.binary.compressArrays = w.compress;
    std::string err;
    const bool ok = w.ascii ? fbx::writeAscii(scene, path.toStdString(), &err, opt)
                            : fbx::writeBinary(scene, path.toStdString(), &err, opt);
    EXPECT_TRUE(ok) << err;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(FbxGolden, WrittenFilesAndTheirSecondGeneration)
{
    // Both fingerprints agree within each row: reading a file and writing it again must lose
    // nothing. The sizes show compression saving 26540 - 25932 = 608 bytes.
    const Written cases[] = {
        {"binary", false, true, "25932/824b22bf6c10469b", "25932/824b22bf6c10469b"},
        {"binaryPlain", false, false, "26540/eb7bb2cb1d258f29", "26540/eb7bb2cb1d258f29"},
        {"ascii", true, false, "21589/b1feb94e6b729889", "21589/b1feb94e6b729889"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fbx::Scene scene;
    buildFullScene(scene);
    for (const Written& w : cases) {
        const QByteArray first = writeScene(scene, w, dir.filePath("first.fbx"));
        EXPECT_EQ(fingerprint(first), w.expected) << w.name;
        // A new scene for each case, so nothing from the previous format can leak into the second
        // generation.
        fbx::Scene back;
        std::string err;
        ASSERT_TRUE(fbx::readBytes(first.constData(), size_t(first.size()), &back, &err)) << err;
        const QByteArray again = writeScene(back, w, dir.filePath("again.fbx"));
        EXPECT_EQ(fingerprint(again), w.expectedAgain) << w.name;
    }
}

// FBX 6.1, binary and ASCII, with keys of every interpolation (the key lists are made while the
// file is written): the same bytes as when the whole document was built first.
TEST(FbxGolden, Version6Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fbx::Scene scene;
    buildFullScene(scene);
    fbx::AnimLayer* layer = scene.animStack(0)->layer(0);
    // buildFullScene() itself adds just constant and linear keys; this curve contributes cubic
    // ones, at 0, 0.25, 0.5 and 0.75 s with values from 1 to 1.75.
    fbx::AnimCurve* smooth = scene.findNode("Spine")->curve(layer, "Lcl Scaling", "Z", true);
    for (int f = 0; f < 4; ++f) {
        const int i = smooth->keyAdd(fbx::timeFromSeconds(f / 4.0));
        smooth->keySet(i, fbx::timeFromSeconds(f / 4.0), 1.0f + 0.25f * f, fbx::Interpolation::Cubic);
    }
    const struct { const char* format; const char* expected; } cases[] = {
        {"FBX 6.0 binary", "14988/8f8c016e91e0423b"},
        {"FBX 6.0 ascii", "13902/49e7dbf59d87ce0d"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString(c.format).replace(' ', '_') + ".fbx");
        fbx::Exporter exporter;
        ASSERT_TRUE(exporter.initialize(path.toStdString(), fbx::findWriterFormat(c.format))) << exporter.errorText();
        // Options have to be set before exportScene(), which writes the file.
        exporter.options().stampCurrentTime = false;
        exporter.options().document.created = {2024, 2, 29, 13, 14, 15, 16};
        ASSERT_TRUE(exporter.exportScene(scene)) << exporter.errorText();
        // The exporter still exists while the file is read, so exportScene() must have completed
        // it by the time it returns.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(fingerprint(f.readAll()), c.expected) << c.format;
    }
}

}  // namespace
