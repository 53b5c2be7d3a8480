#pragma once
// What the user sees of a calibration: the calibration panel implements this interface and the
// calibration sequence (StandPosSequence) talks to it. Every method has an empty default, so a
// sequence without a panel (tests, a headless run) shows nothing.
// Thread rule: called on the GUI thread only, by the sequence's slots.

#include <QString>

class CalibrationView
{
public:
    // The seven round indicators of the poses.
    enum Indicator {
        ZPose = 0,     // progressBar_ZPos
        IPose,         // rProgressBar_IPos
        TPose,         // progressBar_TPos
        SPose,         // progressBar_SPos
        FingerPose1,   // progressBar_figurePos1
        FingerPose2,   // progressBar_figurePos2
        FingerPose3,   // progressBar_figurePos3
        IndicatorCount
    };
    // The three calibration choices (their bits in the step mask).
    enum Step { BodyStep = 1, ArmStep = 2, FingerStep = 4 };

    virtual ~CalibrationView() = default;

    // The large status text (label_standardStatusTime); a size above 0 also sets the style sheet
    // "font-size: <px>px;border-radius: 3px;color:#000;".
    virtual void setStatusText(const QString& text, int fontPx) { (void)text, (void)fontPx; }
    // The tips text (StandardingTips).
    virtual void setTipsText(const QString& text) { (void)text; }
    // A round indicator, 0..100.
    virtual void setProgress(Indicator which, int value) { (void)which, (void)value; }
    // Shows the picture of a file (a path relative to the working directory, starting "./").
    virtual void showPicture(const QString& path) { (void)path; }
    // Plays a sound file asynchronously.
    virtual void playSound(const QString& path) { (void)path; }
    // A modal information box with the text and the style sheet of its buttons; the panel
    // returns when the user has closed it (through its dialog factory in tests).
    virtual void showInformation(const QString& text, const QString& styleSheet) { (void)text, (void)styleSheet; }
    // Checks or unchecks the box of a calibration choice. The box's toggled signal reaching the
    // sequence again changes nothing more.
    virtual void setStepChecked(Step step, bool checked) { (void)step, (void)checked; }
    // The text of the gait calibration button (pushButton_actionStandard).
    virtual void setGaitButtonText(const QString& text) { (void)text; }
    // A message in the application's status bar for timeoutMs.
    virtual void showStatusBarMessage(const QString& text, int timeoutMs) { (void)text, (void)timeoutMs; }
};
