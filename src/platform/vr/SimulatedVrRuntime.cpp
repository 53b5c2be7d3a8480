/*
 * Simulates a VR runtime inside the process, so code that talks to one can run without a headset.
 * A table of devices holds a headset, two base stations and up to MaxTrackers trackers that walk
 * back and forth as a function of the clock. The setters script faults and device states, the
 * query methods answer from that same state, and counters record how often it was used. Device
 * queries report nothing until init() has succeeded, which needs the simulated processes running
 * and no scripted error. One non-recursive mutex guards the state, so code that already holds it
 * must not call another locking method.
 */
#include "platform/vr/SimulatedVrRuntime.h"

#include "platform/PerformanceCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPelvisHeightM = 0.95f;
constexpr double kWalkSpeedMps = 1.0;
// The walk runs from z = -2 to z = +2, so one leg is 4 m long.
constexpr double kWalkHalfLengthM = 2.0;
// Tracker n walks at x = (n - 1) * 0.8, so tracker 3 stays at x = 1.6.
constexpr double kLaneSpacingM = 0.8;
// Must stay non-zero, because getCurrentSceneProcessId() returns 0 when not initialised.
constexpr std::uint32_t kSceneProcessId = 4242;

}  // namespace

// Builds a rotation about the vertical y axis plus a translation. Local +z ends up at (sin yaw, 0,
// cos yaw), so yaw 0 faces +z and yaw pi faces -z. The rotation is only right if default
// construction zeroes the four matrix entries not assigned here.
VrMatrix34 SimulatedVrRuntime::yawPose(double yaw, double x, double y, double z)
{
    VrMatrix34 p;
    const float c = float(std::cos(yaw)), s = float(std::sin(yaw));
    p.m[0][0] = c;
    p.m[0][2] = s;
    p.m[1][1] = 1.0f;
    p.m[2][0] = -s;
    p.m[2][2] = c;
    p.m[0][3] = float(x);
    p.m[1][3] = float(y);
    p.m[2][3] = float(z);
    return p;
}

SimulatedVrRuntime::SimulatedVrRuntime(int trackers, Clock clock) : m_clock(std::move(clock))
{
    // Clamping keeps the loop below within the tracker slots, and a negative count simply gives
    // none.
    trackers = std::clamp(trackers, 0, MaxTrackers);
    Device& hmd = m_devices[VrHeadsetIndex];
    hmd.deviceClass = VrClassHMD;
    hmd.connected = true;
    hmd.serial = "LHR-SIMHMD00";
    hmd.hardwareRevision = "product 128 rev 2.1.0 lot 2021/01/04 0";
    hmd.firmwareVersion = 1609459200;
    for (std::uint32_t b = 1; b <= 2; ++b) {
        Device& base = m_devices[b];
        base.deviceClass = VrClassTrackingReference;
        base.connected = true;
        char serial[16];
        std::snprintf(serial, sizeof serial, "LHB-SIM%04u", unsigned(b));
        base.serial = serial;
        base.hardwareRevision = "product 3 rev 1.1.0 lot 2021/02/01 0";
        base.firmwareVersion = 1612137600;
    }
    for (int n = 1; n <= trackers; ++n) {
        Device& t = m_devices[FirstTrackerIndex + std::uint32_t(n - 1)];
        t.deviceClass = VrClassGenericTracker;
        t.connected = true;
        t.serial = trackerSerial(n);
        t.hardwareRevision = "product 133 rev 2.1.6 lot 2021/03/15 0";
        t.firmwareVersion = 1615766400;
        t.battery = 0.85f;
        // A positive number is what makes the pose query use walkPose() for this slot. It counts
        // from 1, while the slot is FirstTrackerIndex + n - 1.
        t.tracker = n;
    }
}

std::string SimulatedVrRuntime::trackerSerial(int n)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "LHR-SIM%04d", n);
    return serial;
}

// The pose depends only on n and the time, so no walking state is stored. With 4 s legs the cycle
// is 8 s: at 5000 ms the phase is 5, the tracker is on its way back, along is 8 - 5 = 3 and z is
// -2 + 3 = 1, facing -z.
VrMatrix34 SimulatedVrRuntime::walkPose(int n, double timeMs)
{
    // Triangle wave along z: one way takes 2 * half length / speed seconds.
    const double legS = 2.0 * kWalkHalfLengthM / kWalkSpeedMps;
    // Times before zero hold the start pose; fmod would otherwise return a negative phase.
    const double t = std::max(0.0, timeMs) / 1000.0;
    const double phase = std::fmod(t, 2.0 * legS);
    const bool forward = phase < legS;
    const double along = forward ? phase : 2.0 * legS - phase;
    const double z = -kWalkHalfLengthM + along * kWalkSpeedMps;
    const double x = (n - 1) * kLaneSpacingM;
    // The pelvis rises and falls twice per second of walking.
    const double y = kPelvisHeightM + 0.015 * std::sin(2.0 * kPi * 2.0 * t);
    return yawPose(forward ? 0.0 : kPi, x, y, z);
}

// An empty clock falls back to the performance counter. Either source must give milliseconds, as
// walkPose() divides by 1000.
double SimulatedVrRuntime::now() const
{
    return m_clock ? m_clock() : perfCounterMs();
}

// Does not lock: callers hold m_mutex. The range check comes before the array accesses, so callers
// may pass an index straight from outside.
bool SimulatedVrRuntime::present(std::uint32_t index) const
{
    return m_initialised && index < VrMaxTrackedDevices && m_devices[index].connected &&
           m_devices[index].deviceClass != VrClassInvalid;
}

// ------------------------------------------------------------------ scripting

void SimulatedVrRuntime::setProcessesRunning(bool running)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_processesRunning = running;
}

void SimulatedVrRuntime::setStartLaunchesRuntime(bool launches)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startLaunches = launches;
}

// The error stays in force for later init() calls until it is set back to VrInitError::None.
void SimulatedVrRuntime::setInitError(int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initError = error;
}

void SimulatedVrRuntime::setCompositorPresent(bool present)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_compositor = present;
}

// Takes no lock here because setDeviceConnected() does, and locking twice would deadlock.
void SimulatedVrRuntime::setHeadsetConnected(bool connected)
{
    setDeviceConnected(VrHeadsetIndex, connected);
}

void SimulatedVrRuntime::setDeviceConnected(std::uint32_t index, bool connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices)
        m_devices[index].connected = connected;
}

// A dropped-out device still counts as connected, but its pose is reported as invalid and out of
// range.
void SimulatedVrRuntime::setDropOut(std::uint32_t index, bool dropOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices)
        m_devices[index].dropOut = dropOut;
}

// The fixed pose replaces the walk or default position until clearFixedPose(). A tracker then
// resumes where the clock puts it, not where it left off.
void SimulatedVrRuntime::setFixedPose(std::uint32_t index, const VrMatrix34& pose)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices) {
        m_devices[index].fixed = true;
        m_devices[index].fixedPose = pose;
    }
}

void SimulatedVrRuntime::clearFixedPose(std::uint32_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices)
        m_devices[index].fixed = false;
}

void SimulatedVrRuntime::setSerial(std::uint32_t index, const std::string& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices)
        m_devices[index].serial = serial;
}

void SimulatedVrRuntime::setBattery(std::uint32_t index, float level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < VrMaxTrackedDevices)
        m_devices[index].battery = level;
}

// Events may be queued before init(); they wait until polled and are discarded by shutdown().
void SimulatedVrRuntime::queueEvent(const VrEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
}

bool SimulatedVrRuntime::isInitialised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

int SimulatedVrRuntime::initCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initCount;
}

int SimulatedVrRuntime::shutdownCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shutdownCount;
}

int SimulatedVrRuntime::startRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_startRequests;
}

QString SimulatedVrRuntime::lastStartCommand() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastStartCommand;
}

int SimulatedVrRuntime::processChecks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_processChecks;
}

// Counts calls to the runtime interface, failed ones included. Scripting calls, initErrorText()
// and the process methods are not counted.
int SimulatedVrRuntime::runtimeCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runtimeCalls;
}

// ------------------------------------------------------------------ connection

int SimulatedVrRuntime::init(VrApplicationType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    ++m_initCount;
    // The scripted error is tested first, so it wins even when the processes are not running.
    if (m_initError != VrInitError::None)
        return m_initError;
    if (!m_processesRunning)
        return VrInitError::NoServerForBackgroundApp;
    m_initialised = true;
    return VrInitError::None;
}

std::string SimulatedVrRuntime::initErrorText(int error) const
{
    switch (error) {
    case VrInitError::None:
        return "No Error (0)";
    case VrInitError::NoServerForBackgroundApp:
        return "Not starting vrserver for background app (121)";
    case VrInitError::HmdNotFound:
        return "Hmd Not Found (108)";
    case VrInitError::ConnectionFailed:
        return "Connection to the simulated runtime failed (130)";
    default:
        return "Unknown error (" + std::to_string(error) + ")";
    }
}

// Only a shutdown that ends an active session is counted: two init() calls followed by two
// shutdown() calls give counts of 2 and 1. Unread events are dropped so they cannot reach the next
// session.
void SimulatedVrRuntime::shutdown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    if (m_initialised)
        ++m_shutdownCount;
    m_initialised = false;
    m_events.clear();
}

bool SimulatedVrRuntime::hasCompositor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return m_initialised && m_compositor;
}

// Only an empty path fails; the file is not opened and no session is needed.
int SimulatedVrRuntime::setActionManifestPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return path.empty() ? VrInputError::MissingManifest : VrInputError::None;
}

namespace {

// Hands out a stable handle per name: the first new name gets 0x1000, the second 0x1001.
// Uniqueness relies on entries never being erased, since the number comes from the map size. On an
// invalid name the output handle is left untouched. The caller must hold the mutex.
int handleFor(std::map<std::string, std::uint64_t>& handles, const std::string& name, std::uint64_t& handle)
{
    if (name.empty() || name.front() != '/')
        return VrInputError::InvalidParam;
    auto it = handles.find(name);
    if (it == handles.end())
        it = handles.emplace(name, 0x1000u + handles.size()).first;
    handle = it->second;
    return VrInputError::None;
}

}  // namespace

// Action sets, actions and input sources share one map, so the same name yields the same handle
// through all three methods.
int SimulatedVrRuntime::getActionSetHandle(const std::string& name, std::uint64_t& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return handleFor(m_handles, name, handle);
}

int SimulatedVrRuntime::getActionHandle(const std::string& name, std::uint64_t& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return handleFor(m_handles, name, handle);
}

int SimulatedVrRuntime::getInputSourceHandle(const std::string& path, std::uint64_t& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return handleFor(m_handles, path, handle);
}

// ------------------------------------------------------------------ devices

bool SimulatedVrRuntime::isTrackedDeviceConnected(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return present(index);
}

// Ignores the connected flag, so an unplugged device keeps reporting its class.
std::int32_t SimulatedVrRuntime::getTrackedDeviceClass(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return m_initialised && index < VrMaxTrackedDevices ? m_devices[index].deviceClass : VrClassInvalid;
}

// Returns the full text length without the terminator, even when the copy is cut short. An
// 11-character serial read into 8 bytes copies 7 characters plus the terminator and returns 11. A
// null buffer just asks for the length.
std::uint32_t SimulatedVrRuntime::getStringTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                                 char* buffer, std::uint32_t size, int* error) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    if (buffer && size > 0)
        buffer[0] = '\0';
    if (!present(index)) {
        if (error)
            *error = VrPropertyError::InvalidDevice;
        return 0;
    }
    const Device& d = m_devices[index];
    const std::string* text = property == VrPropSerialNumber      ? &d.serial
                              : property == VrPropHardwareRevision ? &d.hardwareRevision
                                                                   : nullptr;
    if (!text) {
        if (error)
            *error = VrPropertyError::UnknownProperty;
        return 0;
    }
    if (error)
        *error = VrPropertyError::Success;
    if (buffer && size > 0) {
        // The size > 0 test above keeps size - 1 from wrapping around.
        const std::size_t n = std::min<std::size_t>(text->size(), size - 1);
        std::memcpy(buffer, text->data(), n);
        buffer[n] = '\0';
    }
    return std::uint32_t(text->size());
}

std::uint64_t SimulatedVrRuntime::getUint64TrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                                 int* error) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    const bool ok = present(index) && property == VrPropFirmwareVersion;
    if (error)
        *error = ok ? VrPropertyError::Success : VrPropertyError::UnknownProperty;
    return ok ? m_devices[index].firmwareVersion : 0;
}

float SimulatedVrRuntime::getFloatTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                        int* error) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    const bool ok = present(index) && property == VrPropBatteryPercentage;
    if (error)
        *error = ok ? VrPropertyError::Success : VrPropertyError::UnknownProperty;
    return ok ? m_devices[index].battery : 0.0f;
}

// Fills all count entries, so poses must have room for them; the origin and prediction arguments
// are ignored.
void SimulatedVrRuntime::getDeviceToAbsoluteTrackingPose(VrTrackingOrigin, float, VrTrackedDevicePose* poses,
                                                         std::uint32_t count)
{
    // Read before locking, so a supplied clock may call back into this object without deadlock.
    // One reading serves all trackers, which keeps them in step.
    const double t = now();
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    for (std::uint32_t i = 0; i < count; ++i) {
        VrTrackedDevicePose& p = poses[i];
        // Resetting first clears old data from the caller's array, also for absent devices and
        // indices beyond the table.
        p = VrTrackedDevicePose();
        if (!present(i))
            continue;
        const Device& d = m_devices[i];
        p.deviceIsConnected = true;
        // Checked before the fixed pose, so a drop-out wins over it.
        if (d.dropOut) {
            p.trackingResult = VrTrackingRunningOutOfRange;
            continue;
        }
        p.poseIsValid = true;
        p.trackingResult = VrTrackingRunningOK;
        if (d.fixed)
            p.deviceToAbsoluteTracking = d.fixedPose;
        else if (d.tracker > 0)
            p.deviceToAbsoluteTracking = walkPose(d.tracker, t);
        else if (i == VrHeadsetIndex)
            p.deviceToAbsoluteTracking = yawPose(0.0, 0.0, 1.6, 3.0);  // on the desk, facing the room
        else
            p.deviceToAbsoluteTracking = yawPose(0.0, i == 1 ? -3.0 : 3.0, 2.4, -3.0);
    }
}

// Depends on presence alone, so a device that has dropped out still reports 1.
std::int32_t SimulatedVrRuntime::getTrackedDeviceActivityLevel(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return present(index) ? 1 : -1;
}

// Delivers events in the order queued. When it returns false the caller's event is unchanged, and
// events queued before init() stay in place.
bool SimulatedVrRuntime::pollNextEvent(VrEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    if (!m_initialised || m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

std::uint32_t SimulatedVrRuntime::getCurrentSceneProcessId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    return m_initialised ? kSceneProcessId : 0;
}

int SimulatedVrRuntime::getApplicationKeyByProcessId(std::uint32_t processId, char* buffer, std::uint32_t size) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_runtimeCalls;
    if (buffer && size > 0)
        buffer[0] = '\0';
    // Only the process id given by getCurrentSceneProcessId() during a session is known; otherwise
    // the buffer is left as an empty string.
    if (!m_initialised || processId != kSceneProcessId)
        return VrApplicationError::UnknownApplication;
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", "kinovara.simulated.scene");
    return VrApplicationError::None;
}

// ------------------------------------------------------------------ processes

bool SimulatedVrRuntime::isProcessRunning(const std::string& executableName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_processChecks;
    return m_processesRunning && (executableName == MonitorProcessName || executableName == ServerProcessName);
}

// Returns true even when launching is switched off, so the caller has to check isProcessRunning()
// or init() to learn whether the runtime came up.
bool SimulatedVrRuntime::startRuntime(const QString& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_startRequests;
    m_lastStartCommand = command;
    if (m_startLaunches)
        m_processesRunning = true;
    return true;
}
