/*
 * Supplies the known inputs of the streaming tests and the means to read their output.
 * fillFixedPose loads a buffer with the body pose and finger sets, frameBytes copies out the
 * finished frame, and LeReader takes it apart. The pose helpers are deterministic, so a test can
 * call them again to get the expected values. TempSettings changes a path shared by the whole
 * process, so it must be alive while the settings are being read.
 */
#pragma once
// Shared fixtures of the streaming tests: a private settings file, a fixed actor pose, a
// little-endian reader.

#include "core/ConfigReadWrite.h"
#include "solver/SegmentRecords.h"
#include "streaming/actorposbuffer.h"
#include "streaming/udpsocket.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Points the settings readers at a private INI file holding the given keys (group/name = value);
// the command port defaults to 0 (any free port) so tests never collide.
class TempSettings
{
public:
    // Takes the map by value so that the default port can be added. Only one instance should live
    // at a time, since the destructor of a second would also drop the path set by the first.
    explicit TempSettings(std::map<std::string, std::string> values = {})
    {
        if (!values.count("NetUDP/CalibrateCMDPort"))
            values["NetUDP/CalibrateCMDPort"] = "0";
        // Collecting by group first gives each section a single header. "NetUDP/CalibrateCMDPort"
        // becomes the line CalibrateCMDPort="0" under [NetUDP]. Keys need the slash: without it
        // the whole key would serve as both group and name.
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
        for (const auto& kv : values) {
            const auto slash = kv.first.find('/');
            groups[kv.first.substr(0, slash)].emplace_back(kv.first.substr(slash + 1), kv.second);
        }
        std::string text;
        for (const auto& group : groups) {
            text += "[" + group.first + "]\n";
            for (const auto& kv : group.second)
                text += kv.first + "=\"" + kv.second + "\"\n";  // quoted: values may hold ";"
        }
        m_path = m_dir.path() + "/config.ini";
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.c_str());
        ConfigReadWrite::setSettingsFilePath(m_path);
    }
    // Runs before m_dir is destroyed and deletes the directory, so the settings path is never left
    // pointing at a removed file.
    ~TempSettings() { ConfigReadWrite::setSettingsFilePath(QString()); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

inline ActorStreamInfo liveActorInfo(const QString& name = QStringLiteral("Actor(Live)"), uint32_t suit = 0x1234,
                                     int colorIndex = 5)
{
    ActorStreamInfo info;
    info.liveFlag = 1;
    info.suitNumber = suit;
    info.actorName = name;
    info.colorIndex = colorIndex;
    return info;
}

// The solver's 23 segment names (lower case, as the solver writes them).
inline const std::vector<std::string>& segmentNames23()
{
    // The order is shared with segmentBoneIndex23 and fixedPose, which pair up by position; a name
    // moved here must move there too.
    static const std::vector<std::string> names = {
        "pelvis", "l5", "l3", "t12", "t8", "neck", "head", "rightshoulder", "rightupperarm", "rightforearm",
        "righthand", "leftshoulder", "leftupperarm", "leftforearm", "lefthand", "rightupperleg",
        "rightlowerleg", "rightfoot", "righttoe", "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"};
    return names;
}

// Index in the 53-bone order of each of the 23 segments.
inline const std::vector<int>& segmentBoneIndex23()
{
    // The gaps, 11 to 25 and 30 to 44, are 15 bones each, as many as fingerQuats makes for one
    // hand: 23 + 30 = 53.
    static const std::vector<int> index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26, 27, 28, 29, 45, 46, 47, 48, 49, 50, 51, 52};
    return index;
}

inline QuatWXYZ axisAngleWxyz(float degrees, float ax, float ay, float az)
{
    // Normalises the axis, so callers can pass any length except zero, which would divide by zero.
    const double n = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
    // Dividing by 360 instead of 180 gives the half angle in radians: 90 degrees about z yields w
    // and z of about 0.7071.
    const double half = degrees * 3.141592653589793 / 360.0;
    const double s = std::sin(half) / n;
    return {float(std::cos(half)), float(ax * s), float(ay * s), float(az * s)};
}

// A fixed, varied pose: every value distinct per segment, within the ranges of every field.
inline std::vector<boneOutput> fixedPose()
{
    std::vector<boneOutput> bones;
    for (int i = 0; i < 23; ++i) {
        boneOutput b(segmentNames23()[size_t(i)]);
        // With i up to 22 the rotations stay between -60 and 94 degrees, which keeps w positive,
        // and the acceleration peaks at 1.2, far below the limit of about 32 of its 16-bit field.
        const float f = float(i);
        b.position = {0.05f * f - 0.5f, 0.9f - 0.03f * f, 0.01f * f};
        b.globalRotation = axisAngleWxyz(7.0f * f - 60.0f, 1.0f, 2.0f, 3.0f);
        b.localRotation = axisAngleWxyz(5.0f * f - 40.0f, 0.0f, 1.0f, 0.5f);
        b.sensorRotation = axisAngleWxyz(3.0f * f + 10.0f, 1.0f, 0.0f, -1.0f);
        b.sensorAccel = {0.1f * f - 1.0f, 0.5f, -0.02f * f};
        b.sensorLinearAccel = {0.01f * f, -0.2f, 0.3f};
        b.sensorGyro = {1.5f * f - 10.0f, 0.25f, -3.0f};
        b.sensorMag = {0.4f, -0.1f * f / 23.0f, 0.75f};
        bones.push_back(b);
    }
    return bones;
}

inline std::vector<osg::Quat> fingerQuats(float baseDegrees)
{
    std::vector<osg::Quat> list;
    for (int i = 0; i < 15; ++i) {
        const QuatWXYZ q = axisAngleWxyz(baseDegrees + 4.0f * float(i), 0.0f, 0.0f, 1.0f);
        // Reorders from w first to the x, y, z, w that osg::Quat expects.
        list.emplace_back(q[1], q[2], q[3], q[0]);
    }
    return list;
}

inline std::vector<osg::Vec3f> fingerPositions(float base)
{
    std::vector<osg::Vec3f> list;
    for (int i = 0; i < 15; ++i)
        list.emplace_back(base + 0.01f * float(i), 1.2f, -0.1f * float(i));
    return list;
}

// Fills the buffer's tables with the fixed pose and its fingers.
inline void fillFixedPose(ActorPosBuffer& buffer, bool relative)
{
    // Both the relative and the global finger sets are handed over, with different base angles, so
    // that a mix-up of hand or space shows in the decoded values.
    buffer.fillBodyBones(fixedPose());
    buffer.fillFingers(fingerQuats(10.0f), fingerQuats(20.0f), fingerQuats(-10.0f), fingerQuats(-20.0f),
                       fingerPositions(0.3f), fingerPositions(-0.3f), relative);
}

inline const uint8_t* kTestColour()
{
    static const uint8_t colour[3] = {0x11, 0x22, 0x33};
    return colour;
}

// Little-endian reader over a frame.
struct LeReader {
    // A reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    bool ok = true;
    // Takes 1 to 4 bytes, lowest first: 0x34 0x12 gives 0x1234. A read past the end returns 0,
    // leaves pos where it was and clears ok for good, so one check after the last read is enough.
    uint32_t u(int n)
    {
        if (pos + size_t(n) > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t(bytes[pos + size_t(i)]) << (8 * i);
        pos += size_t(n);
        return v;
    }
    // The narrowing to 16 bits restores the sign before widening: 0xFFFF becomes -1, not 65535.
    int32_t s16() { return int16_t(uint16_t(u(2))); }
    int32_t s32() { return int32_t(u(4)); }
};

// Returns a copy, so the frame stays unchanged when the buffer is filled again. length must not
// exceed what the buffer holds.
inline std::vector<uint8_t> frameBytes(const ActorPosBuffer& buffer, quint16 length)
{
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.outputData());
    return std::vector<uint8_t>(p, p + length);
}
