#pragma once
// The VR runtime as the tracker thread uses it: connection, action manifest and handles, the
// tracked devices (connection, class, properties, poses, activity), one event at a time, the
// scene application, and the runtime's processes (probe and start).
//
// Two backends exist: SimulatedVrRuntime (this folder: headset, base stations and one tracker per
// simulated suit, everything scriptable) and the network backend of the trackers library (the
// records of the network tracker receiver). An adapter to a real runtime library is not built.
//
// Thread rule: a runtime is driven by one thread at a time (the tracker thread); backends that are
// also scripted or fed from other threads guard their own state.

#include "platform/vr/VrTypes.h"

#include <QString>

#include <cstdint>
#include <string>

class VrRuntime
{
public:
    virtual ~VrRuntime() = default;

    // Short name of the backend for the log ("simulated", "network").
    virtual QString backendName() const = 0;

    // --- Connection ---
    // Connects as the given application type; VrInitError::None on success.
    virtual int init(VrApplicationType type) = 0;
    virtual std::string initErrorText(int error) const = 0;
    // Releases the connection (nothing happens without one).
    virtual void shutdown() = 0;
    virtual bool hasCompositor() const = 0;

    // --- Input: 0 (VrInputError::None) or an error code ---
    virtual int setActionManifestPath(const std::string& path) = 0;
    virtual int getActionSetHandle(const std::string& name, std::uint64_t& handle) = 0;
    virtual int getActionHandle(const std::string& name, std::uint64_t& handle) = 0;
    virtual int getInputSourceHandle(const std::string& path, std::uint64_t& handle) = 0;

    // --- Tracked devices (index 0 .. VrMaxTrackedDevices - 1; others read as absent) ---
    virtual bool isTrackedDeviceConnected(std::uint32_t index) const = 0;
    virtual std::int32_t getTrackedDeviceClass(std::uint32_t index) const = 0;
    // Copies at most size - 1 characters and a terminating zero into buffer (when size > 0) and
    // returns the number of characters the property has (it may exceed size - 1); 0 when the
    // property is missing (error, when given, then says why).
    virtual std::uint32_t getStringTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                         char* buffer, std::uint32_t size,
                                                         int* error = nullptr) const = 0;
    virtual std::uint64_t getUint64TrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                         int* error = nullptr) const = 0;
    virtual float getFloatTrackedDeviceProperty(std::uint32_t index, VrDeviceProperty property,
                                                int* error = nullptr) const = 0;
    // Fills poses[0 .. count - 1]; devices that do not exist give an invalid, unconnected pose.
    virtual void getDeviceToAbsoluteTrackingPose(VrTrackingOrigin origin, float predictSeconds,
                                                 VrTrackedDevicePose* poses, std::uint32_t count) = 0;
    virtual std::int32_t getTrackedDeviceActivityLevel(std::uint32_t index) const = 0;

    // --- Events and applications ---
    // Takes the next event; false when none is waiting.
    virtual bool pollNextEvent(VrEvent& event) = 0;
    virtual std::uint32_t getCurrentSceneProcessId() const = 0;
    // The application key of a process into buffer (zero-terminated); 0 (VrApplicationError::None)
    // on success.
    virtual int getApplicationKeyByProcessId(std::uint32_t processId, char* buffer, std::uint32_t size) const = 0;

    // --- The runtime's processes ---
    // Executable names whose processes make up a running runtime ("vrmonitor", "vrserver").
    static const char* const MonitorProcessName;
    static const char* const ServerProcessName;
    // Whether a runtime process of that executable name runs. The default asks the process list.
    virtual bool isProcessRunning(const std::string& executableName) const;
    // Starts the runtime with a stored command text (a URL opens with the desktop's handler, any
    // other text is a program and its arguments; never a shell). The default hands the command to
    // the application's main thread and returns whether it could be handed over.
    virtual bool startRuntime(const QString& command);
    // Whether the poses come from runtime processes that the user (or the automatic start) runs.
    // A backend fed otherwise says no: its readiness is isProcessRunning of any name, nothing
    // is said about the processes and no runtime is started for it.
    virtual bool hasRuntimeProcesses() const { return true; }

    // Whether tracking needs the headset: without it the tracker thread waits and reads no poses.
    // A backend that only forwards trackers says no.
    virtual bool requiresHeadset() const { return true; }
};
