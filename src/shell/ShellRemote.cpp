#include "shell/ShellRemote.h"

#include "calibration/ui/CalibrationSound.h"
#include "core/ConfigWriteSession.h"
#include "core/FaultLog.h"
#include "core/tables/ResourcePaths.h"
#include "docks/TimeLineDock.h"
#include "shell/MotionSimple.h"
#include "shell/RemoteRecording.h"
#include "takes/AnimationRecordManage.h"
#include "ui_MotionSimple.h"

#include <QLabel>
#include <QShortcut>
#include <QStatusBar>

namespace {

constexpr int kMessageMs = 8000;

// The seconds left, large in the middle of the window.
QLabel* makeCountDownLabel(MotionSimple& window)
{
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("countDownLabel"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(72);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: rgba(160, 0, 0, 170); border-radius: 16px;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

void showCountDown(MotionSimple& window, QLabel* label, int seconds)
{
    if (seconds <= 0) {
        label->hide();
        return;
    }
    label->setText(QString::number(seconds));
    const QSize size(220, 160);
    label->setGeometry(QRect(window.rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
    label->show();
    label->raise();
    CalibrationSound::play(resourcePath(QStringLiteral("/Resources/sound/complete.wav")));
}

void reportPortFault(const QString& error)
{
    if (error.isEmpty())
        return;
    FaultReport fault;
    fault.key = QStringLiteral("port:remote");
    fault.subject = QObject::tr("远程控制端口无法绑定");
    fault.reason = error;
    fault.stillWorks = QObject::tr("窗口中的录制照常进行。");
    fault.action = QObject::tr("在 设置 → 选项 → 远程控制 中选择另一个端口。");
    reportFault(fault);
}

}  // namespace

std::unique_ptr<RemoteRecording> createRemoteRecording(MotionSimple& window)
{
    AnimationRecordManage* recorder = window.recorder();
    TimeLineDock* timeLine = window.timeLineDock();
    QLabel* label = makeCountDownLabel(window);
    RemoteRecording::Window hooks;
    hooks.isRecording = [recorder] { return recorder->isRecording(); };
    hooks.hasReadyActor = [recorder] { return recorder->hasReadyActor(); };
    hooks.startNow = [recorder, timeLine](const QString& name) {
        recorder->setTakeName(name);
        timeLine->startRecording();
    };
    hooks.stopNow = [&window] { window.onStopRecord(); };
    hooks.takeName = [recorder] { return recorder->takeName(); };
    hooks.showMessage = [&window](const QString& text) { window.statusBar()->showMessage(text, kMessageMs); };
    hooks.showCountDown = [&window, label](int seconds) { showCountDown(window, label, seconds); };
    auto remote = std::make_unique<RemoteRecording>(std::move(hooks));

    timeLine->setStartGate([r = remote.get()] { return r->takeOverWindowStart(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    escape->setEnabled(false);
    QObject::connect(escape, &QShortcut::activated, remote.get(), &RemoteRecording::cancelCountDown);
    // While counting down the stop entry cancels and the record entry waits.
    auto recordWasEnabled = std::make_shared<bool>(false);
    QObject::connect(remote.get(), &RemoteRecording::countDownRunning, &window,
                     [&window, escape, recordWasEnabled](bool running) {
                         Ui::MotionSimpleClass* ui = window.form();
                         escape->setEnabled(running);
                         if (running)
                             *recordWasEnabled = ui->RecordMotionAct->isEnabled();
                         ui->RecordMotionAct->setEnabled(running ? false : *recordWasEnabled);
                         ui->EndRecordAct->setEnabled(running);
                     });
    // The recorder says when takes start and end (queued: a length limit ends them in its thread).
    QObject::connect(recorder, &AnimationRecordManage::onStartRAWRecordSignal, remote.get(),
                     &RemoteRecording::recordingStarted, Qt::QueuedConnection);
    QObject::connect(recorder, &AnimationRecordManage::onEndRAWRecordSignal, remote.get(),
                     &RemoteRecording::recordingStopped, Qt::QueuedConnection);

    const auto settings = ConfigWriteSession::openForReading();
    QString error;
    remote->applySettings(RemoteSettings::load(*settings), &error);
    reportPortFault(error);
    return remote;
}
