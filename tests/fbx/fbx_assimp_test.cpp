// An outside loader (Debian's assimp command, when installed) opens both written flavours and
// finds the rig's nodes and its animation with the keyed values.
#include "fbxtestrig.h"

#include "platform/fbx/fbxio.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString runAssimp(const QString& exe, const QStringList& args, bool* ok)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAll());
}

class FbxAssimp : public ::testing::TestWithParam<bool> {};

TEST_P(FbxAssimp, LoadsRigWithAnimation)
{
    const QString exe = QStandardPaths::findExecutable("assimp");
    if (exe.isEmpty())
        GTEST_SKIP() << "assimp command not installed";
    const bool ascii = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("rig.fbx");
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    std::string err;
    ASSERT_TRUE(ascii ? fbx::writeAscii(scene, path.toStdString(), &err) : fbx::writeBinary(scene, path.toStdString(), &err))
        << err;

    bool ok = false;
    const QString info = runAssimp(exe, {"info", path}, &ok);
    ASSERT_TRUE(ok) << info.toStdString();
    const auto nodes = QRegularExpression("Nodes:\\s+(\\d+)").match(info);
    ASSERT_TRUE(nodes.hasMatch()) << info.toStdString();
    // Our five nodes plus the loader's root (it may add helper nodes for pre-rotations).
    EXPECT_GE(nodes.captured(1).toInt(), scene.nodeCount() + 1);
    EXPECT_TRUE(info.contains(QRegularExpression("Animations:\\s+1\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Animation Channels:\\s+3\\b"))) << info.toStdString();
    for (const char* name : {"Hips", "Spine", "Head", "LeftUpLeg", "Marker"})
        EXPECT_TRUE(info.contains(QRegularExpression(QString("[└├]╴%1\\n").arg(name)))) << name;

    const QString xmlPath = dir.filePath("dump.xml");
    const QString dumpLog = runAssimp(exe, {"dump", path, xmlPath}, &ok);
    ASSERT_TRUE(ok) << dumpLog.toStdString();
    QFile xml(xmlPath);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(xml.readAll());
    // One second at 30 ticks per second, three animated nodes, 31 Hips position keys.
    EXPECT_TRUE(dump.contains("<Animation name=\"Take 001\" duration=\"3.000000e+01\" tick_cnt=\"3.000000e+01\">"))
        << dump.left(4000).toStdString();
    EXPECT_TRUE(dump.contains("<NodeAnimList num=\"3\">"));
    const int hips = dump.indexOf("<NodeAnim node=\"Hips\">");
    ASSERT_GE(hips, 0);
    const int keys = dump.indexOf("<PositionKeyList num=\"31\">", hips);
    ASSERT_GT(keys, hips);
    // Last Hips translation key: (0 + 0.5 * 30, 10 + 0.5 * 30, 20 + 0.5 * 30).
    const int lastKey = dump.indexOf("<PositionKey time=\"3.000000e+01\">", keys);
    ASSERT_GT(lastKey, keys);
    const QStringList v = dump.mid(lastKey, 120).section('>', 1).section('<', 0, 0).simplified().split(' ');
    ASSERT_EQ(v.size(), 3);
    EXPECT_DOUBLE_EQ(v[0].toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(v[1].toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(v[2].toDouble(), 35.0);
}

INSTANTIATE_TEST_SUITE_P(Flavours, FbxAssimp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ascii" : "binary"; });

} // namespace

namespace {

// The other way round: what the outside tool writes as FBX (binary 7.5 with 64-bit record
// offsets, and ASCII) is read by our importer.
TEST_P(FbxAssimp, ReadsFilesTheLoaderWrites)
{
    const QString exe = QStandardPaths::findExecutable("assimp");
    if (exe.isEmpty())
        GTEST_SKIP() << "assimp command not installed";
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.fbx");
    const QString theirs = dir.filePath("theirs.fbx");
    fbx::Scene scene;
    fbxtest::buildRig(scene);
    std::string err;
    ASSERT_TRUE(fbx::writeBinary(scene, ours.toStdString(), &err)) << err;
    bool ok = false;
    const QString log = runAssimp(exe, {"export", ours, theirs, GetParam() ? "-ffbxa" : "-ffbx"}, &ok);
    ASSERT_TRUE(ok) << log.toStdString();

    fbx::Importer importer;
    ASSERT_TRUE(importer.initialize(theirs.toStdString())) << importer.errorText();
    fbx::Scene back;
    ASSERT_TRUE(importer.importScene(&back)) << importer.errorText();
    for (const char* name : {"Hips", "Spine", "Head", "LeftUpLeg", "Marker"})
        EXPECT_NE(back.findNode(name), nullptr) << name;
    EXPECT_EQ(back.findNode("Head")->parent(), back.findNode("Spine"));
    ASSERT_EQ(back.animStackCount(), 1);
    const fbx::AnimStack* stack = back.animStack(0);
    ASSERT_GE(stack->layerCount(), 1);
    const fbx::AnimCurve* tx = back.findNode("Hips")->findCurve(stack->layer(0), "Lcl Translation", "X");
    ASSERT_NE(tx, nullptr);
    ASSERT_EQ(tx->keyCount(), fbxtest::kFrames);
    // The tool writes its own time unit (frames counted as seconds); keys stay evenly spaced.
    EXPECT_GT(tx->keyTime(1), 0);
    EXPECT_EQ(tx->keyTime(30), 30 * tx->keyTime(1));
    EXPECT_FLOAT_EQ(tx->keyValue(30), 15.0f);
}

} // namespace
