/*
 * Forwards the two node calls to the USB device library of the application context, looked up
 * afresh at each call, and prints a console line when there is no library or it returns false.
 * Callers come through instance(), which prefers an installed object.
 */
#include "calibration/MagNodeCalls.h"

#include "calibration/CalibrationConsole.h"
#include "core/GlobalContext.h"
#include "platform/zkusb.h"

#include <QString>

namespace {
MagNodeCalls g_contextCalls;
MagNodeCalls* g_calls = nullptr;

// The context's USB device library, if there is one.
zkusb* contextLibrary()
{
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getZkusb() : nullptr;
}
}  // namespace

MagNodeCalls* MagNodeCalls::instance() { return g_calls ? g_calls : &g_contextCalls; }

// Passing null takes the installed object out again, so that instance() falls back to
// g_contextCalls.
void MagNodeCalls::install(MagNodeCalls* calls) { g_calls = calls; }

void MagNodeCalls::beginNodeCalibrationData(std::uint32_t sensorId)
{
    zkusb* usb = contextLibrary();
    if (!usb || !usb->beginNodeCalibrationData(sensorId))
        CalibrationConsole::print("node call dropped: begin magnetometer data of sensor %u\r\n", sensorId);
}

void MagNodeCalls::sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                            std::uint8_t fitDone)
{
    zkusb* usb = contextLibrary();
    if (!usb || !usb->sendNodeMagCalculateData(sensorId, correctionMatrix, centre, fitDone))
        CalibrationConsole::print("node call dropped: magnetometer fit of sensor %u (done %u)\r\n", sensorId,
                                  static_cast<unsigned>(fitDone));
}
