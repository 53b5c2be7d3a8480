#pragma once
// The network devices as the calibration uses them: router commands, the suit object of a suit
// number and the origin of the VR tracker bound to a suit. The base class is the null device:
// nothing is sent, no suit is found, tracker positions stay as they are. NetCalibrationDevices
// forwards to a network receiver (llnet) and its card monitor; contextDevices() does so for the
// ones registered in the application context at the moment of each call, and behaves as the null
// device while they are absent.
// Thread rule: GUI thread (the calibration's slots); the receiver and the monitor may be called
// from any thread.

#include <osg/Vec3f>

#include <QString>

#include <cstdint>
#include <vector>

class MotionCaptureSuit;
class llnet;
class llnetcardmonitor;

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
    // The rotation angles (degrees) of the tracker bound to the suit.
    virtual void setSuitTrackerLocRotation(std::uint32_t suitNumber, const float degrees[3])
    {
        (void)suitNumber, (void)degrees;
    }
    // Binds a tracker serial to the suit; unbind releases the suit's tracker when it has one.
    virtual void bindTrackerToSuit(std::uint32_t suitNumber, const QString& serial) { (void)suitNumber, (void)serial; }
    virtual void unbindTrackerFromSuit(std::uint32_t suitNumber) { (void)suitNumber; }
    // The Wi-Fi channel each router of the suit's router group reported, in the group's order
    // (0: a value outside 1..39); false when no network card knows a router of the suit.
    virtual bool routerChannels(std::uint32_t suitNumber, std::vector<int>& channels) const
    {
        (void)suitNumber;
        channels.clear();
        return false;
    }
};

// The devices of a network receiver and its card monitor; a null one does nothing (no suit, no
// command, no tracker).
class NetCalibrationDevices : public CalibrationDevices
{
public:
    NetCalibrationDevices(llnet* receiver, llnetcardmonitor* monitor) : m_receiver(receiver), m_monitor(monitor) {}

    void sendJson(const QString& json, std::uint32_t suitNumber, std::uint8_t target) override;
    MotionCaptureSuit* findSuit(std::uint32_t suitNumber) const override;
    void getSuitTrackerRawLocation(std::uint32_t suitNumber, osg::Vec3f& position) const override;
    void setSuitTrackerLocOrigin(std::uint32_t suitNumber, const osg::Vec3f& position) override;
    void setSuitTrackerLocRotation(std::uint32_t suitNumber, const float degrees[3]) override;
    void bindTrackerToSuit(std::uint32_t suitNumber, const QString& serial) override;
    void unbindTrackerFromSuit(std::uint32_t suitNumber) override;
    bool routerChannels(std::uint32_t suitNumber, std::vector<int>& channels) const override;

protected:
    NetCalibrationDevices() = default;
    virtual llnet* receiver() const { return m_receiver; }
    virtual llnetcardmonitor* monitor() const { return m_monitor; }

private:
    llnet* m_receiver = nullptr;
    llnetcardmonitor* m_monitor = nullptr;
};
