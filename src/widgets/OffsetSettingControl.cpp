/*
 * Turns the position of a slider into a time offset for one take, shows it in seconds and reports
 * it by signal. A press connects the slider's valueChanged to slotSliderChanged and a release
 * disconnects it; sliderMoved reaches the same slot through slotSliderMoved.
 */
#include "widgets/OffsetSettingControl.h"

#include "ui_OffsetSettingControl.h"

OffsetSettingControl::OffsetSettingControl(const QString& takePath, double takeDurationS, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::OffsetSettingControl>()), m_takePath(takePath),
      m_takeDuration(takeDurationS)
{
    ui->setupUi(this);
    ui->horizontalSlider->setRange(0, 1000);
    ui->horizontalSlider->setValue(0);
    ui->label_total->setText(QString::number(takeDurationS, 'f', 2));
    ui->label_offset->setText(QStringLiteral("0.00"));
    // Without a slash lastIndexOf gives -1, so mid(0) shows the whole path.
    ui->label_fileName->setText(takePath.mid(takePath.lastIndexOf('/') + 1));
    connect(ui->horizontalSlider, &QSlider::sliderPressed, this, &OffsetSettingControl::slotSliderPress);
    connect(ui->horizontalSlider, &QSlider::sliderReleased, this, &OffsetSettingControl::slotSliderReleased);
    connect(ui->horizontalSlider, &QSlider::sliderMoved, this, &OffsetSettingControl::slotSliderMoved);
}

OffsetSettingControl::~OffsetSettingControl() = default;

void OffsetSettingControl::slotSliderPress()
{
    // The check keeps a repeated press from adding a second connection, which would report each
    // change twice.
    if (!m_valueConnection)
        m_valueConnection =
            connect(ui->horizontalSlider, &QSlider::valueChanged, this, &OffsetSettingControl::slotSliderChanged);
}

void OffsetSettingControl::slotSliderReleased()
{
    disconnect(m_valueConnection);
    // The emptied handle tests false, so the next press connects again.
    m_valueConnection = QMetaObject::Connection();
}

void OffsetSettingControl::slotSliderMoved(int value)
{
    slotSliderChanged(value);
}

void OffsetSettingControl::slotSliderChanged(int value)
{
    // The slider's 0 to 1000 becomes a fraction of the duration: 250 in a take of 8 seconds gives
    // an offset of 2 seconds, shown as "2.00".
    const double x = value / 1000.0;
    m_offset = x * m_takeDuration;
    emit sigChangeOffsetTime(m_takePath, m_offset);
    ui->label_offset->setText(QString::number(x * m_takeDuration, 'f', 2));
}
