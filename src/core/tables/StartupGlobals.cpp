/*
 * Defines the process-wide constants and the per-thread latency record, and decides whether a
 * layout rectangle has changed.
 */
#include "core/tables/StartupGlobals.h"

#include "core/tables/TableInit.h"

QRect LostFrameLayoutRect;

thread_local LatencyTimers LatencyTimerRecord;

const osg::Vec3f UnitAxisX KINO_TABLE_INIT(1.0f, 0.0f, 0.0f);
const osg::Vec3f UnitAxisZ KINO_TABLE_INIT(0.0f, 0.0f, 1.0f);
const QChar MiddleDotChar KINO_TABLE_INIT(ushort(183));
const QChar MultiplicationSignChar KINO_TABLE_INIT(ushort(215));
const std::array<TrackerDeviceInfo, 16> TrackerDevices16 KINO_TABLE_INIT{};

bool layoutRectChanged(const QRect& geometry, const QRect& remembered)
{
    // QRect::right() is left() + width() - 1, so comparing four edges catches a move as well as a
    // resize.
    return geometry.left() != remembered.left() || geometry.top() != remembered.top()
        || geometry.right() != remembered.right() || geometry.bottom() != remembered.bottom();
}
