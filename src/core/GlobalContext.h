#pragma once

#include "core/timerMainThread.h"

#include <QMap>
#include <mutex>
#include <QVariant>

#include <atomic>
#include <cstdint>

class QObject;
class QStatusBar;

class TimeLineDock;
class MainView;
class MotionSimple;
class ViewerWidget;
class ActorListDock;
class CameraCaptureDock;
class AddGloveToListDialog;
class KinematicsDock;
class UdpSocket;
class AnimationRecordToRaw;
class exportFileToFbx;
class AnimationRecordManage;
class ActorOperationsDock;
class AnimationReplay;
class ToolkitDraw;
class exportData;
class AnimationManagerDock;
class zkusb;
class DebugOutputLog;
class k2glovedock;
class llnet;
class llnetcardmonitor;
class w9SuitMgr;
class openvrtrack;

// The process-wide application context: a registry of the main objects, a few run-time values,
// per-actor pose-solve statistics, the application's multi-timer and a property bag of run-time
// settings.
//
// Lifetime: created by the first instance() call (normally the GUI thread at start-up; creation
// is serialised, so any thread may call it), which then starts the multi-timer thread; release()
// stops and joins that thread and deletes the context. The context never owns nor deletes the
// registered objects.
//
// Threads:
//  - Registry pointers, capture mode and language are stored atomically: any getter may be read
//    from any thread. Every registry entry may be null (e.g. in tests without a main window);
//    readers must cope with that.
//  - The three statistics maps are guarded by one mutex; every accessor holds it.
//  - The property bag, the status bar and the 3D refresh rate belong to the GUI thread.
class GlobalContext
{
public:
    static GlobalContext* instance();
    // Null when no context exists (does not create one).
    static GlobalContext* existingInstance();
    static void release();

    GlobalContext(const GlobalContext&) = delete;
    GlobalContext& operator=(const GlobalContext&) = delete;

#define KINO_CONTEXT_ENTRY(Type, Name)                                  \
public:                                                                 \
    void set##Name(Type* p) { m_##Name.store(p); }                      \
    Type* get##Name() const { return m_##Name.load(); }                 \
                                                                        \
private:                                                                \
    std::atomic<Type*> m_##Name{nullptr};

    KINO_CONTEXT_ENTRY(TimeLineDock, TimeLineDock)
    KINO_CONTEXT_ENTRY(MainView, MainView)
    KINO_CONTEXT_ENTRY(MotionSimple, MotionSimple)
    KINO_CONTEXT_ENTRY(ViewerWidget, ViewerWidget)
    KINO_CONTEXT_ENTRY(ActorListDock, ActorListDock)
    KINO_CONTEXT_ENTRY(CameraCaptureDock, CameraCaptureDock)
    KINO_CONTEXT_ENTRY(AddGloveToListDialog, AddGloveToListDialog)
    KINO_CONTEXT_ENTRY(KinematicsDock, KinematicsDock)
    KINO_CONTEXT_ENTRY(UdpSocket, UdpSocket)
    KINO_CONTEXT_ENTRY(AnimationRecordToRaw, AnimationRecordToRaw)
    KINO_CONTEXT_ENTRY(exportFileToFbx, ExportFileToFbx)
    KINO_CONTEXT_ENTRY(AnimationRecordManage, AnimationRecordManage)
    KINO_CONTEXT_ENTRY(ActorOperationsDock, ActorOperationsDock)
    KINO_CONTEXT_ENTRY(AnimationReplay, AnimationReplay)
    KINO_CONTEXT_ENTRY(ToolkitDraw, ToolkitDraw)
    KINO_CONTEXT_ENTRY(exportData, ExportData)
    KINO_CONTEXT_ENTRY(AnimationManagerDock, AnimationManagerDock)
    KINO_CONTEXT_ENTRY(zkusb, Zkusb)
    KINO_CONTEXT_ENTRY(DebugOutputLog, DebugOutputLog)
    KINO_CONTEXT_ENTRY(k2glovedock, K2glovedock)
    KINO_CONTEXT_ENTRY(llnet, Llnet)
    KINO_CONTEXT_ENTRY(llnetcardmonitor, Llnetcardmonitor)
    KINO_CONTEXT_ENTRY(w9SuitMgr, W9SuitMgr)
    KINO_CONTEXT_ENTRY(openvrtrack, OpenvrTracker)
#undef KINO_CONTEXT_ENTRY

public:
    // 0 = full body, 1 = glove figure (hands only).
    void setCaptureMode(int mode) { m_captureMode.store(mode); }
    int getCaptureMode() const { return m_captureMode.load(); }
    // 0 = Chinese, 1 = English, 2 = Japanese.
    void setLanguage(int language) { m_language.store(language); }
    int getLanguage() const { return m_language.load(); }

    // The application's multi-timer; its default entry (getDefaultTimerId) is the 10 ms pose clock.
    timerMainThread* getTimerMainThread() { return &m_timer; }

    void setStatusBar(QStatusBar* bar) { m_statusBar = bar; }
    QStatusBar* getStatusBar() const { return m_statusBar; }

    // Property bag (GUI thread): QObject dynamic properties under their settings key names.
    bool setProperty(const char* key, const QVariant& value);
    QVariant property(const char* key) const;
    // Reads "NetUDP/isBrodcast", "NetUDP/brodcastPort" and "ActorConfig/WaitTime" into the bag.
    // The longest calibration wait, in seconds: above it the device calibration command's 16-bit
    // total period (prepare + wait + 3 s) would wrap. The settings dialog accepts 1 to this.
    static constexpr int MaxCalibrationWaitSeconds = 59;
    void loadSettings();

    // Per-actor statistics keyed by suit number (any thread).
    void setSolveTimeMs(uint32_t actorKey, float timeMs);
    void addTotalFrame(uint32_t actorKey);
    void addTimeoutFrame(uint32_t actorKey);
    // Values of the smallest suit number; 0 when no actor reported yet.
    float getSolveTimeMs() const;
    int64_t getTotalFrameCount() const;
    int64_t getTimeoutFrameCount() const;
    QMap<uint32_t, float> getSolveTimeMap() const;
    QMap<uint32_t, int64_t> getTotalFrameMap() const;
    QMap<uint32_t, int64_t> getTimeoutFrameMap() const;

    float getSolveRateHz() const { return m_solveRateHz; }
    void set3DRefreshRate(int rate) { m_refreshRate3D = rate; }
    int get3DRefreshRate() const { return m_refreshRate3D; }

private:
    GlobalContext();
    ~GlobalContext();

    std::atomic<int> m_captureMode{0};
    std::atomic<int> m_language{0};
    timerMainThread m_timer;
    QObject* m_propertyBag = nullptr;
    QStatusBar* m_statusBar = nullptr;
    mutable std::mutex m_statsMutex;
    QMap<uint32_t, int64_t> m_totalFrames;
    QMap<uint32_t, int64_t> m_timeoutFrames;
    QMap<uint32_t, float> m_solveTimes;
    float m_solveRateHz = 100.0f;
    int m_refreshRate3D = 0;
};
