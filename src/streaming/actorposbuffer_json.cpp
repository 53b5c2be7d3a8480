// JSON text frame of the pose stream (rule kind 4 with the text flag on).
#include "streaming/actorposbuffer.h"

#include "streaming/frameeuler.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/Vocabularies.h"
#include "streaming/udpsocket.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The 27 bones that carry a sensor (the only ones with sensor members).
constexpr std::array<int, kStreamBoneCount> kBoneHasSensor53 = {
    1, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1,
    1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};

// The 23 actor identification colours (red, green, blue).
constexpr int kActorColors[23][3] = {
    {255, 0, 0},     {255, 255, 0},   {0, 0, 255},     {0, 255, 0},     {255, 255, 255}, {246, 164, 21},
    {167, 114, 217}, {137, 137, 137}, {0, 0, 0},       {146, 96, 49},   {250, 137, 143}, {198, 21, 83},
    {24, 137, 168},  {242, 241, 212}, {0, 64, 1},      {222, 223, 121}, {119, 238, 144}, {134, 214, 225},
    {83, 28, 75},    {254, 154, 106}, {192, 175, 105}, {205, 203, 203}, {150, 32, 48}};
// Colour of an actor without one (replayed takes, suits without colour).
constexpr int kNeutralColor[3] = {255, 255, 255};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

}  // namespace

quint16 ActorPosBuffer::genJsonStream_rapidJson(const UdpTxRule& rule)
{
    const ActorStreamInfo info = streamInfo();
    const QByteArray name = info.actorName.toUtf8();
    const int* color = (info.colorIndex >= 0 && info.colorIndex < 23) ? kActorColors[info.colorIndex] : kNeutralColor;
    char serial[16];
    std::snprintf(serial, sizeof serial, "%X", unsigned((info.suitNumber << 8) + 0x3Eu));
    const std::string orderName = rotationOrderText(rule.eulerOrder);

    rapidjson::StringBuffer& text = m_jsonText;
    text.Clear();  // keeps its capacity
    JsonWriter writer(text);
    writer.SetMaxDecimalPlaces(4);

    auto real = [&](double value) { writer.Double(finiteOrZero(double(float(value)))); };
    auto array3 = [&](const osg::Vec3f& v) {
        writer.StartArray();
        real(v.x());
        real(v.y());
        real(v.z());
        writer.EndArray();
    };
    auto quat4 = [&](const osg::Quat& q) {
        writer.StartArray();
        real(q.x());
        real(q.y());
        real(q.z());
        real(q.w());
        writer.EndArray();
    };
    auto member = [&](const char* key, const UdpTxChannel& channel) {
        writer.Key(key);
        writer.SetMaxDecimalPlaces(qBound(1, channel.precision, 17));
    };

    writer.StartObject();
    writer.Key("streamVer");
    writer.String("V1003");
    writer.Key("ActorName");
    writer.String(name.constData(), rapidjson::SizeType(name.size()));
    writer.Key("idColorRGB");
    writer.StartArray();
    writer.Int(color[0]);
    writer.Int(color[1]);
    writer.Int(color[2]);
    writer.EndArray();
    writer.Key("SN");
    writer.String(serial);
    writer.Key("FrameNumber");
    writer.Int(int32_t(m_frameNumber));
    writer.Key("FrameSegment");
    writer.String("1/1");
    writer.Key("SkeletonCount");
    writer.Int(kStreamBoneCount);
    writer.Key("SkeletonPosition");
    writer.Bool(rule.bonePosition.enabled);
    writer.Key("SkeletonQuat");
    writer.Bool(rule.skeletonQuat.enabled);
    writer.Key("SkeletonEuler");
    writer.Bool(rule.skeletonEuler.enabled);
    writer.Key("GlobalCoord");
    writer.Bool(!rule.relativeRotation);
    writer.Key("LocalCoord");
    writer.Bool(rule.relativeRotation);
    writer.Key("SensorQuat");
    writer.Bool(rule.sensorQuat.enabled);
    writer.Key("SensorEuler");
    writer.Bool(rule.sensorEuler.enabled);
    writer.Key("SensorAccel");
    writer.Bool(rule.sensorAccel.enabled);
    writer.Key("SensorLAccel");
    writer.Bool(rule.sensorLinearAccel.enabled);
    writer.Key("SensorGyro");
    writer.Bool(rule.sensorGyro.enabled);
    writer.Key("SensorMag");
    writer.Bool(rule.sensorMag.enabled);
    writer.Key("RotOrder");
    writer.String(orderName.c_str());

    const unsigned order = unsigned(rule.eulerOrder);
    for (int s = 0; s < kStreamBoneCount; ++s) {
        if (!m_tables.present[size_t(s)])
            continue;
        writer.Key(SkeletonBoneCodes53[size_t(s)].c_str());
        writer.StartObject();
        if (rule.bonePosition.enabled) {
            member("LOC", rule.bonePosition);
            osg::Vec3f p = m_tables.position[size_t(s)];
            if (std::fabs(p.x()) > 10000.0f || std::fabs(p.y()) > 10000.0f || std::fabs(p.z()) > 10000.0f)
                p.set(0.0f, 0.0f, 0.0f);
            array3(p);
        }
        const osg::Quat& rotation =
            rule.relativeRotation ? m_tables.localRotation[size_t(s)] : m_tables.globalRotation[size_t(s)];
        if (rule.skeletonQuat.enabled) {
            member("KQ", rule.skeletonQuat);
            quat4(rotation);
        }
        if (rule.skeletonEuler.enabled) {
            member("KE", rule.skeletonEuler);
            array3(frameEuler(rotation, order));
        }
        if (kBoneHasSensor53[size_t(s)]) {
            if (rule.sensorQuat.enabled) {
                member("SQ", rule.sensorQuat);
                quat4(m_tables.sensorRotation[size_t(s)]);
            }
            if (rule.sensorEuler.enabled) {
                member("SE", rule.sensorEuler);
                array3(frameEuler(m_tables.sensorRotation[size_t(s)], order));
            }
            if (rule.sensorAccel.enabled) {
                member("A", rule.sensorAccel);
                array3(m_tables.sensorAccel[size_t(s)]);
            }
            if (rule.sensorLinearAccel.enabled) {
                member("LA", rule.sensorLinearAccel);
                array3(m_tables.sensorLinearAccel[size_t(s)]);
            }
            if (rule.sensorGyro.enabled) {
                member("G", rule.sensorGyro);
                array3(m_tables.sensorGyro[size_t(s)]);
            }
            if (rule.sensorMag.enabled) {
                member("M", rule.sensorMag);
                array3(m_tables.sensorMag[size_t(s)]);
            }
        }
        writer.EndObject();
    }
    writer.EndObject();

    const size_t length = text.GetSize();
    if (!writer.IsComplete() || length > size_t(kMaxDatagramBytes)) {
        reportOversize("genJsonStream_rapidJson", length);
        return 0;
    }
    std::memcpy(m_output.data(), text.GetString(), length);
    return quint16(length);
}
