// The panel's form as built, its construction in both application capture modes and the text
// step after a language change.
#include "panel_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/QRoundProgressBar.h"

using namespace panel_test;

namespace {

// A text as the form's text step gives it.
QString formText(QWidget* w)
{
    // Check boxes, push buttons and tool buttons all pass through the QAbstractButton case. A
    // plain QWidget matches no case and gives an empty string, which the two container rows of the
    // table rely on.
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

}  // namespace

TEST(PanelForm, WidgetsCarryTheirKindsAndTexts)
{
    // No actor is bound here, so the table describes the panel as construction leaves it.
    PanelRig r(7);
    const struct {
        const char* name;
        const char* kind;
        const char* text;
    } rows[] = {
        {"labelSelActor", "QLabel", "未选择"},
        {"label_standardStatusTime", "QLabel", "未校准"},
        {"CBX_bodyCali", "QCheckBox", "标准"},
        {"CBX_armCalibration", "QCheckBox", "手臂"},
        {"CBX_figureCalibration", "QCheckBox", "手指"},
        {"PB_autoStartCalibration", "QPushButton", "校准"},  // the panel's own text after construction
        {"pushButton_actionStandard", "QPushButton", "开始 步态校准"},
        {"pushButton_fingerStandard", "QPushButton", "B_HandStatnard"},
        {"label_4", "QLabel", "无线频道："},
        {"label_3", "QLabel", "捕捉模式："},
        {"GBX_trackers", "QGroupBox", "追踪器配置"},
        {"LBL_trackerSN", "QLabel", "Tracker序列号："},
        {"LE_bindedTrackerSN", "QLineEdit", "LHR-XXXXXXXX"},
        {"PB_rebindTracker", "QPushButton", "重新绑定"},
        {"TB_viveMonitor", "QToolButton", "Vive监视器"},
        {"label_2", "QLabel", "方向角设置："},
        {"LBL_trackerLocYaw", "QLabel", "0.0°"},
        {"CBX_lockHipsLoc", "QCheckBox", "锁定胯部位置"},
        {"label_5", "QLabel", "身体侧倾角度值设定（0°~ 10°）："},
        {"label_bodyInclineAngle", "QLabel", "0.0°"},
        {"PB_backToOrigin", "QPushButton", "回到原点"},
        {"PB_skeletonLength", "QPushButton", "骨骼长度"},
        {"GBX_figureConfig", "QGroupBox", "属性"},
        {"label_10", "QLabel", "伸展指间角度"},
        {"label_11", "QLabel", "握拳指间角度"},
        {"label", "QLabel", "拇指角度"},
        {"LBL_thumbFigureAngleY_R", "QLabel", "0°"},
        {"CBX_handSameConfig", "QCheckBox", "双手保持相同设定"},
        {"StandardingTipsTitle", "QLabel", "校准 状态："},
        {"StandardingTips", "QLabel", "未校准"},
        {"widget", "QWidget", ""},
        {"WD_viveMonitorContainer", "QWidget", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Looked up as a plain QWidget so that a widget of another class is still found and
        // reported as a wrong kind. className() gives the exact class, so replacing a QLabel by a
        // subclass with its own meta-object fails the comparison.
        QWidget* w = r.find<QWidget>(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        EXPECT_EQ(formText(w), QString::fromUtf8(row.text));
    }
    // Runs parallel to indicatorTexts below: an entry added to one needs its partner at the same
    // index in the other, and the loop bound of 7 has to follow.
    const char* indicators[] = {"progressBar_ZPos", "rProgressBar_IPos", "progressBar_TPos", "progressBar_SPos",
                                "progressBar_figurePos1", "progressBar_figurePos2", "progressBar_figurePos3"};
    const char* indicatorTexts[] = {"Z-\r\nPose", "I-\r\nPose", "T-\r\nPose", "S-\r\nPose", "手势1", "手势2", "手势3"};
    for (int i = 0; i < 7; ++i) {
        auto* bar = r.find<QRoundProgressBar>(indicators[i]);
        ASSERT_NE(bar, nullptr) << indicators[i];
        EXPECT_EQ(bar->size(), QSize(40, 40));
        EXPECT_EQ(bar->text(), QString::fromUtf8(indicatorTexts[i]));
        EXPECT_FALSE(bar->toolTip().isEmpty()) << "an indicator tells its pose";
        EXPECT_EQ(bar->decimalCount(), 0);
    }
    auto* tabs = r.find<QTabWidget>("TW_settings");
    // Asserted because widget(0) is dereferenced next.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("TW_tabProperties"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("属性"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("数据手套"));
    EXPECT_TRUE(r.find<QLineEdit>("LE_bindedTrackerSN")->isReadOnly());
    EXPECT_TRUE(r.find<QToolButton>("TB_viveMonitor")->isCheckable());
    EXPECT_EQ(r.find<QLabel>("pictureLabel")->size(), QSize(150, 150));
}

TEST(PanelForm, SliderRangesComboItemsAndChecks)
{
    PanelRig r(7);
    // The left slider and its _R partner have the same range. The thumb's Y sliders are one-sided,
    // from -90 to 0, unlike X and Z, which reach 90 both ways.
    const struct {
        const char* name;
        int min, max;
    } sliders[] = {
        {"HSlider_bodyInclineAngle", 0, 10}, {"HS_locationAdjust_Z", -180, 180},
        {"HS_figureAngleStretch", 0, 30},    {"HS_figureAngleStretch_R", 0, 30},
        {"HS_figureAngleFist", 0, 30},       {"HS_figureAngleFist_R", 0, 30},
        {"HS_thumbFigureAngleX", -90, 90},   {"HS_thumbFigureAngleX_R", -90, 90},
        {"HS_thumbFigureAngleY", -90, 0},    {"HS_thumbFigureAngleY_R", -90, 0},
        {"HS_thumbFigureAngleZ", -90, 90},   {"HS_thumbFigureAngleZ_R", -90, 90},
    };
    for (const auto& s : sliders) {
        auto* slider = r.find<QSlider>(s.name);
        ASSERT_NE(slider, nullptr) << s.name;
        EXPECT_EQ(slider->minimum(), s.min) << s.name;
        EXPECT_EQ(slider->maximum(), s.max) << s.name;
        EXPECT_EQ(slider->orientation(), Qt::Horizontal) << s.name;
    }
    EXPECT_EQ(r.find<QSlider>("HSlider_bodyInclineAngle")->pageStep(), 1);

    auto* channels = r.find<QComboBox>("CBX_wirelessChannel");
    // The list index is one less than the channel shown: index 0 reads "1" and index 38 reads
    // "39", so channel 11 is expected at index 10. Code that converts between the two depends on
    // this offset.
    ASSERT_EQ(channels->count(), 39);
    EXPECT_EQ(channels->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(channels->itemText(38), QStringLiteral("39"));
    auto* modes = r.find<QComboBox>("CBX_captureMode");
    ASSERT_EQ(modes->count(), 3);
    EXPECT_EQ(modes->itemText(0), QStringLiteral("参考地平面"));
    EXPECT_EQ(modes->itemText(1), QStringLiteral("参考人体胯部"));
    EXPECT_EQ(modes->itemText(2), QStringLiteral("参考HTC Tracker"));

    // These are the steps chosen with application capture mode 0, the rig's default; mode 1 starts
    // with the finger step instead.
    EXPECT_TRUE(r.find<QCheckBox>("CBX_bodyCali")->isChecked());
    EXPECT_FALSE(r.find<QCheckBox>("CBX_armCalibration")->isChecked());
    EXPECT_FALSE(r.find<QCheckBox>("CBX_figureCalibration")->isChecked());
    EXPECT_FALSE(r.find<QCheckBox>("CBX_handSameConfig")->isChecked());
}

TEST(PanelForm, FocusMovesInBuildOrder)
{
    PanelRig r(7);
    const QStringList expected = {
        "CBX_bodyCali", "CBX_armCalibration", "CBX_figureCalibration", "PB_autoStartCalibration",
        "PB_fingerCalibration", "pushButton_actionStandard", "pushButton_fingerStandard", "TW_settings", "HS_locationAdjust_Z",
        "LE_bindedTrackerSN", "PB_rebindTracker", "TB_viveMonitor", "CBX_lockHipsLoc", "PB_backToOrigin",
        "PB_skeletonLength", "CBX_captureMode", "HSlider_bodyInclineAngle", "CBX_wirelessChannel",
        "HS_figureAngleStretch", "HS_figureAngleStretch_R", "HS_thumbFigureAngleX", "HS_figureAngleFist",
        "CBX_handSameConfig", "HS_figureAngleFist_R", "HS_thumbFigureAngleY", "HS_thumbFigureAngleZ",
        "HS_thumbFigureAngleX_R", "HS_thumbFigureAngleY_R", "HS_thumbFigureAngleZ_R"};
    QStringList chain;
    QWidget* w = r.panel.get();
    // The focus chain is a ring, so the walk starts at the panel and ends when it comes back to
    // it. The chain also holds widgets that are not in the list, such as the parts Qt creates
    // inside compound widgets. They are skipped, so a new focusable widget goes unnoticed until
    // its name is added to expected, while a missing or misplaced one breaks the comparison.
    do {
        w = w->nextInFocusChain();
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    } while (w != r.panel.get());
    EXPECT_EQ(chain, expected);
}

TEST(PanelForm, ApplicationCaptureModeChoosesPageStepsAndPicture)
{
    const struct {
        int mode;
        // Also the expected visibility of the body check box and the Z-Pose indicator, which
        // appear and vanish together with the tab bar.
        bool tabBar;
        int page;
        bool body, arm, finger;
    } rows[] = {
        {0, true, 0, true, false, false},
        {1, false, 1, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        // The mode reaches the panel through its environment at construction, so each row needs a
        // rig of its own.
        PanelRig r(7, row.mode);
        // isVisible() is false for a child as long as its window is not shown, so without this the
        // checks expecting true would fail and those expecting false would prove nothing.
        r.panel->show();
        auto* tabs = r.find<QTabWidget>("TW_settings");
        EXPECT_EQ(tabs->tabBar()->isVisible(), row.tabBar);
        EXPECT_EQ(tabs->currentIndex(), row.page);
        EXPECT_EQ(r.find<QCheckBox>("CBX_bodyCali")->isVisible(), row.tabBar);
        EXPECT_EQ(r.find<QWidget>("progressBar_ZPos")->isVisible(), row.tabBar);
        EXPECT_EQ(r.find<QCheckBox>("CBX_bodyCali")->isChecked(), row.body);
        EXPECT_EQ(r.find<QCheckBox>("CBX_figureCalibration")->isChecked(), row.finger);
        // The boxes and the sequence are checked separately: the sequence holds its own copy of
        // the choice, and a panel that ticked a box without telling it would look right but run
        // other steps.
        EXPECT_EQ(r.panel->sequence().bodyCaliChecked(), row.body);
        EXPECT_EQ(r.panel->sequence().armCaliChecked(), row.arm);
        EXPECT_EQ(r.panel->sequence().fingerCaliChecked(), row.finger);
        // Built-in adjustments of construction.
        EXPECT_FALSE(r.find<QWidget>("GBX_trackers")->isVisible());
        EXPECT_FALSE(r.find<QWidget>("pushButton_actionStandard")->isVisible());
        EXPECT_FALSE(r.find<QWidget>("StandardingTips")->isVisible());
        EXPECT_FALSE(r.find<QWidget>("GBX_figureConfig")->isEnabled());
        // Holds in both modes. In mode 1 the finger box is thus checked and disabled at the same
        // time: the mode has set the step, and the user cannot clear it.
        EXPECT_FALSE(r.find<QWidget>("CBX_figureCalibration")->isEnabled());
        // Asks for the pixmap by value; a label without a picture returns a null one.
        EXPECT_FALSE(r.find<QLabel>("pictureLabel")->pixmap(Qt::ReturnByValue).isNull());
    }
}

TEST(PanelForm, LanguageChangeRunsTheTextStepAgainAndKeepsTheCaptureMode)
{
    PanelRig r(7);
    r.bind();
    // The actor is bound first so that the mode has a suit record to go to; record() further down
    // reads it back. Mode 2 is the third entry of the list, so a refill that fell back to the
    // first entry would be noticed.
    r.panel->onFullBodyCaptureModeChanged(2);
    auto* start = r.find<QPushButton>("PB_autoStartCalibration");
    EXPECT_EQ(start->text(), QStringLiteral("校准"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the checks below need no event loop.
    QCoreApplication::sendEvent(r.panel.get(), &change);
    // Construction replaces the form's text "开始校准" by "校准", and the text step alone brings the
    // form's text back. For the same reason the actor label returns to "未选择" although an actor is
    // still bound.
    EXPECT_EQ(start->text(), QStringLiteral("开始校准"));
    EXPECT_EQ(r.text("labelSelActor"), QStringLiteral("未选择"));
    auto* modes = r.find<QComboBox>("CBX_captureMode");
    EXPECT_EQ(modes->count(), 3);
    // Refilling the list is no choice of the user: the mode, the actor and the stored option stay.
    EXPECT_EQ(modes->currentIndex(), 2);
    EXPECT_EQ(r.panel->captureMode(), 2);
    EXPECT_EQ(r.record().mocapMode, 2);
}
