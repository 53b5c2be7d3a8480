#pragma once
// The calibration panel of one suit: its form (StandPosWidget.ui), the standing-pose sequence it
// drives (StandPosSequence) and everything the user sees of it. The panel is the sequence's
// CalibrationView; the sequence's slots are reached through the panel's slots of the same names.
// It is the actor operations dock's CalibrationPanel (the dock's panel factory makes it).
// Besides the calibration the panel holds the actor's options (capture mode, VR tracker, body
// incline, bone lengths, back to origin), the router's wireless channel with its once-a-second
// monitor, and the finger sliders of the data-glove page.
//
// Implementation files: StandPosWidget.cpp (construction, binding, what the sequence shows),
// StandPosOptions.cpp (actor options), StandPosChannel.cpp (channel monitor), StandPosFingers.cpp
// (finger sliders).
//
// Time: the sequence's multi-timer paces the calibration (its clock is injectable; PanelEnv). The
// channel monitor's deadline reads a 64-bit monotonic millisecond clock (injectable as well).
// Message boxes and dialogs run through ModalRunner, so tests answer them without exec().
// Thread rule: GUI thread only; the timer thread only emits ticks, delivered queued.

#include "calibration/CalibrationView.h"
#include "calibration/StandPosSequence.h"
#include "core/timerMainThread.h"
#include "widgets/CalibrationPanel.h"

#include <osg/ref_ptr>

#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class ActorItem;
class ActorModel;
class CalibrationDevices;
class CalibrationHost;
class QEvent;
class QTimer;
struct SuitConfigRecord;
class w9SuitMgr;

namespace Ui {
class StandPosWidget;
}

class StandPosWidget : public CalibrationPanel, public CalibrationView
{
    Q_OBJECT
public:
    // What a panel reads from outside, each replaceable (tests; a null member keeps the default).
    struct PanelEnv
    {
        timerMainThread::ClockMs poseClockMs;       // the sequence's multi-timer (default: performance counter)
        bool startPoseTimer = true;                 // false: the caller runs the timer's passes itself
        std::function<std::int64_t()> monotonicMs;  // channel deadlines (default: steady clock)
        std::function<void(const QString&)> playSound;  // default: a sound effect, silent without audio
        CalibrationHost* host = nullptr;            // default: the installed host
        CalibrationDevices* devices = nullptr;      // default: the application's devices
        w9SuitMgr* suitManager = nullptr;           // default: the application's suit settings
        int appCaptureMode = -1;                    // -1: the application's capture mode
    };

    // Panels made without an environment take this one (empty: every default). A test hook for
    // panels that others make, such as the operations dock's; GUI thread only.
    static void setDefaultEnv(const PanelEnv& env);

    explicit StandPosWidget(QWidget* parent = nullptr);
    StandPosWidget(QWidget* parent, const PanelEnv& env);
    ~StandPosWidget() override;

    // Binding to a suit's actor (the actor operations dock, every time the suit is selected).
    void setCurrentActor(std::uint32_t suitNumber, const QString& name, SuitCreatePolity policy, int actorIndex,
                         int colorIndex) override;
    bool isCalibrating() const override { return m_seq->isCalibrating(); }
    void setBackToOriginEnabled(bool enabled) override;

    std::uint32_t suitNumber() const { return m_seq->suitNumber(); }
    osg::ref_ptr<ActorModel> actorModel() const { return m_seq->actorModel(); }
    int captureMode() const { return m_captureMode; }
    int colorIndex() const { return m_colorIndex; }
    StandPosSequence& sequence() { return *m_seq; }
    // The tracker rotation handed to the tracker service (element 1: the heading).
    const std::array<float, 3>& trackerRotation() const { return m_trackerLocRotDegree; }
    // The file of the picture shown last (the label is empty when it could not be read).
    QString picturePath() const { return m_picturePath; }
    // The channel command text for a channel (also written to the console).
    static QString buildChannelCommand(int channel);
    // The name bar's style sheet for a colour index (neutral outside 0..22); rounded: the short form.
    static QString nameBarStyle(int colorIndex, int labelHeight, bool rounded);

    // CalibrationView.
    void setStatusText(const QString& text, int fontPx) override;
    void setTipsText(const QString& text) override;
    void setProgress(Indicator which, int value) override;
    void showPicture(const QString& path) override;
    void playSound(const QString& path) override;
    void showInformation(const QString& text, const QString& styleSheet) override;
    void setStepChecked(Step step, bool checked) override;
    void setGaitButtonText(const QString& text) override;
    void showStatusBarMessage(const QString& text, int timeoutMs) override;

public slots:
    void onCheckBodyCali(bool checked) { m_seq->onCheckBodyCali(checked); }
    void onCheckArmCalibration(bool checked) { m_seq->onCheckArmCalibration(checked); }
    void onCheckFigureCalibration(bool checked) { m_seq->onCheckFigureCalibration(checked); }
    void onCheckHandSameConfig(bool checked);
    void onShowSkinChecked(bool show);
    void onShowBoneChecked(int state);
    void onSliderInclineAngleChanged(int degrees);
    void onSliderInclineAngleReleased();
    void onRebindTracker();
    void onViveMonitor();
    void onTrackerLocationAdjustZChanged(int degrees);
    void onTrackerLocationAdjustZReleased();
    void onCBX_lockHipsLoc(bool locked);
    void setSliderFigureAngleStretch(bool setLeft, bool setRight, int left, int right) override;
    void onSliderFigureAngleStretchChanged(int value);
    void onSliderFigureAngleStretchChanged_R(int value);
    void onSliderFigureAngleStretchReleased();
    void setSliderFigureAngleFist(bool setLeft, bool setRight, int left, int right) override;
    void onSliderFigureAngleFistChanged(int value);
    void onSliderFigureAngleFistChanged_R(int value);
    void onSliderFigureAngleFistReleased();
    void onSliderThumbFigureAngleXChanged(int value);
    void onSliderThumbFigureAngleXChanged_R(int value);
    void onSliderThumbFigureAngleXReleased() {}
    void onSliderThumbFigureAngleYChanged(int value);
    void onSliderThumbFigureAngleYChanged_R(int value);
    void onSliderThumbFigureAngleYReleased();
    void onSliderThumbFigureAngleZChanged(int value);
    void onSliderThumbFigureAngleZChanged_R(int value);
    void onSliderThumbFigureAngleZReleased() {}
    void setSliderThumbFigureAngle(bool setLeft, bool setRight, const int* left, const int* right) override;
    void onFullBodyCaptureModeChanged(int mode);
    void onWirelessChannelSetChanged(int index);
    void onSetFullBodyMocapMode() {}
    void onSetGloveMocapMode() {}
    void onBackToOrigin();
    void onClearCaliQuat() {}
    void onRestoreCaliQuat() {}
    void onFakeCali() { m_seq->onFakeCali(); }
    void onSaveToCSV() {}
    void onAutoStartCalibration() override { m_seq->onAutoStartCalibration(); }
    /// Starts a calibration of the fingers alone (the finger button, enabled once a glove is online).
    void onFingerCalibration();
    void onAppleCalTypeToCalibration(int type) override { m_seq->onAppleCalTypeToCalibration(type); }
    QWidget* calibrateButton() const override;
    void onClickedActionCalibration() { m_seq->onClickedActionCalibration(); }
    void onClickedFingerCalibration();
    void onSetStandardStatus(const QString& text) override { m_seq->onSetStandardStatus(text); }
    int calculateAndShowCurStandardingStatus() { return m_seq->calculateAndShowCurStandardingStatus(); }
    void onSetSkeletonLength();
    void onChannelMonitorTimer();

signals:
    // Emitted at the end of a body or arm calibration.
    void startStandarding();

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void connectControls();
    void applyApplicationCaptureMode();
    void styleIndicators();
    void retranslatePanel();
    // Gives the texts and then the panel the room they need in the current language.
    void fitTextRoom();
    int applicationCaptureMode() const;
    CalibrationHost& host() const;
    CalibrationDevices& devices() const;
    w9SuitMgr* suitManager() const;
    std::int64_t nowMs() const;
    // Options.
    void setTrackerGroupVisible(bool visible);
    void unbindTracker();
    void setBoundTrackerSerial(const QString& serial);
    void applyStoredOptions();
    // Reads the suit's record, lets change() edit it and stores it when change() reports a change.
    bool storeOption(const std::function<bool(SuitConfigRecord&)>& change);
    void sendTrackerRotation();
    void sendChannel(int channel);
    void selectChannel(int channel);
    void enableGloveControls();
    void applyThumbAngles();

    std::unique_ptr<Ui::StandPosWidget> ui;
    PanelEnv m_env;
    std::unique_ptr<StandPosSequence> m_seq;
    QWeakPointer<ActorItem> m_actorItem;
    QString m_actorName;
    QString m_picturePath;
    int m_colorIndex = -1;
    int m_captureMode = 0;
    std::array<float, 3> m_trackerLocRotDegree{0.0f, 0.0f, 0.0f};
    QPointer<QWidget> m_viveMonitor;
    QTimer* m_channelMonitorTimer = nullptr;
    bool m_channelChangePending = false;
    int m_requestedChannel = 0;
    std::int64_t m_channelRequestTimeMs = 0;
    std::int64_t m_channelDeadlineMs = 0;
    int m_channelTimeoutMs = 5000;
};
