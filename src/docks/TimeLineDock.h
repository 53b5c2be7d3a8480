#pragma once
// The transport: records takes and replays them forward or backward at a chosen speed, steps
// them frame by frame, chooses the play range and the key-frame rate in which positions are
// counted. It holds no player: it sends commands to the scene animation manager as signals and
// the manager reads the speed, rate, play range and loop state from it (PlaybackControl) on every
// rendered frame. Positions on the display and the range bar are key frames (seconds x rate);
// every time sent out is in seconds.
//
// The main window creates it, registers it in the application context and wires it with
// connectSceneAnimationManager, connectReplay and setRecorder. GUI thread only; the recorder's
// signals arrive queued from its thread.

#include "takes/PlaybackControl.h"
#include "takes/TakeRecords.h"
#include "widgets/QDockWidgetHelp.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>

namespace Ui {
class TimeLineDock;
}
class QAction;
class AnimationRecordManage;
class AnimationReplay;
class LCDNumber;
class OffsetSettingControl;
class SceneAnimationManager;
class SliderWidget;

class TimeLineDock : public QDockWidgetHelp, public PlaybackControl
{
    Q_OBJECT
public:
    static constexpr int kCustomRateIndex = 15;  // after the fixed rates (docks/FrameRates.h)
    static constexpr int kCustomSpeedIndex = 11;
    explicit TimeLineDock(QWidget* parent = nullptr);
    ~TimeLineDock() override;

    // PlaybackControl, read on every rendered frame.
    double getPlaySpeed() const override;
    double getKeyFrameRate() const override;
    bool isLoopPlayChecked() const override;
    double getRangeStart() const override;
    double getRangeEnd() const override;

    SliderWidget* getSliderWidget() const;
    LCDNumber* getLcdNumber() const;
    void setRecordButtonEnabled(bool enabled);
    void setRecordChecked(bool checked);
    double takeDuration() const { return m_takeDuration; }
    double currentTime() const { return m_currentTime; }
    bool isStepByFrame() const { return m_stepByFrame; }
    const std::map<QString, OffsetSettingControl*>& offsetControls() const { return m_offsetControls; }
    Ui::TimeLineDock* form() const { return ui.get(); }
    /// The ruler's context menu: the play range's start (end) at the play head, or the whole
    /// window again. The ruler keeps its zoom.
    QAction* rangeStartAction() const { return m_rangeStart; }
    QAction* rangeEndAction() const { return m_rangeEnd; }
    QAction* rangeClearAction() const { return m_rangeClear; }

    /// Connects the transport both ways with the scene animation manager (commands out, play time
    /// in) and makes this dock its playback control.
    void connectSceneAnimationManager(SceneAnimationManager* manager);
    /// Take durations and the play list's offsets from the replay owner; offsets go back to it.
    void connectReplay(AnimationReplay* replay);
    /// The recorder the record button starts and stops (its time and end arrive queued).
    void setRecorder(AnimationRecordManage* recorder);
    /// Asked when the record button or entry asks for a start: returning true takes the start over
    /// (a count-down runs first and calls startRecording) and the button stays unchecked.
    using StartGate = std::function<bool()>;
    void setStartGate(StartGate gate) { m_startGate = std::move(gate); }
    /// Starts recording now, as the record button does without a gate; true when it records.
    /// `userAsked`: the user's own click, told in a box why nothing records when no actor is
    /// ready; otherwise (remote control, the end of a count-down) no box: the caller reports.
    bool startRecording(bool userAsked = true);

signals:
    void stopAnimation();
    void setPlayTime(double seconds);
    /// Plays the current take at a frame index (a debugging aid: no control of the dock emits it).
    void sigPalyIndex_debug(int frame);
    void setPlayTimeToAmend(float seconds);
    void setplayData(double startS, double endS);
    void setPlayModel(int model);
    void setStartRecord(bool recording);
    /// The main window's record actions follow the recording state.
    void updateRecordActions(bool recording);
    void timeLineDockClose();

public slots:
    void onRecord();
    void onStopPlay();
    void onSendSliderStep(float position);
    void onSetLCKnum(float position);
    void onSetCurrentPlayTime(double seconds);
    void onSetCurAnimationRange(double durationS);
    /// The current take's frame count; the display counts key frames from the duration instead.
    void onSetCurAnimationFrames_debug(int) {}
    void onSetRecordTime(int seconds);
    void onStopTimer();
    void onPlayForward();
    void onPlayForwardFrame();
    void onPlayForwardToEnd();
    void onPlayBackward();
    void onPlayBackwardFrame();
    void onPlayBackwardToStart();
    void onLoopPlay() {}
    void onSelectPlayModel(int index);
    void onSelectKeyFrame(int index);
    void onClickedKeyFrame();
    void onHideKeyFrame();
    void onSetPlaySpeed(int index);
    void onClickedSpeed();
    void onHideSpeed();
    void onSetPlayRange(float, float) {}
    // Replay offsets of the play list.
    void slotAddReplayOffset(const QString& path, double durationS);
    void slotSubReplayOffset(const QString& path);
    void slotClearReplayOffset();
    void slotChangeOffsetTime(const QString& path, double offsetS);
    void onClickedOffset();
    /// A take was read for replay: alone or added to the play list (the signal after tells which).
    void onTakeRead(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Fits the start timecode to the room its label has (the label takes the row's spare room).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onClickHelp() override;

private:
    void setUpRangeActions();
    void seekTo(double position);
    void showPosition(float position);
    void removeOffsetControl(const QString& path);
    /// The played takes' start timecodes beside the transport and their outages on the slider.
    void showTakeMarks();
    /// The start timecode's text, shortened with "…" where the label has less room (whole in its
    /// tooltip).
    void fitStartTimecode();

    std::unique_ptr<Ui::TimeLineDock> ui;
    double m_keyFrameRates[16];
    double m_takeDuration = -1.0;
    bool m_stepByFrame = false;
    double m_currentTime = 0.0;
    QSet<QString> m_replayTakes;  // takes of the play list that have a replay actor
    std::map<QString, OffsetSettingControl*> m_offsetControls;
    std::map<QString, TakeMarks> m_takeMarks;  // of the takes replayed
    QString m_lastRead;                        // the take read last
    QString m_startTimecodeText;               // the label's whole text
    QPointer<AnimationReplay> m_replay;
    QPointer<AnimationRecordManage> m_recorder;
    StartGate m_startGate;
    QAction* m_rangeStart = nullptr;
    QAction* m_rangeEnd = nullptr;
    QAction* m_rangeClear = nullptr;
};
