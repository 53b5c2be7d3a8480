// A tracker datagram from the network into the 16 tracker slots.

#include "FuzzEntry.h"

#include "trackers/NetTrackerDatagram.h"

KINO_FUZZ_ENTRY(tracker_datagram)(const std::uint8_t* data, std::size_t size)
{
    TrackerDeviceInfo records[nettracker::RecordCount];
    bool valid[nettracker::RecordCount] = {};
    nettracker::decodeDatagram(data, size, records, valid);
    (void)nettracker::decodeDatagram(data, size, records, valid);
    return 0;
}
