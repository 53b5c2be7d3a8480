/*
 * Builds the RemoteRecording of the main window and joins it to the recorder, the time line and
 * the record and stop entries. Its requests go out through a set of callbacks, the hooks; its
 * countDownRunning signal and the recorder's signals keep the entries, the Escape key and both
 * objects in step. The callbacks hold plain pointers and references to the window, recorder, time
 * line and label, so these must outlive every call made through the returned object.
 */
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

#include <QFileInfo>
#include <QAction>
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
    // Clicks reach whatever lies beneath the number, so the window stays usable during a
    // count-down.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

void showCountDown(MotionSimple& window, QLabel* label, int seconds)
{
    // Zero or less ends the display, without a sound.
    if (seconds <= 0) {
        label->hide();
        return;
    }
    label->setText(QString::number(seconds));
    const QSize size(220, 160);
    // No layout places the label, so it is centred anew on each call: in a 1000 x 700 window the
    // centre is (499, 349), and taking off (110, 80) puts its corner at (389, 269).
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

// Why a start did not record, as /kinovara/error says it.
QString startFailureReason(AnimationRecordManage::StartOutcome outcome)
{
    // Every outcome yields a text, even Started, because the startNow hook returns an empty string
    // for success and a failed start must not look like one.
    switch (outcome) {
    case AnimationRecordManage::StartOutcome::AlreadyRecording: return QStringLiteral("already recording");
    case AnimationRecordManage::StartOutcome::NoReadyActor: return QStringLiteral("no actor is ready to record");
    case AnimationRecordManage::StartOutcome::NoSpace:
        return QStringLiteral("the recording could not start: the take folder has less free space than a minute of takes needs");
    case AnimationRecordManage::StartOutcome::NoTakeFile:
    case AnimationRecordManage::StartOutcome::Started: break;
    }
    return QStringLiteral("the recording could not start: no take file could be created");
}

// The status bar says when takes were saved (the recorder may end them in its own thread).
void sayTakesSaved(MotionSimple& window, const QStringList& saved, int withoutFrame)
{
    QStringList names;
    for (const QString& path : saved)
        names << QFileInfo(path).fileName();
    QString text = names.isEmpty() ? QObject::tr("录制结束，未保存录制文件")
                                   : QObject::tr("录制已保存：%1").arg(names.join(QStringLiteral("、")));
    if (withoutFrame > 0)
        text += QObject::tr("（%1 个录制文件没有录下任何帧，未保留）").arg(withoutFrame);
    window.statusBar()->showMessage(text, kMessageMs);
}

// The record entry's key while the entry is disabled: says in the status bar why nothing records
// (no actor ready, a count-down or a recording running) instead of doing nothing.
void explainDisabledRecordKey(MotionSimple& window, AnimationRecordManage* recorder)
{
    // Qt does not trigger a disabled action by its shortcut, so a second shortcut with the same
    // key answers for that time.
    QAction* record = window.form()->RecordMotionAct;
    auto* key = new QShortcut(&window);
    key->setContext(Qt::WindowShortcut);
    const auto follow = [record, key] {
        key->setKey(record->shortcut());
        // Only one of the two may listen: with both enabled Qt finds the key ambiguous and
        // triggers neither.
        key->setEnabled(!record->isEnabled() && !record->shortcut().isEmpty());
    };
    // Called once for the present state; after that QAction::changed reports a new key as well as
    // each change of the enabled state, including the one a count-down makes.
    follow();
    QObject::connect(record, &QAction::changed, key, follow);
    QObject::connect(key, &QShortcut::activated, &window, [&window, recorder] {
        // A busy recorder is the first reason given; readiness is asked about only when it names
        // none.
        QString why = recorder->busyReason();
        if (why.isEmpty())
            why = recorder->notReadyReason();
        if (!why.isEmpty())
            window.sayRefused(why);
    });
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
    // The name is set first, so that it is in place when the take starts. The result is an error
    // text: empty once recording has begun, otherwise the reason for the outcome the recorder
    // kept.
    hooks.startNow = [recorder, timeLine](const QString& name) {
        recorder->setTakeName(name);
        if (timeLine->startRecording(false))
            return QString();
        return startFailureReason(recorder->lastStartOutcome());
    };
    hooks.stopNow = [&window] { window.onStopRecord(); };
    hooks.takeName = [recorder] { return recorder->takeName(); };
    hooks.showMessage = [&window](const QString& text) { window.statusBar()->showMessage(text, kMessageMs); };
    hooks.showCountDown = [&window, label](int seconds) { showCountDown(window, label, seconds); };
    auto remote = std::make_unique<RemoteRecording>(std::move(hooks));

    // The time line keeps a plain pointer to the object, which must live as long as the gate can
    // be asked.
    timeLine->setStartGate([r = remote.get()] { return r->takeOverWindowStart(); });
    explainDisabledRecordKey(window, recorder);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    // Escape is claimed only while a count-down runs; otherwise the key is left to the rest of the
    // window.
    escape->setEnabled(false);
    QObject::connect(escape, &QShortcut::activated, remote.get(), &RemoteRecording::cancelCountDown);
    // While counting down the stop entry cancels and the record entry waits.
    auto recordWasEnabled = std::make_shared<bool>(false);
    // The flag is shared because it must last from one signal to the next: the record entry gets
    // back the state it had when the count-down began, so an entry disabled then stays disabled
    // afterwards.
    QObject::connect(remote.get(), &RemoteRecording::countDownRunning, &window,
                     [&window, escape, recordWasEnabled](bool running) {
                         Ui::MotionSimpleClass* ui = window.form();
                         escape->setEnabled(running);
                         if (running)
                             *recordWasEnabled = ui->RecordMotionAct->isEnabled();
                         ui->RecordMotionAct->setEnabled(running ? false : *recordWasEnabled);
                         ui->EndRecordAct->setEnabled(running);
                     });
    // With the window as context, the message is set in the GUI thread even when the recorder
    // emits from its own.
    QObject::connect(recorder, &AnimationRecordManage::sigTakesSaved, &window,
                     [&window](const QStringList& saved, int withoutFrame) { sayTakesSaved(window, saved, withoutFrame); });
    // The recorder is the one that knows whether a count-down holds the live actors.
    QObject::connect(remote.get(), &RemoteRecording::countDownRunning, &window,
                     [recorder](bool running) { recorder->setCountingDown(running); });
    // The recorder says when takes start and end (queued: a length limit ends them in its thread).
    QObject::connect(recorder, &AnimationRecordManage::onStartRAWRecordSignal, remote.get(),
                     &RemoteRecording::recordingStarted, Qt::QueuedConnection);
    QObject::connect(recorder, &AnimationRecordManage::onEndRAWRecordSignal, remote.get(),
                     &RemoteRecording::recordingStopped, Qt::QueuedConnection);

    // The settings come last, so that ports open with all hooks and connections in place. A port
    // that fails is reported and the object is returned all the same.
    const auto settings = ConfigWriteSession::openForReading();
    QString error;
    remote->applySettings(RemoteSettings::load(*settings), &error);
    reportPortFault(error);
    return remote;
}
