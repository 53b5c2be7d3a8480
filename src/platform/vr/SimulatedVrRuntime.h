#pragma once
// A VR runtime without hardware: a headset (index 0), two base stations (1, 2) and one generic
// tracker per simulated suit (3, 4, ...), serials "LHR-SIM0001", "LHR-SIM0002", ..., each tracker
// worn on the pelvis of a wearer who walks back and forth (SimulatedVrRuntime::walkPose).
//
// Everything a test needs is scriptable: whether the runtime's processes run (and whether a start
// request launches them), initialisation errors, a missing compositor, the headset, per-device
// connection, drop-outs (connected, pose not valid), fixed pose matrices, serials and queued
// events. The clock (milliseconds) is injected; the default is the program's clock.
//
// Thread rule: every method may be called from any thread (one mutex): the tracker thread drives
// the runtime while a test or a tool scripts it.

#include "platform/vr/VrRuntime.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class SimulatedVrRuntime : public VrRuntime
{
public:
    using Clock = std::function<double()>;
    static constexpr std::uint32_t FirstTrackerIndex = 3;
    static constexpr int MaxTrackers = int(VrMaxTrackedDevices - FirstTrackerIndex);

    // trackers: 0 .. MaxTrackers (clamped).
    explicit SimulatedVrRuntime(int trackers = 2, Clock clock = {});

    // Serial of simulated tracker n (1-based): "LHR-SIM0001".
    static std::string trackerSerial(int n);
    // Pose of simulated tracker n (1-based) at a time: pelvis height about 0.95 m (y up), walking
    // at 1 m/s along z between -2 m and 2 m, 0.8 m apart in x per tracker, facing where it goes.
    static VrMatrix34 walkPose(int n, double timeMs);
    // A pose turned by yaw (radians) about y, at (x, y, z): the walk's, the headset's and the
    // base stations' poses, and fixed poses for tests.
    static VrMatrix34 yawPose(double yaw, double x, double y, double z);

    // --- Scripting ---
    void setProcessesRunning(bool running);
    // A start request makes the processes run (default false: the start is only counted).
    void setStartLaunchesRuntime(bool launches);
    void setInitError(int error);
    void setCompositorPresent(bool present);
    void setHeadsetConnected(bool connected);
    void setDeviceConnected(std::uint32_t index, bool connected);
    // A drop-out: the device stays connected but its pose is not valid.
    void setDropOut(std::uint32_t index, bool dropOut);
    // A fixed pose for a device instead of its motion; clearFixedPose returns to the motion.
    void setFixedPose(std::uint32_t index, const VrMatrix34& pose);
    void clearFixedPose(std::uint32_t index);
    void setSerial(std::uint32_t index, const std::string& serial);
    void setBattery(std::uint32_t index, float level);
    void queueEvent(const VrEvent& event);

    // --- What happened ---
    bool isInitialised() const;
    int initCount() const;
    int shutdownCount() const;
    int startRequests() const;
    QString lastStartCommand() const;
    int processChecks() const;
    // Calls of any runtime facility (connection, devices, events), process checks and starts apart.
    int runtimeCalls() const;

    // --- VrRuntime ---
    QString backendName() const override { return QStringLiteral("simulated"); }
    int init(VrApplicationType type) override;
    std::string initErrorText(int error) const override;
    void shutdown() override;
    bool hasCompositor() const override;
    int setActionManifestPath(const std::string& path) override;
    int getActionSetHandle(const std::string& name, std::uint64_t& handle) override;
    int getActionHandle(const std::string& name, std::uint64_t& handle) override;
    int getInputSourceHandle(const std::string& path, std::uint64_t& handle) override;
    bool isTrackedDeviceConnected(std::uint32_t index) const override;
    std::int32_t getTrackedDeviceClass(std::uint32_t index) const override;
    std::uint32_t getStringTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property, char* buffer,
                                                 std::uint32_t size, int* error = nullptr) const override;
    std::uint64_t getUint64TrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                 int* error = nullptr) const override;
    float getFloatTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                        int* error = nullptr) const override;
    void getDeviceToAbsoluteTrackingPose(VrTrackingOrigin origin, float predictSeconds, VrTrackedDevicePose* poses,
                                         std::uint32_t count) override;
    std::int32_t getTrackedDeviceActivityLevel(std::uint32_t index) const override;
    bool pollNextEvent(VrEvent& event) override;
    std::uint32_t getCurrentSceneProcessId() const override;
    int getApplicationKeyByProcessId(std::uint32_t processId, char* buffer, std::uint32_t size) const override;
    bool isProcessRunning(const std::string& executableName) const override;
    bool startRuntime(const QString& command) override;

private:
    struct Device
    {
        std::int32_t deviceClass = VrClassInvalid;
        bool connected = false;
        bool dropOut = false;
        bool fixed = false;
        VrMatrix34 fixedPose;
        std::string serial;
        std::string hardwareRevision;
        std::uint64_t firmwareVersion = 0;
        float battery = 0.0f;
        int tracker = 0;  // 1-based tracker number, 0 for other devices
    };

    bool present(std::uint32_t index) const;  // mutex held
    double now() const;

    Clock m_clock;
    mutable std::mutex m_mutex;
    Device m_devices[VrMaxTrackedDevices];
    std::deque<VrEvent> m_events;
    std::map<std::string, std::uint64_t> m_handles;
    bool m_processesRunning = true;
    bool m_startLaunches = false;
    int m_initError = 0;
    bool m_compositor = true;
    bool m_initialised = false;
    int m_initCount = 0;
    int m_shutdownCount = 0;
    int m_startRequests = 0;
    QString m_lastStartCommand;
    mutable int m_processChecks = 0;
    mutable int m_runtimeCalls = 0;
};
