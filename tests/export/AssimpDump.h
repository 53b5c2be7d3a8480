#pragma once
// Loads a file with Debian's assimp command ("assimp dump" to XML) and reads back its node names
// and animation keys, as an independent loader sees them.

#include "TestSupport.h"

#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <osg/Quat>
#include <osg/Vec3d>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

inline bool assimpInstalled()
{
    return !QStandardPaths::findExecutable("assimp").isEmpty();
}

/// A node of the loaded hierarchy: its name, its parent's index in AssimpScene::hierarchy (-1 for
/// the root) and its transform, row by row, acting on column vectors.
struct AssimpNode
{
    std::string name;
    int parent = -1;
    std::array<double, 16> matrix{};
};

struct AssimpScene
{
    std::vector<std::string> nodes;
    std::vector<AssimpNode> hierarchy;
    // node name -> rotation keys (x, y, z, w) in key order
    std::map<std::string, std::vector<osg::Quat>> rotations;
    std::map<std::string, std::vector<osg::Vec3d>> positions;
    int channels = 0;
};

inline bool loadWithAssimp(const std::string& file, const std::string& xml, AssimpScene* out, std::string* error)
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
    std::vector<int> open;   // the nodes whose element is open, innermost last
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringRef n = r.name();
            if (n == QLatin1String("Node")) {
                out->nodes.push_back(r.attributes().value("name").toString().toStdString());
                out->hierarchy.push_back({out->nodes.back(), open.empty() ? -1 : open.back(), {}});
                open.push_back(int(out->hierarchy.size()) - 1);
            } else if (n == QLatin1String("Matrix4") && !open.empty()) {
                const QStringList v = r.readElementText().simplified().split(' ');
                for (int i = 0; i < 16 && v.size() == 16; ++i)
                    out->hierarchy[size_t(open.back())].matrix[size_t(i)] = v[i].toDouble();
            } else if (n == QLatin1String("NodeAnim")) {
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
            if (r.name() == QLatin1String("Node") && !open.empty())
                open.pop_back();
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

/// Where a node is in the scene at animation key `frame`: its transform and every ancestor's
/// multiplied, each animated node taking that key's rotation and position (no scaling) in place of
/// its transform, as a player of the animation places it. (0, 0, 0) for a node that is not there.
inline osg::Vec3d assimpWorldPosition(const AssimpScene& scene, const std::string& node, size_t frame)
{
    using Mat4 = std::array<double, 16>;
    auto multiply = [](const Mat4& a, const Mat4& b) {
        Mat4 m{};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    m[size_t(4 * r + c)] += a[size_t(4 * r + k)] * b[size_t(4 * k + c)];
        return m;
    };
    auto local = [&](const AssimpNode& n) {
        const auto rot = scene.rotations.find(n.name);
        const auto pos = scene.positions.find(n.name);
        if (rot == scene.rotations.end() && pos == scene.positions.end())
            return n.matrix;
        Mat4 m = n.matrix;
        if (rot != scene.rotations.end() && !rot->second.empty()) {
            const osg::Quat& q = rot->second[std::min(frame, rot->second.size() - 1)];
            const double x = q.x(), y = q.y(), z = q.z(), w = q.w();
            const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                                 2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                                 2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[size_t(4 * i + j)] = r[3 * i + j];
        }
        if (pos != scene.positions.end() && !pos->second.empty()) {
            const osg::Vec3d& p = pos->second[std::min(frame, pos->second.size() - 1)];
            for (int i = 0; i < 3; ++i)
                m[size_t(4 * i + 3)] = p[i];
        }
        return m;
    };
    int at = -1;
    for (size_t i = 0; i < scene.hierarchy.size() && at < 0; ++i)
        if (scene.hierarchy[i].name == node)
            at = int(i);
    Mat4 world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (at < 0)
        return osg::Vec3d();
    for (; at >= 0; at = scene.hierarchy[size_t(at)].parent)
        world = multiply(local(scene.hierarchy[size_t(at)]), world);
    return osg::Vec3d(world[3], world[7], world[11]);
}

// Angle in degrees between two orientations, accurate also for tiny angles.
inline double angleDeg(const osg::Quat& a, const osg::Quat& b)
{
    const osg::Quat d = a.inverse() * b;
    const double v = std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
    return 2.0 * std::atan2(v, std::fabs(d.w())) * 180.0 / 3.141592653589793;
}

/// The synthetic take's root position at take time t is the key `frame` of `channel` (one key per
/// step), in centimetres, y up.
inline void expectRootPositionKey(const AssimpScene& scene, const std::string& channel, int steps, int frame, double t)
{
    const osg::Vec3f hip = defaultRestJoints()[0] + SyntheticExportSource::translationAt(t);
    const auto pos = scene.positions.find(channel);
    ASSERT_NE(pos, scene.positions.end()) << channel;
    ASSERT_EQ(pos->second.size(), static_cast<size_t>(steps));
    const osg::Vec3d& key = pos->second[static_cast<size_t>(frame)];
    EXPECT_NEAR(key.x(), 100.0 * hip.x(), 1e-3);
    EXPECT_NEAR(key.y(), 100.0 * hip.z(), 1e-3);
    EXPECT_NEAR(key.z(), -100.0 * hip.y(), 1e-3);
}
