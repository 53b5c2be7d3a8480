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

// Members 1 to 19 of the object: the stream version, the actor, the frame and the rule's flags.
void writeHeaderMembers(JsonWriter& writer, const UdpTxRule& rule, const ActorStreamInfo& info, uint32_t frameNumber)
{
    const QByteArray name = info.actorName.toUtf8();
    const int* color = isActorColorIndex(info.colorIndex) ? actorColorTable[std::size_t(info.colorIndex)].data() : kNeutralColor;
    char serial[16];
    std::snprintf(serial, sizeof serial, "%X", unsigned((info.suitNumber << 8) + 0x3Eu));
    const std::string orderName = rotationOrderText(rule.eulerOrder);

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
    writer.Int(int32_t(frameNumber));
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
}

}  // namespace

// Text of one bone's member (,"CODE":{...}), composed here and appended to the writer's buffer:
// the keys are plain ASCII and the numbers are written as the writer's Double with the channel's
// decimal places would (the fast exact formatter, else RapidJSON's own dtoa). At most 29 numbers
// of at most kMaxTextBytes each (dtoa writes fewer) plus keys and punctuation: 2 KiB always
// suffice.
struct JsonBoneText {
    ActorPosBuffer& owner;
    char text[2048];  // left uninitialised: written before it is read
    size_t length = 0;
    size_t objectStart = 0;  // where the current bone's members begin

    explicit JsonBoneText(ActorPosBuffer& buffer) : owner(buffer) {}

    char* at() { return text + length; }
    void advance(const char* end) { length = size_t(end - text); }
    void put(char c) { text[length++] = c; }
    void append(const char* s)
    {
        while (*s)
            text[length++] = *s++;
    }

    void real(double value, int places)
    {
        const double v = owner.finiteOrZero(double(float(value)));
        char* const out = at();
        char* end = jsonnumber::writeDecimal(out, v, places);
        if (!end)
            end = rapidjson::internal::dtoa(v, out, places);
        advance(end);
    }
    void array3(const osg::Vec3f& v, int places)
    {
        put('[');
        real(v.x(), places);
        put(',');
        real(v.y(), places);
        put(',');
        real(v.z(), places);
        put(']');
    }
    void quat4(const osg::Quat& q, int places)
    {
        put('[');
        real(q.x(), places);
        put(',');
        real(q.y(), places);
        put(',');
        real(q.z(), places);
        put(',');
        real(q.w(), places);
        put(']');
    }
    // Opens a member ("key":) and returns the channel's decimal places.
    int member(const char* key, const UdpTxChannel& channel)
    {
        if (length > objectStart)
            put(',');
        put('"');
        append(key);
        put('"');
        put(':');
        return qBound(1, channel.precision, 17);
    }

    // ,"CODE":{ -- what the writer puts before a member of the open object; the codes are plain
    // letters and digits, nothing to escape.
    void open(int s)
    {
        length = 0;
        put(',');
        put('"');
        append(SkeletonBoneCodes53[size_t(s)].c_str());
        put('"');
        put(':');
        put('{');
        objectStart = length;
    }
    // "LOC", "KQ" and "KE" of bone s.
    void skeletonMembers(const UdpTxRule& rule, int s, unsigned order)
    {
        const PoseTables& t = owner.m_tables;
        if (rule.bonePosition.enabled) {
            const int places = member("LOC", rule.bonePosition);
            osg::Vec3f p = t.position[size_t(s)];
            if (std::fabs(p.x()) > 10000.0f || std::fabs(p.y()) > 10000.0f || std::fabs(p.z()) > 10000.0f)
                p.set(0.0f, 0.0f, 0.0f);
            array3(p, places);
        }
        const osg::Quat& rotation = rule.relativeRotation ? t.localRotation[size_t(s)] : t.globalRotation[size_t(s)];
        if (rule.skeletonQuat.enabled)
            quat4(rotation, member("KQ", rule.skeletonQuat));
        if (rule.skeletonEuler.enabled) {
            const int places = member("KE", rule.skeletonEuler);
            array3(owner.m_skeletonEuler[size_t(s)](rotation, order, owner.m_frameEuler), places);
        }
    }
    // "SQ", "SE", "A", "LA", "G" and "M" of bone s (a bone that carries a sensor).
    void sensorMembers(const UdpTxRule& rule, int s, unsigned order)
    {
        const PoseTables& t = owner.m_tables;
        if (rule.sensorQuat.enabled) {
            const int places = member("SQ", rule.sensorQuat);
            quat4(t.sensorRotation[size_t(s)], places);
        }
        if (rule.sensorEuler.enabled) {
            const int places = member("SE", rule.sensorEuler);
            array3(owner.m_sensorEuler[size_t(s)](t.sensorRotation[size_t(s)], order, owner.m_frameEuler), places);
        }
        if (rule.sensorAccel.enabled) {
            const int places = member("A", rule.sensorAccel);
            array3(t.sensorAccel[size_t(s)], places);
        }
        if (rule.sensorLinearAccel.enabled) {
            const int places = member("LA", rule.sensorLinearAccel);
            array3(t.sensorLinearAccel[size_t(s)], places);
        }
        if (rule.sensorGyro.enabled) {
            const int places = member("G", rule.sensorGyro);
            array3(t.sensorGyro[size_t(s)], places);
        }
        if (rule.sensorMag.enabled) {
            const int places = member("M", rule.sensorMag);
            array3(t.sensorMag[size_t(s)], places);
        }
    }
    // The whole member of bone s.
    void bone(const UdpTxRule& rule, int s, unsigned order)
    {
        open(s);
        skeletonMembers(rule, s, order);
        if (kBoneHasSensor53[size_t(s)])
            sensorMembers(rule, s, order);
        put('}');
    }
};

quint16 ActorPosBuffer::genJsonStream_rapidJson(const UdpTxRule& rule)
{
    m_frameEuler.nextFrame();
    rapidjson::StringBuffer& text = m_jsonText;
    text.Clear();  // keeps its capacity
    JsonWriter writer(text);

    writer.StartObject();
    writeHeaderMembers(writer, rule, streamInfo(), m_frameNumber);
    JsonBoneText bone(*this);
    const unsigned order = unsigned(rule.eulerOrder);
    for (int s = 0; s < kStreamBoneCount; ++s) {
        if (!m_tables.present[size_t(s)])
            continue;
        bone.bone(rule, s, order);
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
