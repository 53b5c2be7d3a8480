#pragma once
// The calibration panel used until the full panel is installed behind the operations dock's
// factory: it binds an actor, shows its calibration status and the glove's finger angles, moves
// the actor back to the origin, and refuses to calibrate, saying so. GUI thread only.

#include "widgets/CalibrationPanel.h"

class QLabel;
class QPushButton;
class QSlider;

class StandInCalibrationPanel : public CalibrationPanel
{
    Q_OBJECT
public:
    enum Slider { LeftStretch, RightStretch, LeftFist, RightFist, LeftThumbX, LeftThumbY, LeftThumbZ,
                  RightThumbX, RightThumbY, RightThumbZ, SliderCount };

    explicit StandInCalibrationPanel(QWidget* parent = nullptr);

    void setCurrentActor(std::uint32_t suit, const QString& name, SuitCreatePolity policy, int liveOrReplayIndex,
                         int colorIndex) override;
    void onAutoStartCalibration() override;
    bool isCalibrating() const override { return false; }
    void onSetStandardStatus(const QString& status) override;
    void setSliderFigureAngleStretch(bool left, bool right, int leftAngle, int rightAngle) override;
    void setSliderFigureAngleFist(bool left, bool right, int leftAngle, int rightAngle) override;
    void setSliderThumbFigureAngle(bool left, bool right, const int* leftAngles, const int* rightAngles) override;
    void setBackToOriginEnabled(bool enabled) override;
    void onAppleCalTypeToCalibration(int type) override;

    std::uint32_t suitNumber() const { return m_suit; }
    QString actorName() const { return m_name; }
    QString statusText() const;
    QString noticeText() const;
    int sliderValue(Slider which) const;
    QPushButton* backToOriginButton() const { return m_backToOrigin; }
    // Calibration starts asked of this panel (each refused).
    int refusedStarts() const { return m_refused; }

private:
    void onBackToOrigin();

    std::uint32_t m_suit = 0;
    QString m_name;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_backToOrigin = nullptr;
    QSlider* m_sliders[SliderCount] = {};
    int m_refused = 0;
};
