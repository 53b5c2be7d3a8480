/*
 * Turns clicks, typed positions and ruler drags into a play-head position in frames, and divides
 * it by the chosen rate to give the scene's animation manager seconds. Moves made by hand stop
 * playback and then seek; positions reported by the manager come back in seconds and are shown
 * without another seek. The dock also starts and stops recordings, and keeps an offset control and
 * the marks of each replayed take. The ruler and the marked outages are in frames, so both are
 * recomputed when the rate changes.
 */
#include "docks/TimeLineDock.h"
#include "docks/FrameRates.h"

#include "ui_TimeLineDock.h"

#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "docks/HelpPages.h"
#include "platform/DesktopOpen.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/SceneAnimationManager.h"
#include "takes/TakeMarksText.h"
#include "widgets/LCDNumber.h"
#include "widgets/ModalRunner.h"
#include "widgets/OffsetSettingControl.h"
#include "widgets/SliderWidget.h"
#include "widgets/TimelineSlider.h"
#include "widgets/TextRoom.h"
#include "widgets/TimelineMath.h"
#include "widgets/customFrame.h"
#include "widgets/ImageResources.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QLCDNumber>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

// An index in the rate box is also an index into m_keyFrameRates, so the custom slot has to sit
// directly after the fixed rates that the constructor copies.
static_assert(TimeLineDock::kCustomRateIndex == framerates::kCount, "the custom rate follows the fixed ones");

TimeLineDock::TimeLineDock(QWidget* parent) : QDockWidgetHelp(false, parent), ui(std::make_unique<Ui::TimeLineDock>())
{
    for (int i = 0; i < framerates::kCount; ++i)
        m_keyFrameRates[i] = framerates::rate(i);
    m_keyFrameRates[kCustomRateIndex] = 100.0;  // a custom rate before any was confirmed
    loadImageResources();
    ui->setupUi(this);
    // The help button depends on the same page name that onClickHelp opens, so the two must change
    // together.
    setHelpShown(helpPageUrl(QStringLiteral("timeline.md")).isValid());
    frameDigits(ui->recordTimeShower);
    // The position's digits may need more height than the form gave them.
    if (QLayout* parts = ui->lcdNumber->layout()) {
        const int high = parts->totalMinimumSize().height();
        ui->lcdNumber->setMinimumHeight(std::max(ui->lcdNumber->minimumHeight(), high));
        ui->lcdNumber->setMaximumHeight(std::max(ui->lcdNumber->maximumHeight(), high));
    }
    // The play head's two number boxes and the range bar's two end boxes say what they hold.
    const std::pair<QWidget*, QString> named[] = {
        {ui->lcdNumber->wholePart(), tr("播放头位置：整帧（双击可输入）")},
        {ui->lcdNumber->hundredthsPart(), tr("播放头位置：帧的百分之一（双击可输入）")},
        {ui->horizontalSlider->minimumEditor(), tr("时间轴起点（帧）")},
        {ui->horizontalSlider->maximumEditor(), tr("时间轴终点（帧）")},
    };
    for (const auto& [box, text] : named) {
        box->setToolTip(text);
        box->setAccessibleName(text);
    }
    framerates::addEntries(ui->CBX_frameRate, false);
    // The last index is set along with the current one because onSelectKeyFrame returns to it on
    // cancel and onHideKeyFrame tests it.
    ui->CBX_frameRate->setCurrentIndex(12);
    ui->CBX_frameRate->setLastIndex(12);
    ui->CBX_playSpeed->setCurrentIndex(5);
    ui->CBX_playSpeed->setLastIndex(5);
    ui->CBX_playMode->setCurrentIndex(0);
    for (QComboBox* box : {static_cast<QComboBox*>(ui->CBX_frameRate), static_cast<QComboBox*>(ui->CBX_playSpeed), ui->CBX_playMode})
        textroom::fitComboBox(box);
    ui->TB_loopPlay->setChecked(true);
    ui->TB_stop->setIcon(QIcon(resourcePath(QStringLiteral("/Resources/Images/pause.png"))));

    SliderWidget* bar = ui->horizontalSlider;
    connect(bar, &SliderWidget::setLCDnum, this, &TimeLineDock::onSetLCKnum);
    connect(bar, &SliderWidget::setPlayRange, this, &TimeLineDock::onSetPlayRange);
    connect(ui->lcdNumber, &LCDNumber::LCDvalueChange, this, &TimeLineDock::onSendSliderStep);
    connect(ui->TB_record, &QToolButton::clicked, this, &TimeLineDock::onRecord);
    // QComboBox::activated comes from the user's choice, even of the entry already current, so
    // choosing the custom rate again asks for it again. Setting the index from code does not emit
    // it.
    connect(ui->CBX_frameRate, QOverload<int>::of(&QComboBox::activated), this, &TimeLineDock::onSelectKeyFrame);
    connect(ui->CBX_frameRate, &CustomComboBox::Comclicked, this, &TimeLineDock::onClickedKeyFrame);
    connect(ui->CBX_frameRate, &CustomComboBox::WidgetHide, this, &TimeLineDock::onHideKeyFrame);
    connect(ui->CBX_playSpeed, QOverload<int>::of(&QComboBox::activated), this, &TimeLineDock::onSetPlaySpeed);
    connect(ui->CBX_playSpeed, &CustomComboBox::Comclicked, this, &TimeLineDock::onClickedSpeed);
    connect(ui->CBX_playSpeed, &CustomComboBox::WidgetHide, this, &TimeLineDock::onHideSpeed);
    connect(ui->CBX_playMode, QOverload<int>::of(&QComboBox::activated), this, &TimeLineDock::onSelectPlayModel);
    connect(ui->TB_forwardPlay, &QToolButton::clicked, this, &TimeLineDock::onPlayForward);
    connect(ui->TB_forwardPlayFrame, &QToolButton::clicked, this, &TimeLineDock::onPlayForwardFrame);
    connect(ui->TB_forwardToEnd, &QToolButton::clicked, this, &TimeLineDock::onPlayForwardToEnd);
    connect(ui->TB_backwordPlay, &QToolButton::clicked, this, &TimeLineDock::onPlayBackward);
    connect(ui->TB_backwardPlayFrame, &QToolButton::clicked, this, &TimeLineDock::onPlayBackwardFrame);
    connect(ui->TB_backToStart, &QToolButton::clicked, this, &TimeLineDock::onPlayBackwardToStart);
    connect(ui->TB_stop, &QToolButton::clicked, this, &TimeLineDock::onStopPlay);
    connect(ui->TB_loopPlay, &QToolButton::clicked, this, &TimeLineDock::onLoopPlay);
    connect(ui->pushButton_offset, &QPushButton::clicked, this, &TimeLineDock::onClickedOffset);

    setUpRangeActions();
    setFocusPolicy(Qt::NoFocus);
    // The label's text is cut to its width, so eventFilter has to see each resize to cut it anew.
    ui->startTimecodeLabel->installEventFilter(this);
    ui->pushButton_offset->hide();
    // Called once by hand so that the offset area and the dock's height match the button's initial
    // state.
    onClickedOffset();
    ui->TB_record->setEnabled(false);  // enabled when a calibration starts
    for (QToolButton* b : {ui->TB_record, ui->TB_backToStart, ui->TB_backwardPlayFrame, ui->TB_backwordPlay,
                           ui->TB_forwardPlay, ui->TB_forwardPlayFrame, ui->TB_forwardToEnd, ui->TB_loopPlay})
        b->setStyleSheet(ToolButtonStyleRadius1);
}

TimeLineDock::~TimeLineDock()
{
    // A shown box closes its list as the dock's widgets go, which would call back into a dock
    // already half destroyed.
    for (CustomComboBox* box : {ui->CBX_frameRate, ui->CBX_playSpeed})
        disconnect(box, nullptr, this, nullptr);
}

void TimeLineDock::setUpRangeActions()
{
    SliderWidget* bar = ui->horizontalSlider;
    m_rangeStart = new QAction(tr("将播放范围起点设在播放头"), this);
    m_rangeEnd = new QAction(tr("将播放范围终点设在播放头"), this);
    m_rangeClear = new QAction(tr("播放范围恢复为整个标尺"), this);
    // The play head is read when the action is triggered, so the range end falls where the digits
    // stand at that moment.
    connect(m_rangeStart, &QAction::triggered, this, [this, bar] { bar->markRangeStart(ui->lcdNumber->value()); });
    connect(m_rangeEnd, &QAction::triggered, this, [this, bar] { bar->markRangeEnd(ui->lcdNumber->value()); });
    connect(m_rangeClear, &QAction::triggered, bar, &SliderWidget::clearMarkedRange);
    bar->slider()->addActions({m_rangeStart, m_rangeEnd, m_rangeClear});
    // With this policy Qt builds the context menu from the slider's own actions, so no menu
    // handler is needed.
    bar->slider()->setContextMenuPolicy(Qt::ActionsContextMenu);
    bar->slider()->setToolTip(tr("右键：在播放头处设置播放范围的起点或终点"));
}

// Call this once for a manager: a second call would make every connection twice, and each seek
// would then reach the manager twice.
void TimeLineDock::connectSceneAnimationManager(SceneAnimationManager* manager)
{
    if (!manager)
        return;
    manager->setPlaybackControl(this);
    connect(this, &TimeLineDock::stopAnimation, manager, &SceneAnimationManager::stopPlayAnimation);
    connect(this, &TimeLineDock::setPlayTime, manager, &SceneAnimationManager::playAnimationAtTime);
    connect(this, &TimeLineDock::sigPalyIndex_debug, manager, &SceneAnimationManager::playAnimationAtFrame);
    connect(this, &TimeLineDock::setplayData, manager, &SceneAnimationManager::setPlayData);
    connect(this, &TimeLineDock::setPlayModel, manager, &SceneAnimationManager::setPlayModel);
    connect(manager, &SceneAnimationManager::currentUpdateTime, this, &TimeLineDock::onSetCurrentPlayTime);
}

void TimeLineDock::connectReplay(AnimationReplay* replay)
{
    // A null replay is stored as well; the offset slots test m_replay before they use it.
    m_replay = replay;
    if (!replay)
        return;
    connect(replay, &AnimationReplay::currentAnimationTotalTime, this, &TimeLineDock::onSetCurAnimationRange);
    connect(replay, &AnimationReplay::currentAnimationTotalFrames_debug, this,
            &TimeLineDock::onSetCurAnimationFrames_debug);
    connect(replay, &AnimationReplay::sigAddReplayOffset, this, &TimeLineDock::slotAddReplayOffset);
    connect(replay, &AnimationReplay::sigSubReplayOffset, this, &TimeLineDock::slotSubReplayOffset);
    connect(replay, &AnimationReplay::sigClearReplayOffset, this, &TimeLineDock::slotClearReplayOffset);
    connect(replay, &AnimationReplay::sigTakeRead, this, &TimeLineDock::onTakeRead);
}

void TimeLineDock::onTakeRead(const QString& path)
{
    // Kept for slotClearReplayOffset, which reads this take's marks again; the path must therefore
    // arrive before the clear for the marks to belong to the take just read.
    m_lastRead = path;
}

void TimeLineDock::setRecorder(AnimationRecordManage* recorder)
{
    // The earlier recorder is cut off first, or it would go on changing the record button and the
    // time shown here.
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (!recorder)
        return;
    connect(recorder, &AnimationRecordManage::onRecordTime, this, &TimeLineDock::onSetRecordTime);
    connect(recorder, &AnimationRecordManage::onEndRAWRecordSignal, this, &TimeLineDock::onStopTimer);
    // Direct while the GUI thread starts a recording, queued when the recorder stops itself.
    connect(recorder, &AnimationRecordManage::sigSetRecordChecked, this, &TimeLineDock::setRecordChecked);
}

// --- PlaybackControl --------------------------------------------------------------------------

double TimeLineDock::getPlaySpeed() const
{
    // The speed is parsed from the entry's text, not taken from a table, so the custom entry must
    // carry its number, as onSetPlaySpeed and onHideSpeed write it.
    return timeline::speedFromText(ui->CBX_playSpeed->currentText());
}

double TimeLineDock::getKeyFrameRate() const
{
    const int i = ui->CBX_frameRate->currentIndex();
    // With nothing selected the index is -1 and the rate is 0, so callers that divide by it test
    // it first.
    return i >= 0 && i <= kCustomRateIndex ? m_keyFrameRates[i] : 0.0;
}

bool TimeLineDock::isLoopPlayChecked() const
{
    return ui->TB_loopPlay->isChecked();
}

// The range is in frames, as the bar keeps it; the play methods divide by the rate before they
// pass it on.
double TimeLineDock::getRangeStart() const
{
    return ui->horizontalSlider->getPlayRangeStart();
}

double TimeLineDock::getRangeEnd() const
{
    return ui->horizontalSlider->getPlayRangeEnd();
}

SliderWidget* TimeLineDock::getSliderWidget() const
{
    return ui->horizontalSlider;
}

LCDNumber* TimeLineDock::getLcdNumber() const
{
    return ui->lcdNumber;
}

void TimeLineDock::setRecordButtonEnabled(bool enabled)
{
    ui->TB_record->setEnabled(enabled);
}

void TimeLineDock::setRecordChecked(bool checked)
{
    // setChecked does not emit clicked, so a change coming from the recorder does not run
    // onRecord.
    ui->TB_record->setChecked(checked);
}

// --- Positioning ------------------------------------------------------------------------------

void TimeLineDock::seekTo(double position)
{
    const double rate = getKeyFrameRate();
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(rate > 0.0))
        return;
    const double t = position / rate;
    // A move of less than 0.1 ms is dropped. At 60 fps, frame 90 is 1.5 s: asking for 90 again
    // sends nothing, while 90.01 is about 0.17 ms further and goes out.
    if (std::fabs(m_currentTime - t) < 0.0001)
        return;
    m_currentTime = t;
    emit setPlayTime(m_currentTime);
    emit setPlayTimeToAmend(float(m_currentTime));
}

// Moves the digits and the bar together. The scene is moved separately: callers follow this with
// seekTo or setplayData.
void TimeLineDock::showPosition(float position)
{
    ui->lcdNumber->displayTime(position);
    ui->horizontalSlider->setCurrentValue(position);
}

void TimeLineDock::onStopPlay()
{
    emit stopAnimation();
}

// Answers the bar, which already stands at the position, so only the digits are set. The scene
// gets the same rounded value as the digits: 12.346 is shown and sought as 12.35.
void TimeLineDock::onSetLCKnum(float position)
{
    onStopPlay();
    const float v = timeline::roundToHundredths(position);
    ui->lcdNumber->displayTime(v);
    seekTo(v);
}

// The counterpart for a position typed into the digits: here the bar has to follow, and the digits
// are left alone.
void TimeLineDock::onSendSliderStep(float position)
{
    ui->horizontalSlider->setCurrentValue(position);
    onStopPlay();
    seekTo(position);
}

void TimeLineDock::onPlayBackwardToStart()
{
    onStopPlay();
    const float p = float(getRangeStart());
    showPosition(p);
    seekTo(p);
}

void TimeLineDock::onPlayForwardToEnd()
{
    onStopPlay();
    const float p = float(getRangeEnd());
    showPosition(p);
    seekTo(p);
}

void TimeLineDock::onPlayBackwardFrame()
{
    onStopPlay();
    // The step stops at the range's start: from 0.4 with a start of 0 it goes to 0, not to -0.6.
    const float p = std::max(ui->lcdNumber->value() - 1.0f, float(getRangeStart()));
    showPosition(p);
    seekTo(p);
}

void TimeLineDock::onPlayForwardFrame()
{
    onStopPlay();
    // Likewise held at the range's end: from 99.5 with an end of 100 it goes to 100.
    const float p = std::min(ui->lcdNumber->value() + 1.0f, float(getRangeEnd()));
    showPosition(p);
    seekTo(p);
}

void TimeLineDock::onPlayForward()
{
    const double rate = getKeyFrameRate();
    if (!(rate > 0.0))
        return;
    double c = ui->lcdNumber->value();
    const double start = getRangeStart(), end = getRangeEnd();
    // At or outside either end of the range, play begins at its start. With a range of 10 to 50 at
    // 25 fps and the play head at 50, c becomes 10 and the times sent are 0.4 s and 2 s.
    if (c <= start || c >= end) {
        c = start;
        // Set here because onSendSliderStep moves the bar and the scene but not the digits.
        ui->lcdNumber->displayTime(float(start));
        onSendSliderStep(float(start));
    }
    emit setplayData(c / rate, end / rate);
    // Forward play sends 0 or 2 and backward play 1 or 3; the higher one of each pair is for
    // stepping by frame.
    emit setPlayModel(m_stepByFrame ? 2 : 0);
}

void TimeLineDock::onPlayBackward()
{
    const double rate = getKeyFrameRate();
    if (!(rate > 0.0))
        return;
    // Backward play begins one frame before the digits and no later than the range's end: at frame
    // 80 with an end of 50, 79 becomes 50. The play head is the second value of setplayData here,
    // where onPlayForward passes it first.
    float p = ui->lcdNumber->value() - 1.0f;
    const double end = getRangeEnd();
    if (p >= end)
        p = float(end);
    showPosition(p);
    emit setplayData(getRangeStart() / rate, p / rate);
    emit setPlayModel(m_stepByFrame ? 3 : 1);
}

// Shows a time reported by the manager: 2 s at 60 fps is frame 120. It does not call seekTo, which
// would send the position back to the manager it came from.
void TimeLineDock::onSetCurrentPlayTime(double seconds)
{
    const float fr = float(seconds * getKeyFrameRate());
    ui->lcdNumber->displayTime(timeline::roundToHundredths(fr));
    ui->horizontalSlider->setCurrentValue(fr);
    emit setPlayTimeToAmend(float(seconds));
}

void TimeLineDock::onSelectPlayModel(int index)
{
    onStopPlay();
    if (index < 0 || index > 3)
        return;
    // The four modes combine two choices: indexes 2 and 3 step by frame, while 1 and 3 hold the
    // bar to whole frames. Index 1 therefore uses whole frames without stepping.
    m_stepByFrame = index >= 2;
    ui->horizontalSlider->setWholeFrames(index == 1 || index == 3);
    // Stepping starts from a whole frame, so 12.7 is shown as 12.
    if (m_stepByFrame)
        ui->lcdNumber->displayTime(std::trunc(ui->lcdNumber->value()));
}

void TimeLineDock::onSetCurAnimationRange(double durationS)
{
    qDebug() << "======: " << durationS;
    // Kept in seconds so that onSelectKeyFrame can work out the ruler's length again at another
    // rate.
    m_takeDuration = durationS;
    showTakeMarks();  // the rate may have changed
    const double F = durationS * getKeyFrameRate();
    SliderWidget* bar = ui->horizontalSlider;
    // A range marked on the ruler before is dropped, and the limits below then span the whole
    // take: 2.5 s at 60 fps gives 0 to 150.
    bar->clearMarkedRange();
    bar->setRangeMinimum(0);
    bar->setRangeMaximum(float(F));
    bar->setWindowStart(0);
    bar->setWindowEnd(F);
    bar->onSetSliderRange(0, float(F));
}

// --- Speed and rate ---------------------------------------------------------------------------

void TimeLineDock::onClickedSpeed()
{
    onStopPlay();
    // While the list is open the entry offers a choice instead of a number; onHideSpeed writes the
    // number back if the custom speed is the one in use.
    ui->CBX_playSpeed->setItemText(kCustomSpeedIndex, QStringLiteral("Custom"));
}

void TimeLineDock::onHideSpeed()
{
    CustomComboBox* box = ui->CBX_playSpeed;
    // The last index is tested because it holds the choice that onSetPlaySpeed finished handling.
    if (box->lastIndex() == kCustomSpeedIndex)
        box->setItemText(kCustomSpeedIndex, QString::number(double(box->customValue()), 'g', 6) + QLatin1Char('X'));
}

void TimeLineDock::onSetPlaySpeed(int index)
{
    onStopPlay();
    CustomComboBox* box = ui->CBX_playSpeed;
    if (index == kCustomSpeedIndex) {
        customFrame input(tr("自定义播放速度"), 0.0f, this);
        ModalRunner::run(input);
        float v = input.value();
        // Zero or less is no usable speed, so it becomes 1 and the entry reads 1X.
        if (v <= 0.0f)
            v = 1.0f;
        box->setItemText(box->currentIndex(), QString::number(double(v), 'g', 6) + QLatin1Char('X'));
        box->setCustomValue(v);
    }
    box->setLastIndex(index);
}

void TimeLineDock::onClickedKeyFrame()
{
    onStopPlay();
}

void TimeLineDock::onHideKeyFrame()
{
    CustomComboBox* box = ui->CBX_frameRate;
    // Rewrites the entry from the stored value, so a custom rate of 23.976 reads 23.976fps once
    // the list closes.
    if (box->lastIndex() == kCustomRateIndex)
        box->setItemText(kCustomRateIndex, QString::number(double(box->customValue()), 'g', 6) + QStringLiteral("fps"));
}

void TimeLineDock::onSelectKeyFrame(int index)
{
    CustomComboBox* box = ui->CBX_frameRate;
    if (index == kCustomRateIndex) {
        customFrame input(tr("自定义帧速率："), 0.0f, this);
        if (ModalRunner::run(input) == QDialog::Accepted) {
            const float v = input.value();
            box->setItemText(kCustomRateIndex, QString::number(double(v), 'g', 6) + QStringLiteral("fps"));
            box->setCustomValue(v);
            // getKeyFrameRate reads this table, so the new rate takes effect here; the text and
            // the custom value above serve the box.
            m_keyFrameRates[kCustomRateIndex] = double(v);
        } else {
            // Cancelled: back to the rate chosen before.
            index = box->lastIndex();
            // Setting the index from code does not emit activated, so this slot is not entered
            // again.
            box->setCurrentIndex(index);
        }
    }
    box->setLastIndex(index);
    // The take's length in seconds is unchanged but its frame count is not: 10 s ends at 600 at 60
    // fps and at 250 at 25 fps.
    ui->horizontalSlider->setRangeMaximum(float(m_takeDuration * getKeyFrameRate()));
    showTakeMarks();
}

// --- Recording --------------------------------------------------------------------------------

void TimeLineDock::onRecord()
{
    // clicked arrives after the button has toggled, so its state is already the one asked for.
    if (ui->TB_record->isChecked()) {
        // A gate that returns true holds the start back, and the button is released because no
        // recording was started here.
        if (m_startGate && m_startGate()) {
            ui->TB_record->setChecked(false);
            return;
        }
        startRecording();
    } else {
        emit setStartRecord(false);
        if (m_recorder)
            m_recorder->stopRecording();
        emit updateRecordActions(false);
    }
}

// Announces the recording first, then asks the recorder whether it really runs and takes the
// announcement back if not. Receivers of setStartRecord and updateRecordActions can therefore get
// true and then false within one call.
bool TimeLineDock::startRecording(bool userAsked)
{
    // Set here too, so that the method does not rely on a click having checked the button.
    ui->TB_record->setChecked(true);
    onStopPlay();
    emit setStartRecord(true);
    if (m_recorder)
        m_recorder->startRecording();
    emit updateRecordActions(true);
    if (!m_recorder || !m_recorder->isRecording()) {
        // Nothing is recorded: say so instead of showing a recording that does not run. A take
        // folder that refused the takes was reported with its reason already.
        ui->TB_record->setChecked(false);
        emit setStartRecord(false);
        emit updateRecordActions(false);
        // The box appears only for a start the user asked for, and only when there is no recorder
        // or no actor was ready; other failures are told to the caller by the return value alone.
        if (userAsked
            && (!m_recorder || m_recorder->lastStartOutcome() == AnimationRecordManage::StartOutcome::NoReadyActor)) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Kinovara"),
                            tr("没有可录制的演员：请先校准要录制的演员。"), QMessageBox::Ok, this);
            ModalRunner::run(box);
        }
        return false;
    }
    return true;
}

void TimeLineDock::onSetRecordTime(int seconds)
{
    ui->recordTimeShower->display(seconds);
    qDebug() << " onSetRecordTime :" << seconds;
}

void TimeLineDock::onStopTimer()
{
    // This follows the recorder's end signal, not the button, so receivers may get false again
    // after onRecord has already sent it.
    emit setStartRecord(false);
    ui->recordTimeShower->display(0);
}

// --- Replay offsets ---------------------------------------------------------------------------

void TimeLineDock::slotAddReplayOffset(const QString& path, double durationS)
{
    // The replay must already hold an actor for this take; otherwise no control is made and no
    // marks are kept.
    if (!m_replay || !m_replay->findReplayActor(path.toStdString())) {
        qDebug() << "error: unable to add replay offset setting control!";
        return;
    }
    // A take added again gets a fresh control. Without this the old one would stay in the layout
    // while the map forgot it.
    removeOffsetControl(path);
    m_replayTakes.insert(path);
    m_takeMarks[path] = HFileBufferInputStream::readAnimationDetail(path).marks;
    showTakeMarks();
    auto* control = new OffsetSettingControl(path, durationS, ui->scrollAreaWidgetContents);
    connect(control, &OffsetSettingControl::sigChangeOffsetTime, this, &TimeLineDock::slotChangeOffsetTime);
    ui->offsetControlsLayout->addWidget(control);
    m_offsetControls[path] = control;
}

void TimeLineDock::removeOffsetControl(const QString& path)
{
    const auto it = m_offsetControls.find(path);
    if (it == m_offsetControls.end())
        return;
    ui->offsetControlsLayout->removeWidget(it->second);
    delete it->second;
    // The entry goes last: slotClearReplayOffset passes the key stored in this very entry, so path
    // must not be used after this line.
    m_offsetControls.erase(it);
}

// Each step passes over a path it does not know, so a take without a control can be removed too.
void TimeLineDock::slotSubReplayOffset(const QString& path)
{
    m_replayTakes.remove(path);
    removeOffsetControl(path);
    m_takeMarks.erase(path);
    showTakeMarks();
}

void TimeLineDock::slotClearReplayOffset()
{
    m_replayTakes.clear();
    // The loop ends because each call erases the entry whose key it was given.
    while (!m_offsetControls.empty())
        removeOffsetControl(m_offsetControls.begin()->first);
    // A take loaded alone: its marks are the ones shown.
    m_takeMarks.clear();
    if (!m_lastRead.isEmpty())
        m_takeMarks[m_lastRead] = HFileBufferInputStream::readAnimationDetail(m_lastRead).marks;
    showTakeMarks();
}

// Rebuilds the ruler's spans, the label and its tooltip from m_takeMarks each time, so callers
// change the map first and then call this.
void TimeLineDock::showTakeMarks()
{
    const double rate = getKeyFrameRate();
    std::vector<std::pair<float, float>> spans;
    QStringList starts, tips;
    for (const auto& take : m_takeMarks) {
        const TakeMarks& marks = take.second;
        for (const TakeOutage& o : marks.outages)
            spans.emplace_back(float(o.startS * rate), float(o.endS * rate));
        const QString start = takemarks::startTimecode(marks);
        if (!start.isEmpty())
            starts << start;
        // Each take gets a line in the tooltip, even one without a start timecode, which the label
        // leaves out.
        tips << tr("%1：起始时间码 %2").arg(QFileInfo(take.first).completeBaseName(), start.isEmpty() ? tr("无") : start);
        const QString outages = takemarks::outageLines(marks);
        if (!outages.isEmpty())
            tips << outages;
    }
    ui->horizontalSlider->slider()->setMarkedSpans(std::move(spans));
    QString text;
    // The label has room for one timecode, so it shows the first in the map's order, with an
    // ellipsis when more takes have one.
    if (!starts.isEmpty())
        text = tr("起始时间码 %1").arg(starts.front()) + (starts.size() > 1 ? QStringLiteral(" …") : QString());
    m_startTimecodeText = text;
    ui->startTimecodeLabel->setToolTip(tips.join(QLatin1Char('\n')));
    fitStartTimecode();
}

void TimeLineDock::fitStartTimecode()
{
    QLabel* label = ui->startTimecodeLabel;
    // Cut from the full text kept in m_startTimecodeText, not from the label's own, so that a
    // wider label shows the rest again.
    label->setText(label->fontMetrics().elidedText(m_startTimecodeText, Qt::ElideRight, label->width()));
}

bool TimeLineDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->startTimecodeLabel && event->type() == QEvent::Resize)
        fitStartTimecode();
    // The resize is only observed; the base class still decides whether the event is consumed.
    return QDockWidgetHelp::eventFilter(watched, event);
}

void TimeLineDock::slotChangeOffsetTime(const QString& path, double offsetS)
{
    // A change for a take that has left the replay is not passed on.
    if (m_replay && m_replayTakes.contains(path))
        m_replay->setReplayOffset(path, offsetS);
    // Sent directly because the time itself has not changed: seekTo would drop it as too small a
    // move, and the scene would not be shown with the new offset.
    emit setPlayTime(m_currentTime);
}

void TimeLineDock::onClickedOffset()
{
    if (ui->pushButton_offset->isChecked()) {
        ui->pushButton_offset->setStyleSheet(QStringLiteral("background-color: rgb(88, 97, 107);"));
        ui->widget_offset->show();
        // Open, the dock can be resized between these heights; closed, the equal minimum and
        // maximum below fix it.
        setMinimumHeight(150);
        setMaximumHeight(600);
    } else {
        ui->pushButton_offset->setStyleSheet(QStringLiteral("background-color: rgb(43, 46, 61);"));
        ui->widget_offset->hide();
        // The title runs up the dock's side: a longer translation makes the dock taller; so do
        // rows whose font needs more than the usual height.
        const int rows = widget() ? widget()->minimumSizeHint().height() : 0;
        // The largest of the three needs wins: a title needing 110 and rows needing 120 give a
        // height of 120. Without a content widget, rows counts as 0.
        const int height = std::max({100, textroom::dockLengthForTitle(this), rows});
        setMinimumHeight(height);
        setMaximumHeight(height);
    }
}

// --- Dock -------------------------------------------------------------------------------------

void TimeLineDock::closeEvent(QCloseEvent* event)
{
    // Listeners hear of the close before the base class handles the event.
    emit timeLineDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void TimeLineDock::onClickHelp()
{
    openHelpPage(QStringLiteral("timeline.md"));
}
