#pragma once
// The calibration panel of one live actor, as the actor operations dock holds it: one panel per
// suit, bound to its actor, started alone or with all others, fed with the glove's finger angles.
// The dock makes its panels through a CalibrationPanelFactory, so the panel itself can be replaced
// without the dock knowing it.
// Thread rule: GUI thread only (the dock carries the finger angles over from the pose thread).

#include "actor/ActorTypes.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class CalibrationPanel : public QWidget
{
    Q_OBJECT
public:
    // Calibration types of a remote request: body only, arms only, both.
    static constexpr int CalTypeBody = 0xFFFFFF1;
    static constexpr int CalTypeArm = 0xFFFFFF2;
    static constexpr int CalTypeBodyAndArm = 0xFFFFFF3;

    using QWidget::QWidget;
    ~CalibrationPanel() override = default;

    // Binds the panel to an actor: suit number, name, device kind, live or replay index, colour.
    virtual void setCurrentActor(std::uint32_t suit, const QString& name, SuitCreatePolity policy,
                                 int liveOrReplayIndex, int colorIndex) = 0;
    // Starts the automatic calibration; does nothing without a bound actor; may refuse (the panel
    // tells the user why), and then isCalibrating() stays false.
    virtual void onAutoStartCalibration() = 0;
    // True from the start of a calibration sequence to its end.
    virtual bool isCalibrating() const = 0;
    // The calibration status text.
    virtual void onSetStandardStatus(const QString& status) = 0;
    // Finger angles in whole degrees; a flag clear (or a null pointer) leaves that hand's sliders.
    virtual void setSliderFigureAngleStretch(bool left, bool right, int leftAngle, int rightAngle) = 0;
    virtual void setSliderFigureAngleFist(bool left, bool right, int leftAngle, int rightAngle) = 0;
    virtual void setSliderThumbFigureAngle(bool left, bool right, const int* leftAngles, const int* rightAngles) = 0;
    virtual void setBackToOriginEnabled(bool enabled) = 0;
    // Applies a remote calibration type (CalTypeBody, CalTypeArm, CalTypeBodyAndArm; any other
    // value keeps the choices) and starts the automatic calibration.
    virtual void onAppleCalTypeToCalibration(int type) = 0;
    // The button that starts this actor's calibration: where the panel is shown scrolled, it is
    // kept in view. Null when the panel has none.
    virtual QWidget* calibrateButton() const { return nullptr; }
};

// Makes one panel with the given parent (the dock).
using CalibrationPanelFactory = std::function<CalibrationPanel*(QWidget* parent)>;
