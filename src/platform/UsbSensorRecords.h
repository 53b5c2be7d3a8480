#pragma once
// The byte records exchanged with the USB device library: real-time-transfer requests and replies,
// bias/scale configuration requests and the cached bias/scale records. All are packed,
// little-endian byte arrays with accessors, so their size and layout do not depend on the host.

#include "platform/LittleEndian.h"

#include <cstdint>

// Real-time-transfer request and reply, 11 bytes: 0 zero, 1..4 answered word (non-zero once a
// sensor replied), 5 operation (1 write rate, 2 read back, 0 with the reboot flag), 6..7 rate in
// Hz, 8 reboot flag, 9..10 zero.
struct ReqRtTrans_KD3410_UART_PC2ND_TypeDef
{
    enum Operation : std::uint8_t { OpReboot = 0, OpWriteRate = 1, OpReadRate = 2 };

    std::uint8_t b[11] = {};

    std::uint32_t answered() const { return le::loadU32(b + 1); }
    void setAnswered(std::uint32_t v) { le::storeU32(b + 1, v); }
    std::uint8_t operation() const { return b[5]; }
    void setOperation(std::uint8_t op) { b[5] = op; }
    std::uint16_t rate() const { return le::loadU16(b + 6); }
    void setRate(std::uint16_t hz) { le::storeU16(b + 6, hz); }
    bool reboot() const { return b[8] != 0; }
    void setReboot(bool on) { b[8] = on ? 1 : 0; }
};
static_assert(sizeof(ReqRtTrans_KD3410_UART_PC2ND_TypeDef) == 11, "11-byte record");

// Bias/scale configuration request, 12 bytes: all zero for a body sensor; for a finger sensor byte
// 5 is 1 and bytes 6..9 hold the finger's own sensor id (the request goes to its hand sensor).
struct ReqSensorConfig_KD3410_UART_PC2ND_TypeDef
{
    std::uint8_t b[12] = {};

    bool isFinger() const { return b[5] != 0; }
    std::uint32_t fingerSensorId() const { return le::loadU32(b + 6); }
    void setFinger(std::uint32_t fingerSensorId)
    {
        b[5] = 1;
        le::storeU32(b + 6, fingerSensorId);
    }
};
static_assert(sizeof(ReqSensorConfig_KD3410_UART_PC2ND_TypeDef) == 12, "12-byte record");
using ReqAccelConfig_KD3410_UART_PC2ND_TypeDef = ReqSensorConfig_KD3410_UART_PC2ND_TypeDef;
using ReqGyroConfig_KD3410_UART_PC2ND_TypeDef = ReqSensorConfig_KD3410_UART_PC2ND_TypeDef;
using ReqMagConfig_KD3410_UART_PC2ND_TypeDef = ReqSensorConfig_KD3410_UART_PC2ND_TypeDef;

// Cached bias/scale record of one sensor, 55 bytes, float form: 0 filled flag, 1..4 serial number,
// 5..16 bias x y z, 17..52 scale matrix row by row, 53..54 unread.
struct BiasScall_F_TypeDef
{
    std::uint8_t b[55] = {};

    bool filled() const { return b[0] != 0; }
    std::uint32_t serial() const { return le::loadU32(b + 1); }
    float bias(int axis) const { return le::loadF32(b + 5 + 4 * axis); }
    float scale(int row, int column) const { return le::loadF32(b + 17 + 4 * (3 * row + column)); }

    void fill(std::uint32_t serialNumber, const float biasXyz[3], const float scale3x3[9])
    {
        b[0] = 1;
        le::storeU32(b + 1, serialNumber);
        for (int i = 0; i < 3; ++i)
            le::storeF32(b + 5 + 4 * i, biasXyz[i]);
        for (int i = 0; i < 9; ++i)
            le::storeF32(b + 17 + 4 * i, scale3x3[i]);
    }
};
static_assert(sizeof(BiasScall_F_TypeDef) == 55, "55-byte record");
using Accel_biasScall_F_TypeDef = BiasScall_F_TypeDef;
using Gyro_biasScall_F_TypeDef = BiasScall_F_TypeDef;
using Mag_biasScall_F_TypeDef = BiasScall_F_TypeDef;

// The integer form of the same record (55 bytes); only ever cleared with zeros here.
struct BiasScall_I_TypeDef
{
    std::uint8_t b[55] = {};
};
static_assert(sizeof(BiasScall_I_TypeDef) == 55, "55-byte record");
using Accel_biasScall_I_TypeDef = BiasScall_I_TypeDef;
using Gyro_biasScall_I_TypeDef = BiasScall_I_TypeDef;
using Mag_biasScall_I_TypeDef = BiasScall_I_TypeDef;

// Which of the three sensor quantities a bias/scale record belongs to.
enum class SensorQuantity { Accel = 0, Gyro = 1, Mag = 2 };
