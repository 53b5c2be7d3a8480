#pragma once
// The VR tracker thread and its tracked-device table.
//
// The thread idles until tracking is enabled (an actor in the tracker capture mode). Then it waits
// for the runtime's processes (optionally starting the runtime every 20 s), connects, and from
// then on handles one runtime event and reads all device poses every 10 ms into a table of 64
// TrackerDeviceInfo records, one per tracked-device index. Everything else reads the table
// through the accessors below; as the network receiver's tracker service it answers for the
// trackers bound to suits.
//
// The runtime (VrRuntime) and the clock are injected; runTurn() runs one turn of the loop, so
// tests drive the states without the thread. A quit event of the runtime, or a failed connection
// step, shuts the runtime connection down; after a quit the thread waits for the runtime again.
//
// Threads:
//  - run() is the tracker thread; it alone writes the runtime's data into the table. Accessors
//    may be called from any thread (capture thread, pose thread, GUI thread). The table is
//    guarded by one mutex, taken once per accessor and once per writer pass, never nested.
//  - New-pose flags, the tracking flag and the run state are atomics outside the mutex.
//  - autoBoot / autoBootCmd are shared with the GUI thread under their own mutex.
//  - Log lines (process checks, automatic starts, banner) go to the log sink from any thread (by
//    default the network log, which the glove panel shows); connection and runtime-event lines go
//    to the console sink (by default the standard output).
//  - stop() (and the destructor) asks the loop to end, wakes its sleep and joins the thread.

#include "core/tables/TrackerDeviceInfo.h"
#include "devices/net/SuitTrackerService.h"
#include "platform/vr/VrRuntime.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class openvrtrack : public QThread, public SuitTrackerService
{
    Q_OBJECT
public:
    static constexpr int TableSize = 64;
    enum RunState { WaitForRuntime = 0, ConnectRuntime = 1, Tracking = 2 };

    using Clock = std::function<double()>;                  // milliseconds
    using LineSink = std::function<void(const QString&)>;  // one message

    // runtime: the backend (null: a simulated runtime without trackers); clock: null for the
    // program's clock (milliseconds since its first use). Reads SteamVR/autoBoot and
    // SteamVR/autoBootCmd and logs the banner.
    explicit openvrtrack(QObject* parent = nullptr, std::shared_ptr<VrRuntime> runtime = {}, Clock clock = {});
    ~openvrtrack() override;

    std::shared_ptr<VrRuntime> runtime() const { return m_runtime; }

    // --- Settings (any thread) ---
    void setAutoBoot(bool on);
    void setAutoBootCmd(const QString& command);
    bool autoBoot() const;
    QString autoBootCmd() const;
    void setTrackingEnabled(bool on) { m_trackingEnabled.store(on); }
    bool isTrackingEnabled() const { return m_trackingEnabled.load(); }
    int getRunState() const { return m_runState.load(); }
    // Where the action manifest is looked for: the executable's folder unless set (tests).
    void setManifestBaseDir(const std::string& folder);
    // Message outputs; null restores the default.
    void setLogSink(LineSink sink);
    void setConsoleSink(LineSink sink);

    // --- The loop ---
    // One turn; returns the milliseconds the loop sleeps after it (1000, or 10 while tracking).
    int runTurn();
    // Ends the loop (wakes its sleep) and waits for the thread.
    void stop();

    // --- The table (any thread) ---
    // count 1 .. 64: records 0 .. count - 1 copied in one critical section (with their new-pose
    // flags); otherwise nothing is copied and false returned.
    bool copyDeviceTable(TrackerDeviceInfo* destination, unsigned count) const;
    // The first record whose serial key (at most its first 12 characters) equals the text; -1
    // for none and always for an empty text.
    int findDeviceBySerial(const QString& serial) const override;
    // Aligned location: scale(position - origin), rotated by locationRotation (order 4). False,
    // output untouched, when the device is not connected with a valid pose.
    bool getAlignedLocation(int index, float position[3]) const override;
    bool getRawLocation(int index, float position[3]) const override;
    void setLocationOrigin(int index, const float origin[3]) override;
    void setLocationRotation(int index, const float degrees[3]) override;
    bool isDeviceConnected(int index) const override;
    unsigned int getBatteryPercent(int index) const override;
    QString getHardwareVersion(int index) const override;
    // w, x, y, z.
    void getQuaternion(int index, float wxyz[4]) const override;
    bool hasNewPose(int index) const override;
    void setNewPose(int index, bool value) override;
    void markAllNewPose();
    // Connected generic trackers.
    int countTrackers() const;

    // Quaternion (x, y, z, w) of a 3 x 4 pose matrix, as the table stores it.
    static void matrixToQuaternion(const VrMatrix34& m, float xyzw[4]);
    static void matrixToPosition(const VrMatrix34& m, float xyz[3]);
    // The serial key of a record: at most its first 12 bytes, up to the first zero, as Latin-1.
    static QString serialKey(const TrackerDeviceInfo& record);
    // The hardware version text of a record ("v" and the fourth of seven words, else the text).
    static QString hardwareVersionText(const TrackerDeviceInfo& record);

protected:
    void run() override;

private:
    void waitForRuntimeTurn();
    bool connectRuntime();
    void refreshDeviceList();
    void updatePoses();
    void pollRuntime();
    bool processEvent(const VrEvent& event);
    void releaseRuntime();
    void logMessage(const QString& text);
    void console(const char* format, ...);
    void logBanner();
    double now() const;
    void sleepMs(int ms);

    std::shared_ptr<VrRuntime> m_runtime;
    Clock m_clock;

    std::atomic<int> m_runState{WaitForRuntime};
    bool m_runtimeFound = false;
    double m_lastProcessCheckMs = 0.0;
    double m_lastAutoStartMs = 0.0;
    double m_processCheckPeriodMs = 1000.0;
    double m_autoStartPeriodMs = 20000.0;
    mutable std::mutex m_settingsMutex;
    bool m_autoBoot = false;
    QString m_autoBootCmd;
    std::atomic<bool> m_trackingEnabled{false};
    float m_axisScale[3] = {-1.0f, 1.0f, 1.0f};
    std::string m_manifestBaseDir;
    std::uint64_t m_actionSet = 0;
    std::uint64_t m_actions[6] = {};
    std::uint64_t m_inputSources[2] = {};
    bool m_headsetMissing = false;

    mutable std::mutex m_tableMutex;
    TrackerDeviceInfo m_table[TableSize];
    std::atomic<std::uint8_t> m_newPose[TableSize];
    double m_lastDeviceListRefreshMs = 0.0;
    double m_deviceListRefreshPeriodMs = 1000.0;

    // Scratch of the writer passes (tracker thread only), so a pass does not allocate.
    VrTrackedDevicePose m_poses[TableSize];
    std::int32_t m_activity[TableSize] = {};
    float m_battery[TableSize] = {};

    mutable std::mutex m_sinkMutex;
    LineSink m_logSink;
    LineSink m_consoleSink;

    std::atomic<bool> m_stop{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};
