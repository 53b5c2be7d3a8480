/*
 * Checks that settings survive the way from the file into the dialog's widgets, through a change,
 * back into the file and into a second dialog. A table holds, for each key, the stored text, a
 * function that reads the widget and the text expected after apply(); the first test walks this
 * table several times over one dialog and then over a fresh one. Two smaller tests start from an
 * empty file, whose defaults must be shown and stored, and from a destination list with an
 * unreadable part.
 */
#include "ui_ConfigureDialog.h"  // generated for this program from the dialog's form

#include "SettingsDialogFixture.h"

#include <functional>

namespace {

using Ui::ConfigureDialog;
using State = std::function<QString(const ::ConfigureDialog&)>;

// Gives the checked state as text, so that buttons compare with the table's strings like any other
// field.
QString on(const QAbstractButton* b) { return b->isChecked() ? "1" : "0"; }

// One field: the text stored in the file, the widget state it shows, a change made in the dialog
// and the text stored after Apply.
struct Field
{
    // Group and name joined by a slash, as QSettings addresses them; the test splits it again to
    // write the file.
    const char* key;
    const char* stored;
    // Only reads the dialog, so the same function serves for the opened form, the changed form and
    // the second dialog.
    State state;
    const char* shown;
    // Left empty where the row makes no change of its own. The field may still change through
    // another row: checking RB_rtSensorEuler in the rtSensorQuat row also turns the rtSensorEuler
    // row from false to true.
    std::function<void(Ui::ConfigureDialog&)> change;
    const char* storedAfter;
};

// Hands out the form for changing even from a const dialog, which keeps the table's lambdas short.
Ui::ConfigureDialog& F(const ::ConfigureDialog& d) { return *d.form(); }

QString rows(const ::ConfigureDialog& d)
{
    QStringList out;
    for (int i = 0; i < F(d).IPPortListWidget->topLevelItemCount(); ++i)
        out << F(d).IPPortListWidget->topLevelItem(i)->text(0) + ":" + F(d).IPPortListWidget->topLevelItem(i)->text(1);
    return out.join(' ');
}

// Builds the table. Rows of one radio group belong together: a change in one decides storedAfter
// in its neighbours, so a new change must be checked against the whole group. Some states join two
// widgets in one text: a stored WaitTime of 8 shows as "8/5", the edit at 8 and the slider at 5,
// and moving the slider to 2 stores "2". Likewise "2+arm" means template 2 with the arm angle
// controls visible.
std::vector<Field> fields(const QString& folder)
{
    // Static because the rows keep bare pointers into these bytes and a lambda uses otherBytes
    // without capturing it; both outlive this function. A second call would replace the bytes
    // under an earlier table, so a test should build the table once.
    static QByteArray folderBytes;
    folderBytes = folder.toUtf8();
    static QByteArray otherBytes;
    otherBytes = (folder + "其他/").toUtf8();
    return {
        {"File/1", "Ctrl+K", [](auto& d) { return d.shortcutLists()[0][1].key; }, "Ctrl+K", {}, "Ctrl+K"},
        // Positions count the hidden entry: the third command listed is the fourth entry.
        // Read by position once, stored by the actions' names from then on.
        {"IndexMenuMap/Positions", "AllEntries", [](auto& d) { return d.shortcutLists()[1][1].key; }, "", {},
         "ByName"},
        {"Motion/3", "F7", [](auto& d) { return d.shortcutLists()[1][2].key; }, "F7", {}, "F7"},
        {"PreDefinedUDPTxRule/unity3D", "false", [](auto& d) { return on(F(d).RB_unity3D); }, "0", {}, "false"},
        {"PreDefinedUDPTxRule/ue4", "true", [](auto& d) { return on(F(d).RB_ue4) + (F(d).GBX_ue4->isHidden() ? "h" : "v"); }, "1v",
         [](Ui::ConfigureDialog& u) { u.RB_userDefine->setChecked(true); }, "false"},
        {"PreDefinedUDPTxRule/userDef", "false", [](auto& d) { return on(F(d).RB_userDefine); }, "0", {}, "true"},
        {"PreDefinedUDPTxRule/ue4SkeletonTemplate", "2",
         [](auto& d) { return QString::number(F(d).CBX_Ue4Template->currentIndex()) + (F(d).WGT_ue4v2ArmAngle->isHidden() ? "" : "+arm"); },
         "2+arm", [](Ui::ConfigureDialog& u) { u.CBX_Ue4Template->setCurrentIndex(4); }, "4"},
        {"PreDefinedUDPTxRule/ue4SkeletonTemplateAposeArmAngle", "30",
         [](auto& d) { return F(d).LBL_ue4APoseArmDegree->text(); }, "30°",
         [](Ui::ConfigureDialog& u) { u.HS_ue4APoseArmDegree->setValue(60); }, "60"},
        {"TransUDP/rtSensorQuat", "true", [](auto& d) { return on(F(d).RB_rtSensorQuat); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_rtSensorEuler->setChecked(true); }, "false"},
        {"TransUDP/rtSensorEuler", "false", [](auto& d) { return on(F(d).RB_rtSensorEuler); }, "0", {}, "true"},
        {"TransUDP/rtSensorAccel", "true", [](auto& d) { return on(F(d).CBX_rtSensorAccel); }, "1",
         [](Ui::ConfigureDialog& u) { u.CBX_rtSensorAccel->setChecked(false); }, "false"},
        {"TransUDP/rtSensorLAccel", "false", [](auto& d) { return on(F(d).CBX_rtSensorLAccel); }, "0",
         [](Ui::ConfigureDialog& u) { u.CBX_rtSensorLAccel->setChecked(true); }, "true"},
        {"TransUDP/rtSensorGyro", "true", [](auto& d) { return on(F(d).CBX_rtSensorGyro); }, "1", {}, "true"},
        {"TransUDP/rtSensorMag", "false", [](auto& d) { return on(F(d).CBX_rtSensorMag); }, "0", {}, "false"},
        {"TransUDP/SkeletonQuat", "true", [](auto& d) { return on(F(d).RB_skeletonQuat); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_skeletonRotOff->setChecked(true); }, "false"},
        {"TransUDP/SkeletonEuler", "false", [](auto& d) { return on(F(d).RB_skeletonEuler); }, "0", {}, "false"},
        {"TransUDP/QuatRelative", "false", [](auto& d) { return on(F(d).RB_skeletonLocalCoord); }, "0",
         [](Ui::ConfigureDialog& u) { u.RB_skeletonLocalCoord->setChecked(true); }, "true"},
        {"TransUDP/QuatGlobal", "true", [](auto& d) { return on(F(d).RB_skeletonGlobalCoord); }, "1", {}, "false"},
        {"TransUDP/AxisOrder", "YXZ", [](auto& d) { return on(F(d).RB_yxz); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_zyx->setChecked(true); }, "ZYX"},
        {"TransUDP/BonePos", "false", [](auto& d) { return on(F(d).CBX_displacement); }, "0", {}, "false"},
        {"TransUDP/TypeBinary", "false", [](auto& d) { return on(F(d).RB_binary); }, "0", {}, "true"},
        {"TransUDP/TypeString", "true", [](auto& d) { return on(F(d).RB_string); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_binary->setChecked(true); }, "false"},
        {"SteamVR/autoBoot", "true", [](auto& d) { return on(F(d).CBX_steamVRSelfBootEn); }, "1",
         [](Ui::ConfigureDialog& u) { u.CBX_steamVRSelfBootEn->setChecked(false); }, "false"},
        {"SteamVR/autoBootCmd", "vrstartup --fast", [](auto& d) { return F(d).LE_steamVRselfBootCmd->text(); },
         "vrstartup --fast", [](Ui::ConfigureDialog& u) { u.PB_steamVRselfBootCmd->click(); }, "steam://rungameid/250820"},
        {"NetUDP/AddressList", "127.0.0.1:5001;10.0.0.2:6000;", rows, "127.0.0.1:5001 10.0.0.2:6000",
         [](Ui::ConfigureDialog& u) {
             // Goes through the same controls a user would. The click appends a third row, and the
             // stored list keeps the row order with a semicolon after each destination.
             u.CBX_IPAddress->setEditText("192.168.1.20");
             u.portLineEdit->setText("7000");
             u.addAddrBtn->click();
         },
         "127.0.0.1:5001;10.0.0.2:6000;192.168.1.20:7000;"},
        {"NetUDP/CalibrateCMDPort", "6001", [](auto& d) { return F(d).LE_cmdRxIPPort->text(); }, "6001",
         [](Ui::ConfigureDialog& u) { u.LE_cmdRxIPPort->setText("6101"); }, "6101"},
        {"NetUDP/locationRxIPPort", "6002", [](auto& d) { return F(d).LE_locationRxIPPort->text(); }, "6002", {}, "6002"},
        {"NetUDP/txFrameRate", "50Hz", [](auto& d) { return F(d).CBX_txFramerate->currentText(); }, "50Hz",
         [](Ui::ConfigureDialog& u) { u.CBX_txFramerate->setCurrentIndex(2); }, "25Hz"},
        {"ActorConfig/WaitTime", "8", [](auto& d) { return F(d).waitTimeEdit->text() + "/" + QString::number(F(d).HS_CaliTime->value()); },
         "8/5", [](Ui::ConfigureDialog& u) { u.HS_CaliTime->setValue(2); }, "2"},
        {"ExportRawBasic/AxisOrder", "XZY", [](auto& d) { return on(F(d).radioButton_csv_xzy); }, "1",
         [](Ui::ConfigureDialog& u) { u.radioButton_csv_yzx->setChecked(true); }, "YZX"},
        {"ExportRawBasic/TimeStamp", "true", [](auto& d) { return on(F(d).CBX_exportCSVTime); }, "1", {}, "true"},
        {"ExportRawBasic/RawAttitude", "Quat", [](auto& d) { return on(F(d).RD_sensorAngleQuat); }, "1",
         [](Ui::ConfigureDialog& u) { u.RD_sensorAngleNone->setChecked(true); }, "None"},
        {"ExportRawBasic/RawAccel", "false", [](auto& d) { return on(F(d).CBX_sensorRawAccel); }, "0", {}, "false"},
        {"ExportRawBasic/RawLAccel", "true", [](auto& d) { return on(F(d).CBX_sensorRawLAccel); }, "1", {}, "true"},
        {"ExportRawBasic/RawGyro", "false", [](auto& d) { return on(F(d).CBX_sensorRawGyro); }, "0",
         [](Ui::ConfigureDialog& u) { u.CBX_sensorRawGyro->setChecked(true); }, "true"},
        {"ExportRawBasic/RawMag", "true", [](auto& d) { return on(F(d).CBX_sensorRawMag); }, "1", {}, "true"},
        {"ExportRawBasic/Skeleton53", "None", [](auto& d) { return on(F(d).RB_skeleton53AngleNone); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_skeleton53AngleQuat->setChecked(true); }, "Quat"},
        {"ExportRawBasic/Joint52", "Quat", [](auto& d) { return on(F(d).RB_joint52AngleQuat); }, "1", {}, "Quat"},
        {"ExportRawBasic/SkeletonCoord53", "true", [](auto& d) { return on(F(d).CBX_skeletonCoord); }, "1", {}, "true"},
        {"ExportRawBasic/JointVectorAngle52", "true", [](auto& d) { return on(F(d).CBX_jointVectorAngle); }, "1",
         [](Ui::ConfigureDialog& u) { u.CBX_jointVectorAngle->setChecked(false); }, "false"},
        {"ExportPath/Animation", folderBytes.constData(), [](auto& d) { return F(d).lineEdit_AnimationPath->text(); },
         folderBytes.constData(), [](Ui::ConfigureDialog& u) { u.lineEdit_AnimationPath->setText(QString::fromUtf8(otherBytes)); },
         otherBytes.constData()},
        {"SoftSetting/LiveSuitNameRule", "2", [](auto& d) { return on(F(d).RB_liveActorName3); }, "1",
         [](Ui::ConfigureDialog& u) { u.RB_liveActorName1->setChecked(true); }, "0"},
        {"SoftSetting/AutoUpdateSoft", "true", [](auto& d) { return on(F(d).checkBox_AutoCheckUpdate); }, "1", {}, "true"},
        {"SoftSetting/SuffixCheck", "false", [](auto& d) { return on(F(d).checkBox_suffixCheck); }, "0",
         [](Ui::ConfigureDialog& u) { u.checkBox_suffixCheck->setChecked(true); }, "true"},
    };
}

TEST_F(SettingsDialogTest, EveryFieldReadsChangesAppliesAndReadsBack)
{
    const QString folder = dir.filePath(QString::fromUtf8("动作数据/"));
    const std::vector<Field> table = fields(folder);
    // The file as a hand edit might leave it, one group after another (values quoted where the
    // INI reader needs it).
    QMap<QString, QStringList> groups;
    // Collects the lines by group so that each section is written once. TransUDP/AxisOrder with
    // YXZ becomes AxisOrder="YXZ" under [TransUDP]. Quoting keeps the semicolons of the address
    // list inside the value.
    for (const Field& f : table) {
        const QString key = QString::fromUtf8(f.key);
        groups[key.section('/', 0, 0)] << key.section('/', 1) + "=\"" + QString::fromUtf8(f.stored) + "\"";
    }
    QByteArray text;
    // QMap iterates in key order, so the sections come out sorted by name and not in table order.
    for (auto it = groups.begin(); it != groups.end(); ++it)
        text += ("[" + it.key() + "]\n" + it.value().join('\n') + "\n").toUtf8();
    writeIni(text);

    ::ConfigureDialog* d = open();
    // All fields are compared before the first change, because a change in one row can alter the
    // state of another.
    for (const Field& f : table)
        EXPECT_EQ(f.state(*d), QString::fromUtf8(f.shown)) << f.key;
    // Changes run in table order on the same dialog, and later ones build on the form the earlier
    // ones left.
    for (const Field& f : table)
        if (f.change)
            f.change(*d->form());
    QStringList changed;
    // Read in a pass of its own, once all changes are in, so that side effects between rows are
    // included. The second dialog is measured against these states.
    for (const Field& f : table)
        changed << f.state(*d);
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Reads the file itself, not the dialog. The position keys File/1 and Motion/3 keep their text
    // while Positions turns from AllEntries to ByName.
    for (const Field& f : table)
        EXPECT_EQ(stored(QString::fromUtf8(f.key)), QString::fromUtf8(f.storedAfter)) << f.key;

    ::ConfigureDialog* again = open();
    // The second dialog sees only the stored file, so a field that was shown but not saved, or
    // saved but not read, fails here. For Motion/3 this means F7 must still be found with the file
    // now marked ByName.
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].state(*again), changed[int(i)]) << table[i].key;
}

TEST_F(SettingsDialogTest, AnEmptyFileShowsTheDefaultsAndApplyStoresThem)
{
    // Leaves an existing file of zero bytes, so each value shown below is a default and not a
    // stored one.
    writeIni("");
    ::ConfigureDialog* d = open();
    Ui::ConfigureDialog& u = *d->form();
    EXPECT_TRUE(u.RB_unity3D->isChecked());
    // Both boxes belong to rules that are not selected, so they stay hidden while RB_unity3D is
    // checked.
    EXPECT_TRUE(u.GBX_ue4->isHidden());
    EXPECT_TRUE(u.widget_user_define->isHidden());
    EXPECT_EQ(u.CBX_Ue4Template->currentText(), QString("T-Pose"));
    EXPECT_EQ(u.LBL_ue4APoseArmDegree->text(), QString::fromUtf8("45°"));
    // The streaming socket takes absent rotation keys as on; the page shows what it streams.
    EXPECT_TRUE(u.RB_skeletonEuler->isChecked());
    EXPECT_TRUE(u.RB_skeletonLocalCoord->isChecked());
    // Unlike the skeleton's rotation above, the sensor's is off when its keys are absent.
    EXPECT_TRUE(u.RB_rtSensorOff->isChecked());
    EXPECT_TRUE(u.RB_binary->isChecked());
    EXPECT_TRUE(u.RB_zxy->isChecked());
    EXPECT_EQ(rows(*d), QString("127.0.0.1:5001"));
    EXPECT_EQ(u.LE_cmdRxIPPort->text(), QString("5002"));
    EXPECT_EQ(u.LE_locationRxIPPort->text(), QString("5003"));
    EXPECT_EQ(u.CBX_txFramerate->currentText(), QString("100Hz"));
    EXPECT_EQ(u.waitTimeEdit->text(), QString("3"));
    EXPECT_EQ(u.LE_steamVRselfBootCmd->text(), QString("steam://rungameid/250820"));
    // The fixture's probe returns an empty SteamInstallState, so the answer does not depend on the
    // machine running the test.
    EXPECT_EQ(u.LE_steamInstallDir->text(), QString::fromUtf8("否"));
    EXPECT_EQ(u.lineEdit_rawBasicSuffix->text(), QString("csv"));
    EXPECT_TRUE(u.radioButton_csv_zxy->isChecked());
    // SetUp points TakeFolder() into the temporary directory; without a stored path the page shows
    // that folder.
    EXPECT_EQ(u.lineEdit_AnimationPath->text(), TakeFolder());
    // The rule is stored counting from 0: button 1 is 0, button 2 is 1 and button 3 is 2. The
    // default is therefore expected as "1" after apply() below.
    EXPECT_TRUE(u.RB_liveActorName2->isChecked());
    EXPECT_EQ(d->shortcutLists()[0][0].key, QString("Alt+O"));  // no user key: the defaults
    EXPECT_EQ(d->shortcutLists()[1][1].key, QString("F2"));    // the hidden entry before it counts
    EXPECT_TRUE(u.optionTabWidget->tabBar()->isHidden());

    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    // A sample of the keys apply() must write although the file had none. The shortcut's key is
    // the action's object name, which the fixture makes from "action_" and the menu text.
    const std::pair<const char*, const char*> expected[] = {
        {"NetUDP/AddressList", "127.0.0.1:5001;"}, {"NetUDP/CalibrateCMDPort", "5002"},
        {"NetUDP/locationRxIPPort", "5003"},       {"NetUDP/txFrameRate", "100Hz"},
        {"PreDefinedUDPTxRule/unity3D", "true"},  {"TransUDP/SkeletonEuler", "true"},
        {"ActorConfig/WaitTime", "3"},            {"ExportRawBasic/AxisOrder", "ZXY"},
        {"Shortcuts/action_打开(&O)", "Alt+O"},  {"IndexMenuMap/0", "File"},
        {"IndexMenuMap/Positions", "ByName"},
        {"SoftSetting/LiveSuitNameRule", "1"},    {"SteamVR/autoBoot", "false"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(stored(e.first), QString::fromUtf8(e.second)) << e.first;
    // stored() returns a null string only for an absent key, so isNull() tells a missing key from
    // an empty value.
    EXPECT_TRUE(stored("Debug/0").isNull());  // nothing is stored by position any more
    EXPECT_TRUE(stored("File/0").isNull());
}

TEST_F(SettingsDialogTest, StoredListPartsThatAreNoDestinationAreNamed)
{
    // The middle part has no address and port. It must be left out without costing the destination
    // after it, and the label on the page has to quote it so the user can see what was dropped.
    writeIni("[NetUDP]\nAddressList=\"127.0.0.1:5001;nonsense;10.0.0.2:6000;\"\n");
    ::ConfigureDialog* d = open();
    EXPECT_EQ(rows(*d), QString("127.0.0.1:5001 10.0.0.2:6000"));
    EXPECT_TRUE(d->form()->LBL_addressMessage->text().contains("nonsense"));
}

}  // namespace
