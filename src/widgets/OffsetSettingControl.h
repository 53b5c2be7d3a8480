#pragma once
// One row of the timeline's replay offset panel: a take of the play list with its file name and
// duration, and a slider choosing how many seconds (0 up to the duration) the take is shifted.
// Every change is reported by sigChangeOffsetTime(take path, offset). GUI thread only.

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace Ui {
class OffsetSettingControl;
}

class OffsetSettingControl : public QWidget
{
    Q_OBJECT
public:
    OffsetSettingControl(const QString& takePath, double takeDurationS, QWidget* parent = nullptr);
    ~OffsetSettingControl() override;

    QString takePath() const { return m_takePath; }
    double offset() const { return m_offset; }
    Ui::OffsetSettingControl* form() const { return ui.get(); }

signals:
    void sigChangeOffsetTime(QString takePath, double offsetS);

public slots:
    void slotSliderPress();
    void slotSliderReleased();
    void slotSliderMoved(int value);
    void slotSliderChanged(int value);

private:
    std::unique_ptr<Ui::OffsetSettingControl> ui;
    QString m_takePath;
    double m_takeDuration;
    double m_offset = 0.0;
    QMetaObject::Connection m_valueConnection;
};
