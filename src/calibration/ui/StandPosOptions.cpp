// The actor options of the calibration panel: capture mode, VR tracker, body incline, bone lengths,
// bone and skin display, back to origin. Persistent options go into the suit's settings record
// by read, compare and write back; a suit without a record stores nothing. A tracker chosen in the
// chooser is bound and stored through the host (the tracker services).
#include "calibration/ui/StandPosWidget.h"
#include "ui_StandPosWidget.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/CalibrationHost.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "solver/BodyPoseSolver.h"
#include "widgets/ModalRunner.h"
#include "widgets/setBoneWidget.h"
#include "widgets/setSkeletonDialog.h"

#include <QSignalBlocker>

#include <cmath>
#include <memory>

namespace {

QString degreesText(int degrees) { return QString::number(degrees) + QStringLiteral("°"); }

}  // namespace

// The callback compares before it edits, so a false result means no manager, no record, or a value
// that is already stored. The compare matters because applying a stored record runs through slots
// that also serve the controls; only a real difference reaches setSuitConfig().
bool StandPosWidget::storeOption(const std::function<bool(SuitConfigRecord&)>& change)
{
    w9SuitMgr* manager = suitManager();
    SuitConfigRecord record;
    if (!manager || !manager->getSuitConfig(suitNumber(), record))
        return false;
    if (!change(record))
        return false;
    manager->setSuitConfig(record);
    return true;
}

// Feeds the record through the slots the controls use, so form, actor and tracker service are set
// together. The sequence must already be bound to the suit, because suitNumber() is read from it.
// The glove setting applies in any application mode, the options after it only when that mode is
// 0.
void StandPosWidget::applyStoredOptions()
{
    w9SuitMgr* manager = suitManager();
    SuitConfigRecord record;
    if (!manager || !manager->getSuitConfig(suitNumber(), record))
        return;
    onCheckHandSameConfig(record.gloveSameConfig);
    if (applicationCaptureMode() != 0)
        return;
    onFullBodyCaptureModeChanged(record.mocapMode);
    // A stored angle that is not a number (or out of the int range) falls back to the record's default.
    const float angle = record.bodyFowardAngle;
    // The checks come before the cast because converting NaN or a value beyond int is undefined
    // behaviour. The cast cuts toward zero: 7.9 becomes 7, while NaN or 2.0e6 gives 6.
    const int incline = std::isfinite(angle) && std::fabs(angle) < 1.0e6f ? static_cast<int>(angle) : 6;
    onSliderInclineAngleChanged(incline);
    onTrackerLocationAdjustZChanged(record.trackerLocRotDegree);
}

void StandPosWidget::setTrackerGroupVisible(bool visible)
{
    ui->GBX_trackers->setVisible(visible);
    if (visible)
        fitTextRoom();
}

void StandPosWidget::unbindTracker() { devices().unbindTrackerFromSuit(suitNumber()); }

void StandPosWidget::setBoundTrackerSerial(const QString& serial)
{
    ui->LE_bindedTrackerSN->setText(serial);
    devices().bindTrackerToSuit(suitNumber(), serial);
}

// The mode reaches the panel, the sequence and the suit's record before the actor is looked up, so
// a choice made without an actor is not lost; only the form, tracker and actor steps are then
// skipped. Modes other than 0, 1 and 2 also stop at that point.
void StandPosWidget::onFullBodyCaptureModeChanged(int mode)
{
    CalibrationConsole::print("onFullBodyCaptureModeChanged:%d\r\n", mode);
    m_captureMode = mode;
    m_seq->setCaptureMode(mode);
    storeOption([mode](SuitConfigRecord& r) {
        if (r.mocapMode == mode)
            return false;
        r.mocapMode = mode;
        return true;
    });
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    if (mode == 0 || mode == 1) {
        // Setting the combo re-enters this slot once with the same mode, which changes nothing more.
        ui->CBX_captureMode->setCurrentIndex(mode);
        unbindTracker();
        if (mode == 0)
            actor->setCaptureMode0();
        else
            actor->setCaptureMode1();
        actor->setCaptureMode(mode);
        setTrackerGroupVisible(false);
        host().setTrackingEnabled(false);
    } else if (mode == 2) {
        ui->CBX_captureMode->setCurrentIndex(2);
        SuitConfigRecord record;
        w9SuitMgr* manager = suitManager();
        const bool stored = manager && manager->getSuitConfig(suitNumber(), record);
        // The stored serial replaces the field's text. Without a record, whatever the field
        // already shows is the serial that gets bound.
        if (stored)
            ui->LE_bindedTrackerSN->setText(record.hipBindHTCTrackerSN);
        setBoundTrackerSerial(ui->LE_bindedTrackerSN->text());
        // Without a record the lock is off. With one, the slot gets the value just read, so its
        // own storeOption() finds nothing to write.
        onCBX_lockHipsLoc(stored && record.trackerRefMocapModeLockHipsLoc);
        actor->setCaptureMode(2);
        setTrackerGroupVisible(true);
        onViveMonitor();
        host().setTrackingEnabled(true);
    }
}

void StandPosWidget::onCBX_lockHipsLoc(bool locked)
{
    // A changed check state emits toggled and re-enters this slot with the same value; the inner
    // setChecked() changes nothing, which ends the recursion.
    ui->CBX_lockHipsLoc->setChecked(locked);
    if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->setLockHipsLoc(locked);
    ui->HS_locationAdjust_Z->setEnabled(!locked);
    storeOption([locked](SuitConfigRecord& r) {
        if (r.trackerRefMocapModeLockHipsLoc == locked)
            return false;
        r.trackerRefMocapModeLockHipsLoc = locked;
        return true;
    });
}

void StandPosWidget::sendTrackerRotation()
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (actor)
        devices().setSuitTrackerLocRotation(actor->getSuitNumber(), m_trackerLocRotDegree.data());
}

// Runs for each slider step and when stored options are applied. The rotation goes to the tracker
// service at once, but the record waits for onTrackerLocationAdjustZReleased(), so a drag does not
// write the settings at every step.
void StandPosWidget::onTrackerLocationAdjustZChanged(int degrees)
{
    ui->HS_locationAdjust_Z->setValue(degrees);
    m_trackerLocRotDegree[1] = static_cast<float>(degrees);
    ui->LBL_trackerLocYaw->setText(degreesText(degrees));
    sendTrackerRotation();
}

void StandPosWidget::onTrackerLocationAdjustZReleased()
{
    if (!actorModel())
        return;
    const int degrees = ui->HS_locationAdjust_Z->value();
    storeOption([degrees](SuitConfigRecord& r) {
        if (r.trackerLocRotDegree == degrees)
            return false;
        r.trackerLocRotDegree = degrees;
        return true;
    });
}

void StandPosWidget::onSliderInclineAngleChanged(int degrees)
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    ui->HSlider_bodyInclineAngle->setValue(degrees);
    actor->getBodySolver()->setInclineAngle(static_cast<float>(degrees));
    ui->label_bodyInclineAngle->setText(degreesText(degrees));
}

void StandPosWidget::onSliderInclineAngleReleased()
{
    if (!actorModel())
        return;
    // The slider holds whole degrees and the record a float, and the compare is exact. A stored
    // 6.5 is applied as 6, so releasing the slider there finds 6.5 and 6.0 different and stores
    // 6.0.
    const float degrees = static_cast<float>(ui->HSlider_bodyInclineAngle->value());
    storeOption([degrees](SuitConfigRecord& r) {
        if (r.bodyFowardAngle == degrees)
            return false;
        r.bodyFowardAngle = degrees;
        return true;
    });
}

void StandPosWidget::onRebindTracker()
{
    QString serial;
    if (!host().chooseTrackerSerial(this, ui->LE_bindedTrackerSN->text(), serial))
        return;
    ui->LE_bindedTrackerSN->setText(serial);
    host().bindSuitTracker(suitManager(), suitNumber(), serial);
}

// Besides the button's click, entering capture mode 2 calls this, so the tracker group opens with
// the table matching the button.
void StandPosWidget::onViveMonitor()
{
    // The table and its container come and go together.
    const bool show = ui->TB_viveMonitor->isChecked();
    ui->WD_viveMonitorContainer->setVisible(show);
    if (m_viveMonitor)
        m_viveMonitor->setVisible(show);
}

void StandPosWidget::onSetSkeletonLength()
{
    // The weak references are held as strong ones until the method returns, which keeps item and
    // connection alive while the dialog runs. A gap anywhere in the chain ends in a null actor.
    const QSharedPointer<ActorItem> item = host().getActorItems(suitNumber()).toStrongRef();
    const QSharedPointer<ModelConnection> connection = item ? item->getModelConnections().toStrongRef() : nullptr;
    const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr;
    // The editor edits an actor's bones: without one (a replayed take's row) it does not open.
    if (!actor)
        return;
    // One dialog per click, gone when it closes.
    auto dialog = std::make_unique<setSkeletonDialog>(this);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setActorModel(actor);
    ModalRunner::run(*dialog);
}

void StandPosWidget::onShowBoneChecked(int state)
{
    // 2 is Qt::Checked, so a partly checked state (1) counts as off. Bones and skin are
    // alternatives: 2 shows the bones and hides the skin, 0 does the reverse. Outside view mode 1
    // nothing changes without an actor.
    const bool show = state == 2;
    if (host().viewMode() == 1) {
        host().showReplayBone(show);
        onShowSkinChecked(!show);
    } else if (const osg::ref_ptr<ActorModel> actor = actorModel()) {
        actor->setShowBone(show);
        onShowSkinChecked(!show);
    }
}

void StandPosWidget::onShowSkinChecked(bool show)
{
    if (host().viewMode() == 1)
        host().showReplaySkin(show);
    else if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->setShowSkin(show);
}

void StandPosWidget::onBackToOrigin()
{
    if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->backToOrigin();
}
