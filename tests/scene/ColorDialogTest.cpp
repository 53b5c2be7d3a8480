/*
 * Drives the colour dialog as a user would, finding its buttons and spin boxes by object name, and
 * compares the places a colour can end up: the boxes, the INI file, and the drawn floor or view.
 * Values go from the file into the boxes when a dialog is made, and the save button carries them
 * on to the file and the scene. The colour file's path and the picker are static state, so they
 * must be in place before a dialog uses them.
 */
#include "SceneTestSupport.h"

#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "scene/MCViewManage.h"
#include "scene/ToolkitDraw.h"
#include "scene/setBackgroundColor.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

namespace {

// The boxes are kept in the order background r, g, b, then floor r, g, b, as in fileValues(), so
// both give vectors that compare directly. set() needs all six boxes found and six values.
struct Spins
{
    explicit Spins(QWidget& dialog)
    {
        for (const char* name : {"spinBox_space_R", "spinBox_space_G", "spinBox_space_B", "spinBox_floor_R",
                                 "spinBox_floor_G", "spinBox_floor_B"})
            boxes.push_back(dialog.findChild<QSpinBox*>(name));
    }
    std::vector<int> values() const
    {
        std::vector<int> v;
        // A box that was not found reads as -1, so the comparison fails and prints it instead of
        // dereferencing null.
        for (QSpinBox* b : boxes)
            v.push_back(b ? b->value() : -1);
        return v;
    }
    void set(const std::vector<int>& v)
    {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setValue(v[i]);
    }
    std::vector<QSpinBox*> boxes;
};

std::vector<int> fileValues(const QString& path)
{
    QSettings s(path, QSettings::IniFormat);
    std::vector<int> v;
    // An absent key gives -1, which keeps it apart from a stored 0.
    for (const char* key : {"backgroundColor_r", "backgroundColor_g", "backgroundColor_b", "floorColor_r",
                            "floorColor_g", "floorColor_b"})
        v.push_back(s.contains(key) ? s.value(key).toInt() : -1);
    return v;
}

// Directly connected slots have run when click() returns, so callers check the results at once. A
// failed ASSERT leaves only this helper; the calling test goes on.
void click(QWidget& dialog, const char* button)
{
    auto* b = dialog.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// Reads the first colour of drawable 0, the floor square. Components are fractions of 255, hence
// the factor in the callers. The cast is unchecked and needs a Vec4Array.
osg::Vec4 floorColor(osg::Geode* floor)
{
    return static_cast<const osg::Vec4Array*>(floor->getDrawable(0)->asGeometry()->getColorArray())->at(0);
}

class ColorDialogTest : public ::testing::Test
{
protected:
    // The picker is static and may hold references to a finished test's locals, so it must not
    // reach the next test.
    void TearDown() override { setBackgroundColor::setColorPicker({}); }
    SceneFiles files;
};

TEST_F(ColorDialogTest, WithoutFileShowsTheDialogDefaults)
{
    setBackgroundColor dialog;
    // The floor's 43, 46, 61 belongs to the dialog; a floor drawn without a file starts at 72, 78,
    // 87.
    EXPECT_EQ(Spins(dialog).values(), (std::vector<int>{179, 223, 242, 43, 46, 61}));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("背景设置"));
    EXPECT_FALSE(QFile::exists(files.colorPath)) << "reading writes nothing";
}

TEST_F(ColorDialogTest, FileValuesAreShownAndClampedOnlyByTheSpinBoxes)
{
    files.writeColors("[General]\nbackgroundColor_r=300\nbackgroundColor_g=1\nfloorColor_b=7\n");
    setBackgroundColor dialog;
    // 300 stops at the box's maximum of 255, 1 and 7 pass through, and the three absent keys leave
    // 242, 43 and 46.
    EXPECT_EQ(Spins(dialog).values(), (std::vector<int>{255, 1, 242, 43, 46, 7}));
    EXPECT_EQ(SceneColors::readBackground().r, 300) << "readers get the value unchanged";
}

TEST_F(ColorDialogTest, SaveAppliesAndWritesAndStaysOpen)
{
    ViewerWidget viewer;
    ToolkitDraw* floorDraw = viewer.getToolkitDraw();
    osg::Geode* floor = viewer.getFloorGroup()->getChild(0)->asGeode();
    ASSERT_NE(floor, nullptr);
    EXPECT_NEAR(floorColor(floor).r() * 255, 72, 1e-3) << "drawn with the floor's own default";

    setBackgroundColor dialog(nullptr, viewer.getViewManage(), floorDraw);
    dialog.show();
    // A spy counts only what is emitted after its creation, so it has to precede the click.
    QSignalSpy applied(&dialog, &setBackgroundColor::sigRestorColor);
    click(dialog, "pushButton_color_save");  // unchanged values: the floor becomes 43, 46, 61
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(fileValues(files.colorPath), (std::vector<int>{179, 223, 242, 43, 46, 61}));
    EXPECT_NEAR(floorColor(floor).r() * 255, 43, 1e-3);
    const osg::Vec4 clear = viewer.getViewManage()->findView(0)->getCamera()->getClearColor();
    EXPECT_NEAR(clear.r() * 255, 179, 1e-3);
    EXPECT_FLOAT_EQ(clear.a(), 1.0f);

    // Six different values make a swapped component or a swapped row show up.
    Spins(dialog).set({10, 20, 30, 40, 50, 60});
    click(dialog, "pushButton_color_save");
    click(dialog, "pushButton_color_save");  // a second save writes the same again
    EXPECT_EQ(fileValues(files.colorPath), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_NEAR(viewer.getViewManage()->findView(0)->getCamera()->getClearColor().g() * 255, 20, 1e-3);
    EXPECT_NEAR(floorColor(floor).b() * 255, 60, 1e-3);

    click(dialog, "pushButton_color_restore");  // defaults written at once, dialog open
    EXPECT_EQ(fileValues(files.colorPath), (std::vector<int>{179, 223, 242, 43, 46, 61}));
    EXPECT_EQ(Spins(dialog).values(), (std::vector<int>{179, 223, 242, 43, 46, 61}));
    EXPECT_TRUE(dialog.isVisible());
    click(dialog, "pushButton_color_exit");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ColorDialogTest, PickerFillsTheRowOnlyAndCancelChangesNothing)
{
    QColor offered;
    QColor answer(1, 2, 3);
    // The lambda captures by reference: it records the colour it was offered, and a later change
    // of `answer` changes the next pick.
    setBackgroundColor::setColorPicker([&](const QColor& initial) {
        offered = initial;
        return answer;
    });
    setBackgroundColor dialog;
    click(dialog, "PB_selectFloorColor");
    // The picker starts from the colour its row shows at the time.
    EXPECT_EQ(offered, QColor(43, 46, 61));
    EXPECT_EQ(Spins(dialog).values(), (std::vector<int>{179, 223, 242, 1, 2, 3}));
    // A default-constructed QColor is invalid, which is also what QColorDialog returns on cancel.
    answer = QColor();  // cancelled
    click(dialog, "PB_selectBgColor");
    EXPECT_EQ(offered, QColor(179, 223, 242));
    EXPECT_EQ(Spins(dialog).values(), (std::vector<int>{179, 223, 242, 1, 2, 3}));
    click(dialog, "pushButton_color_exit");
    EXPECT_FALSE(QFile::exists(files.colorPath)) << "nothing is written before save";
}

TEST_F(ColorDialogTest, UnwritableFileStillAppliesAndSaysSo)
{
    // The colour file's folder is a plain file: nothing can be written below it.
    const QString blocker = files.dir.filePath("blocker");
    {
        // Opening for writing creates the file, and the end of the scope closes it.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SceneColors::setFilePath(blocker + "/colorConfig.ini");
    QTemporaryDir logDir;
    DebugOutputLog log(logDir.path(), nullptr);
    GlobalContext::instance()->setDebugOutputLog(&log);

    ToolkitDraw draw;
    osg::ref_ptr<osg::Geode> floor = draw.createFloor();
    setBackgroundColor dialog(nullptr, nullptr, &draw);
    Spins(dialog).set({1, 1, 1, 9, 8, 7});
    click(dialog, "pushButton_color_save");
    // The log is a local object, so the global pointer is cleared before it dies, and ahead of the
    // ASSERTs below, which may return early.
    GlobalContext::instance()->setDebugOutputLog(nullptr);

    EXPECT_NEAR(floorColor(floor).r() * 255, 9, 1e-3) << "applied all the same";
    // The box is found after click() has returned, so the warning must not block in a modal loop.
    auto* box = dialog.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("colorConfig.ini"));
    QFile runLog(log.path());
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(runLog.readAll().contains("cannot be written"));
}

}  // namespace
