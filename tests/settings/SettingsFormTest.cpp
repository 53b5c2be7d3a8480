// The settings form as a user sees it: named containers, sizes, the button and input styles, the help
// marks and the A-pose picture.
#include "SettingsDialogFixture.h"

#include "FormChecks.h"

#include <QLabel>

TEST_F(SettingsDialogTest, TheFormCarriesItsNamedItemsSizesAndStyles)
{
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
