/*
 * Runs the thread that connects to a VR runtime, polls it and publishes the result as a table of
 * devices. Each runTurn() does one step of a small state machine (wait for the runtime, connect,
 * track) and returns how long to sleep. While tracking, the runtime is read into locals and
 * scratch arrays first, and the table is then updated under m_tableMutex, which the readers below
 * also take. The new-pose flags are separate atomics. A quit event clears the connection marks and
 * sends the machine back to waiting.
 */
#include "trackers/openvrtrack.h"

#include "core/ConfigReadWrite.h"
#include "core/QuatConvert.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/NetLog.h"
#include "platform/PerformanceCounter.h"
#include "platform/vr/SimulatedVrRuntime.h"
#include "trackers/VrPaths.h"

#include <osg/Quat>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSerialFieldBytes = 13;
// The runtime copies what fits and reports a property's full length, so the serial buffer needs
// only what the record's field keeps.
constexpr int kSerialBufferBytes = kSerialFieldBytes + 1;
constexpr int kRevisionBufferBytes = 128;
// The look-up key is one character shorter than the 13 the record's field can hold; serialKeyText
// applies this limit.
constexpr int kSerialKeyBytes = 12;

const char* const kActionSetName = "/actions/demo";
const char* const kActionNames[6] = {"/actions/demo/in/Hand_Left", "/actions/demo/in/Hand_Right",
                                     "/actions/demo/in/AnalogInput", "/actions/demo/in/HideCubes",
                                     "/actions/demo/in/TouchAction", "/actions/demo/in/ClickAction"};
const char* const kInputSourceNames[2] = {"/user/hand/left", "/user/hand/right"};

// Milliseconds since the first call in the process.
double processMilliseconds()
{
    // The static is set on the first call, before the second clock reading, so the first result is
    // about 0 and later ones count from there.
    static const double origin = perfCounterMs();
    return perfCounterMs() - origin;
}

bool validIndex(int index)
{
    // Guards the fixed-size table and flag arrays; the indexed accessors below call it before
    // touching them.
    return index >= 0 && index < openvrtrack::TableSize;
}

bool allFinite(const VrMatrix34& m)
{
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

// A record's serial key (see openvrtrack::serialKey) read in place: readers look their tracker
// up every frame, under the table's lock, and compare without making a string.
QLatin1String serialKeyText(const TrackerDeviceInfo& record)
{
    const char* const begin = record.serial;
    // The result points into the record and owns nothing, so it may be used only while the record
    // exists and, for a table entry, while the lock is held. The search stops at the first zero or
    // after 12 characters, so an unterminated field is not overrun.
    return QLatin1String(begin, int(std::find(begin, begin + kSerialKeyBytes, '\0') - begin));
}

// A pose matrix whose rotation part is a rotation (the runtime's zero matrix is not).
bool isRotationPose(const VrMatrix34& p)
{
    if (!allFinite(p))
        return false;
    const auto& m = p.m;
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    // A rotation has determinant 1; the band leaves room for rounding and excludes the zero matrix
    // (0) and mirrored axes (-1). A uniform scale of 1.1 gives 1.331 and still passes, 1.2 gives
    // 1.728 and does not.
    return det > 0.5 && det < 1.5;
}

}  // namespace

openvrtrack::openvrtrack(QObject* parent, std::shared_ptr<VrRuntime> runtime, Clock clock)
    : QThread(parent), m_runtime(std::move(runtime)), m_clock(std::move(clock))
{
    // Without a runtime, a simulated one with no trackers and no running processes takes its
    // place, so m_runtime is never null and the rest of the class uses it unchecked.
    if (!m_runtime) {
        auto idle = std::make_shared<SimulatedVrRuntime>(0);
        idle->setProcessesRunning(false);
        m_runtime = idle;
    }
    for (auto& flag : m_newPose)
        flag.store(0);
    logBanner();
    ConfigReadWrite config;
    m_autoBoot = config.getSteamVRAutoBoot();
    m_autoBootCmd = config.getSteamVRAutoBootCmd();
}

openvrtrack::~openvrtrack()
{
    // The thread must have ended before the runtime is shut down, since it calls the runtime
    // without a lock.
    stop();
    if (m_runState.load() == Tracking)
        m_runtime->shutdown();
}

// ------------------------------------------------------------------ settings

void openvrtrack::setAutoBoot(bool on)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_autoBoot = on;
}

void openvrtrack::setAutoBootCmd(const QString& command)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_autoBootCmd = command;
}

bool openvrtrack::autoBoot() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_autoBoot;
}

QString openvrtrack::autoBootCmd() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_autoBootCmd;
}

void openvrtrack::setManifestBaseDir(const std::string& folder)
{
    // This is written without a lock and read by the tracker thread in connectRuntime, so it has
    // to be set before the thread starts.
    m_manifestBaseDir = folder;
}

void openvrtrack::setLogSink(LineSink sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_logSink = std::move(sink);
}

void openvrtrack::setConsoleSink(LineSink sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_consoleSink = std::move(sink);
}

void openvrtrack::logMessage(const QString& text)
{
    // The sink runs with m_sinkMutex held. It must not call logMessage, console or the sink
    // setters, which would lock the same mutex again on the same thread.
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_logSink)
        m_logSink(text);
    else
        netLog().append(0, text);
}

void openvrtrack::console(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 1023 characters and still terminates it, so a very long manifest
    // path shortens the message and does no more.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_consoleSink) {
        m_consoleSink(QString::fromLocal8Bit(buffer));
    } else {
        std::fputs(buffer, stdout);
        std::fflush(stdout);
    }
}

void openvrtrack::logBanner()
{
    logMessage(QStringLiteral("\nopenvr v1.7 (2021)\nUsing openvr 1.14.15\n"));
}

double openvrtrack::now() const
{
    // A clock passed to the constructor replaces the process clock. It must return milliseconds,
    // because the check, start and refresh periods are compared with its differences.
    return m_clock ? m_clock() : processMilliseconds();
}

// ------------------------------------------------------------------ loop

void openvrtrack::run()
{
    while (!m_stop.load())
        sleepMs(runTurn());
}

void openvrtrack::sleepMs(int ms)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // The predicate ends the sleep as soon as m_stop is set, and also when it was set before the
    // wait began, so stopping need not sit out a 1000 ms pause.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void openvrtrack::stop()
{
    {
        // The flag is set under the wake mutex so that it cannot change between sleepMs testing it
        // and going to sleep; the notification would otherwise be missed.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    requestInterruption();
    // The thread must not wait for itself, so a stop() from within it only sets the flag, and
    // run() ends after the current turn.
    if (isRunning() && QThread::currentThread() != this)
        wait();
}

int openvrtrack::runTurn()
{
    // While tracking is switched off the runtime is not touched and the state is kept. The table
    // keeps its last values, and polling resumes where it left off within about a second.
    if (!m_trackingEnabled.load())
        return 1000;
    switch (m_runState.load()) {
    case WaitForRuntime:
        waitForRuntimeTurn();
        return 1000;
    case ConnectRuntime:
        if (connectRuntime()) {
            // The device list is filled before the state becomes Tracking, so the first poses are
            // published beside serials already read. Recording the time keeps updatePoses from
            // reading the list again at once.
            refreshDeviceList();
            m_lastDeviceListRefreshMs = now();
            m_runState.store(Tracking);
        } else {
            // A failed attempt leaves the state at ConnectRuntime, so connecting is tried again a
            // second later without another process check.
            m_runtime->shutdown();  // the next attempt connects afresh
        }
        return 1000;
    default:
        pollRuntime();
        return 10;
    }
}

void openvrtrack::waitForRuntimeTurn()
{
    const double t = now();
    // Turns come about every second, but the process check and its log lines run only after more
    // than m_processCheckPeriodMs since the last check.
    if (t - m_lastProcessCheckMs <= m_processCheckPeriodMs)
        return;
    // Without runtime processes there is no monitor to look for: one true answer from
    // isProcessRunning is enough. NetworkVrRuntime gives it when its data is fresh.
    if (!m_runtime->hasRuntimeProcesses()) {
        // Another source feeds the runtime: wait for it silently, never start a runtime for it.
        if (m_runtime->isProcessRunning(VrRuntime::ServerProcessName))
            m_runtimeFound = true;
        if (m_runtimeFound)
            m_runState.store(ConnectRuntime);
        m_lastProcessCheckMs = t;
        return;
    }
    const bool monitor = m_runtime->isProcessRunning(VrRuntime::MonitorProcessName);
    const bool server = m_runtime->isProcessRunning(VrRuntime::ServerProcessName);
    const QString monitorName = QString::fromLatin1(VrRuntime::MonitorProcessName);
    const QString serverName = QString::fromLatin1(VrRuntime::ServerProcessName);
    logMessage(monitor ? monitorName + QStringLiteral(" is running.")
                       : monitorName + QStringLiteral(" is not running, please start SteamVR manually."));
    logMessage(server ? serverName + QStringLiteral(" is running.")
                      : serverName + QStringLiteral(" is not running, please start SteamVR manually."));
    if (monitor && server)
        m_runtimeFound = true;
    // Once set, m_runtimeFound stays set until a quit event clears it in pollRuntime.
    if (m_runtimeFound) {
        m_runState.store(ConnectRuntime);
    } else {
        bool boot = false;
        QString command;
        {
            // The settings are copied so that the mutex is not held while the command is logged
            // and run.
            std::lock_guard<std::mutex> lock(m_settingsMutex);
            boot = m_autoBoot;
            command = m_autoBootCmd;
        }
        // Attempts are spaced by their own period, so the command is not repeated at each process
        // check while a runtime is still starting up.
        if (boot && t - m_lastAutoStartMs > m_autoStartPeriodMs) {
            logMessage(QStringLiteral("Try auto start SteamVR execute command ") + command);
            m_runtime->startRuntime(command);
            m_lastAutoStartMs = t;
        }
    }
    m_lastProcessCheckMs = t;
}

bool openvrtrack::connectRuntime()
{
    const int error = m_runtime->init(VrApplicationType::Background);
    if (error != VrInitError::None) {
        console("Unable to init VR runtime: %s", m_runtime->initErrorText(error).c_str());
        return false;
    }
    if (!m_runtime->hasCompositor()) {
        console("Compositor initialization failed. See log file for details\n");
        console("%s - Failed to initialize VR Compositor!", "openvrtrack::ConnectOpenVR");
        return false;
    }
    console("Successfully initialized VR Compositor\n");

    // If the executable path cannot be read, base is empty. A relative manifest path then resolves
    // to an empty text, and the existence test below ends the attempt.
    const std::string base = m_manifestBaseDir.empty() ? pathStripFileName(executablePath()) : m_manifestBaseDir;
    const std::string manifest = pathMakeAbsolute(resourcePath8(VrActionManifestPath), base);
    if (!fileExists(manifest)) {
        console("\nFatal Error: Manifest file does not exist. Tried to load:\n%s\n\n", manifest.c_str());
        return false;
    }
    // From here on errors are only printed. The table is filled from device properties and poses,
    // not from actions, so a missing handle does not prevent the connection.
    int e = m_runtime->setActionManifestPath(manifest);
    if (e != VrInputError::None)
        console("Error: Unable to set manifest path: %d\n", e);
    else
        console("Successfully using manifest path: %s\n", manifest.c_str());

    e = m_runtime->getActionSetHandle(kActionSetName, m_actionSet);
    if (e != VrInputError::None)
        console("Error: Unable to get action set handle: %d\n", e);
    else
        console("Successfully got %s action set handle: %d\n", kActionSetName, int(m_actionSet));
    for (int i = 0; i < 6; ++i) {
        e = m_runtime->getActionHandle(kActionNames[i], m_actions[i]);
        if (e != VrInputError::None)
            console("Error: Unable to get action handle: %d\n", e);
        else
            console("Successfully got %s handle: %d\n", kActionNames[i], int(m_actions[i]));
    }
    for (int i = 0; i < 2; ++i) {
        e = m_runtime->getInputSourceHandle(kInputSourceNames[i], m_inputSources[i]);
        if (e != VrInputError::None)
            console("Error: Unable to get input handle: %d\n", e);
        else
            console("Successfully got %s input handle: %d\n", kInputSourceNames[i], int(m_inputSources[i]));
    }
    return true;
}

void openvrtrack::refreshDeviceList()
{
    struct Entry
    {
        bool connected = false;
        std::int32_t deviceClass = 0;
        std::uint32_t serialLength = 0;
        char serial[kSerialBufferBytes];
        std::uint32_t revisionLength = 0;
        char revision[kRevisionBufferBytes];
        std::uint64_t firmware = 0;
    };
    // All runtime calls are made into this local array before the lock is taken, so readers do not
    // wait for the runtime.
    Entry entries[TableSize];
    for (int i = 0; i < TableSize; ++i) {
        Entry& e = entries[i];
        const auto index = std::uint32_t(i);
        e.connected = m_runtime->isTrackedDeviceConnected(index);
        // A device that is not connected is skipped in both loops. Its record keeps the last
        // serial, revision and firmware, and the unset buffers of its entry are not read.
        if (!e.connected)
            continue;
        e.deviceClass = m_runtime->getTrackedDeviceClass(index);
        std::memset(e.serial, 0, sizeof e.serial);
        e.serialLength = m_runtime->getStringTrackedDeviceProperty(index, VrPropSerialNumber, e.serial,
                                                                   sizeof e.serial);
        std::memset(e.revision, 0, sizeof e.revision);
        // The returned length may exceed what the buffer holds, so it is capped at 127 before it
        // serves as a copy length below.
        e.revisionLength = std::min<std::uint32_t>(
            m_runtime->getStringTrackedDeviceProperty(index, VrPropHardwareRevision, e.revision, sizeof e.revision),
            kRevisionBufferBytes - 1);
        e.firmware = m_runtime->getUint64TrackedDeviceProperty(index, VrPropFirmwareVersion);
    }
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (int i = 0; i < TableSize; ++i) {
        const Entry& e = entries[i];
        if (!e.connected)
            continue;
        TrackerDeviceInfo& r = m_table[i];
        r.deviceClass = e.deviceClass;
        // The field holds 13 characters; a longer serial is cut, its reported length kept.
        r.serialLength = std::int32_t(std::min<std::uint32_t>(e.serialLength, 0x7fffffff));
        std::memset(r.serial, 0, sizeof r.serial);
        // The copy length is the smallest of the reported length and 13. A 20-character serial
        // arrives as 13 characters in the 14-byte buffer; 13 are copied and serialLength says 20.
        std::memcpy(r.serial, e.serial,
                    std::min<std::size_t>({e.serialLength, std::size_t(kSerialFieldBytes), sizeof e.serial - 1}));
        r.hardwareRevisionLength = std::int32_t(e.revisionLength);
        std::memset(r.hardwareRevision, 0, sizeof r.hardwareRevision);
        std::memcpy(r.hardwareRevision, e.revision, e.revisionLength);
        r.firmwareVersion = e.firmware;
    }
}

void openvrtrack::updatePoses()
{
    const double t = now();
    if (t - m_lastDeviceListRefreshMs > m_deviceListRefreshPeriodMs) {
        // Identity fields change only at these refreshes, while poses change on each call. A
        // device that connects in between can show its pose before its own serial is in the table.
        refreshDeviceList();
        m_lastDeviceListRefreshMs = t;
    }
    // m_poses, m_activity and m_battery are filled without the table lock; the values reach
    // readers through the records written below.
    m_runtime->getDeviceToAbsoluteTrackingPose(VrTrackingOrigin::Seated, 0.0f, m_poses, TableSize);
    for (int i = 0; i < TableSize; ++i) {
        m_activity[i] = m_runtime->getTrackedDeviceActivityLevel(std::uint32_t(i));
        m_battery[i] = m_runtime->getFloatTrackedDeviceProperty(std::uint32_t(i), VrPropBatteryPercentage);
    }
    // Remembers which poses were valid so that the flags can be set after the lock is released. A
    // reader that sees a flag then finds the matching pose already in the table.
    bool fresh[TableSize];
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        for (int i = 0; i < TableSize; ++i) {
            const VrTrackedDevicePose& p = m_poses[i];
            TrackerDeviceInfo& r = m_table[i];
            // The matrix is tested as well as the runtime's own flags, because a zero or
            // non-finite matrix would give a meaningless quaternion. When the test fails, the
            // record keeps its last position and angles, and poseValid tells readers not to use
            // them.
            const bool valid = p.poseIsValid && p.deviceIsConnected && isRotationPose(p.deviceToAbsoluteTracking);
            if (valid) {
                float xyz[3], q[4];
                matrixToPosition(p.deviceToAbsoluteTracking, xyz);
                std::memcpy(r.position, xyz, sizeof xyz);
                matrixToQuaternion(p.deviceToAbsoluteTracking, q);
                r.quatX = q[0];
                r.quatY = q[1];
                r.quatZ = q[2];
                r.quatW = q[3];
                // The angles follow the record's own rotation order, so they are worked out anew
                // from the quaternion each time.
                const osg::Vec3f e = QuatConvert::quatToEuler(osg::Quat(q[0], q[1], q[2], q[3]),
                                                              unsigned(r.rotationOrder));
                const float euler[3] = {e.x(), e.y(), e.z()};
                std::memcpy(r.euler, euler, sizeof euler);
            }
            r.activityLevel = m_activity[i];
            r.trackingResult = p.trackingResult;
            r.poseValid = valid ? 1 : 0;
            r.connected = p.deviceIsConnected ? 1 : 0;
            const float battery = m_battery[i];
            // A non-finite battery value becomes 0 and others are held to 0..1, so
            // getBatteryPercent stays within 0 to 100.
            r.battery = std::isfinite(battery) ? std::clamp(battery, 0.0f, 1.0f) : 0.0f;
            fresh[i] = valid;
        }
    }
    // Only poses that are there to take are flagged new.
    for (int i = 0; i < TableSize; ++i)
        m_newPose[i].store(fresh[i] ? 1 : 0);
}

void openvrtrack::pollRuntime()
{
    if (m_runtime->requiresHeadset() && !m_runtime->isTrackedDeviceConnected(VrHeadsetIndex)) {
        // The message is printed once per loss: the flag suppresses it on later turns and is reset
        // when the headset is back.
        if (!m_headsetMissing)
            console("(OpenVR) HMD Not Connected\n");
        m_headsetMissing = true;
        return;
    }
    m_headsetMissing = false;
    VrEvent event;
    // At most one event is taken per turn, so with 10 ms turns a burst of events is spread over
    // several turns. Only a false result from processEvent ends the connection.
    if (m_runtime->pollNextEvent(event) && !processEvent(event)) {
        console("\n\n(OpenVR) service quit?\n");
        releaseRuntime();
        // Clearing this makes waitForRuntimeTurn look for the runtime again instead of connecting
        // straight away.
        m_runtimeFound = false;
        m_runState.store(WaitForRuntime);
        return;
    }
    updatePoses();
}

void openvrtrack::releaseRuntime()
{
    m_runtime->shutdown();
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        // Only the connection marks are cleared. Serials and calibration stay, so a tracker that
        // returns at the same index keeps its location origin and rotation.
        for (TrackerDeviceInfo& r : m_table) {
            r.connected = 0;
            r.poseValid = 0;
        }
    }
    for (auto& flag : m_newPose)
        flag.store(0);
}

bool openvrtrack::processEvent(const VrEvent& event)
{
    const unsigned device = event.trackedDeviceIndex;
    // Events of device 0 end here without a log line and count as handled, whatever their type.
    if (device == 0)
        return true;
    switch (event.eventType) {
    case 100: console("(OpenVR) Device : %d attached\n", device); break;
    case 101: console("(OpenVR) Device : %d detached\n", device); break;
    case 102: console("(OpenVR) Device : %d updated\n", device); break;
    case 103: console("(OpenVR) TrackedDeviceUserInteractionStarted: %d\n", device); break;
    case 104: console("(OpenVR) Event: Tracked Device User Interaction Ended Device: %d\n", device); break;
    case 106: console("(OpenVR) Event: Enter StandbyMode: %d\n", device); break;
    case 107: console("(OpenVR) Event: Leave StandbyMode: %d\n", device); break;
    case 108: console("(OpenVR) TrackedDeviceRoleChanged: %d\n", device); break;
    case 111: console("(OpenVR) Event: Property Changed Device: %d\n", device); break;
    case 200:
        console("(OpenVR) Event: Press Device: %d\n", device);
        console("(OpenVR) controller button: %d\n", int(event.controller.button));
        break;
    case 201: console("(OpenVR) Event: Release Device: %d\n", device); break;
    case 202: console("(OpenVR) Event: Touch Device: %d\n", device); break;
    case 203: console("(OpenVR) Event: Untouch Device: %d\n", device); break;
    case 402: console("(OpenVR) Compositor: Firmware Requires Update\n"); break;
    case 404: {
        console("(OpenVR) Event: Scene Application Changed\n");
        console("(OpenVR) old pid: %d new pid: %d\n", int(event.process.previousPid), int(event.process.currentPid));
        const std::uint32_t pid = m_runtime->getCurrentSceneProcessId();
        console("(OpenVR) vr::VRApplications()->GetCurrentSceneProcessId() pid: %d\n", int(pid));
        char appKey[128] = {};
        m_runtime->getApplicationKeyByProcessId(pid, appKey, sizeof appKey);
        appKey[sizeof appKey - 1] = '\0';
        console("(OpenVR) vr::VRApplications()->GetApplicationKeyByProcessId() key: %s\n", appKey);
        break;
    }
    case 405:
        console("(OpenVR) Event: Scene Focus Changed\n");
        console("(OpenVR) old pid: %d new pid: %d\n", int(event.process.previousPid), int(event.process.currentPid));
        break;
    case 409: console("(OpenVR) Compositor: Message Overlay Shared State Init Failure\n"); break;
    case 412: console("(OpenVR) Compositor: Settings Interface Is Null\n"); break;
    case 502: console("(OpenVR) Dashboard activated\n"); break;
    case 503: console("(OpenVR) Dashboard deactivated\n"); break;
    // This code and the next two are the ones that return false, which makes pollRuntime release
    // the runtime and go back to waiting.
    case 700: console("(OpenVR) VREvent_Quit\n"); return false;
    case 701: console("(OpenVR) VREvent_ProcessQuit\n"); return false;
    case 703: console("(OpenVR) QuitAcknowledged\n"); return false;
    case 800: console("(OpenVR) Chaperone data has changed\n"); break;
    case 801: console("(OpenVR) Chaperone universe has changed\n"); break;
    case 803: console("(OpenVR) Chaperone settings have changed\n"); break;
    case 900: console("(OpenVR) Event: Status Update: %d\n", device); break;
    case 1306: console("(OpenVR) Event: A process was connected\n"); break;
    case 1307: console("(OpenVR) Event: A process was disconnected\n"); break;
    case 1415: console("(OpenVR) Compositor: Application Not Responding\n"); break;
    case 1416: console("(OpenVR) Compositor: Application Resumed\n"); break;
    case 1700:
        console("(OpenVR) Event: Input: Haptic Vibration. Component Handle: %d Container Handle: %d Duration: %f "
                "Amplitude: %f Frequency: %f\n",
                int(event.haptic.componentHandle), int(event.haptic.containerHandle),
                double(event.haptic.durationSeconds), double(event.haptic.amplitude), double(event.haptic.frequency));
        break;
    case 1701: console("(OpenVR) Event: Input: Binding Load Failed\n"); break;
    case 1702: console("(OpenVR) Event: Input: Binding Load Successful\n"); break;
    case 1703: console("(OpenVR) Event: Input: Action Manifest Reloaded\n"); break;
    default: console("(OpenVR) Unmanaged Event: %d Device: %d\n", int(event.eventType), device); break;
    }
    return true;
}

// ------------------------------------------------------------------ table

bool openvrtrack::copyDeviceTable(TrackerDeviceInfo* destination, unsigned count) const
{
    // A count above the table size is refused as a whole instead of being cut, and the destination
    // is then left untouched.
    if (!destination || count == 0 || count > unsigned(TableSize))
        return false;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (unsigned i = 0; i < count; ++i) {
        destination[i] = m_table[i];
        // The flag is kept in an atomic outside the record, so it is filled into the copy here.
        destination[i].newPose = m_newPose[i].load();
    }
    return true;
}

QString openvrtrack::serialKey(const TrackerDeviceInfo& record)
{
    // Makes a string that owns its text, so it can be kept after the record has changed or gone.
    return QString(serialKeyText(record));
}

int openvrtrack::findDeviceBySerial(const QString& serial) const
{
    if (serial.isEmpty())
        return -1;  // an empty binding never names a device
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // The key has at most 12 characters, so a longer text never matches; bindings should hold what
    // serialKey returns. The lowest index wins among equal serials, and a disconnected device is
    // still found because its serial stays in the table.
    for (int i = 0; i < TableSize; ++i)
        if (serial == serialKeyText(m_table[i]))
            return i;
    return -1;
}

bool openvrtrack::getAlignedLocation(int index, float position[3]) const
{
    if (!validIndex(index))
        return false;
    float d[3], rotation[3];
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        const TrackerDeviceInfo& r = m_table[index];
        // position is written only on success, so a caller must test the result before using it.
        if (!r.connected || !r.poseValid)
            return false;
        float p[3], origin[3];
        std::memcpy(p, r.position, sizeof p);
        std::memcpy(origin, r.locationOrigin, sizeof origin);
        std::memcpy(rotation, r.locationRotation, sizeof rotation);
        // The origin is a raw location (taken at the calibration spot): subtract it, then scale.
        for (int k = 0; k < 3; ++k)
            d[k] = m_axisScale[k] * (p[k] - origin[k]);
    }
    // The conversion and rotation need only the local copies, so they run after the lock is
    // released.
    const osg::Vec4f q = QuatConvert::eulerToQuat(rotation[0], rotation[1], rotation[2], 4);
    // The components are reordered from x, y, z, w to the w-first order this array uses.
    const float wxyz[4] = {q.w(), q.x(), q.y(), q.z()};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    rotateAndTranslate(wxyz, zero, d, position);
    return true;
}

bool openvrtrack::getRawLocation(int index, float position[3]) const
{
    if (!validIndex(index))
        return false;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const TrackerDeviceInfo& r = m_table[index];
    if (!r.connected || !r.poseValid)
        return false;
    std::memcpy(position, r.position, 3 * sizeof(float));
    return true;
}

void openvrtrack::setLocationOrigin(int index, const float origin[3])
{
    if (!validIndex(index))
        return;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // The origin has to be in raw units, as getRawLocation returns them, because
    // getAlignedLocation subtracts it before scaling. The periodic updates do not write this
    // field, so it lasts until it is set again.
    std::memcpy(m_table[index].locationOrigin, origin, 3 * sizeof(float));
}

void openvrtrack::setLocationRotation(int index, const float degrees[3])
{
    if (!validIndex(index))
        return;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    std::memcpy(m_table[index].locationRotation, degrees, 3 * sizeof(float));
}

bool openvrtrack::isDeviceConnected(int index) const
{
    if (!validIndex(index))
        return false;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_table[index].connected != 0;
}

unsigned int openvrtrack::getBatteryPercent(int index) const
{
    if (!validIndex(index))
        return 0;
    float battery = 0.0f;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        battery = m_table[index].battery;
    }
    const float percent = battery * 100.0f;
    // The fraction is dropped, not rounded: 0.876 gives 87. The test comes first because
    // converting a negative or non-finite float to unsigned is undefined.
    return std::isfinite(percent) && percent > 0.0f ? static_cast<unsigned int>(percent) : 0u;
}

QString openvrtrack::hardwareVersionText(const TrackerDeviceInfo& record)
{
    char text[sizeof record.hardwareRevision + 1] = {};
    std::memcpy(text, record.hardwareRevision, sizeof record.hardwareRevision);
    const QString revision = QString::fromLocal8Bit(text);
    // Empty parts are kept, so two blanks in a row count as an extra part. Exactly seven parts
    // select the fourth: "a b c 1.2 d e f" gives "v1.2"; any other count returns the whole text.
    const QStringList parts = revision.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return parts.size() == 7 ? QStringLiteral("v") + parts[3] : revision;
}

QString openvrtrack::getHardwareVersion(int index) const
{
    if (!validIndex(index))
        return QString();
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // The static helper takes no lock itself, so it can be called with the table lock held.
    return hardwareVersionText(m_table[index]);
}

void openvrtrack::getQuaternion(int index, float wxyz[4]) const
{
    // For an invalid index wxyz is left as it was. For a valid one the last stored rotation is
    // returned even when the pose is no longer valid.
    if (!validIndex(index))
        return;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const TrackerDeviceInfo& r = m_table[index];
    wxyz[0] = r.quatW;
    wxyz[1] = r.quatX;
    wxyz[2] = r.quatY;
    wxyz[3] = r.quatZ;
}

bool openvrtrack::hasNewPose(int index) const
{
    // The flags are atomics, so they can be tested without waiting for the table lock.
    return validIndex(index) && m_newPose[index].load() != 0;
}

void openvrtrack::setNewPose(int index, bool value)
{
    if (validIndex(index))
        m_newPose[index].store(value ? 1 : 0);
}

void openvrtrack::markAllNewPose()
{
    for (auto& flag : m_newPose)
        flag.store(1);
}

int openvrtrack::countTrackers() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    int n = 0;
    for (const TrackerDeviceInfo& r : m_table)
        if (r.deviceClass == VrClassGenericTracker && r.connected)
            ++n;
    return n;
}

void openvrtrack::matrixToPosition(const VrMatrix34& m, float xyz[3])
{
    xyz[0] = m.m[0][3];
    xyz[1] = m.m[1][3];
    xyz[2] = m.m[2][3];
}

void openvrtrack::matrixToQuaternion(const VrMatrix34& p, float xyzw[4])
{
    const auto& m = p.m;
    const double m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
    // The diagonal gives the size of each component, and max() keeps a rounding error just below
    // zero from turning the root into NaN. w is never negative here.
    const double w = std::sqrt(std::max(0.0, 1.0 + m00 + m11 + m22)) / 2.0;
    double x = std::sqrt(std::max(0.0, 1.0 + m00 - m11 - m22)) / 2.0;
    double y = std::sqrt(std::max(0.0, 1.0 - m00 + m11 - m22)) / 2.0;
    double z = std::sqrt(std::max(0.0, 1.0 - m00 - m11 + m22)) / 2.0;
    // The signs come from differences of mirrored off-diagonal entries. For 90 degrees about z,
    // m[1][0] = 1 and m[0][1] = -1, so z = sqrt(2) / 2 = 0.707 with a plus sign, w is 0.707, and x
    // and y are 0.
    x = std::copysign(x, double(m[2][1]) - double(m[1][2]));
    y = std::copysign(y, double(m[0][2]) - double(m[2][0]));
    z = std::copysign(z, double(m[1][0]) - double(m[0][1]));
    xyzw[0] = float(x);
    xyzw[1] = float(y);
    xyzw[2] = float(z);
    xyzw[3] = float(w);
}
