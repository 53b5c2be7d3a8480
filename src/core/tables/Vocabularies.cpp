/*
 * Holds the fixed vocabularies of the user interface and the functions that turn them into
 * indices, legend texts and plot types. The rotation-order functions use one name table in both
 * directions, so a name's position is its number. The kinematics lookup compares a row's text with
 * the category strings here and with entries of the segment and joint tables, so those texts serve
 * as keys as well as labels.
 */
#include "core/tables/Vocabularies.h"

#include <cmath>

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/TableInit.h"

// The position is the rotation order's number, so reordering the list changes what stored numbers
// mean.
const std::array<std::string, 6> RotationOrderNames KINO_TABLE_INIT = makeStringTable({
    "XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"});

const std::array<std::string, 4> ViewportNames KINO_TABLE_INIT = makeStringTable({
    "LEFTUP_VIEW", "RIGHTUP_VIEW", "LEFTDOWN_VIEW", "RIGHTDOWN_VIEW"});

const std::array<QString, 6> PoseTemplateNames KINO_TABLE_INIT = makeQStringTable({
    "T-Pose", "T-Pose ( Thumb Open )", "A-Pose", "A-Pose ( Thumb Open )", "Mixamo", "SK_Mannequin"});

const std::array<QString, 6> PoseTemplateFullNames KINO_TABLE_INIT = makeQStringTable({
    "T-Pose", "T-Pose ( Thumb Open )", "A-Pose", "A-Pose ( Thumb Open )", "Adobe Mixamo", "SK_Mannequin"});

const std::array<std::string, 4> PlotAccelLabels KINO_TABLE_INIT = makeStringTable({"  X ", "  Y ", "  Z ", "MOD "});
const std::array<std::string, 4> PlotLinearAccelLabels KINO_TABLE_INIT = makeStringTable({"  X ", "  Y ", "  Z ", "MOD "});
const std::array<std::string, 4> PlotMagLabels KINO_TABLE_INIT = makeStringTable({"  X ", "  Y ", "  Z ", "MOD "});
const std::array<std::string, 3> PlotGyroLabels KINO_TABLE_INIT = makeStringTable({"X ", "Y ", "Z "});
const std::array<std::string, 3> PlotLocationLabels KINO_TABLE_INIT = makeStringTable({"X ", "Y ", "Z "});
const std::array<std::string, 3> PlotCenterOfMassLabels KINO_TABLE_INIT = makeStringTable({"X ", "Y ", "Z "});
const std::array<std::string, 4> PlotQuatLabels KINO_TABLE_INIT = makeStringTable({"W ", "X ", "Y ", "Z "});
const std::array<std::string, 4> PlotEulerLabels KINO_TABLE_INIT = makeStringTable({"Roll ", "Pitch ", "Yaw ", "MOD "});
const std::array<std::string, 5> PlotBlendLabels KINO_TABLE_INIT = makeStringTable({"1", "2", "3", "4", "5"});
const std::array<std::string, 1> PlotAngleLabel KINO_TABLE_INIT = makeStringTable({"Angle "});
const std::array<std::string, 1> PlotPressureLabel KINO_TABLE_INIT = makeStringTable({" "});
const std::array<std::string, 3> PlotSpineMotionLabels KINO_TABLE_INIT = makeStringTable({
    "Bend forward and extend back", "Left and right side corner ", "Rotating"});

// These four are also match keys in kinePlotTypeForParent.
const QString KineCategoryKinematics KINO_TABLE_INIT = QStringLiteral("Kinematics");
const QString KineCategoryJoints KINO_TABLE_INIT = QStringLiteral("Joints");
const QString KineCategoryCenterOfMass KINO_TABLE_INIT = QStringLiteral("Center of Mass");
const QString KineCategorySensorRelative KINO_TABLE_INIT = QStringLiteral("SensorRelative");

// The search is case-sensitive and trims nothing: "ZXY" gives 4, while "zxy" or "ZXY " fails.
bool rotationOrderFromText(const QString& text, int& order)
{
    const std::string key = text.toStdString();
    for (int i = 0; i < int(RotationOrderNames.size()); ++i) {
        if (RotationOrderNames[i] == key) {
            order = i;
            return true;
        }
    }
    return false;
}

std::string rotationOrderText(int order)
{
    // Rejects negative numbers before they can index the table.
    if (order < 0 || order >= int(RotationOrderNames.size()))
        return {};
    return RotationOrderNames[order];
}

// With the label "X " and Signed3, -1.5 gives "X -1.500" and 1.5 gives "X  1.500"; the blank in
// place of the minus keeps the text length the same when only the sign changes.
QString plotLegendText(const std::string& label, double value, PlotValueForm form)
{
    QString text = QString::fromStdString(label);
    if (form == PlotValueForm::Pressure4)
        return text + QString::number(value, 'f', 4);
    const int decimals = form == PlotValueForm::Signed4 ? 4 : 3;
    // The sign is taken before rounding, so -0.0001 with three decimals shows as "-0.000".
    // Negative zero and NaN are not below zero and get the blank.
    text += value < 0 ? QLatin1Char('-') : QLatin1Char(' ');
    return text + QString::number(std::fabs(value), 'f', decimals);
}

// Looks the parent text up in a small table of live and replay plot types. In each row the replay
// type is the live type plus 27, for example 19 and 46.
int kinePlotTypeForParent(const QString& parentText, bool replayedActor)
{
    struct Row
    {
        // Compared exactly, so a translated or decorated row text finds no match.
        QString text;
        int live;
        int replay;
    };
    // First match decides, in this order.
    const Row rows[] = {
        {KineCategoryKinematics, 19, 46},
        {QString::fromStdString(SegmentNames23[10]), 21, 48},
        {QString::fromStdString(SegmentNames23[14]), 20, 47},
        {QString::fromStdString(JointNames22[9]), 24, 51},
        {QString::fromStdString(JointNames22[13]), 23, 50},
        {KineCategoryJoints, 22, 49},
        {KineCategoryCenterOfMass, 27, 54},
        {KineCategorySensorRelative, 28, 55}};
    // Positions 10 and 14 of the segment names and 9 and 13 of the joint names must stay the hands
    // and wrists; reordering those tables would silently give a row another plot type.
    for (const Row& row : rows) {
        if (parentText == row.text)
            return replayedActor ? row.replay : row.live;
    }
    return -1;
}
