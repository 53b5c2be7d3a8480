// The settings form as a user sees it: named containers, sizes, the button and input styles, the help
// marks and the A-pose picture.
#include "SettingsDialogFixture.h"

#include "FormChecks.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTranslator>

#include <algorithm>
#include <vector>

TEST_F(SettingsDialogTest, TheFormCarriesItsNamedItemsSizesAndStyles)
{
    // The program's point size: the form's sizes hold its Chinese texts at that size (a larger
    // font widens the controls whose texts no longer fit).
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(10);
    QApplication::setFont(font);
    struct Restore
    {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{saved};
    ::ConfigureDialog* d = open();
    const char* button = "border:1px solid rgb(0,120,215)";
    const char* white = "background-color:rgb(255, 255, 255)";
    checkForm(*d, {{"widget"},
                   {"widget_2"},
                   {"IPAndPortsWidget"},
                   {"IPAdressWidget", {}, {-1, 100}},
                   {"menuComboBox", {}, {87, 27}, "QComboBox:hover"},
                   {"clearBtn", "清 除", {87, 27}, "background-color:rgb(225,225,255)"},
                   {"resetBtn", "恢复默认", {87, 27}, "background-color:rgb(225,225,255)"},
                   {"LE_ShortKey", {}, {-1, 27}, "border: 1px solid grey;"},
                   {"CBX_IPAddress", {}, {-1, 27}, white},
                   {"portLineEdit", "5001", {-1, 27}, "border:1px solid rgb(173,173,173)"},
                   {"addAddrBtn", "添加", {87, 27}, button},
                   {"CBX_txFramerate", {}, {-1, 27}, "background-color:rgb(225,225,225)"},
                   {"waitTimeEdit", {}, {87, 27}, white},
                   {"HS_CaliTime", {}, {87, 27}},
                   {"CommonButtonWidget", {}, {}, "QWidget#CommonButtonWidget{border:0px;}"},
                   {"PB_Apply", "应 用", {100, 27}, button},
                   {"PB_OK", "确 定", {87, 27}, button},
                   {"PB_Cancel", "取 消", {87, 27}, button},
                   {"PB_installSteam", {}, {}, button},
                   {"PB_openLibraryPath", {}, {}, button},
                   {"LE_cmdRxIPPort", {}, {}, white},
                   {"LE_steamVRselfBootCmd", {}, {}, white},
                   {"label_33", "", {188, 147}}});
    EXPECT_EQ(d->form()->TabHeaderWidget->minimumWidth(), 150);
    EXPECT_EQ(d->form()->menuTree->minimumWidth(), 130);
    EXPECT_EQ(d->form()->optionTabWidget->minimumHeight(), 600);

    // The eight help marks: 24 x 24 with their picture and a tool tip.
    int marks = 0;
    for (QLabel* label : d->findChildren<QLabel*>()) {
        if (!label->hasScaledContents() || label->objectName() == QLatin1String("label_33"))
            continue;
        ++marks;
        EXPECT_EQ(label->minimumSize(), QSize(24, 24)) << label->objectName().toStdString();
        EXPECT_EQ(label->maximumSize(), QSize(24, 24)) << label->objectName().toStdString();
        EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull()) << label->objectName().toStdString();
        EXPECT_FALSE(label->toolTip().isEmpty()) << label->objectName().toStdString();
    }
    EXPECT_EQ(marks, 8);
    EXPECT_FALSE(d->form()->label_33->pixmap(Qt::ReturnByValue).isNull());
}

namespace {

// The object names of a layout's items in reading order (by row, then column): widgets by their
// names, nested layouts by theirs; spacers are left out.
QStringList itemNames(QLayout* layout)
{
    struct Entry
    {
        int row, column;
        QString name;
    };
    std::vector<Entry> entries;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QString name;
        if (item->widget())
            name = item->widget()->objectName();
        else if (item->layout())
            name = item->layout()->objectName();
        else
            continue;
        int row = 0, column = i, rows, columns;
        if (grid)
            grid->getItemPosition(i, &row, &column, &rows, &columns);
        entries.push_back({row, column, name});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    QStringList names;
    for (const Entry& e : entries)
        names << e.name;
    return names;
}

QStringList split(const char* names) { return QString::fromLatin1(names).split(QLatin1Char(' ')); }

}  // namespace

// The forwarding-rules page as it is built: where each control sits and in which order, how the
// page's boxes and scroll area look and how its controls share the space.
TEST_F(SettingsDialogTest, TheForwardingRulesPageIsLaidOutInItsOrder)
{
    ::ConfigureDialog* d = open();
    const Ui::ConfigureDialog& ui = *d->form();

    // Each container's layout and what it holds, top to bottom and left to right.
    const struct { const char* container; const char* layout; const char* items; } layouts[] = {
        {"tab_3", "verticalLayout_6", "scrollArea"},
        {"scrollAreaWidgetContents", "verticalLayout_17",
         "gridLayout_13 gridLayout_15 RB_motionBuilder RB_userDefine widget_user_define"},
        {"GBX_ue4", "gridLayout_17", "label_26 CBX_Ue4Template WGT_ue4v2ArmAngle"},
        {"WGT_ue4v2ArmAngle", "gridLayout_18", "label_33 label_31 HS_ue4APoseArmDegree LBL_ue4APoseArmDegree"},
        {"widget_user_define", "verticalLayout_10", "groupBox_3 GBX_humanSkeleton GBX_sensor groupBox_2"},
        {"groupBox_3", "horizontalLayout_4", "RB_binary RB_string"},
        {"GBX_humanSkeleton", "verticalLayout_11", "label_18 groupBox groupBox_5 groupBox_4"},
        {"groupBox", "gridLayout_5", "CBX_displacement label_11"},
        {"groupBox_5", "gridLayout_7", "RB_skeletonRotOff RB_skeletonQuat label_16 RB_skeletonEuler label_20"},
        {"groupBox_4", "gridLayout_6", "RB_skeletonLocalCoord label_17 RB_skeletonGlobalCoord label_14"},
        {"GBX_sensor", "gridLayout_8",
         "label_19 groupBox_7 CBX_rtSensorAccel CBX_rtSensorLAccel CBX_rtSensorGyro CBX_rtSensorMag"},
        {"groupBox_7", "gridLayout_9", "RB_rtSensorOff RB_rtSensorQuat label_15 RB_rtSensorEuler label_21"},
        {"groupBox_2", "horizontalLayout_11", "RB_xyz RB_xzy RB_yxz RB_yzx RB_zxy RB_zyx"},
    };
    for (const auto& row : layouts) {
        SCOPED_TRACE(row.container);
        auto* container = d->findChild<QWidget*>(QString::fromLatin1(row.container));
        ASSERT_NE(container, nullptr);
        ASSERT_NE(container->layout(), nullptr);
        EXPECT_EQ(container->layout()->objectName(), QString::fromLatin1(row.layout));
        EXPECT_EQ(itemNames(container->layout()), split(row.items));
    }
    auto* unity = d->findChild<QGridLayout*>(QStringLiteral("gridLayout_13"));
    auto* ue4 = d->findChild<QGridLayout*>(QStringLiteral("gridLayout_15"));
    ASSERT_TRUE(unity && ue4);
    EXPECT_EQ(itemNames(unity), split("RB_unity3D"));
    EXPECT_EQ(itemNames(ue4), split("RB_ue4 GBX_ue4"));

    // Every box of the page centres its title.
    for (const char* name : {"GBX_ue4", "groupBox_3", "GBX_humanSkeleton", "groupBox", "groupBox_5", "groupBox_4",
                             "GBX_sensor", "groupBox_7", "groupBox_2"}) {
        auto* box = d->findChild<QGroupBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->alignment(), int(Qt::AlignCenter)) << name;
    }
    EXPECT_EQ(ui.scrollArea->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(ui.scrollArea->lineWidth(), 0);
    EXPECT_EQ(ui.scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // How the controls share the space.
    using P = QSizePolicy;
    const struct { const char* names; P::Policy horizontal, vertical; } policies[] = {
        {"RB_unity3D RB_ue4 RB_motionBuilder RB_userDefine", P::Minimum, P::Maximum},
        {"GBX_ue4", P::Preferred, P::Maximum},
        {"CBX_Ue4Template", P::Preferred, P::Fixed},
        {"WGT_ue4v2ArmAngle", P::Preferred, P::Minimum},
        {"RB_binary", P::Minimum, P::Fixed},
        {"RB_string", P::Minimum, P::Preferred},
        {"CBX_displacement", P::Maximum, P::Preferred},
        {"CBX_rtSensorAccel CBX_rtSensorLAccel CBX_rtSensorGyro CBX_rtSensorMag", P::Preferred, P::Fixed},
        {"RB_xyz RB_xzy RB_yxz RB_yzx RB_zxy RB_zyx", P::Maximum, P::Fixed},
    };
    for (const auto& row : policies)
        for (const QString& name : split(row.names)) {
            auto* w = d->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            EXPECT_EQ(w->sizePolicy().horizontalPolicy(), row.horizontal) << name.toStdString();
            EXPECT_EQ(w->sizePolicy().verticalPolicy(), row.vertical) << name.toStdString();
        }
    EXPECT_EQ(ui.CBX_Ue4Template->sizePolicy().horizontalStretch(), 87);
    EXPECT_EQ(ui.CBX_Ue4Template->sizePolicy().verticalStretch(), 27);
    // 87 x 27 at the least; wider where its longest template name needs it.
    EXPECT_EQ(ui.CBX_Ue4Template->minimumHeight(), 27);
    EXPECT_GE(ui.CBX_Ue4Template->minimumWidth(), 87);
    int longest = 0;
    for (int i = 0; i < ui.CBX_Ue4Template->count(); ++i)
        longest = std::max(longest, ui.CBX_Ue4Template->fontMetrics().horizontalAdvance(ui.CBX_Ue4Template->itemText(i)));
    EXPECT_GE(ui.CBX_Ue4Template->minimumWidth(), longest);
    // At least 450 pixels, and never less than its boxes need: the page scrolls instead.
    EXPECT_GE(ui.widget_user_define->minimumHeight(), 450);
    EXPECT_GE(ui.widget_user_define->minimumHeight(), ui.widget_user_define->layout()->minimumSize().height());
    const QMargins user = ui.widget_user_define->layout()->contentsMargins();
    EXPECT_EQ(user.left(), 25);
    EXPECT_EQ(user.top(), 0);
    EXPECT_EQ(ui.groupBox_5->layout()->contentsMargins().top(), 6);
    EXPECT_EQ(ui.GBX_sensor->layout()->contentsMargins().bottom(), 6);
    EXPECT_EQ(ui.groupBox_2->layout()->contentsMargins(), QMargins(11, 11, 11, 11));

    EXPECT_EQ(ui.HS_ue4APoseArmDegree->maximum(), 90);
}

// Three texts of the CSV page's form are set once by the form and never translated: built under
// the English catalogue they stay as written, while the rest of the form follows the catalogue. (The
// dialog then puts its own, translated texts in their place when it loads the page.)
TEST_F(SettingsDialogTest, TheFormsFixedTextsStayAsWrittenInEveryLanguage)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral("kinovara_en.qm"))) << "kinovara_en.qm missing: build 'translations'";
    QCoreApplication::installTranslator(&english);
    QDialog bare;
    Ui::ConfigureDialog form;
    form.setupUi(&bare);
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(form.CBX_exportCSVTime->text(), QStringLiteral("时间"));
    EXPECT_EQ(form.GBX_sensorRot->title(), QStringLiteral("Sensor旋转角度"));
    EXPECT_EQ(form.GBX_skeletonRot->title(), QStringLiteral("骨骼旋转角度（全局坐标系）"));
    EXPECT_NE(form.GBX_jointRot->title(), QStringLiteral("关节旋转角度（局部坐标系）")) << form.GBX_jointRot->title().toStdString();
    EXPECT_NE(form.GBX_sensor->title(), QStringLiteral("传感器")) << "the English catalogue was not applied";
}
