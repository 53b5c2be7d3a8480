/*
 * Fills the settings form from the stored settings and writes it back, with a load and a write
 * function for a group of controls; the data folder has only its load here. The write functions
 * put the state of the controls into a ConfigWriteSession, and those for the streaming rules and
 * the CSV export also return it as a struct, so the caller need not read the file again. The
 * form's widgets hold all the state between a load and a write. Text checks for addresses, ports
 * and folders follow, and the last functions size the dialog to its texts.
 */
#include "settings/SettingsPages.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/tables/JointTables.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/SensorTables.h"
#include "ui_ConfigureDialog.h"
#include "widgets/TextRoom.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSettings>
#include <QTemporaryFile>

#include <array>

namespace settingspages {
namespace {

// The default is passed as the text "1" or "0", so a missing key goes through the same conversion
// as a stored one.
bool flag(const QSettings& s, const char* key, bool defaultOn)
{
    return ConfigReadWrite::textToBool(ConfigReadWrite::valueText(s, QString::fromLatin1(key), defaultOn ? "1" : "0"));
}

// The position in this table is the number kept in UdpTxRule::eulerOrder and
// ExportRawBasicConfig::axisOrder, and both button arrays below follow it. With ZXY checked, the
// index is 4 and the text "ZXY" is stored. Reordering one of the three without the others would
// pair a button with the wrong order.
const std::array<const char*, 6> kOrderNames = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
// The combo box index is what gets stored, so moving an entry changes the meaning of existing
// settings. Positions 2 and 3, the two A-Pose entries, are also tested by number in
// showUe4Template.
const std::array<const char*, 6> kTemplates = {"T-Pose", "T-Pose ( Thumb Open )", "A-Pose",
                                               "A-Pose ( Thumb Open )", "Mixamo", "SK_Mannequin"};

// Same sequence as kOrderNames: loadRules and writeRules use one index for both.
std::array<QRadioButton*, 6> ruleOrderButtons(const Ui::ConfigureDialog& ui)
{
    return {ui.RB_xyz, ui.RB_xzy, ui.RB_yxz, ui.RB_yzx, ui.RB_zxy, ui.RB_zyx};
}

// Same sequence as kOrderNames, since writeCsv takes the stored text from that table by the index
// of the checked button.
std::array<QRadioButton*, 6> csvOrderButtons(const Ui::ConfigureDialog& ui)
{
    return {ui.radioButton_csv_xyz, ui.radioButton_csv_xzy, ui.radioButton_csv_yxz,
            ui.radioButton_csv_yzx, ui.radioButton_csv_zxy, ui.radioButton_csv_zyx};
}

// The checked order button's index, -1 when none.
int checkedIndex(const std::array<QRadioButton*, 6>& buttons)
{
    for (int i = 0; i < 6; ++i)
        if (buttons[std::size_t(i)]->isChecked())
            return i;
    // The write functions take -1 as "leave the stored order alone".
    return -1;
}

// "None"/"Quat"/"Euler" of three buttons; empty when none is checked.
QString choiceText(const QRadioButton* none, const QRadioButton* quat, const QRadioButton* euler)
{
    if (none->isChecked())
        return QStringLiteral("None");
    if (quat->isChecked())
        return QStringLiteral("Quat");
    if (euler->isChecked())
        return QStringLiteral("Euler");
    // writeCsv skips the key on this empty text, so a group without a checked button keeps what
    // was stored.
    return {};
}

// Quat wins when both flags are on; loadRules corrects that afterwards, because its settings show
// Euler in that case. Buttons are only ever checked here, never unchecked, so the three must
// exclude one another in the form.
void showChoice(bool quat, bool euler, QRadioButton* none, QRadioButton* quatButton, QRadioButton* eulerButton)
{
    if (!quat && !euler)
        none->setChecked(true);
    else if (quat)
        quatButton->setChecked(true);
    else
        eulerButton->setChecked(true);
}

// Column 0 is the address and column 1 the port, as writeNetwork and destinations read them. The
// row has no parent yet: the caller must add it to a tree, which then owns it.
QTreeWidgetItem* destinationRow(const QString& address, const QString& port)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, address);
    item->setText(1, port);
    return item;
}

}  // namespace

// ------------------------------------------------------------------ forwarding rules

void showUe4Template(Ui::ConfigureDialog& ui, int index)
{
    ui.CBX_Ue4Template->setCurrentIndex(index);
    // The arm angle has a meaning only for the two A-Pose templates, at 2 and 3 in kTemplates.
    ui.WGT_ue4v2ArmAngle->setVisible(index == 2 || index == 3);
}

void showUe4ArmAngle(Ui::ConfigureDialog& ui, int degrees)
{
    // Qt emits valueChanged only on a real change, so calling this from a handler of that signal
    // with the slider's own value does not loop.
    ui.HS_ue4APoseArmDegree->setValue(degrees);
    ui.LBL_ue4APoseArmDegree->setText(QString::number(degrees) + QChar(0x00B0));
}

void loadRules(Ui::ConfigureDialog& ui, const QSettings& s)
{
    // Unity is the default. The other rules are checked only when their flag is on, so with
    // several flags set in the file the later one wins: userDef over motionBuilder over ue4.
    ui.RB_unity3D->setChecked(flag(s, "PreDefinedUDPTxRule/unity3D", true));
    if (flag(s, "PreDefinedUDPTxRule/ue4", false))
        ui.RB_ue4->setChecked(true);
    ui.GBX_ue4->setVisible(ui.RB_ue4->isChecked());
    // Emptying the box first keeps a second load from doubling the entries. The items must be in
    // before showUe4Template, which selects one by its index.
    ui.CBX_Ue4Template->clear();
    for (const char* name : kTemplates)
        ui.CBX_Ue4Template->addItem(QString::fromLatin1(name));
    showUe4Template(ui, s.value("PreDefinedUDPTxRule/ue4SkeletonTemplate", 0).toInt());
    showUe4ArmAngle(ui, s.value("PreDefinedUDPTxRule/ue4SkeletonTemplateAposeArmAngle", 45).toInt());
    if (flag(s, "PreDefinedUDPTxRule/motionBuilder", false))
        ui.RB_motionBuilder->setChecked(true);
    if (flag(s, "PreDefinedUDPTxRule/userDef", false))
        ui.RB_userDefine->setChecked(true);
    // Set after all four rule flags have been read, as a later flag can still move the selection
    // to or from this button.
    ui.widget_user_define->setVisible(ui.RB_userDefine->isChecked());

    // The same keys and defaults the streaming socket reads; both rotation kinds on shows Euler.
    const UdpTxRule rule = readUserRuleKeys(s, UdpTxRule());
    showChoice(rule.sensorQuat.enabled, rule.sensorEuler.enabled, ui.RB_rtSensorOff, ui.RB_rtSensorQuat,
               ui.RB_rtSensorEuler);
    // showChoice has settled on Quat for this case; the streaming settings prefer Euler, so the
    // selection is moved on.
    if (rule.sensorQuat.enabled && rule.sensorEuler.enabled)
        ui.RB_rtSensorEuler->setChecked(true);
    ui.CBX_rtSensorAccel->setChecked(rule.sensorAccel.enabled);
    ui.CBX_rtSensorLAccel->setChecked(rule.sensorLinearAccel.enabled);
    ui.CBX_rtSensorGyro->setChecked(rule.sensorGyro.enabled);
    ui.CBX_rtSensorMag->setChecked(rule.sensorMag.enabled);
    showChoice(rule.skeletonQuat.enabled, rule.skeletonEuler.enabled, ui.RB_skeletonRotOff, ui.RB_skeletonQuat,
               ui.RB_skeletonEuler);
    if (rule.skeletonQuat.enabled && rule.skeletonEuler.enabled)
        ui.RB_skeletonEuler->setChecked(true);
    // Local is applied before global, so global is the one shown if both keys are on.
    if (rule.relativeRotation)
        ui.RB_skeletonLocalCoord->setChecked(true);
    if (flag(s, "TransUDP/QuatGlobal", false))
        ui.RB_skeletonGlobalCoord->setChecked(true);
    // The comparison is exact and case-sensitive. A text outside kOrderNames matches nothing and
    // leaves the order buttons as they were.
    const QString order = ConfigReadWrite::valueText(s, QStringLiteral("TransUDP/AxisOrder"), QStringLiteral("ZXY"));
    for (std::size_t i = 0; i < kOrderNames.size(); ++i)
        if (order == QLatin1String(kOrderNames[i]))
            ruleOrderButtons(ui)[i]->setChecked(true);
    ui.CBX_displacement->setChecked(rule.bonePosition.enabled);
    // Text comes after binary and therefore wins if both are enabled.
    if (rule.binary)
        ui.RB_binary->setChecked(true);
    if (rule.text)
        ui.RB_string->setChecked(true);
}

// Each control is read once for the file and once for the returned rule, which starts from
// UdpTxRule's defaults. A control added to only one of the two would make the running stream
// differ from the next start.
UdpTxRule writeRules(const Ui::ConfigureDialog& ui, ConfigWriteSession& s)
{
    UdpTxRule rule;
    const struct
    {
        const char* key;
        const QRadioButton* button;
        int kind;
    } kinds[] = {{"PreDefinedUDPTxRule/unity3D", ui.RB_unity3D, UdpTxRule::Unity3D},
                 {"PreDefinedUDPTxRule/ue4", ui.RB_ue4, UdpTxRule::Ue4},
                 {"PreDefinedUDPTxRule/motionBuilder", ui.RB_motionBuilder, UdpTxRule::MotionBuilder},
                 {"PreDefinedUDPTxRule/userDef", ui.RB_userDefine, UdpTxRule::UserDef}};
    // All four keys are written, not just the chosen one, so the flag of the previous rule is
    // turned off in the file. Going from ue4 to motionBuilder writes false for ue4 and true for
    // motionBuilder.
    for (const auto& k : kinds) {
        s.setValue(QString::fromLatin1(k.key), k.button->isChecked());
        if (k.button->isChecked())
            rule.kind = k.kind;
    }
    s.setValue("PreDefinedUDPTxRule/ue4SkeletonTemplate", ui.CBX_Ue4Template->currentIndex());
    s.setValue("PreDefinedUDPTxRule/ue4SkeletonTemplateAposeArmAngle", ui.HS_ue4APoseArmDegree->value());
    rule.ue4AposeArmAngle = ui.HS_ue4APoseArmDegree->value();

    // The table ties a key, its control and the channel it switches. The channel pointers lead
    // into the local rule above, so the loop fills the very object that is returned.
    const struct
    {
        const char* key;
        const QAbstractButton* control;
        UdpTxChannel* channel;
    } channels[] = {{"TransUDP/rtSensorEuler", ui.RB_rtSensorEuler, &rule.sensorEuler},
                    {"TransUDP/rtSensorQuat", ui.RB_rtSensorQuat, &rule.sensorQuat},
                    {"TransUDP/rtSensorAccel", ui.CBX_rtSensorAccel, &rule.sensorAccel},
                    {"TransUDP/rtSensorLAccel", ui.CBX_rtSensorLAccel, &rule.sensorLinearAccel},
                    {"TransUDP/rtSensorGyro", ui.CBX_rtSensorGyro, &rule.sensorGyro},
                    {"TransUDP/rtSensorMag", ui.CBX_rtSensorMag, &rule.sensorMag},
                    {"TransUDP/SkeletonQuat", ui.RB_skeletonQuat, &rule.skeletonQuat},
                    {"TransUDP/SkeletonEuler", ui.RB_skeletonEuler, &rule.skeletonEuler},
                    {"TransUDP/BonePos", ui.CBX_displacement, &rule.bonePosition}};
    for (const auto& c : channels) {
        s.setValue(QString::fromLatin1(c.key), c.control->isChecked());
        c.channel->enabled = c.control->isChecked();
    }
    // The file has a key for each coordinate button, while the rule has the single flag
    // relativeRotation, which follows the local button.
    s.setValue("TransUDP/QuatRelative", ui.RB_skeletonLocalCoord->isChecked());
    s.setValue("TransUDP/QuatGlobal", ui.RB_skeletonGlobalCoord->isChecked());
    rule.relativeRotation = ui.RB_skeletonLocalCoord->isChecked();
    s.setValue("TransUDP/TypeBinary", ui.RB_binary->isChecked());
    s.setValue("TransUDP/TypeString", ui.RB_string->isChecked());
    rule.binary = ui.RB_binary->isChecked();
    rule.text = ui.RB_string->isChecked();
    const int order = checkedIndex(ruleOrderButtons(ui));
    // With no order button checked, the stored key stays untouched and the rule keeps its default
    // order.
    if (order >= 0) {
        s.setValue("TransUDP/AxisOrder", QString::fromLatin1(kOrderNames[std::size_t(order)]));
        rule.eulerOrder = order;
    }
    return rule;
}

// ------------------------------------------------------------------ SteamVR

void loadSteamVR(Ui::ConfigureDialog& ui, const QSettings& s, const SteamInstallState& installed)
{
    ui.CBX_steamVRSelfBootEn->setChecked(
        ConfigReadWrite::textToBool(ConfigReadWrite::valueText(s, QStringLiteral("SteamVR/autoBoot"), "false")));
    // These are free functions without tr(), so the translation context is named by hand; it has
    // to stay "ConfigureDialog" for the dialog's translations to be found.
    const QString yes = QCoreApplication::translate("ConfigureDialog", "是");
    const QString no = QCoreApplication::translate("ConfigureDialog", "否");
    ui.LE_steamInstallDir->setText(installed.steam ? yes : no);
    ui.LE_steamVRInstallDir->setText(installed.steamVR ? yes : no);
    ui.LE_steamVRselfBootCmd->setText(ConfigReadWrite::valueText(s, QStringLiteral("SteamVR/autoBootCmd"),
                                                                 QString::fromLatin1(ConfigReadWrite::DefaultSteamVRBootCmd)));
}

void writeSteamVR(const Ui::ConfigureDialog& ui, ConfigWriteSession& s)
{
    // The command is stored exactly as typed, without trimming or a check.
    s.setValue("SteamVR/autoBoot", ui.CBX_steamVRSelfBootEn->isChecked());
    s.setValue("SteamVR/autoBootCmd", ui.LE_steamVRselfBootCmd->text());
}

// ------------------------------------------------------------------ destinations and ports

void loadNetwork(Ui::ConfigureDialog& ui, const QSettings& s, QStringList* skipped)
{
    const QString list =
        ConfigReadWrite::wholeValueText(s, QStringLiteral("NetUDP/AddressList"), QStringLiteral("127.0.0.1:5001"));
    // writeNetwork ends every entry with a semicolon, so a stored "A;B;" splits into A, B and an
    // empty part. Blank parts are passed over silently; other text that does not parse is reported
    // in skipped.
    for (const QString& part : list.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        UdpTarget target;
        if (target.parse(part))
            ui.IPPortListWidget->addTopLevelItem(
                destinationRow(target.address.toString(), QString::number(target.port)));
        else if (!part.trimmed().isEmpty() && skipped)
            skipped->append(part.trimmed());
    }
    // Both ports are shown as stored, even if they are no valid number, so the user can see and
    // correct the text.
    ui.LE_cmdRxIPPort->setText(ConfigReadWrite::valueText(s, QStringLiteral("NetUDP/CalibrateCMDPort"), "5002"));
    ui.LE_locationRxIPPort->setText(ConfigReadWrite::valueText(s, QStringLiteral("NetUDP/locationRxIPPort"), "5003"));
    const int rate = ui.CBX_txFramerate->findText(
        ConfigReadWrite::valueText(s, QStringLiteral("NetUDP/txFrameRate"), "100Hz"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A rate that is not in the list falls back to the first entry. Passing on the -1 would leave
    // the box without a selection, and writeNetwork would then store an empty rate.
    ui.CBX_txFramerate->setCurrentIndex(rate >= 0 ? rate : 0);
}

// The list is rebuilt from the rows alone. Entries that loadNetwork refused have no row, so they
// vanish from the file with this write. Without rows the key is written as empty text.
void writeNetwork(const Ui::ConfigureDialog& ui, ConfigWriteSession& s)
{
    QString list;
    for (int i = 0; i < ui.IPPortListWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui.IPPortListWidget->topLevelItem(i);
        list += row->text(0) + QLatin1Char(':') + row->text(1) + QLatin1Char(';');
    }
    s.setValue("NetUDP/AddressList", list);
    s.setValue("NetUDP/CalibrateCMDPort", ui.LE_cmdRxIPPort->text());
    s.setValue("NetUDP/locationRxIPPort", ui.LE_locationRxIPPort->text());
    s.setValue("NetUDP/txFrameRate", ui.CBX_txFramerate->currentText());
}

// Returns the targets in row order, with duplicates kept. The rows are not checked here, so the
// caller has to validate them first.
std::list<UdpTarget> destinations(const Ui::ConfigureDialog& ui)
{
    std::list<UdpTarget> targets;
    for (int i = 0; i < ui.IPPortListWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui.IPPortListWidget->topLevelItem(i);
        targets.push_back(UdpTarget::fromStrings(row->text(0), row->text(1)));
    }
    return targets;
}

void fillHostAddresses(Ui::ConfigureDialog& ui)
{
    // Loopback is put in by hand so that it comes first and is offered even without a network. The
    // loop below skips it to avoid a second entry.
    ui.CBX_IPAddress->addItem(QStringLiteral("127.0.0.1"));
    ui.listWidget_IPAddr->addItem(QStringLiteral("127.0.0.1") + QCoreApplication::translate("ConfigureDialog", " 【本机】"));
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Only IPv4 is offered, in line with ipv4Pattern. An interface with two IPv4 addresses
            // yields two entries under the same name.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address == loopback)
                continue;
            ui.CBX_IPAddress->addItem(address.toString());
            ui.listWidget_IPAddr->addItem(address.toString()
                                          + QCoreApplication::translate("ConfigureDialog", " 【%1】")
                                                .arg(iface.humanReadableName()));
        }
}

// ------------------------------------------------------------------ CSV export

void loadCsv(Ui::ConfigureDialog& ui, const QSettings& s)
{
    // "传感器" followed by the quantity, as one translatable text.
    const auto sensor = [](const QString& quantity) {
        return QCoreApplication::translate("ConfigureDialog", "传感器%1").arg(quantity);
    };
    ui.CBX_exportCSVTime->setText(QCoreApplication::translate("ConfigureDialog", "时间"));
    ui.GBX_sensorRot->setTitle(sensor(QCoreApplication::translate("ConfigureDialog", "角度")));
    ui.GBX_sensorRot->setToolTip(sensorGroupTooltip());
    ui.RD_sensorAngleNone->setText(QCoreApplication::translate("ConfigureDialog", "无"));
    ui.RD_sensorAngleQuat->setText(sensor(QCoreApplication::translate("ConfigureDialog", "四元数")));
    ui.RD_sensorAngleEuler->setText(sensor(QCoreApplication::translate("ConfigureDialog", "欧拉角")));
    // QT_TRANSLATE_NOOP only marks the literals for the translation tools. The lookup happens in
    // the loop below, where each translated quantity is put into the shared sensor text.
    const std::pair<QCheckBox*, const char*> raw[] = {{ui.CBX_sensorRawAccel, QT_TRANSLATE_NOOP("ConfigureDialog", "加速度")},
                                                      {ui.CBX_sensorRawLAccel, QT_TRANSLATE_NOOP("ConfigureDialog", "线性加速度")},
                                                      {ui.CBX_sensorRawGyro, QT_TRANSLATE_NOOP("ConfigureDialog", "角速度")},
                                                      {ui.CBX_sensorRawMag, QT_TRANSLATE_NOOP("ConfigureDialog", "磁力值")}};
    for (const auto& r : raw) {
        r.first->setText(sensor(QCoreApplication::translate("ConfigureDialog", r.second)));
        r.first->setToolTip(sensorGroupTooltip());
    }
    ui.GBX_skeletonRot->setTitle(QCoreApplication::translate("ConfigureDialog", "骨骼旋转角(全局)"));
    ui.GBX_skeletonRot->setToolTip(skeletonBoneListTooltip());
    ui.RB_skeleton53AngleNone->setText(QCoreApplication::translate("ConfigureDialog", "无"));
    ui.RB_skeleton53AngleQuat->setText(QCoreApplication::translate("ConfigureDialog", "骨骼四元数(全局)"));
    ui.RB_skeleton53AngleEuler->setText(QCoreApplication::translate("ConfigureDialog", "骨骼欧拉角(全局)"));
    ui.CBX_jointVectorAngle->setText(QCoreApplication::translate("ConfigureDialog", "关节向量角"));
    ui.CBX_jointVectorAngle->setToolTip(jointRotationTooltip());
    ui.GBX_jointRot->setTitle(QCoreApplication::translate("ConfigureDialog", "关节旋转角(本地)"));
    ui.GBX_jointRot->setToolTip(jointRotationTooltip());
    ui.RB_joint52AngleNone->setText(QCoreApplication::translate("ConfigureDialog", "无"));
    ui.RB_joint52AngleQuat->setText(QCoreApplication::translate("ConfigureDialog", "关节四元数(本地)"));
    ui.RB_joint52AngleEuler->setText(QCoreApplication::translate("ConfigureDialog", "关节欧拉角(本地)"));
    ui.GBX_exportSetting->setTitle(QCoreApplication::translate("ConfigureDialog", "属性"));
    ui.CBX_skeletonCoord->setToolTip(skeletonBoneListTooltip());
    ui.PB_openCSVPath->setText(QCoreApplication::translate("ConfigureDialog", "打开目录"));
    ui.lineEdit_rawBasicSuffix->setText(ConfigReadWrite::valueText(s, QStringLiteral("ExportRawBasic/ExportSuffix"), "csv"));

    ExportRawBasicConfig c;
    // The export options come from ConfigReadWrite's own reader rather than from s, which supplies
    // just the suffix above.
    ConfigReadWrite().getExportRawBasic(c);
    // The number is used as an array index, so it is tested first. A value outside 0..5 checks no
    // button.
    if (c.axisOrder >= 0 && c.axisOrder < 6)
        csvOrderButtons(ui)[std::size_t(c.axisOrder)]->setChecked(true);
    ui.CBX_exportCSVTime->setChecked(c.timeStamp);
    // With both flags on, these three groups show Quat; the Euler preference in loadRules does not
    // apply to the CSV export.
    showChoice(c.rawAttitudeQuat, c.rawAttitudeEuler, ui.RD_sensorAngleNone, ui.RD_sensorAngleQuat, ui.RD_sensorAngleEuler);
    ui.CBX_sensorRawAccel->setChecked(c.rawAccel);
    ui.CBX_sensorRawLAccel->setChecked(c.rawLAccel);
    ui.CBX_sensorRawGyro->setChecked(c.rawGyro);
    ui.CBX_sensorRawMag->setChecked(c.rawMag);
    showChoice(c.skeleton53Quat, c.skeleton53Euler, ui.RB_skeleton53AngleNone, ui.RB_skeleton53AngleQuat,
               ui.RB_skeleton53AngleEuler);
    showChoice(c.joint52Quat, c.joint52Euler, ui.RB_joint52AngleNone, ui.RB_joint52AngleQuat, ui.RB_joint52AngleEuler);
    ui.CBX_skeletonCoord->setChecked(c.skeletonCoord53);
    ui.CBX_jointVectorAngle->setChecked(c.jointVectorAngle52);
}

// c comes in by value with the caller's present settings, and only the fields that have a control
// here are replaced. The rest pass through unchanged into the returned copy.
ExportRawBasicConfig writeCsv(const Ui::ConfigureDialog& ui, ConfigWriteSession& s, ExportRawBasicConfig c)
{
    const int order = checkedIndex(csvOrderButtons(ui));
    if (order >= 0) {
        s.setValue("ExportRawBasic/AxisOrder", QString::fromLatin1(kOrderNames[std::size_t(order)]));
        c.axisOrder = order;
    }
    s.setValue("ExportRawBasic/TimeStamp", ui.CBX_exportCSVTime->isChecked());
    c.timeStamp = ui.CBX_exportCSVTime->isChecked();
    // One stored text stands for two flags of c. The pointers lead into the local copy, so the
    // loops below must run before it is returned.
    const struct
    {
        const char* key;
        const QRadioButton *none, *quat, *euler;
        bool *quatFlag, *eulerFlag;
    } choices[] = {
        {"ExportRawBasic/RawAttitude", ui.RD_sensorAngleNone, ui.RD_sensorAngleQuat, ui.RD_sensorAngleEuler,
         &c.rawAttitudeQuat, &c.rawAttitudeEuler},
        {"ExportRawBasic/Skeleton53", ui.RB_skeleton53AngleNone, ui.RB_skeleton53AngleQuat,
         ui.RB_skeleton53AngleEuler, &c.skeleton53Quat, &c.skeleton53Euler},
        {"ExportRawBasic/Joint52", ui.RB_joint52AngleNone, ui.RB_joint52AngleQuat, ui.RB_joint52AngleEuler,
         &c.joint52Quat, &c.joint52Euler},
    };
    const struct
    {
        const char* key;
        const QCheckBox* box;
        bool* field;
    } flags[] = {{"ExportRawBasic/RawAccel", ui.CBX_sensorRawAccel, &c.rawAccel},
                 {"ExportRawBasic/RawLAccel", ui.CBX_sensorRawLAccel, &c.rawLAccel},
                 {"ExportRawBasic/RawGyro", ui.CBX_sensorRawGyro, &c.rawGyro},
                 {"ExportRawBasic/RawMag", ui.CBX_sensorRawMag, &c.rawMag},
                 {"ExportRawBasic/SkeletonCoord53", ui.CBX_skeletonCoord, &c.skeletonCoord53},
                 {"ExportRawBasic/JointVectorAngle52", ui.CBX_jointVectorAngle, &c.jointVectorAngle52}};
    for (const auto& choice : choices) {
        // "Quat" sets the first flag and clears the second, "Euler" does the reverse, and "None"
        // clears both, so the write never leaves both on for a group with a checked button.
        const QString text = choiceText(choice.none, choice.quat, choice.euler);
        if (text.isEmpty())
            continue;
        s.setValue(QString::fromLatin1(choice.key), text);
        *choice.quatFlag = text == QLatin1String("Quat");
        *choice.eulerFlag = text == QLatin1String("Euler");
    }
    for (const auto& f : flags) {
        s.setValue(QString::fromLatin1(f.key), f.box->isChecked());
        *f.field = f.box->isChecked();
    }
    return c;
}

// ------------------------------------------------------------------ data folder and software

void loadDataFolder(Ui::ConfigureDialog& ui, const QSettings& s)
{
    QString folder = ConfigReadWrite::valueText(s, QStringLiteral("ExportPath/Animation"), TakeFolder());
    // The default above covers a missing key; this covers a key that is there but empty.
    if (folder.isEmpty())
        folder = TakeFolder();
    ui.lineEdit_AnimationPath->setText(folder);
}

void loadSoftware(Ui::ConfigureDialog& ui, const QSettings& s)
{
    // The stored number counts from 0 while the button names count from 1, so the default 1
    // selects RB_liveActorName2. Numbers outside 0..2 leave the buttons alone.
    const int rule = s.value("SoftSetting/LiveSuitNameRule", 1).toInt();
    QRadioButton* const buttons[] = {ui.RB_liveActorName1, ui.RB_liveActorName2, ui.RB_liveActorName3};
    if (rule >= 0 && rule < 3)
        buttons[rule]->setChecked(true);
    ui.checkBox_AutoCheckUpdate->setChecked(s.value("SoftSetting/AutoUpdateSoft", false).toBool());
    ui.checkBox_suffixCheck->setChecked(s.value("SoftSetting/SuffixCheck", false).toBool());
}

void writeSoftware(const Ui::ConfigureDialog& ui, ConfigWriteSession& s)
{
    // 0 stands for the first button and also for the case that none is checked.
    const int rule = ui.RB_liveActorName2->isChecked() ? 1 : ui.RB_liveActorName3->isChecked() ? 2 : 0;
    s.setValue("SoftSetting/LiveSuitNameRule", rule);
    s.setValue("SoftSetting/AutoUpdateSoft", ui.checkBox_AutoCheckUpdate->isChecked());
    s.setValue("SoftSetting/SuffixCheck", ui.checkBox_suffixCheck->isChecked());
}

// The pattern carries no anchors, so a caller that needs the whole text to match must add them, as
// isIpv4Text does. Each part is 0 to 255 without leading zeros: 255 fits the first alternative,
// while 256 and 01 fit none as a whole.
QString ipv4Pattern()
{
    return QStringLiteral("((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[\\.]){3}"
                          "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])");
}

bool isIpv4Text(const QString& text)
{
    // Anchoring is what refuses extra characters around an address; a plain search would accept
    // any text that contains one. The static expression is built once and reused.
    static const QRegularExpression exact(QRegularExpression::anchoredPattern(ipv4Pattern()));
    return exact.match(text).hasMatch();
}

// Returns 0 for anything that is no port, which is unambiguous because 0 is outside the accepted
// range. " 5002 " gives 5002; "65536", "50a" and empty text give 0.
int portNumber(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

// This check has a side effect: mkpath creates the folder, with missing parents, and it stays even
// if the write test then fails. An existing folder counts as success.
bool folderUsable(const QString& folder)
{
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        return false;
    // Creating a real file tests write access directly. Qt replaces the XXXXXX with a unique
    // ending, so no existing file is hit, and removes the file when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kinovara-write-XXXXXX")));
    return probe.open();
}

void fitTexts(QWidget& dialog, Ui::ConfigureDialog& ui)
{
    // Texts, menu and table are fitted before the scroll areas are measured, because they can
    // change how wide a page has to be.
    textroom::fitTexts(&dialog);
    textroom::fitViewToItems(ui.menuTree);
    fitShortcutTable(ui);
    // The pages inside scroll areas are seen without scrolling sideways, with the parts their
    // options show (the user-defined streaming rule) shown: the areas are as wide as their pages.
    const bool userDefineHidden = ui.widget_user_define->isHidden();
    ui.widget_user_define->setVisible(true);
    for (QScrollArea* area : dialog.findChildren<QScrollArea*>()) {
        QWidget* page = area->widget();
        if (!page)
            continue;
        // Room for the page, the frame on both sides and the vertical scroll bar. A page of 600
        // with a frame of 1 and a bar of 17 needs 600 + 2 + 17 = 619. Without the bar's share, its
        // appearance would force sideways scrolling.
        const int need = textroom::layoutMinimumSize(page).width() + 2 * area->frameWidth() +
                         area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area->verticalScrollBar());
        // The width is only raised, so a larger minimum set in the form is kept.
        if (area->minimumWidth() < need)
            area->setMinimumWidth(need);
    }
    ui.widget_user_define->setVisible(!userDefineHidden);
}

// Kept apart from fitTexts so that the table can be fitted alone when its rows change. Only column
// 0 is adjusted.
void fitShortcutTable(Ui::ConfigureDialog& ui)
{
    textroom::fitColumnToItems(ui.shortcutKeyTableWidget, 0);
}

}  // namespace settingspages
