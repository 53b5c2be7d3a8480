#pragma once
// The network runtime backend: the tracked devices are the last records 0 .. 15 of the network
// tracker receiver (NetTrackerStore), device index = record index. The runtime "runs" while a
// valid datagram arrived within the last 2 s; poses older than that are reported invalid, so the
// tracker thread neither flags them new nor gives their location. There is no headset gate: a
// sender of trackers alone keeps the table up to date. No events are sent.
//
// Thread rule: driven by the tracker thread; the store is shared and thread-safe.

#include "platform/vr/VrRuntime.h"
#include "trackers/NetTrackerPosAtt.h"

#include <atomic>
#include <memory>

class NetworkVrRuntime : public VrRuntime
{
public:
    static constexpr double FreshMs = 2000.0;

    explicit NetworkVrRuntime(std::shared_ptr<NetTrackerStore> store);

    QString backendName() const override { return QStringLiteral("network"); }
    int init(VrApplicationType type) override;
    std::string initErrorText(int error) const override;
    void shutdown() override;
    bool hasCompositor() const override { return m_initialised.load(); }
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
    std::uint32_t getCurrentSceneProcessId() const override { return 0; }
    int getApplicationKeyByProcessId(std::uint32_t processId, char* buffer, std::uint32_t size) const override;
    bool isProcessRunning(const std::string& executableName) const override;
    bool requiresHeadset() const override { return false; }
    // Fed by tracker datagrams, not by a runtime's processes: no runtime start can feed it.
    bool hasRuntimeProcesses() const override { return false; }

    // Rotation and translation of a record as a pose matrix.
    static VrMatrix34 poseMatrix(const TrackerDeviceInfo& record);

private:
    bool fresh() const;
    // The record of a device index while the runtime is connected and the data fresh.
    bool record(std::uint32_t index, TrackerDeviceInfo& out) const;

    std::shared_ptr<NetTrackerStore> m_store;
    std::atomic<bool> m_initialised{false};
};
