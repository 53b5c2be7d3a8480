#pragma once
// The network devices as the calibration uses them: router commands, the suit object of a suit
// number and the origin of the VR tracker bound to a suit. The base class is the null device:
// nothing is sent, no suit is found, tracker positions stay as they are. contextDevices() works
// on the network objects registered in the application context and behaves as the null device
// while they are absent.
// Thread rule: GUI thread (the calibration's slots).

#include <osg/Vec3f>

#include <QString>

#include <cstdint>

class MotionCaptureSuit;

class CalibrationDevices
{
public:
    virtual ~CalibrationDevices() = default;

    // The devices of the application context.
    static CalibrationDevices* contextDevices();

    // Sends a JSON command text to the router group that serves the suit (target byte: the
    // callers pass 255). Nothing is sent when no network card knows the suit.
    virtual void sendJson(const QString& json, std::uint32_t suitNumber, std::uint8_t target)
    {
        (void)json, (void)suitNumber, (void)target;
    }
    // The suit object received from the network, or null.
    virtual MotionCaptureSuit* findSuit(std::uint32_t suitNumber) const
    {
        (void)suitNumber;
        return nullptr;
    }
    // Fills the raw position of the tracker bound to the suit; unchanged when none is bound.
    virtual void getSuitTrackerRawLocation(std::uint32_t suitNumber, osg::Vec3f& position) const
    {
        (void)suitNumber, (void)position;
    }
    // Stores the location origin of the tracker bound to the suit.
    virtual void setSuitTrackerLocOrigin(std::uint32_t suitNumber, const osg::Vec3f& position)
    {
        (void)suitNumber, (void)position;
    }
};
