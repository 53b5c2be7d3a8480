#pragma once
// What the network receiver asks of the VR tracker service for the trackers bound to suits: the
// device index of a serial, its new-pose flag and orientation, its locations, battery, version
// and connection. The tracker thread implements it; llnet holds it by shared pointer.
//
// Thread rule: every method may be called from any thread (the capture thread takes poses, the
// pose thread reads locations, the GUI thread the rest); implementations guard their own table.
// Index arguments are only ones findDeviceBySerial returned (never -1).

#include <QString>

#include <cstdint>

class SuitTrackerService
{
public:
    virtual ~SuitTrackerService() = default;

    // Table index of the device with that serial, -1 when none.
    virtual int findDeviceBySerial(const QString& serial) const = 0;
    virtual bool hasNewPose(int index) const = 0;
    virtual void setNewPose(int index, bool value) = 0;
    // Orientation w, x, y, z.
    virtual void getQuaternion(int index, float wxyz[4]) const = 0;
    // The tracker's location aligned with the capture frame; false when it is unknown (for
    // example an invalid pose): the caller then keeps its own value.
    virtual bool getAlignedLocation(int index, float position[3]) const = 0;
    virtual bool getRawLocation(int index, float position[3]) const = 0;
    virtual void setLocationOrigin(int index, const float origin[3]) = 0;
    virtual void setLocationRotation(int index, const float degrees[3]) = 0;
    virtual bool isDeviceConnected(int index) const = 0;
    virtual unsigned int getBatteryPercent(int index) const = 0;
    virtual QString getHardwareVersion(int index) const = 0;
};
