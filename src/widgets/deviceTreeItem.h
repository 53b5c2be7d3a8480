#pragma once
// One row of the device tree: a router, a live suit, a take, the USB sensor, or a sensor or finger
// row below a suit or take. Plain data plus the tree links; the model owns every node.

#include "actor/ActorTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class deviceTreeItem
{
public:
    // Node types.
    enum NodeType : std::int32_t {
        LiveSensorNode = 0,   // sensor or finger row of a live suit
        ReplaySensorNode = 1, // sensor or finger row of a take
        SuitNode = 4,         // live-suit or router row
        TakeNode = 5,
        UsbSensorNode = 6,
        RootNode = 9,
    };
    static constexpr std::int32_t NoDeviceKind = 6;

    deviceTreeItem(deviceTreeItem* parent, NodeType nodeType);
    ~deviceTreeItem();
    deviceTreeItem(const deviceTreeItem&) = delete;
    deviceTreeItem& operator=(const deviceTreeItem&) = delete;

    const QString& getName() const { return name; }
    void setColorIndex(int index) { colorIndex = index; }
    deviceTreeItem* parent() const { return m_parent; }
    deviceTreeItem* child(int number) const;
    int childCount() const { return int(m_children.size()); }
    // Position within the parent; 0 for the root.
    int childNumber() const;
    bool isTopLevel() const { return m_parent && m_parent->nodeType == RootNode; }

    // Appends or inserts a child (the node takes ownership) and returns it.
    deviceTreeItem* insertChild(int position, std::unique_ptr<deviceTreeItem> child);
    bool removeChildren(int position, int count);

    std::int32_t deviceKind = NoDeviceKind;  // a SuitCreatePolity value; sensor rows carry their suit's
    std::int32_t nodeType = RootNode;
    std::int32_t sensorIndex = -1;           // 0..16 body, 17..46 fingers, -1 none
    std::uint32_t deviceId = 0;              // suit number (1 for takes), also on sensor rows
    QString name;                            // suit row name; sensor rows hold their suit's
    int colorIndex = -1;
    int liveIndex = -1;
    int replayIndex = -1;
    int cardIndex = -1;
    int suitIndexInCard = -1;
    int cardType = -1;                       // adapter type of the card: 6 wired, 71 wireless
    int level = 0;                           // 0 root, 1 device row, 2 sensor row, 3 finger row
    QString label;                           // column 0 of a sensor or finger row
    bool expanded = false;                   // scratch for the dock's expansion keeping
    bool leftGloveOnline = false;
    bool rightGloveOnline = false;
    bool gloveLinked = false;
    // Live status of a sensor or finger row (from the suit's status records).
    std::uint8_t magState = 0;               // 1: the magnetic value is valid
    std::uint16_t magValue = 0;              // 0..100
    std::uint8_t online = 0;
    std::uint8_t battery = 0;                // percent; 101 charging
    std::uint32_t firmware = 0x00010000;     // byte 2 major, 1 minor, 0 patch

private:
    deviceTreeItem* m_parent;
    std::vector<std::unique_ptr<deviceTreeItem>> m_children;
};
