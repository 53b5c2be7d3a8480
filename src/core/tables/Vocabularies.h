#pragma once
// Rotation-order, viewport, pose-template, plot-label and kinematics-category vocabularies.
// Built before main() runs, read-only afterwards, read by any thread without a lock.

#include <array>
#include <string>

#include <QString>

/// Rotation orders 0-5 as numbered by QuatConvert; 4 ("ZXY") is the default everywhere.
extern const std::array<std::string, 6> RotationOrderNames;
/// Views of the central 3D view: 0 "LEFTUP_VIEW" (the main view) ... 3 "RIGHTDOWN_VIEW".
extern const std::array<std::string, 4> ViewportNames;
/// Skeleton pose templates, indexed like the skeletonBias sets. Differ only at 4.
extern const std::array<QString, 6> PoseTemplateNames;
extern const std::array<QString, 6> PoseTemplateFullNames;

/// Plot curve labels (trailing and leading blanks are part of the texts).
extern const std::array<std::string, 4> PlotAccelLabels;
extern const std::array<std::string, 4> PlotLinearAccelLabels;
extern const std::array<std::string, 4> PlotMagLabels;
extern const std::array<std::string, 3> PlotGyroLabels;
extern const std::array<std::string, 3> PlotLocationLabels;
extern const std::array<std::string, 3> PlotCenterOfMassLabels;
extern const std::array<std::string, 4> PlotQuatLabels;
extern const std::array<std::string, 4> PlotEulerLabels;
extern const std::array<std::string, 5> PlotBlendLabels;
extern const std::array<std::string, 1> PlotAngleLabel;
extern const std::array<std::string, 1> PlotPressureLabel;
extern const std::array<std::string, 3> PlotSpineMotionLabels;

/// Top-level rows of the kinematics tree.
extern const QString KineCategoryKinematics;      // "Kinematics"
extern const QString KineCategoryJoints;          // "Joints"
extern const QString KineCategoryCenterOfMass;    // "Center of Mass"
extern const QString KineCategorySensorRelative;  // "SensorRelative"

/// Rotation order 0-5 whose name equals `text` exactly; false (and `order` untouched) otherwise.
bool rotationOrderFromText(const QString& text, int& order);
/// Name of rotation order 0-5; empty for any other value.
std::string rotationOrderText(int order);

/// How a plot curve's legend shows its value.
enum class PlotValueForm { Signed3, Signed4, Pressure4 };
/// Legend text of a curve: label immediately followed by the value text. Signed forms: "-" or " ",
/// then the absolute value with 3 (Signed3) or 4 (Signed4, quaternions) decimals; Pressure4: the
/// value with 4 decimals and no sign character of its own.
QString plotLegendText(const std::string& label, double value, PlotValueForm form);

/// Plot type for a row of the kinematics tree, chosen by the text of its parent row
/// ("Kinematics" 19/46, "RightHand" 21/48, "LeftHand" 20/47, "Right Wrist" 24/51,
/// "Left Wrist" 23/50, "Joints" 22/49, "Center of Mass" 27/54, "SensorRelative" 28/55; live/replay).
/// -1 when the parent text is none of these.
int kinePlotTypeForParent(const QString& parentText, bool replayedActor);
