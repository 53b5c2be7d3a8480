#pragma once
// Values and records exchanged with a VR runtime (VrRuntime): device classes, properties, poses,
// events and the error codes the tracker thread looks at. Plain values, copied freely.

#include <cstdint>

constexpr std::uint32_t VrMaxTrackedDevices = 64;
constexpr std::uint32_t VrHeadsetIndex = 0;

enum class VrApplicationType : std::int32_t { Other = 0, Scene = 1, Overlay = 2, Background = 3 };

enum class VrTrackingOrigin : std::int32_t { Seated = 0, Standing = 1, RawAndUncalibrated = 2 };

// Device classes as the tracked-device table stores them.
enum VrDeviceClass : std::int32_t {
    VrClassInvalid = 0,
    VrClassHMD = 1,
    VrClassController = 2,
    VrClassGenericTracker = 3,
    VrClassTrackingReference = 4,
    VrClassDisplayRedirect = 5,
};

// Device properties the tracker thread reads.
enum VrDeviceProperty : std::int32_t {
    VrPropSerialNumber = 1002,       // text
    VrPropHardwareRevision = 1007,   // text
    VrPropBatteryPercentage = 1012,  // float, 0 .. 1
    VrPropFirmwareVersion = 1018,    // uint64
};

// Error codes: 0 is success everywhere.
namespace VrInitError {
constexpr int None = 0;
constexpr int NoServerForBackgroundApp = 121;  // the runtime is not running
constexpr int HmdNotFound = 108;
constexpr int ConnectionFailed = 130;
}  // namespace VrInitError
namespace VrInputError {
constexpr int None = 0;
constexpr int NameNotFound = 1;
constexpr int InvalidParam = 3;
constexpr int MissingManifest = 13;
}  // namespace VrInputError
namespace VrPropertyError {
constexpr int Success = 0;
constexpr int UnknownProperty = 2;
constexpr int InvalidDevice = 3;
}  // namespace VrPropertyError
namespace VrApplicationError {
constexpr int None = 0;
constexpr int UnknownApplication = 101;
}  // namespace VrApplicationError

// A 3 x 4 pose matrix, row-major: rotation in columns 0..2, translation in column 3.
struct VrMatrix34
{
    float m[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

    static VrMatrix34 identity()
    {
        VrMatrix34 r;
        r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
        return r;
    }
};

enum VrTrackingResult : std::int32_t {
    VrTrackingUninitialized = 1,
    VrTrackingCalibratingInProgress = 100,
    VrTrackingCalibratingOutOfRange = 101,
    VrTrackingRunningOK = 200,
    VrTrackingRunningOutOfRange = 201,
};

struct VrTrackedDevicePose
{
    VrMatrix34 deviceToAbsoluteTracking;
    float velocity[3] = {0, 0, 0};
    float angularVelocity[3] = {0, 0, 0};
    std::int32_t trackingResult = VrTrackingUninitialized;
    bool poseIsValid = false;
    bool deviceIsConnected = false;
};

// Event types the tracker thread names (others are logged by number).
enum VrEventType : std::uint32_t {
    VrEventNone = 0,
    VrEventDeviceActivated = 100,
    VrEventDeviceDeactivated = 101,
    VrEventDeviceUpdated = 102,
    VrEventButtonPress = 200,
    VrEventSceneApplicationChanged = 404,
    VrEventSceneFocusChanged = 405,
    VrEventQuit = 700,
    VrEventProcessQuit = 701,
    VrEventQuitAcknowledged = 703,
    VrEventInputHapticVibration = 1700,
};

struct VrEvent
{
    std::uint32_t eventType = VrEventNone;
    std::uint32_t trackedDeviceIndex = 0;
    float eventAgeSeconds = 0.0f;
    // Data of the event types that carry any.
    struct Controller { std::uint32_t button = 0; } controller;
    struct Process { std::uint32_t previousPid = 0, currentPid = 0; } process;
    struct Haptic
    {
        std::uint64_t containerHandle = 0, componentHandle = 0;
        float durationSeconds = 0, frequency = 0, amplitude = 0;
    } haptic;
};
