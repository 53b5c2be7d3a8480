#pragma once
// One sensor sample as the device library and the network receiver deliver it: a packed
// 1021-byte record copied whole by value. Fields sit at fixed byte offsets, most of them
// unaligned, so they are read and written through memcpy only.
// Thread rule: a plain value; each thread works on its own copy.

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#pragma pack(push, 1)
class SensorFrame
{
public:
    // Byte offsets of the fields (the record layout shared with the device library).
    enum Offset : std::size_t {
        OffFirstWord = 0,        // u32; the actor's raw store keeps a receive count here
        OffQuaternion = 4,       // 4 floats w, x, y, z
        OffFootVector = 68,      // 3 floats
        OffAccel = 80,           // 3 floats, g
        OffLinearAccel = 96,     // 3 floats
        OffGyro = 112,           // 3 floats, degrees per second
        OffMag = 124,            // 3 floats
        OffFingerValues = 166,   // 5 x u32
        OffFootCondition = 218,  // u16
        OffFootPhase = 220,      // u16
        OffFootValueA = 222,     // float
        OffFootValueB = 226,     // float
        OffFootVectorA = 230,    // 3 floats
        OffFootVectorB = 374,    // 3 floats
        OffAuxValue = 913,       // u32
        OffSensorId = 917,       // u32: suit << 8 | position
        OffStatusFlag = 921,     // u8
        OffReceiveTimeMs = 938,  // double, performance-counter milliseconds at decode
        OffFrameNumber = 962,    // u32
        OffCaliStatus = 980,     // u8, bit 9 of the node status word
        OffDisturbFlag = 981,    // u8, bit 8 of the node status word
        OffNodeAngle = 982,      // float degrees (16-bit packet value / 128)
        OffModeFlags = 986,      // u8, 0x10: node sends magnetometer calibration data
    };
    static constexpr std::size_t Size = 1021;
    static constexpr std::uint8_t ModeFlagMagCaliData = 0x10;

    SensorFrame() { std::memset(m_bytes, 0, sizeof(m_bytes)); }

    const unsigned char* data() const { return m_bytes; }
    unsigned char* data() { return m_bytes; }

    // Identity
    std::uint32_t getSensorId() const { return get<std::uint32_t>(OffSensorId); }
    std::uint32_t getSuitNumber() const { return getSensorId() >> 8; }
    std::uint32_t getSensorPosition() const { return getSensorId() & 0x3Fu; }
    void setSensorId(std::uint32_t id) { set(OffSensorId, id); }
    void setSensorId(std::uint32_t suit, std::uint32_t position) { setSensorId((suit << 8) | (position & 0xFFu)); }

    std::uint32_t getFirstWord() const { return get<std::uint32_t>(OffFirstWord); }
    void setFirstWord(std::uint32_t v) { set(OffFirstWord, v); }

    // Orientation as stored: w, x, y, z.
    void getQuaternionWxyz(float out[4]) const { read(OffQuaternion, out, 4 * sizeof(float)); }
    void setQuaternionWxyz(float w, float x, float y, float z)
    {
        const float q[4] = {w, x, y, z};
        write(OffQuaternion, q, sizeof(q));
    }

    void getFootVector(float out[3]) const { read(OffFootVector, out, 3 * sizeof(float)); }
    void setFootVector(const float v[3]) { write(OffFootVector, v, 3 * sizeof(float)); }
    void getAccel(float out[3]) const { read(OffAccel, out, 3 * sizeof(float)); }
    void setAccel(const float v[3]) { write(OffAccel, v, 3 * sizeof(float)); }
    void getLinearAccel(float out[3]) const { read(OffLinearAccel, out, 3 * sizeof(float)); }
    void setLinearAccel(const float v[3]) { write(OffLinearAccel, v, 3 * sizeof(float)); }
    void getGyro(float out[3]) const { read(OffGyro, out, 3 * sizeof(float)); }
    void setGyro(const float v[3]) { write(OffGyro, v, 3 * sizeof(float)); }
    void getMag(float out[3]) const { read(OffMag, out, 3 * sizeof(float)); }
    void setMag(const float v[3]) { write(OffMag, v, 3 * sizeof(float)); }

    void getFingerValues(std::uint32_t out[5]) const { read(OffFingerValues, out, 5 * sizeof(std::uint32_t)); }
    void setFingerValues(const std::uint32_t v[5]) { write(OffFingerValues, v, 5 * sizeof(std::uint32_t)); }
    const unsigned char* fingerValueBytes() const { return m_bytes + OffFingerValues; }

    std::uint16_t getFootCondition() const { return get<std::uint16_t>(OffFootCondition); }
    void setFootCondition(std::uint16_t v) { set(OffFootCondition, v); }
    std::uint16_t getFootPhase() const { return get<std::uint16_t>(OffFootPhase); }
    void setFootPhase(std::uint16_t v) { set(OffFootPhase, v); }
    float getFootValueA() const { return get<float>(OffFootValueA); }
    void setFootValueA(float v) { set(OffFootValueA, v); }
    float getFootValueB() const { return get<float>(OffFootValueB); }
    void setFootValueB(float v) { set(OffFootValueB, v); }
    void getFootVectorA(float out[3]) const { read(OffFootVectorA, out, 3 * sizeof(float)); }
    void setFootVectorA(const float v[3]) { write(OffFootVectorA, v, 3 * sizeof(float)); }
    void getFootVectorB(float out[3]) const { read(OffFootVectorB, out, 3 * sizeof(float)); }
    void setFootVectorB(const float v[3]) { write(OffFootVectorB, v, 3 * sizeof(float)); }

    std::uint32_t getAuxValue() const { return get<std::uint32_t>(OffAuxValue); }
    void setAuxValue(std::uint32_t v) { set(OffAuxValue, v); }
    std::uint8_t getStatusFlag() const { return get<std::uint8_t>(OffStatusFlag); }
    void setStatusFlag(std::uint8_t v) { set(OffStatusFlag, v); }
    double getReceiveTimeMs() const { return get<double>(OffReceiveTimeMs); }
    void setReceiveTimeMs(double v) { set(OffReceiveTimeMs, v); }
    std::uint32_t getFrameNumber() const { return get<std::uint32_t>(OffFrameNumber); }
    void setFrameNumber(std::uint32_t v) { set(OffFrameNumber, v); }
    std::uint8_t getCaliStatus() const { return get<std::uint8_t>(OffCaliStatus); }
    void setCaliStatus(std::uint8_t v) { set(OffCaliStatus, v); }
    std::uint8_t getDisturbFlag() const { return get<std::uint8_t>(OffDisturbFlag); }
    void setDisturbFlag(std::uint8_t v) { set(OffDisturbFlag, v); }
    float getNodeAngle() const { return get<float>(OffNodeAngle); }
    void setNodeAngle(float degrees) { set(OffNodeAngle, degrees); }
    std::uint8_t getModeFlags() const { return get<std::uint8_t>(OffModeFlags); }
    void setModeFlags(std::uint8_t v) { set(OffModeFlags, v); }

private:
    template <typename T>
    T get(std::size_t off) const
    {
        T v;
        std::memcpy(&v, m_bytes + off, sizeof(T));
        return v;
    }
    template <typename T>
    void set(std::size_t off, T v)
    {
        std::memcpy(m_bytes + off, &v, sizeof(T));
    }
    void read(std::size_t off, void* out, std::size_t n) const { std::memcpy(out, m_bytes + off, n); }
    void write(std::size_t off, const void* in, std::size_t n) { std::memcpy(m_bytes + off, in, n); }

    unsigned char m_bytes[Size];
};
#pragma pack(pop)

static_assert(sizeof(SensorFrame) == SensorFrame::Size, "SensorFrame must be 1021 bytes");
static_assert(alignof(SensorFrame) == 1, "SensorFrame is packed");

// Every field must lie inside the record and must not overlap the next one.
namespace sensor_frame_layout {
constexpr bool fits(std::size_t off, std::size_t len) { return off + len <= SensorFrame::Size; }
constexpr bool before(std::size_t off, std::size_t len, std::size_t next) { return off + len <= next; }
static_assert(before(SensorFrame::OffFirstWord, 4, SensorFrame::OffQuaternion), "layout");
static_assert(before(SensorFrame::OffQuaternion, 16, SensorFrame::OffFootVector), "layout");
static_assert(SensorFrame::OffQuaternion == 4 && SensorFrame::OffFootVector == 68, "layout");
static_assert(before(SensorFrame::OffFootVector, 12, SensorFrame::OffAccel), "layout");
static_assert(before(SensorFrame::OffAccel, 12, SensorFrame::OffLinearAccel), "layout");
static_assert(before(SensorFrame::OffLinearAccel, 12, SensorFrame::OffGyro), "layout");
static_assert(before(SensorFrame::OffGyro, 12, SensorFrame::OffMag), "layout");
static_assert(before(SensorFrame::OffMag, 12, SensorFrame::OffFingerValues), "layout");
static_assert(before(SensorFrame::OffFingerValues, 20, SensorFrame::OffFootCondition), "layout");
static_assert(before(SensorFrame::OffFootCondition, 2, SensorFrame::OffFootPhase), "layout");
static_assert(before(SensorFrame::OffFootPhase, 2, SensorFrame::OffFootValueA), "layout");
static_assert(before(SensorFrame::OffFootValueA, 4, SensorFrame::OffFootValueB), "layout");
static_assert(before(SensorFrame::OffFootValueB, 4, SensorFrame::OffFootVectorA), "layout");
static_assert(before(SensorFrame::OffFootVectorA, 12, SensorFrame::OffFootVectorB), "layout");
static_assert(before(SensorFrame::OffFootVectorB, 12, SensorFrame::OffAuxValue), "layout");
static_assert(before(SensorFrame::OffAuxValue, 4, SensorFrame::OffSensorId), "layout");
static_assert(before(SensorFrame::OffSensorId, 4, SensorFrame::OffStatusFlag), "layout");
static_assert(before(SensorFrame::OffStatusFlag, 1, SensorFrame::OffReceiveTimeMs), "layout");
static_assert(before(SensorFrame::OffReceiveTimeMs, 8, SensorFrame::OffFrameNumber), "layout");
static_assert(before(SensorFrame::OffFrameNumber, 4, SensorFrame::OffCaliStatus), "layout");
static_assert(before(SensorFrame::OffCaliStatus, 1, SensorFrame::OffDisturbFlag), "layout");
static_assert(before(SensorFrame::OffDisturbFlag, 1, SensorFrame::OffNodeAngle), "layout");
static_assert(before(SensorFrame::OffNodeAngle, 4, SensorFrame::OffModeFlags), "layout");
static_assert(fits(SensorFrame::OffModeFlags, 1), "layout");
}  // namespace sensor_frame_layout

Q_DECLARE_METATYPE(SensorFrame)
Q_DECLARE_METATYPE(std::vector<SensorFrame>)

// Registers SensorFrame and vector<SensorFrame> (also under the names used in string-based
// connections) so they can travel through queued connections. Safe to call more than once.
inline void registerSensorFrameMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<SensorFrame>("SensorFrame");
        qRegisterMetaType<std::vector<SensorFrame>>("std::vector<SensorFrame>");
        qRegisterMetaType<std::vector<SensorFrame>>("vector<SensorFrame>");
        return true;
    }();
    (void)done;
}
