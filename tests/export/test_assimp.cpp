// An independent loader (Debian's assimp command) reads the BVH and both FBX 7.4 flavours of the
// same take: skeleton, key count and a joint's rotation must agree with the take.
#include "DriverHarness.h"
#include "TestSupport.h"

#include "export/ExportJoints.h"
#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cmath>
#include <map>

namespace {

struct AssimpScene
{
    std::vector<std::string> nodes;
    // node name -> rotation keys (x, y, z, w) in key order
    std::map<std::string, std::vector<osg::Quat>> rotations;
    std::map<std::string, std::vector<osg::Vec3d>> positions;
    int channels = 0;
};

bool loadWithAssimp(const std::string& file, const std::string& xml, AssimpScene* out, std::string* error)
{
    const QString assimp = QStandardPaths::findExecutable("assimp");
    QProcess p;
    p.start(assimp, {"dump", QString::fromStdString(file), QString::fromStdString(xml)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = "assimp dump failed: " + p.readAllStandardError().toStdString() +
                 p.readAllStandardOutput().right(2000).toStdString();
        return false;
    }
    QFile f(QString::fromStdString(xml));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "no dump written";
        return false;
    }
    QXmlStreamReader r(&f);
    std::string anim;
    bool inRotation = false, inPosition = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringRef n = r.name();
            if (n == QLatin1String("Node"))
                out->nodes.push_back(r.attributes().value("name").toString().toStdString());
            else if (n == QLatin1String("NodeAnim")) {
                anim = r.attributes().value("node").toString().toStdString();
                ++out->channels;
            } else if (n == QLatin1String("RotationKeyList"))
                inRotation = true;
            else if (n == QLatin1String("PositionKeyList"))
                inPosition = true;
            else if (n == QLatin1String("RotationKey") && inRotation) {
                const QStringList v = r.readElementText().simplified().split(' ');
                if (v.size() == 4)
                    out->rotations[anim].push_back(osg::Quat(v[0].toDouble(), v[1].toDouble(),
                                                             v[2].toDouble(), v[3].toDouble()));
            } else if (n == QLatin1String("PositionKey") && inPosition) {
                const QStringList v = r.readElementText().simplified().split(' ');
                if (v.size() == 3)
                    out->positions[anim].push_back(osg::Vec3d(v[0].toDouble(), v[1].toDouble(), v[2].toDouble()));
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("RotationKeyList"))
                inRotation = false;
            else if (r.name() == QLatin1String("PositionKeyList"))
                inPosition = false;
        }
    }
    if (r.hasError()) {
        *error = r.errorString().toStdString();
        return false;
    }
    return true;
}

// Angle in degrees between two orientations, accurate also for tiny angles.
double angleDeg(const osg::Quat& a, const osg::Quat& b)
{
    const osg::Quat d = a.inverse() * b;
    const double v = std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
    return 2.0 * std::atan2(v, std::fabs(d.w())) * 180.0 / 3.141592653589793;
}

class AssimpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("assimp").isEmpty())
            GTEST_SKIP() << "the assimp command is not installed";
        oldCurrent = QDir::currentPath();
        QDir(dir.path()).mkpath("Resources/Models");
        ASSERT_TRUE(QFile::copy(KINO_SOURCE_DIR "/Resources/Models/ZelkBindActorForFBX.fbx",
                                dir.filePath("Resources/Models/ZelkBindActorForFBX.fbx")));
        QDir::setCurrent(dir.path());
        h.driver->setExportSource(&source);
    }
    void TearDown() override
    {
        if (!oldCurrent.isEmpty())
            QDir::setCurrent(oldCurrent);
    }
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    QTemporaryDir dir;
    QString oldCurrent;
    SyntheticExportSource source{defaultRestJoints()};
    DriverHarness h;
};

TEST_F(AssimpTest, LoadsBvhAndBothFbxFlavoursOfOneTake)
{
    constexpr double kRate = 30.0, kBegin = 0.5, kEnd = 5.0;   // passes the root through 180 degrees
    const int steps = exportStepCount(kBegin, kEnd, 1.0 / kRate);
    const int frame = 100;
    double t = kBegin;
    for (int i = 0; i < frame; ++i)
        t += 1.0 / kRate;
    const auto& names = exportJointOrder();

    struct Target { int type; const char* file; };
    for (const Target& target : {Target{0, "take.bvh"}, Target{2, "take_bin.fbx"}, Target{3, "take_ascii.fbx"}}) {
        SCOPED_TRACE(target.file);
        h.driver->setExportTarget(target.type, path(target.file));
        const ExportRun r = h.run(kBegin, kEnd, kRate);
        ASSERT_TRUE(r.ok) << r.startError.toStdString() << r.message.toStdString();
        AssimpScene scene;
        std::string error;
        ASSERT_TRUE(loadWithAssimp(path(target.file), path(std::string(target.file) + ".xml"), &scene, &error)) << error;
        const bool bvh = target.type == 0;

        // Skeleton: 54 FBX joints (assimp adds helper nodes for the Hips pre-rotation), or the
        // BVH's 53 joints (ROOT Hips carries the Spine rotation) plus 13 End Sites.
        int joints = 0;
        for (const std::string& n : scene.nodes)
            if (n.find("$AssimpFbx$") == std::string::npos && n != "RootNode" && n.rfind("EndSite_", 0) != 0)
                ++joints;
        EXPECT_EQ(joints, bvh ? 53 : 54);
        EXPECT_EQ(scene.channels, bvh ? 53 : 54);

        for (size_t j = 1; j < names.size(); ++j) {
            const std::string node = bvh && names[j] == "Spine" ? "Hips" : names[j];
            const auto it = scene.rotations.find(node);
            ASSERT_NE(it, scene.rotations.end()) << node;
            ASSERT_EQ(it->second.size(), static_cast<size_t>(steps)) << node;
            EXPECT_LT(angleDeg(it->second[0], osg::Quat()), 0.01) << node << ": first frame is the rest pose";
            osg::Quat expected = SyntheticExportSource::rotationAt(static_cast<int>(j) - 1, t);
            if (bvh)   // BVH: y up
                expected = osg::Quat(expected.x(), expected.z(), -expected.y(), expected.w());
            EXPECT_LT(angleDeg(it->second[frame], expected), 0.01) << node;
        }
        // Root position in centimetres, y up.
        const osg::Vec3f hip = defaultRestJoints()[0] + SyntheticExportSource::translationAt(t);
        const std::string rootChannel = "Hips";
        const auto pos = scene.positions.find(rootChannel);
        ASSERT_NE(pos, scene.positions.end());
        ASSERT_EQ(pos->second.size(), static_cast<size_t>(steps));
        EXPECT_NEAR(pos->second[frame].x(), 100.0 * hip.x(), 1e-3);
        EXPECT_NEAR(pos->second[frame].y(), 100.0 * hip.z(), 1e-3);
        EXPECT_NEAR(pos->second[frame].z(), -100.0 * hip.y(), 1e-3);
    }
}

} // namespace
