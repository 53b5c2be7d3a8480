// The quit sequence of the main window: run once, from closing the window, Exit, a confirmed
// language or capture-mode change, or the destructor.
#include "shell/MotionSimple.h"

#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "devices/net/NetLog.h"
#include "devices/net/NetworkServices.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/ActorListDock.h"
#include "docks/CameraCaptureDock.h"
#include "export/ExportData.h"
#include "platform/zkusb.h"
#include "shell/CheckManager.h"
#include "shell/QuitSequence.h"
#include "shell/RemoteRecording.h"
#include "shell/ShellNetwork.h"
#include "shell/ShellScene.h"
#include "shell/StatusBarWidget.h"
#include "streaming/udpsocket.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "trackers/TrackerServices.h"
#include "widgets/ModalRunner.h"

#include <QApplication>
#include <QMessageBox>
#include <QDebug>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

void MotionSimple::buildQuitSequence()
{
    m_quit = std::make_unique<QuitSequence>();
    m_quit->setLogger([this](const QString& line) {
        if (m_runLog)
            m_runLog->appendLine(line);
    });
    m_quit->add(QStringLiteral("dock layout"), [this] { saveDockLayout(); });
    m_quit->add(QStringLiteral("gui timers"), [this] {
        // No request nor count-down starts a recording from now on.
        if (m_timeLine)
            m_timeLine->setStartGate({});
        m_remote.reset();
        m_firstShowTimer.stop();
        m_statusWidget->stopTimers();
        stopSceneRendering(m_centralView);
        if (m_checker) {
            m_checker->stopThread();
            delete m_checker;
            m_checker = nullptr;
        }
    });
    m_quit->add(QStringLiteral("camera"), [this] { m_camera->closeDevices(); });
    m_quit->add(QStringLiteral("export"), [this] {
        // The export loop reads the flag before every step and deletes its output on cancel.
        m_exporter->cancelExport();
    });
    m_quit->add(QStringLiteral("pose timer"), [] {
        if (GlobalContext* context = GlobalContext::existingInstance())
            context->getTimerMainThread()->stopThread();
    });
    m_quit->add(QStringLiteral("trackers"), [this] {
        // The tracker thread stops before the network it serves.
        m_statusWidget->setTrackerCounter({});
        m_trackers.reset();
    });
    m_quit->add(QStringLiteral("usb receiver"), [this] {
        // The receiver's thread hands frames to the network receiver: it stops first.
        m_usb->stop();
    });
    m_quit->add(QStringLiteral("network"), [this] {
        stopShellNetwork(m_network);
        if (GlobalContext* context = GlobalContext::existingInstance()) {
            context->setLlnet(nullptr);
            context->setLlnetcardmonitor(nullptr);
            context->setW9SuitMgr(nullptr);
        }
    });
    m_quit->add(QStringLiteral("recording"), [this] {
        // The recorder's own thread ends the takes and writes their trailers.
        if (m_recorderThread.isRunning())
            QMetaObject::invokeMethod(m_recorder, &AnimationRecordManage::stopRecording, Qt::BlockingQueuedConnection);
        else
            m_recorder->stopRecording();
    });
    m_quit->add(QStringLiteral("recorder thread"), [this] { m_quit->waitForThread(m_recorderThread, "recorder"); });
    m_quit->add(QStringLiteral("exporter thread"), [this] { m_quit->waitForThread(m_exporterThread, "exporter"); });
    m_quit->add(QStringLiteral("thread pool"), [this] {
        if (!QThreadPool::globalInstance()->waitForDone(QuitSequence::kJoinLimitMs))
            m_quit->log(QStringLiteral("quit: thread pool did not drain within 2000 ms"));
    });
    m_quit->add(QStringLiteral("replay stream"), [this] { m_replay->stopStreamClock(); });
    m_quit->add(QStringLiteral("actors"), [this] { m_actorList->releaseActors(); });
    m_quit->add(QStringLiteral("udp socket"), [this] { m_udp->stopSendLoop(); });
    m_quit->add(QStringLiteral("suit settings"), [this] { writeSuitSettingsBeforeExit(); });
}

// The suit settings are written while the window can still say that they could not be: the
// changes of this run are then lost, and the user learns it now, not at the next calibration.
void MotionSimple::writeSuitSettingsBeforeExit()
{
    w9SuitMgr* manager = m_network ? m_network->suitManager() : nullptr;
    if (!manager || manager->serializeSuitFile())
        return;
    const QString text = tr("套装设置无法写入 %1（%2），本次运行对套装设置的更改将丢失。")
                             .arg(manager->filePath(), manager->lastWriteError());
    m_quit->log(QStringLiteral("quit: ") + text);
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setButtonText(QMessageBox::Ok, tr("确定"));
    ModalRunner::run(box);
}

void MotionSimple::addQuitStep(const QString& name, std::function<void()> step)
{
    m_quit->insertBefore(QStringLiteral("actors"), name, std::move(step));
}

void MotionSimple::quitApplication()
{
    if (m_quitting || !m_quit)
        return;
    m_quitting = true;
    qApp->setProperty("isQuit", true);
    const bool clean = m_quit->run();
    if (!clean) {
        // A thread still runs over objects the destructors would free: end here.
        if (m_runLog)
            m_runLog->appendLine(QStringLiteral("quit: ending without cleanup"));
        std::fflush(nullptr);
        std::_Exit(0);
    }

    // Everything that used a thread has stopped: free the objects in order, the run log last.
    GlobalContext* context = GlobalContext::existingInstance();
    if (context) {
        context->setAnimationRecordManage(nullptr);
        context->setUdpSocket(nullptr);
        context->setExportData(nullptr);
        context->setAnimationReplay(nullptr);
        context->setMainView(nullptr);
        context->setViewerWidget(nullptr);
        context->setMotionSimple(nullptr);
        context->setDebugOutputLog(nullptr);
    }
    delete m_recorder;
    m_recorder = nullptr;
    delete m_exporter;
    m_exporter = nullptr;
    delete m_replay;
    m_replay = nullptr;
    delete m_udp;
    m_udp = nullptr;
    m_network.reset();
    m_quit->log(QStringLiteral("quit: context"));
    GlobalContext::release();
    m_quit->log(QStringLiteral("quit: done"));
    netLog().setRunLogWriter({});
    m_runLog.reset();
    QCoreApplication::exit(0);
}
