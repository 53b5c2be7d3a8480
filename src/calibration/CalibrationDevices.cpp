#include "calibration/CalibrationDevices.h"

namespace {
// The network receiver and card monitor are not part of the application yet: until they are,
// the context offers no devices and the calibration sends nothing.
CalibrationDevices g_contextDevices;
}  // namespace

CalibrationDevices* CalibrationDevices::contextDevices() { return &g_contextDevices; }
