// Binary frames of the pose stream (layouts 1003, 4003 and the template layout) and the text
// values of the kind-4 text body.
#include "streaming/actorposbuffer.h"

#include "core/QuatConvert.h"
#include "platform/LittleEndian.h"
#include "streaming/frameeuler.h"
#include "streaming/udpsocket.h"

#include <mutex>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kQuatScale = 8192.0f;
constexpr float kEulerScale = 128.0f;
constexpr float kTemplateScale = 64.0f;
constexpr float kVectorScale = 1024.0f;  // accelerations, linear accelerations, magnetic fields
constexpr float kGyroScale = 1024.0f;    // 32-bit field
constexpr float kPositionScale = 65536.0f;
constexpr int kNameFieldBytes = 64;
constexpr int kMaxNameBytes = 63;

// Body bones of the version-1003 layout, ascending.
constexpr int kBodyBones23[23] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26, 27, 28, 29, 45, 46, 47, 48, 49, 50, 51, 52};

// Truncation toward zero; out-of-range products give the lowest 32-bit integer, as the
// processor's conversion does, so 16-bit fields of such values hold 0.
int32_t truncToInt32(double product)
{
    if (!(product > -2147483649.0 && product < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(product);
}

// truncToInt32(double(v[i] * factor)) of four finite values: the single-precision products,
// truncated, with the lowest 32-bit integer for those out of range (what the processor's
// conversion gives). The values are taken one by one, not as an array: a 16-byte load of
// values just stored one by one would wait for the stores.
void truncatedProducts4(float a, float b, float c, float d, float factor, int32_t out[4])
{
#if defined(__SSE2__)
    const __m128i r = _mm_cvttps_epi32(_mm_mul_ps(_mm_setr_ps(a, b, c, d), _mm_set1_ps(factor)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
#else
    const float v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        out[i] = truncToInt32(double(v[i] * factor));
#endif
}

// Euler angles in degrees (X, Y, Z) of R = Rz(Z) Ry(Y) Rx(X), whatever the rule's order: global
// rotations in the version-1003 and template layouts.
osg::Vec3f fixedOrderEulerDegrees(const osg::Quat& rotation)
{
    const float q[4] = {float(rotation.w()), float(rotation.x()), float(rotation.y()), float(rotation.z())};
    float out[3];
    quatToEulerDeg(q, out);
    return osg::Vec3f(out[0], out[1], out[2]);
}

// Byte length of the first at most maxBytes bytes of a UTF-8 text, not splitting a character.
int utf8PrefixLength(const QByteArray& text, int maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    int length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(text.at(length)) & 0xC0) == 0x80)
        --length;
    return length;
}

}  // namespace

// Bounded little-endian writer over the output buffer; a write that would pass the end sets
// `overflow` and writes nothing.
struct BinaryFrameWriter {
    ActorPosBuffer& owner;
    char* base;
    size_t capacity;
    size_t pos = 0;
    bool overflow = false;

    bool room(size_t n)
    {
        if (overflow || pos + n > capacity) {
            overflow = true;
            return false;
        }
        return true;
    }
    void u8(uint32_t v)
    {
        if (room(1))
            base[pos++] = char(v & 0xFF);
    }
    void u16(uint32_t v)
    {
        if (!room(2))
            return;
        le::storeU16(base + pos, uint16_t(v));
        pos += 2;
    }
    void u32(uint32_t v)
    {
        if (!room(4))
            return;
        le::storeU32(base + pos, v);
        pos += 4;
    }
    void bytes(const char* data, size_t n)
    {
        if (room(n)) {
            std::memcpy(base + pos, data, n);
            pos += n;
        }
    }
    void zeros(size_t n)
    {
        if (room(n)) {
            std::memset(base + pos, 0, n);
            pos += n;
        }
    }
    // Single-precision product, truncated; a non-finite value is written as 0 and counted.
    int32_t scaled(double value, float factor)
    {
        const float v = float(owner.finiteOrZero(double(float(value))));
        return truncToInt32(double(v * factor));
    }
    void s16(double value, float factor) { u16(uint32_t(scaled(value, factor))); }
    void s32(double value, float factor) { u32(uint32_t(scaled(value, factor))); }

    // A block of three or four values (two or four bytes each) at once when it fits and every
    // value is finite; false leaves it to the value-by-value path, which replaces and counts what
    // is not finite and stops exactly where the buffer ends.
    bool block(float a, float b, float c, float d, int n, float factor, int bytes)
    {
        if (overflow || pos + size_t(n * bytes) > capacity ||
            !(std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d)))
            return false;
        int32_t r[4];
        truncatedProducts4(a, b, c, d, factor, r);
        for (int i = 0; i < n; ++i) {
            if (bytes == 2)
                le::storeU16(base + pos, uint16_t(uint32_t(r[i])));
            else
                le::storeU32(base + pos, uint32_t(r[i]));
            pos += size_t(bytes);
        }
        return true;
    }

    void position(const osg::Vec3f& p)
    {
        if (std::fabs(p.x()) > 10000.0f || std::fabs(p.y()) > 10000.0f || std::fabs(p.z()) > 10000.0f) {
            zeros(12);
            return;
        }
        vec32(p, kPositionScale);
    }
    void quat(const osg::Quat& q)
    {
        if (block(float(q.x()), float(q.y()), float(q.z()), float(q.w()), 4, kQuatScale, 2))
            return;
        s16(q.x(), kQuatScale);
        s16(q.y(), kQuatScale);
        s16(q.z(), kQuatScale);
        s16(q.w(), kQuatScale);
    }
    // Finger rotations: double-precision product.
    void fingerQuat(const osg::Quat& q)
    {
        for (double c : {q.x(), q.y(), q.z(), q.w()})
            u16(uint32_t(truncToInt32(owner.finiteOrZero(c) * 8192.0)));
    }
    void vec16(const osg::Vec3f& v, float factor)
    {
        if (block(v.x(), v.y(), v.z(), 0.0f, 3, factor, 2))
            return;
        s16(v.x(), factor);
        s16(v.y(), factor);
        s16(v.z(), factor);
    }
    void vec32(const osg::Vec3f& v, float factor)
    {
        if (block(v.x(), v.y(), v.z(), 0.0f, 3, factor, 4))
            return;
        s32(v.x(), factor);
        s32(v.y(), factor);
        s32(v.z(), factor);
    }
};

quint16 ActorPosBuffer::DataSerialize(const UdpTxRule& rule, float legLength, const uint8_t colour[3])
{
    m_frameEuler.nextFrame();
    std::memset(m_output.data(), 0, kFrameHeaderBytes);
    BinaryFrameWriter w{*this, m_output.data(), m_output.size()};
    const bool kind4 = rule.kind == UdpTxRule::UserDef;
    const bool kind5 = rule.kind == UdpTxRule::Unity3DV2;

    writeFrameHeader(w, rule, legLength, colour);
    // The template layout's pose template: its arm angles end the header, its bone angles the body.
    std::array<std::array<float, 3>, kStreamBoneCount> templateRows{};
    std::array<float, 3> armTriple{};
    const bool withTemplate = kind5 && rule.templateNumber >= 0 && rule.templateNumber < kPoseTemplateCount;
    if (withTemplate) {
        std::lock_guard<std::mutex> lock(m_templateMutex);
        templateRows = m_templates.bones[size_t(rule.templateNumber)];
        if (rule.templateNumber == 2 || rule.templateNumber == 3)
            armTriple = m_templates.arm[size_t(rule.templateNumber)];
    }
    if (kind5)
        for (float angle : armTriple)
            w.s16(angle, kTemplateScale);
    if (w.pos >= size_t(kFrameHeaderBytes))
        std::printf("[ERR]DataSerialize Header exceed length\r\n");
    w.pos = kFrameHeaderBytes;

    if (kind4)
        writeUserDefBody(w, rule);
    else if (kind5)
        writeTemplateBody(w, rule, withTemplate ? &templateRows : nullptr);
    else
        writeBody1003(w, rule);

    if (w.overflow) {
        reportOversize("DataSerialize", w.pos);
        return 0;
    }
    return quint16(w.pos);
}

// Version and name field by the layout, then the common fields in their order.
void ActorPosBuffer::writeFrameHeader(BinaryFrameWriter& w, const UdpTxRule& rule, float legLength,
                                      const uint8_t colour[3])
{
    const ActorStreamInfo info = streamInfo();
    const QByteArray name = info.actorName.toUtf8();
    const int nameLength = utf8PrefixLength(name, kMaxNameBytes);
    if (rule.kind == UdpTxRule::UserDef) {
        w.u16(4003);
        w.u8(kNameFieldBytes);
        w.bytes(name.constData(), size_t(nameLength));
        w.zeros(size_t(kNameFieldBytes - nameLength));
    } else if (rule.kind != UdpTxRule::Unity3DV2) {
        w.u16(1003);
        w.u8(uint32_t(nameLength));
        w.bytes(name.constData(), size_t(nameLength));
    }
    w.u32(info.hasConnection ? info.connectionSuitNumber : info.suitNumber);
    w.u8(0);
    w.u32(m_frameNumber);
    w.u8(23);
    w.u8(uint32_t(m_tables.leftFingerRotations.size()));
    w.u8(uint32_t(m_tables.rightFingerRotations.size()));
    w.u8(rule.text ? 1 : (rule.binary ? 0 : 255));
    w.u8(rule.bonePosition.enabled ? 1 : 0);
    w.u8(rule.skeletonQuat.enabled ? 2 : (rule.skeletonEuler.enabled ? 1 : 0));
    w.u8(rule.relativeRotation ? 0 : 1);
    w.u8(uint32_t(rule.eulerOrder));
    w.u8(rule.sensorQuat.enabled ? 2 : (rule.sensorEuler.enabled ? 1 : 0));
    w.u8(rule.sensorAccel.enabled ? 1 : 0);
    w.u8(rule.sensorLinearAccel.enabled ? 1 : 0);
    w.u8(rule.sensorGyro.enabled ? 1 : 0);
    w.u8(rule.sensorMag.enabled ? 1 : 0);
    w.u32(uint32_t(w.scaled(legLength, kPositionScale)));
    w.zeros(10);
    w.bytes(reinterpret_cast<const char*>(colour), 3);
}

// Version-4003 body: every bone present, its enabled blocks in binary or, without the binary
// flag, as text.
void ActorPosBuffer::writeUserDefBody(BinaryFrameWriter& w, const UdpTxRule& rule)
{
    for (int s = 0; s < kStreamBoneCount && !w.overflow; ++s) {
        if (!m_tables.present[size_t(s)])
            continue;
        if (rule.binary)
            writeUserDefBlocks(w, rule, s);
        else
            writeUserDefText(w, rule, s);
    }
}

void ActorPosBuffer::writeUserDefBlocks(BinaryFrameWriter& w, const UdpTxRule& rule, int s)
{
    const PoseTables& t = m_tables;
    const unsigned order = unsigned(rule.eulerOrder);
    const osg::Quat& rotation = rule.relativeRotation ? t.localRotation[size_t(s)] : t.globalRotation[size_t(s)];
    if (rule.bonePosition.enabled)
        w.position(t.position[size_t(s)]);
    if (rule.skeletonQuat.enabled)
        w.quat(rotation);
    if (rule.skeletonEuler.enabled)
        w.vec16(m_skeletonEuler[size_t(s)](rotation, order, m_frameEuler), kEulerScale);
    if (rule.sensorQuat.enabled)
        w.quat(t.sensorRotation[size_t(s)]);
    if (rule.sensorEuler.enabled)
        w.vec16(m_sensorEuler[size_t(s)](t.sensorRotation[size_t(s)], order, m_frameEuler), kEulerScale);
    if (rule.sensorAccel.enabled)
        w.vec16(t.sensorAccel[size_t(s)], kVectorScale);
    if (rule.sensorLinearAccel.enabled)
        w.vec16(t.sensorLinearAccel[size_t(s)], kVectorScale);
    if (rule.sensorGyro.enabled)
        w.vec32(t.sensorGyro[size_t(s)], kGyroScale);
    if (rule.sensorMag.enabled)
        w.vec16(t.sensorMag[size_t(s)], kVectorScale);
}

// Text body: the quaternion and skeleton Euler blocks are text-flag only, so absent.
void ActorPosBuffer::writeUserDefText(BinaryFrameWriter& w, const UdpTxRule& rule, int s)
{
    const PoseTables& t = m_tables;
    const unsigned order = unsigned(rule.eulerOrder);
    auto text = [&](const osg::Vec3f& v, int precision) {
        const float values[3] = {v.x(), v.y(), v.z()};
        const int n = appendTextValues(m_output.data() + w.pos, w.capacity - w.pos, values, 3, precision);
        if (n < 0)
            w.overflow = true;
        else
            w.pos += size_t(n);
    };
    if (rule.bonePosition.enabled)
        text(t.position[size_t(s)], rule.bonePosition.precision);
    if (rule.sensorEuler.enabled)
        text(m_sensorEuler[size_t(s)](t.sensorRotation[size_t(s)], order, m_frameEuler), rule.sensorEuler.precision);
    if (rule.sensorAccel.enabled)
        text(t.sensorAccel[size_t(s)], rule.sensorAccel.precision);
    if (rule.sensorLinearAccel.enabled)
        text(t.sensorLinearAccel[size_t(s)], rule.sensorLinearAccel.precision);
    if (rule.sensorGyro.enabled)
        text(t.sensorGyro[size_t(s)], rule.sensorGyro.precision);
    if (rule.sensorMag.enabled)
        text(t.sensorMag[size_t(s)], rule.sensorMag.precision);
}

// Template body: every bone present with its skeleton blocks, then, with a template, every bone
// present with the template's angles.
void ActorPosBuffer::writeTemplateBody(BinaryFrameWriter& w, const UdpTxRule& rule,
                                       const std::array<std::array<float, 3>, kStreamBoneCount>* templateRows)
{
    for (int s = 0; s < kStreamBoneCount; ++s)
        if (m_tables.present[size_t(s)])
            writeSkeletonBlocks(w, rule, s);
    if (templateRows)
        for (int s = 0; s < kStreamBoneCount; ++s)
            if (m_tables.present[size_t(s)])
                for (float angle : (*templateRows)[size_t(s)])
                    w.s16(angle, kTemplateScale);
}

// Version-1003 body: the 23 body bones' skeleton blocks, then the finger rotations.
void ActorPosBuffer::writeBody1003(BinaryFrameWriter& w, const UdpTxRule& rule)
{
    for (int s : kBodyBones23)
        writeSkeletonBlocks(w, rule, s);
    for (const osg::Quat& q : m_tables.leftFingerRotations)
        w.fingerQuat(q);
    for (const osg::Quat& q : m_tables.rightFingerRotations)
        w.fingerQuat(q);
}

// Position, Euler angles and quaternion of bone s in the 1003 and template layouts (binary flag
// only); global Euler angles there ignore the rule's order.
void ActorPosBuffer::writeSkeletonBlocks(BinaryFrameWriter& w, const UdpTxRule& rule, int s)
{
    if (!rule.binary)
        return;
    const PoseTables& t = m_tables;
    if (rule.bonePosition.enabled)
        w.position(t.position[size_t(s)]);
    if (rule.skeletonEuler.enabled)
        w.vec16(rule.relativeRotation
                    ? m_skeletonEuler[size_t(s)](t.localRotation[size_t(s)], unsigned(rule.eulerOrder), m_frameEuler)
                    : fixedOrderEulerDegrees(t.globalRotation[size_t(s)]),
                kEulerScale);
    if (rule.skeletonQuat.enabled)
        w.quat(rule.relativeRotation ? t.localRotation[size_t(s)] : t.globalRotation[size_t(s)]);
}

bool ActorPosBuffer::formatValueText(char* out, double value, int precision)
{
    precision = qBound(0, precision, 15);
    if (!std::isfinite(value)) {
        out[0] = '0';
        out[1] = '\0';
        return false;
    }
    std::snprintf(out, size_t(kValueTextBytes), "%.*f", precision, value);
    return true;
}

void ActorPosBuffer::trimTrailingZeros(char* text, int precision)
{
    char* point = std::strchr(text, '.');
    if (!point)
        return;
    const size_t decimals = std::strlen(point + 1);
    if (precision >= 0 && decimals > size_t(precision))
        point[1 + precision] = '\0';
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '0' && text + length - 1 > point)
        text[--length] = '\0';
    if (text[length - 1] == '.')
        text[length - 1] = '\0';
}

int ActorPosBuffer::appendTextValues(char* destination, size_t capacity, const float* values, int count,
                                     int precision)
{
    char item[kValueTextBytes];
    size_t written = 0;
    for (int i = 0; i < count; ++i) {
        if (!formatValueText(item, double(values[i]), precision))
            finiteOrZero(double(values[i]));  // counts and reports the replaced value
        trimTrailingZeros(item, precision);
        const size_t n = std::strlen(item);
        if (written + n + 1 > capacity)
            return -1;
        std::memcpy(destination + written, item, n);
        destination[written + n] = ' ';
        written += n + 1;
    }
    return int(written);
}
