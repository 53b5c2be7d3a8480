/*
 * Answers the tracker thread's VR runtime calls from the shared store of received tracker records
 * instead of from a VR service. Device queries pass two checks, made in record() or directly in
 * the pose reader: init() has succeeded, and the last accepted datagram is recent enough. init()
 * must come first and succeeds only while the data is fresh. When the data goes stale later, the
 * runtime stays initialised: queries report no device, and they recover with the next accepted
 * datagram without another init().
 */
#include "trackers/NetworkVrRuntime.h"

#include "core/QuatConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

NetworkVrRuntime::NetworkVrRuntime(std::shared_ptr<NetTrackerStore> store) : m_store(std::move(store)) {}

bool NetworkVrRuntime::fresh() const
{
    // The limit is inclusive: 2000.0 ms since the last accepted datagram is still fresh. A null
    // store is never fresh, which keeps record() and the pose reader from dereferencing it.
    return m_store && m_store->msSinceAccepted() <= FreshMs;
}

bool NetworkVrRuntime::record(std::uint32_t index, TrackerDeviceInfo& out) const
{
    // The order matters: the index is bounded before it is narrowed to int, and fresh() has shown
    // m_store to be non-null before entry() is called on it.
    return m_initialised.load() && index < std::uint32_t(nettracker::RecordCount) && fresh() &&
           m_store->entry(int(index), out);
}

int NetworkVrRuntime::init(VrApplicationType)
{
    if (!fresh())
        return VrInitError::NoServerForBackgroundApp;
    // From here on hasCompositor() is true too, so openvrtrack::connectRuntime passes its
    // compositor check right after a successful init().
    m_initialised.store(true);
    return VrInitError::None;
}

std::string NetworkVrRuntime::initErrorText(int error) const
{
    if (error == VrInitError::None)
        return "No Error (0)";
    if (error == VrInitError::NoServerForBackgroundApp)
        return "No tracker datagram within the last 2 s (121)";
    return "Unknown error (" + std::to_string(error) + ")";
}

void NetworkVrRuntime::shutdown()
{
    m_initialised.store(false);
}

int NetworkVrRuntime::setActionManifestPath(const std::string& path)
{
    // Only an empty path is refused; the file is not opened here. connectRuntime has already
    // tested that it exists.
    return path.empty() ? VrInputError::MissingManifest : VrInputError::None;
}

namespace {

int nameHandle(const std::string& name, std::uint64_t& handle)
{
    if (name.empty() || name.front() != '/')
        return VrInputError::InvalidParam;
    // The handle is the hash of the name with the lowest bit set, so it is never 0, and a name
    // gives the same handle throughout a run. A hash of 6 becomes 7.
    handle = std::hash<std::string>()(name) | 1u;
    return VrInputError::None;
}

}  // namespace

int NetworkVrRuntime::getActionSetHandle(const std::string& name, std::uint64_t& handle)
{
    return nameHandle(name, handle);
}

int NetworkVrRuntime::getActionHandle(const std::string& name, std::uint64_t& handle)
{
    return nameHandle(name, handle);
}

int NetworkVrRuntime::getInputSourceHandle(const std::string& path, std::uint64_t& handle)
{
    return nameHandle(path, handle);
}

bool NetworkVrRuntime::isTrackedDeviceConnected(std::uint32_t index) const
{
    TrackerDeviceInfo r;
    return record(index, r) && r.connected != 0;
}

std::int32_t NetworkVrRuntime::getTrackedDeviceClass(std::uint32_t index) const
{
    TrackerDeviceInfo r;
    return record(index, r) ? r.deviceClass : VrClassInvalid;
}

std::uint32_t NetworkVrRuntime::getStringTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                               char* buffer, std::uint32_t size, int* error) const
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    TrackerDeviceInfo r;
    if (!record(index, r)) {
        if (error)
            *error = VrPropertyError::InvalidDevice;
        return 0;
    }
    // Lengths were clamped to their fields when the record was taken; the text ends at a zero too.
    char text[sizeof r.hardwareRevision + 1] = {};
    std::size_t length = 0;
    if (property == VrPropSerialNumber) {
        // The text buffer is sized by hardwareRevision, so this copy relies on the serial field
        // being no longer than that one.
        std::memcpy(text, r.serial, sizeof r.serial);
        // The shorter of the reported length and the text up to its first zero wins, and a
        // negative length counts as 0. A reported 10 over the text "ABCDEFGH" gives 8.
        length = std::min<std::size_t>(std::size_t(std::max(0, int(r.serialLength))), std::strlen(text));
    } else if (property == VrPropHardwareRevision) {
        std::memcpy(text, r.hardwareRevision, sizeof r.hardwareRevision);
        length = std::min<std::size_t>(std::size_t(std::max(0, int(r.hardwareRevisionLength))), std::strlen(text));
    } else {
        if (error)
            *error = VrPropertyError::UnknownProperty;
        return 0;
    }
    if (error)
        *error = VrPropertyError::Success;
    if (buffer && size > 0) {
        // One byte is kept for the terminator: a 13-character text in a buffer of 10 is cut to 9,
        // while the returned length stays 13, so a caller can notice the cut.
        const std::size_t n = std::min<std::size_t>(length, size - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return std::uint32_t(length);
}

std::uint64_t NetworkVrRuntime::getUint64TrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                               int* error) const
{
    TrackerDeviceInfo r;
    const bool ok = property == VrPropFirmwareVersion && record(index, r);
    if (error)
        *error = ok ? VrPropertyError::Success : VrPropertyError::UnknownProperty;
    return ok ? r.firmwareVersion : 0;
}

float NetworkVrRuntime::getFloatTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                      int* error) const
{
    TrackerDeviceInfo r;
    const bool ok = property == VrPropBatteryPercentage && record(index, r);
    if (error)
        *error = ok ? VrPropertyError::Success : VrPropertyError::UnknownProperty;
    return ok ? float(r.battery) : 0.0f;
}

VrMatrix34 NetworkVrRuntime::poseMatrix(const TrackerDeviceInfo& r)
{
    const float q[4] = {r.quatW, r.quatX, r.quatY, r.quatZ};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Dividing by the length accepts quaternions that are not normalised: (2, 0, 0, 0) has n = 2
    // and becomes (1, 0, 0, 0). All zeros give NaN here, and openvrtrack's isRotationPose refuses
    // a matrix that holds NaN.
    const float unit[4] = {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
    float m[9];
    quatWxyzToMatrix(unit, m);
    float position[3];
    std::memcpy(position, r.position, sizeof position);
    VrMatrix34 p;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            p.m[row][c] = m[3 * row + c];
        // The rotation is read row by row (row 1, column 2 is m[5]); the position fills column 3,
        // where openvrtrack::matrixToPosition picks it up.
        p.m[row][3] = position[row];
    }
    return p;
}

void NetworkVrRuntime::getDeviceToAbsoluteTrackingPose(VrTrackingOrigin, float, VrTrackedDevicePose* poses,
                                                       std::uint32_t count)
{
    // Resetting first means that the early return below, and entries from RecordCount on, leave
    // defaults instead of the previous turn's poses.
    for (std::uint32_t i = 0; i < count; ++i)
        poses[i] = VrTrackedDevicePose();
    if (!m_initialised.load() || !fresh())
        return;
    TrackerDeviceInfo records[nettracker::RecordCount];
    m_store->copyEntries(records);
    for (std::uint32_t i = 0; i < count && i < std::uint32_t(nettracker::RecordCount); ++i) {
        const TrackerDeviceInfo& r = records[i];
        VrTrackedDevicePose& p = poses[i];
        p.deviceIsConnected = r.connected != 0;
        p.trackingResult = r.trackingResult;
        p.poseIsValid = r.connected != 0 && r.poseValid != 0;
        if (p.poseIsValid)
            p.deviceToAbsoluteTracking = poseMatrix(r);
    }
}

std::int32_t NetworkVrRuntime::getTrackedDeviceActivityLevel(std::uint32_t index) const
{
    TrackerDeviceInfo r;
    return record(index, r) ? r.activityLevel : -1;
}

bool NetworkVrRuntime::pollNextEvent(VrEvent&)
{
    // With no events, the quit branch of openvrtrack::pollRuntime is not reached through this
    // backend, so the tracker thread stays in its tracking state when datagrams stop.
    return false;
}

int NetworkVrRuntime::getApplicationKeyByProcessId(std::uint32_t, char* buffer, std::uint32_t size) const
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    return VrApplicationError::UnknownApplication;
}

bool NetworkVrRuntime::isProcessRunning(const std::string&) const
{
    // The name is ignored: fresh data stands in for a running server process, which is what lets
    // openvrtrack::waitForRuntimeTurn go on to connect.
    return fresh();
}
