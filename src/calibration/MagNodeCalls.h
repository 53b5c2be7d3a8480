#pragma once
// The two node calls of the magnetometer calibration, as the USB device library offers them:
// ask a sensor node to start sending magnetometer calibration data, and send a finished fit
// (correction matrix and centre) to the node. By default they go to the USB device library of the
// application context (zkusb); without one, or when the library drops the
// call, it is written to the console as dropped. Tests install their own calls.
// Thread rule: GUI thread. The installed object is not owned and must outlive its users.

#include <cstdint>

class MagNodeCalls
{
public:
    virtual ~MagNodeCalls() = default;

    // The installed calls, or the context's library.
    static MagNodeCalls* instance();
    static void install(MagNodeCalls* calls);

    // sensorId: suit number x 256 + sensor index.
    virtual void beginNodeCalibrationData(std::uint32_t sensorId);
    virtual void sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                          std::uint8_t fitDone);
};
