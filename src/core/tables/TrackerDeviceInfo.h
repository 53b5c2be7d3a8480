#pragma once
// One tracked VR device: a packed 244-byte little-endian record, the layout also carried by the
// network tracker datagram (16 records back to back).
//
// The struct is byte-packed, so most fields are unaligned: read and write them by value
// (info.quatW = 1.0f; float w = info.quatW;) and never bind a pointer or reference to one. To go
// between the record and raw bytes use fromBytes()/toBytes(), which copy with memcpy.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TrackerDeviceInfo
{
    uint8_t newPose;                // 1 when a pose was stored since the reader cleared it
    float quatX;                    // orientation quaternion x, y, z, w
    float quatY;
    float quatZ;
    float quatW;
    float euler[3];                 // Euler angles in degrees, in rotationOrder
    int32_t rotationOrder;          // 0-5 for XYZ, XZY, YXZ, YZX, ZXY, ZYX
    float locationOrigin[3];
    float locationRotation[3];      // degrees
    float position[3];
    uint8_t poseValid;
    int32_t trackingResult;
    float battery;                  // 0 to 1
    uint64_t firmwareVersion;
    uint8_t connected;
    int32_t activityLevel;          // -1 until reported
    int32_t deviceClass;            // 0 invalid, 1 HMD, 2 controller, 3 tracker, 4 base, 5 redirect
    int32_t serialLength;
    char serial[13];                // no terminator written
    int32_t hardwareRevisionLength;
    char hardwareRevision[128];

    /// New-pose 0, orientation (0,0,0,1), rotation order 4, activity -1, everything else zero.
    TrackerDeviceInfo();

    static constexpr std::size_t WireSize = 244;
    /// Copies the first WireSize bytes of `data` into `out`; false (out untouched) when `size` is
    /// smaller than WireSize.
    static bool fromBytes(const void* data, std::size_t size, TrackerDeviceInfo& out);
    /// Writes the record's WireSize bytes to `out`.
    void toBytes(void* out) const;
};
#pragma pack(pop)

static_assert(sizeof(TrackerDeviceInfo) == 244, "TrackerDeviceInfo is a 244-byte wire record");
static_assert(offsetof(TrackerDeviceInfo, newPose) == 0);
static_assert(offsetof(TrackerDeviceInfo, quatX) == 1);
static_assert(offsetof(TrackerDeviceInfo, quatY) == 5);
static_assert(offsetof(TrackerDeviceInfo, quatZ) == 9);
static_assert(offsetof(TrackerDeviceInfo, quatW) == 13);
static_assert(offsetof(TrackerDeviceInfo, euler) == 17);
static_assert(offsetof(TrackerDeviceInfo, rotationOrder) == 29);
static_assert(offsetof(TrackerDeviceInfo, locationOrigin) == 33);
static_assert(offsetof(TrackerDeviceInfo, locationRotation) == 45);
static_assert(offsetof(TrackerDeviceInfo, position) == 57);
static_assert(offsetof(TrackerDeviceInfo, poseValid) == 69);
static_assert(offsetof(TrackerDeviceInfo, trackingResult) == 70);
static_assert(offsetof(TrackerDeviceInfo, battery) == 74);
static_assert(offsetof(TrackerDeviceInfo, firmwareVersion) == 78);
static_assert(offsetof(TrackerDeviceInfo, connected) == 86);
static_assert(offsetof(TrackerDeviceInfo, activityLevel) == 87);
static_assert(offsetof(TrackerDeviceInfo, deviceClass) == 91);
static_assert(offsetof(TrackerDeviceInfo, serialLength) == 95);
static_assert(offsetof(TrackerDeviceInfo, serial) == 99);
static_assert(offsetof(TrackerDeviceInfo, hardwareRevisionLength) == 112);
static_assert(offsetof(TrackerDeviceInfo, hardwareRevision) == 116);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "TrackerDeviceInfo is copied byte for byte as a little-endian record");
