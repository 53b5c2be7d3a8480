// The finger sliders of the data-glove page: spread open and closed per hand and the thumb
// angles, the same-settings option (left drives right), saving both hands on release, and the
// setters through which a restored glove calibration shows on the sliders.
#include "calibration/ui/StandPosWidget.h"
#include "ui_StandPosWidget.h"

#include "actor/ActorModel.h"
#include "devices/net/SuitConfigRecord.h"
#include "solver/BodyPoseSolver.h"

#include <QCoreApplication>

namespace {

QString degreeLabel(int value) { return QString::number(value) + QCoreApplication::translate("StandPosWidget", "°"); }

}  // namespace

void StandPosWidget::onSliderFigureAngleStretchChanged(int value)
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    // The right slider must move before the call below reads it. With the option on, a left value
    // of 20 then reaches the actor as (20, 20) instead of with the old right value.
    if (ui->CBX_handSameConfig->isChecked())
        ui->HS_figureAngleStretch_R->setValue(value);
    actor->setFigureStretchAngle(float(value), float(ui->HS_figureAngleStretch_R->value()));
    ui->LBL_figureAngleStretch->setText(degreeLabel(value));
}

void StandPosWidget::onSliderFigureAngleStretchChanged_R(int value)
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    // The actor takes both hands in one call, so the unchanged left value is read from its slider.
    actor->setFigureStretchAngle(float(ui->HS_figureAngleStretch->value()), float(value));
    ui->LBL_figureAngleStretch_R->setText(degreeLabel(value));
}

void StandPosWidget::onSliderFigureAngleFistChanged(int value)
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    // Same order as for the stretch angle: move the right slider first, then read it for the
    // actor.
    if (ui->CBX_handSameConfig->isChecked())
        ui->HS_figureAngleFist_R->setValue(value);
    actor->setFigureFistAngle(float(value), float(ui->HS_figureAngleFist_R->value()));
    ui->LBL_figureAngleFist->setText(degreeLabel(value));
}

void StandPosWidget::onSliderFigureAngleFistChanged_R(int value)
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    actor->setFigureFistAngle(float(ui->HS_figureAngleFist->value()), float(value));
    ui->LBL_figureAngleFist_R->setText(degreeLabel(value));
}

// Collects all six thumb sliders and hands them over as X, Y, Z per hand. The caller must have
// checked that an actor exists, as both Y handlers do, because the pointer is used here without a
// test.
void StandPosWidget::applyThumbAngles()
{
    const int left[3] = {ui->HS_thumbFigureAngleX->value(), ui->HS_thumbFigureAngleY->value(),
                         ui->HS_thumbFigureAngleZ->value()};
    const int right[3] = {ui->HS_thumbFigureAngleX_R->value(), ui->HS_thumbFigureAngleY_R->value(),
                          ui->HS_thumbFigureAngleZ_R->value()};
    actorModel()->setThumbFigureAngle(left, right);
}

void StandPosWidget::onSliderThumbFigureAngleYChanged(int value)
{
    if (!actorModel())
        return;
    // Has to precede applyThumbAngles, which reads the right slider's position and not the value
    // passed to this handler.
    if (ui->CBX_handSameConfig->isChecked())
        ui->HS_thumbFigureAngleY_R->setValue(value);
    ui->LBL_thumbFigureAngleY->setText(degreeLabel(value));
    applyThumbAngles();
}

void StandPosWidget::onSliderThumbFigureAngleYChanged_R(int value)
{
    if (!actorModel())
        return;
    ui->LBL_thumbFigureAngleY_R->setText(degreeLabel(value));
    applyThumbAngles();
}

// Updates only the label and, with the same-settings option, the right slider. The actor gets the
// X value when a Y change next runs applyThumbAngles, which reads all three axes.
void StandPosWidget::onSliderThumbFigureAngleXChanged(int value)
{
    if (!actorModel())
        return;
    if (ui->CBX_handSameConfig->isChecked())
        ui->HS_thumbFigureAngleX_R->setValue(value);
    ui->LBL_thumbFigureAngleX->setText(degreeLabel(value));
}

void StandPosWidget::onSliderThumbFigureAngleXChanged_R(int value)
{
    if (actorModel())
        ui->LBL_thumbFigureAngleX_R->setText(degreeLabel(value));
}

// Works like the X handler: the Z value reaches the actor together with the next Y change.
void StandPosWidget::onSliderThumbFigureAngleZChanged(int value)
{
    if (!actorModel())
        return;
    if (ui->CBX_handSameConfig->isChecked())
        ui->HS_thumbFigureAngleZ_R->setValue(value);
    ui->LBL_thumbFigureAngleZ->setText(degreeLabel(value));
}

void StandPosWidget::onSliderThumbFigureAngleZChanged_R(int value)
{
    if (actorModel())
        ui->LBL_thumbFigureAngleZ_R->setText(degreeLabel(value));
}

// Moving the slider changes the actor at each step, while the save is left to the release and so
// runs once per drag. Setting a slider from code emits no release and therefore saves nothing
// through this handler.
void StandPosWidget::onSliderFigureAngleStretchReleased()
{
    if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->saveBothGloveCaliParams();
}

void StandPosWidget::onSliderFigureAngleFistReleased()
{
    if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->saveBothGloveCaliParams();
}

void StandPosWidget::onSliderThumbFigureAngleYReleased()
{
    if (const osg::ref_ptr<ActorModel> actor = actorModel())
        actor->saveBothGloveCaliParams();
}

void StandPosWidget::onCheckHandSameConfig(bool checked)
{
    // Keeps the box in step when this is called from code; if it already has that state, Qt emits
    // no further signal.
    ui->CBX_handSameConfig->setChecked(checked);
    // Only the right stretch and fist sliders are locked and aligned here. The right thumb sliders
    // stay usable and follow at the next move of a left one.
    ui->HS_figureAngleStretch_R->setEnabled(!checked);
    ui->HS_figureAngleFist_R->setEnabled(!checked);
    if (checked) {
        // Brings the right hand level at once instead of at the next left move. Clearing the
        // option leaves the right values where they are.
        ui->HS_figureAngleStretch_R->setValue(ui->HS_figureAngleStretch->value());
        ui->HS_figureAngleFist_R->setValue(ui->HS_figureAngleFist->value());
    }
    // The function's result tells storeOption whether the record was changed; an equal value
    // returns false and leaves the record untouched.
    storeOption([checked](SuitConfigRecord& r) {
        if (r.gloveSameConfig == checked)
            return false;
        r.gloveSameConfig = checked;
        return true;
    });
}

void StandPosWidget::onClickedFingerCalibration()
{
    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (!actor)
        return;
    // The button's text is the only record of whether a run is in progress: this text means the
    // next click begins one, and any other text ends one. The literals must therefore stay
    // identical in all places, spelling included, and must not be translated.
    if (ui->pushButton_fingerStandard->text() == QLatin1String("B_HandStatnard")) {
        actor->getBodySolver()->beginHandStandard();
        ui->pushButton_fingerStandard->setText(QStringLiteral("E_HandStatnard"));
    } else {
        actor->getBodySolver()->endHandStandard();
        ui->pushButton_fingerStandard->setText(QStringLiteral("B_HandStatnard"));
    }
}

// Each flag guards its own hand, so the value passed for a hand whose flag is false is ignored.
// QSlider limits a value outside its range to the nearest end.
void StandPosWidget::setSliderFigureAngleStretch(bool setLeft, bool setRight, int left, int right)
{
    if (setLeft)
        ui->HS_figureAngleStretch->setValue(left);
    if (setRight)
        ui->HS_figureAngleStretch_R->setValue(right);
}

void StandPosWidget::setSliderFigureAngleFist(bool setLeft, bool setRight, int left, int right)
{
    if (setLeft)
        ui->HS_figureAngleFist->setValue(left);
    if (setRight)
        ui->HS_figureAngleFist_R->setValue(right);
}

void StandPosWidget::setSliderThumbFigureAngle(bool setLeft, bool setRight, const int* left, const int* right)
{
    // The flags say which hand the caller restored; the pointers carry the values.
    (void)setLeft, (void)setRight;
    // A null pointer leaves that hand's sliders alone. Otherwise it must point to three values in
    // the order X, Y, Z, the same order applyThumbAngles uses.
    if (left) {
        ui->HS_thumbFigureAngleX->setValue(left[0]);
        ui->HS_thumbFigureAngleY->setValue(left[1]);
        ui->HS_thumbFigureAngleZ->setValue(left[2]);
    }
    if (right) {
        ui->HS_thumbFigureAngleX_R->setValue(right[0]);
        ui->HS_thumbFigureAngleY_R->setValue(right[1]);
        ui->HS_thumbFigureAngleZ_R->setValue(right[2]);
    }
}
