#pragma once
// The standing-pose calibration of one suit's actor, without its panel: the start checks, the
// timed sequence of countdowns and one-second holds (body: Z-Pose, I-Pose; arms: T-Pose, S-Pose;
// fingers: Pos-1..3), the sampling of the suit's latest frames in the middle of every body and
// arm hold, the computations at the end of each hold, the end of a calibration, the device
// body-calibration command with its three-second status check, the gait calibration and the
// substitute calibration from the suit's stored record.
//
// The calibration panel owns one sequence, binds it to its actor and forwards its slots to the
// slots of the same names here; everything the user sees leaves through the CalibrationView.
// The application is reached through a CalibrationHost (actor list, recorder, view) and the
// network devices through CalibrationDevices (router commands, suit objects, tracker origin).
//
// Time: the sequence owns a multi-timer (the panel's pose clock). Its pose and check entries
// tick every 10 ms; the timeline counts ticks, never the wall clock. arrival(int) reaches
// onTimerAutoStandard(int) through an automatic connection, so with the timer thread running
// the ticks run queued in the GUI thread. Tests leave the thread stopped and call runPass() on
// the timer with an injected clock instead. The device command reads a millisecond tick count
// (monotonic, injectable).
//
// Panel wiring, in order:
//  - construction: setView(panel), startTimer(); the three calibration check boxes' toggled(bool)
//    to onCheckBodyCali / onCheckArmCalibration / onCheckFigureCalibration, the start button to
//    onAutoStartCalibration, the gait button to onClickedActionCalibration; setCaptureMode with
//    the index of the capture-mode box.
//  - binding an actor (setCurrentActor): setActorModel, bind(suit, policy, actor index),
//    applyActorOffset, then onFakeCali (restores the suit's stored calibration when the actor's
//    pose is not ready yet, or while its list item shows no calibration and the suit has stored
//    calibration lists, as a live actor that joined again).
//  - the actor operations dock: onAutoStartCalibration, onAppleCalTypeToCalibration(type code),
//    isCalibrating (its 1000 ms poll).
//  - the view receives every text, picture, indicator, sound and message (CalibrationView);
//    startStandarding is emitted after each body or arm calibration ends.
//
// Thread rule: GUI thread. Frames are copied out of the actor under its frame mutex; the finger
// calibration mode is a single int the pose thread reads.

#include "actor/ActorModel.h"
#include "calibration/BodyCaliCommand.h"
#include "calibration/CaliPoseSamples.h"
#include "calibration/CalibrationView.h"
#include "calibration/StandingPoseCalc.h"
#include "core/GlobalContext.h"
#include "core/timerMainThread.h"
#include "platform/SensorFrame.h"

#include <osg/ref_ptr>

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ActorItem;
class ActorModel;
class ActorSepMgr;
class CalibrationDevices;
class CalibrationHost;
class ModelConnection;
class w9SuitMgr;

class StandPosSequence : public QObject
{
    Q_OBJECT
public:
    /// What the user does in a pose, as a short sentence ("Z-Pose" ... "S-Pose", "Pos-1" ...
    /// "Pos-3"), in the user's language; empty for any other text.
    static QString poseInstruction(const QString& pose);
    using TickCountMs = std::function<std::uint32_t()>;

    static constexpr int FrameBufferSize = 60;
    static constexpr int HoldMs = 1000;
    static constexpr int MaxWaitSeconds = GlobalContext::MaxCalibrationWaitSeconds;
    static constexpr int GaitSampleLimit = 10000;
    static constexpr int PolicyNothingBound = 6;

    // clockMs: the multi-timer's clock (null: the performance counter).
    explicit StandPosSequence(QObject* parent = nullptr, timerMainThread::ClockMs clockMs = {});
    // Stops and joins the multi-timer.
    ~StandPosSequence() override;

    // Wiring (null: the absent view, the installed host, the context's devices and the context's
    // suit settings manager, looked up at each use).
    void setView(CalibrationView* view);
    void setHost(CalibrationHost* host);
    void setDevices(CalibrationDevices* devices);
    void setSuitManager(w9SuitMgr* manager) { m_suitMgr = manager; }
    void setTickCountSource(TickCountMs source);
    // Starts the multi-timer's thread (the panel does at construction).
    void startTimer();
    timerMainThread& timer() { return *m_timerThread; }

    // Binding (the panel's setCurrentActor): the actor, then the suit, its policy and the
    // actor's place on the grid.
    void setActorModel(osg::ref_ptr<ActorModel> actor) { m_actorModel = std::move(actor); }
    osg::ref_ptr<ActorModel> actorModel() const { return m_actorModel; }
    void bind(std::uint32_t suitNumber, int policy, int actorIndex);
    std::uint32_t suitNumber() const { return m_suitNumber; }
    int policy() const { return m_policy; }
    // The panel's capture mode (2: the root follows the VR tracker).
    void setCaptureMode(int mode);
    int captureMode() const { return m_captureMode; }

    // State for the panel and the tests.
    bool isCalibrating() const { return m_isCalibrating != 0; }
    int caliSteps() const { return m_caliSteps; }
    int tickCount() const { return m_tickCount; }
    int preparePeriodMs() const { return m_preparePeriodMs; }
    int waitPeriodMs() const { return m_waitPeriodMs; }
    int poseTimerId() const { return m_poseTimerId; }
    int checkTimerId() const { return m_checkTimerId; }
    std::uint16_t caliKey() const { return m_caliKey; }
    std::uint32_t caliStartMs() const { return m_caliStartMs; }
    bool isGaitCalibrating() const { return m_gaitCalibrating; }
    bool bodyCaliChecked() const { return m_bodyCaliChecked; }
    bool armCaliChecked() const { return m_armCaliChecked; }
    bool fingerCaliChecked() const { return m_fingerCaliChecked; }
    const std::map<std::uint32_t, int>& caliStatusBySensor() const { return m_caliStatusBySensor; }
    CaliPoseSamples& samples() { return m_samples; }
    StandingPoseCalc& calc() { return m_calc; }
    // Frames with a non-number or a zero quaternion left out of the samples since the start.
    int droppedFrames() const { return m_droppedFrames; }

    // Operations named as the panel's.
    void setStatusText(const QString& text, int fontPx);
    void resetCalibrationProgress();
    void finishCalibration();
    void applyActorOffset();
    void restoreSensorBodyCaliQuat();
    // The gait rotation of one sensor (see GaitCalibration.h).
    static int calculateCoord(std::vector<osg::Vec3f> points, osg::Vec3f a, osg::Vec3f b, int pattern,
                              osg::Quat& out);

public slots:
    void onAutoStartCalibration();
    void onAppleCalTypeToCalibration(int type);
    void onCheckBodyCali(bool checked);
    void onCheckArmCalibration(bool checked);
    void onCheckFigureCalibration(bool checked);
    void onTimerAutoStandard(int id);
    void onTimerAutoStandard();
    void onTimerAutoStandard_newCalibration();
    void onTimerCheckStandardStatus();
    void onSetStandardStatus(const QString& text);
    int calculateAndShowCurStandardingStatus();
    void onClickedActionCalibration();
    void onTimerActionStandard();
    void onFakeCali();

signals:
    // Emitted at the end of a body or arm calibration.
    void startStandarding();

private:
    enum class Hold { ZPose, IPose, TPose, SPose, NewZPose, NewIPose, NewTPose, NewSPose };

    // The suit's list item and connection as the host knows them now (null when missing).
    QSharedPointer<ActorItem> actorItem() const;
    QSharedPointer<ModelConnection> connection() const;
    CalibrationView& view() const;
    CalibrationHost& host() const;
    CalibrationDevices& devices() const;
    w9SuitMgr* suitManager() const;
    // True when the suit settings hold calibration lists for the bound suit.
    bool hasStoredCalibration() const;
    std::uint32_t tickCountMs() const;
    void message(const char* text, bool wide);
    void showPicture(const char* path);
    void playSound();
    void removePoseTimer();
    void removeCheckTimer();

    // Timeline pieces.
    /// Counts the seconds down and says which pose comes next (`next`: its name, "Z-Pose"...).
    bool countdown(int t, int from, int seconds, const char* next);
    /// The name of the first pose of the steps chosen.
    static const char* firstPose(int steps);
    void hold(int t, int start, CalibrationView::Indicator indicator, Hold kind);
    void sample(Hold kind);
    void forgetStoredFrames();
    // Copies the latest raw frame of every sensor of the suit out of the actor (frames kept or,
    // with forget, marked taken) into the frame buffer; returns how many.
    std::uint32_t copyFrames(bool forget = false);
    void bodyStepTick(int t);
    void armStepTick(int t);
    void fingerStepTick(int t);
    void finishFingerStep();
    void endZPose();
    void endIPose();
    void endTPose();
    void endSPose();
    void startDeviceCalibration();
    // Sends the device body-calibration command of this calibration (live suits only).
    void sendBodyCaliCommand(std::uint32_t nowMs);
    // A calibration check box: the choice changes only while no calibration runs.
    void checkStep(CalibrationView::Step step, bool& choice, bool checked);
    QString statusTips(int& count) const;
    // The end of a step's texts: the tips (naming the abnormal sensors) and the item's status.
    void showEndStatus(ActorItem* item);

    CalibrationView* m_view = nullptr;
    CalibrationHost* m_host = nullptr;
    CalibrationDevices* m_devices = nullptr;
    TickCountMs m_tickCountMs;

    int m_caliSteps = 0;
    bool m_bodyCaliChecked = true;
    bool m_armCaliChecked = false;
    bool m_fingerCaliChecked = false;
    int m_isCalibrating = 0;
    bool m_gaitCalibrating = false;
    int m_tickCount = 0;
    int m_preparePeriodMs = 3000;
    int m_waitPeriodMs = 3000;
    std::unique_ptr<timerMainThread> m_timerThread;
    int m_poseTimerId = -1;
    int m_checkTimerId = -1;
    std::vector<SensorFrame> m_frameBuffer;
    osg::ref_ptr<ActorModel> m_actorModel;
    std::uint32_t m_suitNumber = 0;
    int m_policy = PolicyNothingBound;
    int m_actorIndex = -1;
    std::unique_ptr<ActorSepMgr> m_actorSepMgr;
    w9SuitMgr* m_suitMgr = nullptr;
    int m_captureMode = 0;
    int m_eulerOrder = 5;
    bool m_useNewSequence = false;
    bool m_newSeqLimbAxes = true;
    int m_newSeqMethod = 3;
    std::uint32_t m_caliStartMs = 0;
    std::uint16_t m_caliKey = 0;
    std::map<std::uint32_t, int> m_caliStatusBySensor;
    int m_droppedFrames = 0;

    CaliPoseSamples m_samples;
    StandingPoseCalc m_calc{m_samples};
};
