/*
 * Turns a plot type and an item index into what a chart needs: its layout number, a request
 * record, a validity check and a title. Two classifications of the type carry the work:
 * plotLayoutForType picks the layout, and itemKind tells which table the item index refers to. The
 * range check and the title both rest on itemKind, and the title runs the range check before it
 * indexes a name table. The functions keep no state between calls.
 */
#include "plots/core/PlotRequests.h"

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/SensorTables.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

// Holds the untranslated source text; plotTitle passes it through plotText at each use, so a
// change of language takes effect on the next title.
const char* const kNoSourceTitle = QT_TRANSLATE_NOOP("PlotText", "无演员/无数据源");

// Qt hands back the source text itself when the context has no entry for it, so a missing
// translation still shows a readable label.
QString plotText(const char* source)
{
    return QCoreApplication::translate("PlotText", source);
}

namespace {

constexpr int kTrackerCount = 64;
// Lies outside the indices 0-63, so it cannot clash with a numbered tracker, but the range check
// and the title must handle it separately.
constexpr int kAnyTracker = 0xFF;  // the suit's bound tracker, shown as the first

enum class ItemKind { None, Sensor, Tracker, Segment, LeftFingerBone, RightFingerBone, Joint,
                      LeftFingerJoint, RightFingerJoint, CentreOfMass, SensorRelative };

// Live and replay types of the same quantity share a kind. The drag placeholders 7, 8, 36 and 37
// fall to None and so get no title of their own.
ItemKind itemKind(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14:
    case 15: case 16: case 31: case 32: case 33: case 34: case 35: case 38: case 39: case 40:
    case 41: case 42: case 43:
        return ItemKind::Sensor;
    case 17: case 18: case 44: case 45: return ItemKind::Tracker;
    case 19: case 26: case 46: case 53: return ItemKind::Segment;
    case 20: case 47: return ItemKind::LeftFingerBone;
    case 21: case 48: return ItemKind::RightFingerBone;
    case 22: case 25: case 49: case 52: return ItemKind::Joint;
    case 23: case 50: return ItemKind::LeftFingerJoint;
    case 24: case 51: return ItemKind::RightFingerJoint;
    case 27: case 54: return ItemKind::CentreOfMass;
    case 28: case 55: return ItemKind::SensorRelative;
    default: return ItemKind::None;
    }
}

// A negative count means there is no limit to check, which plotItemInRange reads as a pass.
int itemCount(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Sensor: return SensorPositionCount;
    case ItemKind::Tracker: return kTrackerCount;
    case ItemKind::Segment: return SegmentCount;
    case ItemKind::Joint: return JointCount;
    case ItemKind::LeftFingerBone: case ItemKind::RightFingerBone:
    case ItemKind::LeftFingerJoint: case ItemKind::RightFingerJoint:
        return FingerBoneCount;
    default: return -1;  // the item is not read
    }
}

}  // namespace

// Twins are listed in pairs because their distance varies: 5 pairs with 34, but 2 with 32 and 4
// with 31. A result of -1 makes plotLayoutSpec return null.
int plotLayoutForType(int type)
{
    switch (type) {
    case 2: case 32: return 16;
    case 3: case 33: return 17;
    case 4: case 31: return 13;
    case 5: case 34: return 18;
    case 6: case 35: return 19;
    case 9: return 10;
    case 10: case 38: return 0;
    case 11: case 39: return 1;
    case 12: case 40: return 2;
    case 13: case 41: return 4;
    case 14: case 42: return 3;
    case 15: case 43: return 5;
    case 16: return 11;
    case 17: case 44: return 5;
    case 18: case 45: return 17;
    case 25: case 52: return 7;
    case 26: case 53: return 8;
    case 27: case 54: return 9;
    case 28: case 55: return 20;
    default: break;
    }
    // The rotation types of segments, fingers and joints all show Euler angles, hence one layout
    // for both ranges.
    if ((type >= 19 && type <= 24) || (type >= 46 && type <= 51))
        return 5;
    return -1;
}

KineTMMime makePlotRequest(int plotType, int deviceKind, int itemIndex, uint32_t deviceId,
                           const QString& name, int nodeType)
{
    KineTMMime r;
    // Clears the whole record, padding included, and must come before the assignments, which it
    // would otherwise wipe out.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.plotType = plotType;
    r.nodeType = nodeType;
    r.deviceKind = deviceKind;
    // Only the low byte is kept: an index of -1 is stored as 255, which a tracker type reads as
    // the bound tracker and a sensor type finds out of range.
    r.sensorIndex = static_cast<uint8_t>(itemIndex);
    r.reserved = 0xFF;
    r.deviceId = deviceId;
    r.setName(name);
    return r;
}

int sensorPositionOfRow(int parentSensorPosition, int row, int ownPosition)
{
    // The row is checked before the finger lookups, so they see only 0-14; a row of -1 falls
    // through to its own position.
    if (row >= 0 && row < FingerBoneCount) {
        if (parentSensorPosition == 6)
            return leftFingerSensorIndex(row);
        if (parentSensorPosition == 10)
            return rightFingerSensorIndex(row);
    }
    return ownPosition;
}

KineTMMime plotRequestFromPayload(const QByteArray& payload)
{
    KineTMMime r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    const std::size_t n = std::min<std::size_t>(sizeof r, std::size_t(payload.size()));
    // An empty payload skips the copy and leaves the record all zero, whose plot type 0 has
    // neither a layout nor a title.
    if (n > 0)
        std::memcpy(static_cast<void*>(&r), payload.constData(), n);
    // A payload that fills the name without a zero byte loses its last name byte here, so reading
    // the name cannot run past the field.
    r.name[KineTMMime::kNameBytes - 1] = 0;  // readers stop at the first zero byte
    return r;
}

bool plotItemInRange(int plotType, int itemIndex)
{
    // Must precede the count check, which would reject 255 against 64 trackers.
    if (itemKind(plotType) == ItemKind::Tracker && itemIndex == kAnyTracker)
        return true;
    const int count = itemCount(itemKind(plotType));
    return count < 0 || (itemIndex >= 0 && itemIndex < count);
}

LiveSuitSource liveSuitSourceForKind(int deviceKind)
{
    switch (deviceKind) {
    case 0: return LiveSuitSource::NetworkThenUsb;
    case 1: case 2: return LiveSuitSource::Network;
    case 4: return LiveSuitSource::Usb;
    default: return LiveSuitSource::None;
    }
}

QString plotTitle(const KineTMMime& request, int language)
{
    const ItemKind kind = itemKind(request.plotType);
    const int item = request.sensorIndex;
    // Guards the unchecked table accesses below: segment item 23, for example, ends here instead
    // of reading past the 23 names.
    if (kind == ItemKind::None || !plotItemInRange(request.plotType, item))
        return plotText(kNoSourceTitle);
    QString itemName;
    switch (kind) {
    case ItemKind::Sensor:
        // The language matters for sensor names alone; the other kinds ignore it.
        if (language < 0 || language > 2)
            return plotText(kNoSourceTitle);
        itemName = QString::fromStdString(sensorPositionName(item, language));
        break;
    case ItemKind::Tracker:
        // Trackers are numbered from 1 in the title: item 5 reads Tracker6, while item 0 and the
        // bound tracker both read Tracker1.
        return request.nameText() + "/Tracker" + QString::number(item == kAnyTracker ? 1 : item + 1);
    case ItemKind::Segment: itemName = QString::fromStdWString(SegmentNames23W[item]); break;
    case ItemKind::LeftFingerBone: itemName = LeftFingerNames15[item]; break;
    case ItemKind::RightFingerBone: itemName = RightFingerNames15[item]; break;
    case ItemKind::Joint: itemName = QString::fromStdWString(JointNames22W[item]); break;
    case ItemKind::LeftFingerJoint: itemName = LeftFingerJointNames15[item]; break;
    case ItemKind::RightFingerJoint: itemName = RightFingerJointNames15[item]; break;
    case ItemKind::CentreOfMass: itemName = QStringLiteral("Center of Mass(CoM)"); break;
    case ItemKind::SensorRelative: itemName = QStringLiteral("Back Relative Hips Sensor"); break;
    case ItemKind::None: break;
    }
    return request.nameText() + "/" + itemName;
}
