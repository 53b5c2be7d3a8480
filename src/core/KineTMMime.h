#pragma once
// The plot request: what a plot area is asked to show (a sensor, joint or tracker quantity of one
// device), also the drag payload of the mime type "kinematics/selItem" when a row of the device
// or kinematics tree is dropped on a plot.
//
// Packed 274 bytes, little-endian, in this order: 32-bit plot type, 32-bit node type, 32-bit
// device kind, one byte sensor index, one byte 0xFF, 32-bit device id, 256-byte zero-terminated
// name (UTF-8). Plot types 7 (a live sensor row dragged) and 36 (a replayed sensor row dragged)
// are placeholders that the drop target resolves before plotting.
//
// A plain value; copy it freely between threads.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct KineTMMime
{
    static constexpr int kNameBytes = 256;
    static constexpr int kPlotLiveSensorDrag = 7;
    static constexpr int kPlotReplaySensorDrag = 36;

    int32_t plotType = 0;
    int32_t nodeType = 0;
    int32_t deviceKind = 0;
    uint8_t sensorIndex = 0;
    uint8_t reserved = 0xFF;
    uint32_t deviceId = 0;
    char name[kNameBytes] = {};

    /// The name as text (up to the first zero byte).
    QString nameText() const;
    /// Stores the name as UTF-8, cut on a character boundary to at most 255 bytes, zero-filled.
    void setName(const QString& text);

    /// The 274 bytes of the record (the mime payload).
    QByteArray toBytes() const;
    /// Reads a payload; false (the record unchanged) unless it holds exactly 274 bytes. The name is
    /// always zero-terminated afterwards, whatever the payload held.
    bool fromBytes(const QByteArray& bytes);
};
#pragma pack(pop)

static_assert(sizeof(KineTMMime) == 274, "plot request is 274 bytes");
static_assert(offsetof(KineTMMime, sensorIndex) == 12, "plot request layout");
static_assert(offsetof(KineTMMime, reserved) == 13, "plot request layout");
static_assert(offsetof(KineTMMime, deviceId) == 14, "plot request layout");
static_assert(offsetof(KineTMMime, name) == 18, "plot request layout");

/// "kinematics/selItem".
extern const char* const KineTMMimeType;
