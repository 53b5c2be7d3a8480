// JSON text frame of the pose stream (rule kind 4 with the text flag on).
#include "streaming/actorposbuffer.h"

#include "streaming/frameeuler.h"
#include "streaming/jsonnumber.h"
#include "core/tables/ActorColors.h"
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

// Colour of an actor without one (replayed takes, suits without colour).
constexpr int kNeutralColor[3] = {255, 255, 255};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Text of one bone's member (,"CODE":{...}). At most 29 numbers of at most kMaxTextBytes each
// (dtoa writes fewer) plus keys and punctuation: 2 KiB always suffice.
struct BoneText {
    char text[2048];
    size_t length = 0;

    char* at() { return text + length; }
    void advance(const char* end) { length = size_t(end - text); }
    void put(char c) { text[length++] = c; }
    void append(const char* s)
    {
        while (*s)
            text[length++] = *s++;
    }
};

}  // namespace

quint16 ActorPosBuffer::genJsonStream_rapidJson(const UdpTxRule& rule)
{
    m_frameEuler.nextFrame();
    const ActorStreamInfo info = streamInfo();
    const QByteArray name = info.actorName.toUtf8();
    const int* color = isActorColorIndex(info.colorIndex) ? actorColorTable[std::size_t(info.colorIndex)].data() : kNeutralColor;
    char serial[16];
    std::snprintf(serial, sizeof serial, "%X", unsigned((info.suitNumber << 8) + 0x3Eu));
    const std::string orderName = rotationOrderText(rule.eulerOrder);

    rapidjson::StringBuffer& text = m_jsonText;
    text.Clear();  // keeps its capacity
    JsonWriter writer(text);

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

    // Each bone's member is composed here as text and appended to the writer's buffer: the keys
    // are plain ASCII and the numbers are written as the writer's Double with the channel's
    // decimal places would (the fast exact formatter, else RapidJSON's own dtoa).
    BoneText bone;
    size_t objectStart = 0;  // where the current bone's members begin
    auto real = [&](double value, int places) {
        const double v = finiteOrZero(double(float(value)));
        char* const out = bone.at();
        char* end = jsonnumber::writeDecimal(out, v, places);
        if (!end)
            end = rapidjson::internal::dtoa(v, out, places);
        bone.advance(end);
    };
    auto array3 = [&](const osg::Vec3f& v, int places) {
        bone.put('[');
        real(v.x(), places);
        bone.put(',');
        real(v.y(), places);
        bone.put(',');
        real(v.z(), places);
        bone.put(']');
    };
    auto quat4 = [&](const osg::Quat& q, int places) {
        bone.put('[');
        real(q.x(), places);
        bone.put(',');
        real(q.y(), places);
        bone.put(',');
        real(q.z(), places);
        bone.put(',');
        real(q.w(), places);
        bone.put(']');
    };
    // Opens a member ("key":) and returns the channel's decimal places.
    auto member = [&](const char* key, const UdpTxChannel& channel) {
        if (bone.length > objectStart)
            bone.put(',');
        bone.put('"');
        bone.append(key);
        bone.put('"');
        bone.put(':');
        return qBound(1, channel.precision, 17);
    };

    const unsigned order = unsigned(rule.eulerOrder);
    for (int s = 0; s < kStreamBoneCount; ++s) {
        if (!m_tables.present[size_t(s)])
            continue;
        // ,"CODE":{ -- what the writer puts before a member of the open object; the codes are
        // plain letters and digits, nothing to escape.
        bone.length = 0;
        bone.put(',');
        bone.put('"');
        bone.append(SkeletonBoneCodes53[size_t(s)].c_str());
        bone.put('"');
        bone.put(':');
        bone.put('{');
        objectStart = bone.length;
        if (rule.bonePosition.enabled) {
            const int places = member("LOC", rule.bonePosition);
            osg::Vec3f p = m_tables.position[size_t(s)];
            if (std::fabs(p.x()) > 10000.0f || std::fabs(p.y()) > 10000.0f || std::fabs(p.z()) > 10000.0f)
                p.set(0.0f, 0.0f, 0.0f);
            array3(p, places);
        }
        const osg::Quat& rotation =
            rule.relativeRotation ? m_tables.localRotation[size_t(s)] : m_tables.globalRotation[size_t(s)];
        if (rule.skeletonQuat.enabled)
            quat4(rotation, member("KQ", rule.skeletonQuat));
        if (rule.skeletonEuler.enabled) {
            const int places = member("KE", rule.skeletonEuler);
            array3(m_skeletonEuler[size_t(s)](rotation, order, m_frameEuler), places);
        }
        if (kBoneHasSensor53[size_t(s)]) {
            if (rule.sensorQuat.enabled) {
                const int places = member("SQ", rule.sensorQuat);
                quat4(m_tables.sensorRotation[size_t(s)], places);
            }
            if (rule.sensorEuler.enabled) {
                const int places = member("SE", rule.sensorEuler);
                array3(m_sensorEuler[size_t(s)](m_tables.sensorRotation[size_t(s)], order, m_frameEuler), places);
            }
            if (rule.sensorAccel.enabled) {
                const int places = member("A", rule.sensorAccel);
                array3(m_tables.sensorAccel[size_t(s)], places);
            }
            if (rule.sensorLinearAccel.enabled) {
                const int places = member("LA", rule.sensorLinearAccel);
                array3(m_tables.sensorLinearAccel[size_t(s)], places);
            }
            if (rule.sensorGyro.enabled) {
                const int places = member("G", rule.sensorGyro);
                array3(m_tables.sensorGyro[size_t(s)], places);
            }
            if (rule.sensorMag.enabled) {
                const int places = member("M", rule.sensorMag);
                array3(m_tables.sensorMag[size_t(s)], places);
            }
        }
        bone.put('}');
        // Appended behind the writer's back: the object stays open and balanced, the writer's
        // own EndObject closes it.
        std::memcpy(text.Push(bone.length), bone.text, bone.length);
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
