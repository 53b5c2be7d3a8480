#include "calibration/MagNodeCalls.h"

#include "calibration/CalibrationConsole.h"
#include "core/GlobalContext.h"
#include "platform/zkusb.h"

#include <QString>

namespace {
MagNodeCalls g_contextCalls;
MagNodeCalls* g_calls = nullptr;

// Sends a named node call through the context's library; false when there is none or it dropped it.
bool sendNodeCall(const char* name, std::uint32_t sensorId, const QByteArray& bytes)
{
    const GlobalContext* context = GlobalContext::existingInstance();
    zkusb* usb = context ? context->getZkusb() : nullptr;
    return usb && usb->nodeCall(QString::fromLatin1(name), sensorId, bytes);
}
}  // namespace

MagNodeCalls* MagNodeCalls::instance() { return g_calls ? g_calls : &g_contextCalls; }

void MagNodeCalls::install(MagNodeCalls* calls) { g_calls = calls; }

QByteArray MagNodeCalls::fitPayload(const float correctionMatrix[9], const float centre[3], std::uint8_t fitDone)
{
    QByteArray bytes;
    if (correctionMatrix && centre) {
        bytes.append(reinterpret_cast<const char*>(correctionMatrix), int(9 * sizeof(float)));
        bytes.append(reinterpret_cast<const char*>(centre), int(3 * sizeof(float)));
        bytes.append(static_cast<char>(fitDone));
    }
    return bytes;
}

void MagNodeCalls::beginNodeCalibrationData(std::uint32_t sensorId)
{
    if (!sendNodeCall(BeginCallName, sensorId, {}))
        CalibrationConsole::print("node call dropped: begin magnetometer data of sensor %u\r\n", sensorId);
}

void MagNodeCalls::sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                            std::uint8_t fitDone)
{
    const QByteArray bytes = fitPayload(correctionMatrix, centre, fitDone);
    if (bytes.isEmpty() || !sendNodeCall(SendCallName, sensorId, bytes))
        CalibrationConsole::print("node call dropped: magnetometer fit of sensor %u (done %u)\r\n", sensorId,
                                  static_cast<unsigned>(fitDone));
}
