/*
 * Gives a tracker record its starting values and copies it to and from raw bytes, which need no
 * particular alignment.
 */
#include "core/tables/TrackerDeviceInfo.h"

#include <cstring>

TrackerDeviceInfo::TrackerDeviceInfo()
{
    // Must come first, since it would wipe the values set below.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    quatW = 1.0f;
    rotationOrder = 4;
    activityLevel = -1;
}

bool TrackerDeviceInfo::fromBytes(const void* data, std::size_t size, TrackerDeviceInfo& out)
{
    if (data == nullptr || size < WireSize)
        return false;
    std::memcpy(static_cast<void*>(&out), data, WireSize);
    return true;
}

void TrackerDeviceInfo::toBytes(void* out) const
{
    std::memcpy(out, static_cast<const void*>(this), WireSize);
}
