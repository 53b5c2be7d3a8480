/*
 * Runs the start, the device command, the status check and the end of a suit's calibration, plus
 * the gait and substitute calibrations. A start passes a chain of refusals, clears the previous
 * results, sends the device command for a body step and adds a 10 ms pose entry to the timer.
 * Sensor frames come in through copyFrames into one shared buffer; the samples kept from them are
 * what StandingPoseCalc and the gait fit work on. m_isCalibrating locks the step choices and bars
 * a second start, and the connection is in mode 1 while a body, arm or gait calibration runs and
 * in mode 2 after it.
 */
#include "calibration/StandPosSequence.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorSepMgr.h"
#include "actor/ModelConnection.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/CalibrationHost.h"
#include "calibration/GaitCalibration.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SensorTables.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"

#include <QCoreApplication>
#include <QDebug>

#include <chrono>
#include <cmath>

namespace {

// Message box button styles: the wide one for messages about recording, the model and the
// calibration choice; the narrow one for the arm-before-body and already-running messages.
const char* const kWideMessageStyle =
    "QPushButton { width:80px; height:23px;font - size:13px;background - color:rgb(225, 255, 255);border:2px solid "
    "rgb(0, 120, 215);color:rgb(0, 0, 0);}";
const char* const kNarrowMessageStyle = "QPushButton { width:40px; height:20px; }";

// Cut to 32 bits, the count wraps after about 49.7 days. The steady clock keeps it free of changes
// to the system time.
std::uint32_t monotonicMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int applicationCaptureMode()
{
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getCaptureMode() : 0;
}

}  // namespace

StandPosSequence::StandPosSequence(QObject* parent, timerMainThread::ClockMs clockMs)
    : QObject(parent),
      m_timerThread(std::make_unique<timerMainThread>(std::move(clockMs))),
      m_frameBuffer(FrameBufferSize),
      m_actorSepMgr(std::make_unique<ActorSepMgr>())
{
    // The cast picks the overload that takes the timer id; onTimerAutoStandard also exists without
    // a parameter, so the bare name would be ambiguous.
    connect(m_timerThread.get(), &timerMainThread::arrival, this,
            static_cast<void (StandPosSequence::*)(int)>(&StandPosSequence::onTimerAutoStandard));
    // The panel's timer paces only the entries a calibration adds. Its constructor's 10 ms entry
    // is nobody's here: left in, it would wake the timer and queue a call into the GUI thread a
    // hundred times a second for every panel, calibrating or not.
    m_timerThread->removeTimer(m_timerThread->getDefaultTimerId());
}

// The thread has to stop first: m_timerThread is declared before the frame buffer and the samples,
// so these would be destroyed while it still ticked.
StandPosSequence::~StandPosSequence() { m_timerThread->stopThread(); }

void StandPosSequence::setView(CalibrationView* view) { m_view = view; }
void StandPosSequence::setHost(CalibrationHost* host) { m_host = host; }
void StandPosSequence::setDevices(CalibrationDevices* devices) { m_devices = devices; }
void StandPosSequence::setTickCountSource(TickCountMs source) { m_tickCountMs = std::move(source); }
void StandPosSequence::startTimer() { m_timerThread->start(); }

void StandPosSequence::bind(std::uint32_t suitNumber, int policy, int actorIndex)
{
    m_suitNumber = suitNumber;
    m_policy = policy;
    m_actorIndex = actorIndex;
}

// The mode is held here for finishCalibration and in m_calc for the pose computations; setting
// just one of them would let the two disagree.
void StandPosSequence::setCaptureMode(int mode)
{
    m_captureMode = mode;
    m_calc.setCaptureMode(mode);
}

// The shared absent view stands in for a missing one, so callers use the reference without a null
// test.
CalibrationView& StandPosSequence::view() const
{
    static CalibrationView absent;
    return m_view ? *m_view : absent;
}

CalibrationHost& StandPosSequence::host() const { return m_host ? *m_host : *CalibrationHost::instance(); }

CalibrationDevices& StandPosSequence::devices() const
{
    return m_devices ? *m_devices : *CalibrationDevices::contextDevices();
}

// A manager set through setSuitManager wins over the context's. The result can be null, which
// hasStoredCalibration tests before use.
w9SuitMgr* StandPosSequence::suitManager() const
{
    if (m_suitMgr)
        return m_suitMgr;
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getW9SuitMgr() : nullptr;
}

std::uint32_t StandPosSequence::tickCountMs() const { return m_tickCountMs ? m_tickCountMs() : monotonicMs(); }

// The host hands out a weak reference. Callers keep the returned strong pointer for as long as
// they use the item, and must expect null.
QSharedPointer<ActorItem> StandPosSequence::actorItem() const
{
    return host().getActorItems(m_suitNumber).toStrongRef();
}

QSharedPointer<ModelConnection> StandPosSequence::connection() const
{
    const QSharedPointer<ActorItem> item = actorItem();
    return item ? item->getModelConnections().toStrongRef() : QSharedPointer<ModelConnection>();
}

// The text arrives untranslated, marked by QT_TRANSLATE_NOOP with the context "QObject", and is
// translated here. A different context at the call would make the lookup miss.
void StandPosSequence::message(const char* text, bool wide)
{
    view().showInformation(QObject::tr(text), QString::fromLatin1(wide ? kWideMessageStyle : kNarrowMessageStyle));
}

void StandPosSequence::showPicture(const char* path) { view().showPicture(resourcePath(QString::fromLatin1(path))); }

void StandPosSequence::playSound() { view().playSound(resourcePath(QStringLiteral("/Resources/sound/complete.wav"))); }

// The id goes back to -1, so a second call does nothing and cannot remove an entry that was added
// later under the same id.
void StandPosSequence::removePoseTimer()
{
    if (m_poseTimerId >= 0)
        m_timerThread->removeTimer(m_poseTimerId);
    m_poseTimerId = -1;
}

void StandPosSequence::removeCheckTimer()
{
    if (m_checkTimerId >= 0)
        m_timerThread->removeTimer(m_checkTimerId);
    m_checkTimerId = -1;
}

// A pose name is replaced by its instruction and shown at 13 px whatever fontPx says; other text,
// such as the end text of finishCalibration, keeps its own size (15 there).
void StandPosSequence::setStatusText(const QString& text, int fontPx)
{
    // A pose is told by what the user does in it, not by its name alone.
    const QString pose = poseInstruction(text);
    view().setStatusText(pose.isEmpty() ? text : pose, pose.isEmpty() ? fontPx : 13);
}

void StandPosSequence::onSetStandardStatus(const QString& text) { view().setTipsText(text); }

// ---------------------------------------------------------------------------------------------
// Choices and start

void StandPosSequence::checkStep(CalibrationView::Step step, bool& choice, bool checked)
{
    // A running calibration keeps its steps: the box is set back to the choice it runs with.
    if (m_isCalibrating)
        view().setStepChecked(step, choice);
    else
        choice = checked;
}

void StandPosSequence::onCheckBodyCali(bool checked)
{
    checkStep(CalibrationView::BodyStep, m_bodyCaliChecked, checked);
}

void StandPosSequence::onCheckArmCalibration(bool checked)
{
    checkStep(CalibrationView::ArmStep, m_armCaliChecked, checked);
}

void StandPosSequence::onCheckFigureCalibration(bool checked)
{
    checkStep(CalibrationView::FingerStep, m_fingerCaliChecked, checked);
}

// Sets the body and arm choices from the type code, leaves the finger choice alone and then
// starts. An unknown code starts with the boxes as they are. While a calibration runs, the check
// slots put the boxes back and the start is refused.
void StandPosSequence::onAppleCalTypeToCalibration(int type)
{
    bool body = m_bodyCaliChecked;
    bool arm = m_armCaliChecked;
    switch (type) {
    case 0x0FFFFFF1: body = true; arm = false; break;
    case 0x0FFFFFF2: body = false; arm = true; break;
    case 0x0FFFFFF3: body = true; arm = true; break;
    default: break;
    }
    if (body != m_bodyCaliChecked) {
        // The slot is called directly as well, so the choice changes even if the view does not
        // report the new state of its box.
        view().setStepChecked(CalibrationView::BodyStep, body);
        onCheckBodyCali(body);
    }
    if (arm != m_armCaliChecked) {
        view().setStepChecked(CalibrationView::ArmStep, arm);
        onCheckArmCalibration(arm);
    }
    onAutoStartCalibration();
}

// Every refusal returns before m_caliSteps, the timers or the connection are touched, so a
// rejected start leaves a running calibration as it was.
void StandPosSequence::onAutoStartCalibration()
{
    if (m_suitNumber == 0)
        return;
    if (host().isRecording()) {
        message(QT_TRANSLATE_NOOP("QObject", "请先停止录制，再执行校准操作!"), true);
        return;
    }
    if (!m_actorModel) {
        message(QT_TRANSLATE_NOOP("QObject", "请选择模型列表中的模型后，再执行校准操作!"), true);
        return;
    }
    // This call only switches the view to live; the calibration itself needs another start.
    if (host().viewMode() == 1) {
        host().switchToLive();
        return;
    }
    // The choice is kept aside until the start is certain: a refused start must not change the
    // steps of a calibration that is running.
    const int steps = (m_bodyCaliChecked ? 1 : 0) | (m_armCaliChecked ? 2 : 0) | (m_fingerCaliChecked ? 4 : 0);
    if (steps == 0) {
        message(QT_TRANSLATE_NOOP("QObject", "请至少选中一种校准类型!"), true);
        return;
    }
    // Masking with 3 ignores the finger bit: arm plus finger is 6, and 6 & 3 = 2, so it needs an
    // actor calibrated before. Body plus arm gives 3 and passes, because the body step is part of
    // the run.
    if ((steps & 3) == 2 && !m_actorModel->isCalibrated()) {
        message(QT_TRANSLATE_NOOP("QObject", "请先进行全身校准，再进行手臂校准!"), false);
        return;
    }
    const QSharedPointer<ModelConnection> conn = connection();
    if (!conn)
        return;
    if (m_isCalibrating) {
        message(QT_TRANSLATE_NOOP("QObject", "正在校准中，请等待校准执行完成!"), false);
        return;
    }

    m_caliSteps = steps;
    // The default of 3 holds without a context. A property that is unset or not a number converts
    // to 0, and anything below 1 falls back to 3000 ms; 5 gives 5000 ms.
    int waitSeconds = 3;
    if (const GlobalContext* context = GlobalContext::existingInstance())
        waitSeconds = context->property("ActorConfig/WaitTime").toInt();
    // Above 59 s the device command's 16-bit total period would wrap.
    m_waitPeriodMs = waitSeconds < 1 ? 3000 : std::min(waitSeconds, MaxWaitSeconds) * 1000;

    const osg::ref_ptr<ActorModel> actor = conn->getActorModel();
    // A run of the finger step alone (steps = 4) leaves the connection's mode and the actor's
    // calibration state untouched.
    if (steps & 3) {
        conn->setMode(1);
        if (actor)
            actor->beginCalibration();
    }
    // Has to come before startDeviceCalibration: it zeroes the key and the start time that the
    // device command sets and that a repeated command sends again.
    resetCalibrationProgress();
    if (steps & 1) {
        if (actor)
            actor->getBodySolver()->requestReset();
        if (m_policy == 1)
            applyActorOffset();
        startDeviceCalibration();
        showPicture("/Resources/Images/actor2.png");
    } else if (steps & 2) {
        showPicture("/Resources/Images/actor4.png");
    } else {
        showPicture("/Resources/Images/number-1.png");
    }
    m_isCalibrating = 1;
    onSetStandardStatus(QObject::tr("校准中..."));
    // The first countdown text is shown at once instead of waiting for the first tick; 3000 ms of
    // preparation make 3 seconds.
    countdown(0, 0, m_preparePeriodMs / 1000, firstPose(steps));
    // An entry left from before must go first: once its id is overwritten it could no longer be
    // removed, and the timeline would get two ticks per period.
    removePoseTimer();
    m_poseTimerId = m_timerThread->addTimer(10.0, 1, 0);
    view().showStatusBarMessage(QObject::tr("校准中..."), m_preparePeriodMs + 5000);
}

void StandPosSequence::resetCalibrationProgress()
{
    for (int i = 0; i < CalibrationView::IndicatorCount; ++i)
        view().setProgress(static_cast<CalibrationView::Indicator>(i), 0);
    m_tickCount = 0;
    m_caliStartMs = 0;
    m_caliKey = 0;
    m_samples.clearStandingPoses();
    // Sensors that left since the last calibration must not count as checked.
    m_caliStatusBySensor.clear();
    m_calc.clearResults();
    m_droppedFrames = 0;
    // Frames stored before this point belong to an earlier calibration.
    forgetStoredFrames();
}

// Only the first count entries of m_frameBuffer belong to this call; those behind them are left
// from earlier ones. The buffer's size is passed as the limit, and without an actor the count is
// 0.
std::uint32_t StandPosSequence::copyFrames(bool forget)
{
    std::uint32_t count = 0;
    if (m_actorModel)
        m_actorModel->copySensorFrames(m_suitNumber, m_frameBuffer.data(), count, forget,
                                       static_cast<std::uint32_t>(m_frameBuffer.size()));
    return count;
}

void StandPosSequence::forgetStoredFrames() { copyFrames(true); }

void StandPosSequence::applyActorOffset()
{
    if (!m_actorModel)
        return;
    const osg::Vec3f offset = m_actorSepMgr->getActorOffset(m_actorIndex);
    m_actorModel->getBodySolver()->setOriginOffset(offset.x(), offset.y(), offset.z());
}

// ---------------------------------------------------------------------------------------------
// Device command and status check

void StandPosSequence::sendBodyCaliCommand(std::uint32_t nowMs)
{
    if (m_policy != 1)
        return;
    const QString json = buildBodyCaliCommand(
        BodyCaliParams::make(m_caliKey, m_preparePeriodMs, m_waitPeriodMs, m_caliStartMs, nowMs));
    CalibrationConsole::print("%s\r\n", json.toUtf8().constData());
    devices().sendJson(json, m_suitNumber, 255);
}

void StandPosSequence::startDeviceCalibration()
{
    // Key and start come from one reading of the tick count.
    const std::uint32_t now = tickCountMs();
    m_caliStartMs = now % 100000u;
    m_caliKey = static_cast<std::uint16_t>(now & 0xFFFFu);
    sendBodyCaliCommand(m_caliStartMs);
    // Removing the old check entry first keeps a restart from leaving two of them running.
    removeCheckTimer();
    m_checkTimerId = m_timerThread->addTimer(10.0, 1, 3000);
}

// Notes the latest calibration status of each sensor that has a frame, and sends the command again
// if one of them still reports 0. The frames are copied without being marked taken, so this check
// does not use them up for the pose sampling.
void StandPosSequence::onTimerCheckStandardStatus()
{
    const std::uint32_t count = copyFrames();
    for (std::uint32_t k = 0; k < count; ++k)
        m_caliStatusBySensor[m_frameBuffer[k].getSensorId()] = m_frameBuffer[k].getCaliStatus();
    QString noted;
    for (const auto& entry : m_caliStatusBySensor) {
        if (entry.second != 0)
            continue;
        // The low six bits of the id are the sensor's index: 0x0305 gives 5.
        const int index = static_cast<int>(entry.first & 0x3Fu);
        CalibrationConsole::print("[WARN]%s not in Cali status.\r\n", sensorPositionName(index, 1).c_str());
        noted += QString::number(index) + QLatin1Char(',');
    }
    if (noted.isEmpty()) {
        CalibrationConsole::print("All In Cali Status.\r\n");
        return;
    }
    // The key and the start time stay those of the first command and only the current time is new:
    // with a start of 56789, a repeat 3000 ms later carries 59789.
    sendBodyCaliCommand(tickCountMs() % 100000u);
    onSetStandardStatus(QObject::tr("未进入校准节点：") + noted);
}

// ---------------------------------------------------------------------------------------------
// End of a calibration

QString StandPosSequence::statusTips(int& count) const
{
    // The set counts a sensor once even if it is in both lists. Disturbed 3 and 5 with failed 5
    // and 7 give the texts "3;5;" and "5;7;" but a count of 3.
    std::set<int> named;
    QString disturbed;
    for (const auto& entry : m_samples.sensorDisturbed) {
        if (entry.second == 1) {
            disturbed += QString::number(entry.first) + QLatin1Char(';');
            named.insert(entry.first);
        }
    }
    QString failed;
    for (int index : m_calc.failedSensors()) {
        failed += QString::number(index) + QLatin1Char(';');
        named.insert(index);
    }
    QString tips;
    if (!disturbed.isEmpty())
        tips = QObject::tr("受干扰节点：") + disturbed;
    if (!failed.isEmpty())
        tips += (tips.isEmpty() ? QString() : QStringLiteral(" ")) + QObject::tr("校准失败节点：") + failed;
    count = static_cast<int>(named.size());
    return tips;
}

// The panel gets the sensor numbers, the list item only the short text; item may be null. Both
// source texts begin with the words onFakeCali looks for at the start of an item's calibration
// status, so keep the wordings matched.
void StandPosSequence::showEndStatus(ActorItem* item)
{
    int count = 0;
    const QString named = statusTips(count);
    const QString text = count > 0 ? QObject::tr("已校准（校准时存在异常节点）") : QObject::tr("已校准");
    // The tips keep naming the sensors behind an abnormal end.
    onSetStandardStatus(count > 0 ? text + QLatin1Char(' ') + named : text);
    if (item)
        item->setStatusText(text);
}

// With no abnormal sensor the tips keep their present text, and the return value is 0.
int StandPosSequence::calculateAndShowCurStandardingStatus()
{
    int count = 0;
    const QString tips = statusTips(count);
    if (count > 0)
        onSetStandardStatus(tips);
    return count;
}

// Ends the body and arm part for both a timed run and onFakeCali. It does not remove the pose
// entry, so a caller that wants the ticks to end has to do that itself.
void StandPosSequence::finishCalibration()
{
    const QSharedPointer<ActorItem> item = actorItem();
    showEndStatus(item.data());
    setStatusText(QObject::tr("已校准"), 15);
    // This is the application's capture mode, a different setting from the panel's m_captureMode
    // tested below. Without a context it is 0.
    const int appMode = applicationCaptureMode();
    if (appMode == 0) {
        showPicture("/Resources/Images/actor1.png");
        if (m_captureMode == 2 && m_actorModel) {
            // The tracker's present raw location becomes its origin. The position starts at zero,
            // so a location that is not filled in sets a zero origin.
            osg::Vec3f position(0.0f, 0.0f, 0.0f);
            const std::uint32_t suit = m_actorModel->getSuitNumber();
            devices().getSuitTrackerRawLocation(suit, position);
            devices().setSuitTrackerLocOrigin(suit, position);
            CalibrationConsole::print("trackerPos,%f,%f,%f\r\n", double(position.x()), double(position.y()),
                                      double(position.z()));
        }
    } else if (appMode == 1) {
        showPicture("/Resources/Images/number-1.png");
    }
    if (m_actorModel)
        m_actorModel->setCalibrated();
    // Directly connected slots run here, before the connection goes to mode 2 and before the run
    // flags are cleared.
    emit startStandarding();
    const QSharedPointer<ModelConnection> conn = item ? item->getModelConnections().toStrongRef() : nullptr;
    if (conn) {
        if (const osg::ref_ptr<ActorModel> actor = conn->getActorModel()) {
            actor->markSensorLayoutValid();
            actor->setupSensorChannels(conn);
        }
        // Closes the mode 1 that the start set; the channels are set up before the switch.
        conn->setMode(2);
    }
    // A finger step still to come keeps the calibration running until its own end.
    if (!(m_caliSteps & 4)) {
        m_isCalibrating = 0;
        m_caliSteps = 0;
    }
    CalibrationConsole::print("Exit Cali Process,\r\n");
}

// ---------------------------------------------------------------------------------------------
// Substitute calibration

void StandPosSequence::restoreSensorBodyCaliQuat()
{
    if (const QSharedPointer<ModelConnection> conn = connection())
        m_calc.restoreSensorBodyCaliQuat(*conn, suitManager(), m_suitNumber);
}

// The short-circuit order matters: the record is read only after getSuitConfig has reported
// success. A record with an empty list counts as no stored calibration.
bool StandPosSequence::hasStoredCalibration() const
{
    SuitConfigRecord record;
    const w9SuitMgr* manager = suitManager();
    return manager && manager->getSuitConfig(m_suitNumber, record) && !record.m_sensorBodyCaliQuat.isEmpty();
}

// Calibrates without the user holding a pose: the latest accelerations stand in for a Z-Pose, then
// the suit's stored quaternions are restored and the normal end follows.
void StandPosSequence::onFakeCali()
{
    // A running calibration owns the samples and the connection's mode.
    if (m_isCalibrating)
        return;
    const QSharedPointer<ModelConnection> conn = connection();
    const osg::ref_ptr<ActorModel> actor = conn ? conn->getActorModel() : nullptr;
    if (!actor)
        return;
    // A live actor's pose is ready as soon as it joins; one whose list item does not show a
    // calibration yet still takes the calibration stored for its suit.
    if (actor->isPoseReady()) {
        const QSharedPointer<ActorItem> item = actorItem();
        if (!item || item->getCalibrationStatus().startsWith(QObject::tr("已校准")) || !hasStoredCalibration())
            return;
    }
    conn->setMode(1);
    actor->beginCalibration();
    resetCalibrationProgress();
    actor->getBodySolver()->requestReset();
    if (m_policy == 1) {
        if (MotionCaptureSuit* suit = devices().findSuit(m_suitNumber)) {
            for (int k = 0; k <= 16; ++k) {
                const std::vector<float> a = suit->getLastAccelByIndexInSuit(static_cast<std::uint8_t>(k));
                // One reading per sensor replaces the samples of a whole hold. A short or
                // non-finite reading is skipped, leaving that sensor without a sample.
                if (a.size() >= 3 && std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]))
                    m_samples.zPoseAccels[k].assign(1, osg::Vec3f(a[0], a[1], a[2]));
            }
            m_calc.onPushZPosStandard(*conn);
            m_samples.zPoseAccels.clear();
            m_samples.zPoseGyros.clear();
            m_samples.zPoseQuats.clear();
            m_samples.zPoseEulers.clear();
            // Restoring comes after the Z-Pose computation; in the opposite order the computation
            // could overwrite the stored values on the connection.
            m_calc.restoreSensorBodyCaliQuat(*conn, suitManager(), m_suitNumber);
            if (m_actorModel)
                m_actorModel->calibrateLimbAxes(false);
        }
    }
    removePoseTimer();
    finishCalibration();
}

// ---------------------------------------------------------------------------------------------
// Gait calibration

int StandPosSequence::calculateCoord(std::vector<osg::Vec3f> points, osg::Vec3f a, osg::Vec3f b, int pattern,
                                     osg::Quat& out)
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::calculateCoord(std::move(points), a, b, pattern, out);
}

// Works as a toggle: with no calibration running it starts collecting, otherwise it stops and fits
// a rotation for each sensor from the collected accelerations.
void StandPosSequence::onClickedActionCalibration()
{
    const bool stop = m_isCalibrating != 0;
    if (stop) {
        m_isCalibrating = 0;
        m_caliSteps = 0;
        m_gaitCalibrating = false;
        view().setGaitButtonText(QCoreApplication::translate("StandPosWidget", "开始 步态校准"));
        removePoseTimer();
        removeCheckTimer();
    } else {
        m_isCalibrating = 1;
        m_gaitCalibrating = true;
        view().setGaitButtonText(QCoreApplication::translate("StandPosWidget", "停止 步态校准"));
    }
    const QSharedPointer<ModelConnection> conn = connection();
    if (!conn)
        return;
    if (!stop) {
        m_samples.gaitAccelSamples.clear();
        conn->setMode(1);
        // Frames stored before the click are marked taken so that they do not enter the new
        // collection.
        forgetStoredFrames();
        removePoseTimer();
        m_poseTimerId = m_timerThread->addTimer(10.0, 1, 0);
        return;
    }
    for (ModelConnectionItem* item : conn->getItemsByName()) {
        // sensorType counts from 1 and the sample map from 0, so type 1 reads key 0.
        const int i = static_cast<int>(item->sensorType) - 1;
        const auto it = m_samples.gaitAccelSamples.find(i);
        if (i == 13 || i == 16 || it == m_samples.gaitAccelSamples.end() || it->second.empty()) {
            qDebug().noquote() << "*************Index: no data!   " << item->sensorType;
            continue;
        }
        osg::Quat reference, body, pose;
        // The reference is read only to be written back unchanged with the new body rotation. If
        // the fit fails, the sensor keeps the calibration it had.
        conn->getItemCalibration(item, reference, body, pose);
        if (!calculateCoord(it->second, item->sPoseGravity, item->iPoseGravity, item->rotationpattern, body)) {
            qDebug().noquote() << "Index: calculateCoord failed!   " << item->sensorType;
            continue;
        }
        body = StandingPoseCalc::roundToFloat(body);
        conn->setItemCalibration(item, reference, body);
        qDebug().noquote() << QString::asprintf("%.2f %.2f %.2f %.2f   %u", body.x(), body.y(), body.z(), body.w(),
                                                item->sensorType);
    }
    conn->setMode(2);
}

void StandPosSequence::onTimerActionStandard()
{
    const std::uint32_t count = copyFrames();
    for (std::uint32_t k = 0; k < count; ++k) {
        float a[3];
        m_frameBuffer[k].getAccel(a);
        // Non-finite values are kept out here because a single one would carry through the sums of
        // a fit.
        if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(a[2]))
            continue;
        auto& list = m_samples.gaitAccelSamples[static_cast<int>(m_frameBuffer[k].getSensorId() & 0x3Fu)];
        // Only the newest GaitSampleLimit points are fitted; drop older ones in blocks.
        if (list.size() >= 2 * static_cast<std::size_t>(GaitSampleLimit))
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - GaitSampleLimit));
        list.emplace_back(a[0], a[1], a[2]);
    }
}
