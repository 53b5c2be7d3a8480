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

#include <cmath>
#include <map>
#include <string>
#include <vector>

inline bool assimpInstalled()
{
    return !QStandardPaths::findExecutable("assimp").isEmpty();
}

struct AssimpScene
{
    std::vector<std::string> nodes;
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
