/*
 * Builds its widgets by hand and holds what callers push in: the bound actor's suit number and
 * name, a status line and ten finger angles. Suit number 0 means that no actor is bound, and both
 * a calibration request and the return to the origin do nothing then. The angles live in the
 * sliders themselves, so reading one back gives what the slider accepted.
 */
#include "docks/StandInCalibrationPanel.h"

#include "actor/ActorModel.h"
#include "core/GlobalContext.h"
#include "docks/ActorListDock.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

StandInCalibrationPanel::StandInCalibrationPanel(QWidget* parent) : CalibrationPanel(parent)
{
    setObjectName(QStringLiteral("StandInCalibrationPanel"));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(tr("未选择"), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_standardStatusTime"));
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("label_notice"));
    m_notice->setStyleSheet(QStringLiteral("color:red;"));
    m_notice->setWordWrap(true);
    m_backToOrigin = new QPushButton(tr("回到原点"), this);
    m_backToOrigin->setObjectName(QStringLiteral("pushButton_backToOrigin"));
    layout->addWidget(m_title);
    layout->addWidget(m_status);
    layout->addWidget(m_notice);
    layout->addWidget(m_backToOrigin);

    // The index picks both the label and the slider, so this order must match the Slider enum.
    // QT_TR_NOOP only marks the strings for translation; tr() looks them up as the rows are added.
    static const char* const names[SliderCount] = {
        QT_TR_NOOP("左手伸展"), QT_TR_NOOP("右手伸展"), QT_TR_NOOP("左手握拳"), QT_TR_NOOP("右手握拳"), QT_TR_NOOP("左拇指X"),
        QT_TR_NOOP("左拇指Y"),  QT_TR_NOOP("左拇指Z"),  QT_TR_NOOP("右拇指X"),  QT_TR_NOOP("右拇指Y"),  QT_TR_NOOP("右拇指Z")};
    auto* fingers = new QFormLayout;
    for (int i = 0; i < SliderCount; ++i) {
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        // QSlider clamps to its range, so an angle of 200 set later reads back as 180.
        m_sliders[i]->setRange(-180, 180);
        // A disabled slider still accepts setValue, so these show angles that the user cannot
        // drag.
        m_sliders[i]->setEnabled(false);
        fingers->addRow(tr(names[i]), m_sliders[i]);
    }
    layout->addLayout(fingers);
    connect(m_backToOrigin, &QPushButton::clicked, this, &StandInCalibrationPanel::onBackToOrigin);
}

void StandInCalibrationPanel::setCurrentActor(std::uint32_t suit, const QString& name, SuitCreatePolity, int, int)
{
    m_suit = suit;
    m_name = name;
    m_title->setText(name);
}

void StandInCalibrationPanel::onAutoStartCalibration()
{
    if (m_suit == 0)
        return;
    // Counted only with an actor bound, since the check above returns first.
    ++m_refused;
    m_notice->setText(tr("此版本尚未提供校准面板，无法校准。"));
}

void StandInCalibrationPanel::onSetStandardStatus(const QString& status)
{
    m_status->setText(status);
}

QString StandInCalibrationPanel::statusText() const
{
    return m_status->text();
}

QString StandInCalibrationPanel::noticeText() const
{
    return m_notice->text();
}

int StandInCalibrationPanel::sliderValue(Slider which) const
{
    return m_sliders[which]->value();
}

// The flags choose the hand to write; the other hand's slider keeps its last value.
void StandInCalibrationPanel::setSliderFigureAngleStretch(bool left, bool right, int leftAngle, int rightAngle)
{
    if (left)
        m_sliders[LeftStretch]->setValue(leftAngle);
    if (right)
        m_sliders[RightStretch]->setValue(rightAngle);
}

void StandInCalibrationPanel::setSliderFigureAngleFist(bool left, bool right, int leftAngle, int rightAngle)
{
    if (left)
        m_sliders[LeftFist]->setValue(leftAngle);
    if (right)
        m_sliders[RightFist]->setValue(rightAngle);
}

// The flags are ignored here: a null pointer skips that hand, and a non-null one must point to
// three values in X, Y, Z order. For the right hand, axis 2 lands on RightThumbX + 2, which is
// RightThumbZ.
void StandInCalibrationPanel::setSliderThumbFigureAngle(bool, bool, const int* leftAngles, const int* rightAngles)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (leftAngles)
            m_sliders[LeftThumbX + axis]->setValue(leftAngles[axis]);
        if (rightAngles)
            m_sliders[RightThumbX + axis]->setValue(rightAngles[axis]);
    }
}

void StandInCalibrationPanel::setBackToOriginEnabled(bool enabled)
{
    m_backToOrigin->setEnabled(enabled);
}

void StandInCalibrationPanel::onAppleCalTypeToCalibration(int)
{
    onAutoStartCalibration();
}

void StandInCalibrationPanel::onBackToOrigin()
{
    auto* list = GlobalContext::instance()->getActorListDock();
    if (!list || m_suit == 0)
        return;
    // The actor is looked up on each click, and the ref_ptr keeps it alive during the call.
    if (osg::ref_ptr<ActorModel> actor = list->getActorModel(m_suit))
        actor->backToOrigin();
}
