#include "calibration/MagNodeCalls.h"

#include "calibration/CalibrationConsole.h"

namespace {
MagNodeCalls g_dropping;
MagNodeCalls* g_calls = nullptr;
}  // namespace

MagNodeCalls* MagNodeCalls::instance() { return g_calls ? g_calls : &g_dropping; }

void MagNodeCalls::install(MagNodeCalls* calls) { g_calls = calls; }

void MagNodeCalls::beginNodeCalibrationData(std::uint32_t sensorId)
{
    CalibrationConsole::print("node call dropped: begin magnetometer data of sensor %u\r\n", sensorId);
}

void MagNodeCalls::sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                            std::uint8_t fitDone)
{
    (void)correctionMatrix, (void)centre;
    CalibrationConsole::print("node call dropped: magnetometer fit of sensor %u (done %u)\r\n", sensorId,
                              static_cast<unsigned>(fitDone));
}
