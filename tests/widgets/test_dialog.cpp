/*
 * Drives the bone editor and the dialog that holds it through their widgets: text goes into table
 * cells, buttons and preset actions are triggered, and the outcome is read from the actor's joint
 * table and the editor's result text. The fixture gives each of its tests a fresh dialog bound to
 * a fresh actor, with presets taken from the source tree. The test of presets and files is one
 * long sequence whose later steps start from the state the earlier ones left. The last test runs
 * an editor with no actor.
 */
#include "actor/ActorModel.h"
#include "solver/BoneLengths.h"
#include "widgets/setBoneWidget.h"
#include "widgets/setSkeletonDialog.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

osg::ref_ptr<ActorModel> makeActor()
{
    ActorCreateInfo info;
    info.name = QStringLiteral("A");
    info.suitNumber = 3;
    return new ActorModel(info);
}

// The editors are cell widgets in column 0, not table items, so their text is reached through
// cellWidget(). A row without a line edit gives null.
QLineEdit* cell(setBoneWidget* w, int row)
{
    auto* table = w->findChild<QTableWidget*>("bonesDataTable");
    return qobject_cast<QLineEdit*>(table->cellWidget(row, 0));
}

struct DialogFixture : ::testing::Test
{
    setSkeletonDialog dialog;
    osg::ref_ptr<ActorModel> actor = makeActor();
    setBoneWidget* w = nullptr;
    void SetUp() override
    {
        dialog.setActorModel(actor);
        w = dialog.boneWidget();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use w without
        // checking it again.
        ASSERT_NE(w, nullptr);
        w->setPresetDirectory(QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/BonesLength/"));
    }
};

}  // namespace

TEST_F(DialogFixture, BuildsWithItsWidgetNamesAndShowsTheActor)
{
    EXPECT_EQ(dialog.windowTitle(), QString("设置骨骼长度"));
    for (const char* name : {"groupBox", "btnWidget", "widget_2", "noticeLabel", "resultLabel", "bonesDataTable"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"loadSchemeBtn", "加 载"}, {"saveBtn", "另存为"}, {"applyBtn", "应 用"}, {"selectSchemeBtn", "模 板"}};
    for (const auto& b : buttons) {
        auto* btn = w->findChild<QPushButton*>(b.name);
        ASSERT_NE(btn, nullptr) << b.name;
        EXPECT_EQ(btn->text(), QString(b.text));
    }
    EXPECT_NE(w->findChild<QPushButton*>("selectSchemeBtn")->menu(), nullptr);
    EXPECT_EQ(w->findChild<QPushButton*>("selectSchemeBtn")->menu()->actions().size(), 16);
    EXPECT_EQ(w->findChild<QAction*>("male195Action")->text(), QString("男：195cm"));
    auto* table = w->findChild<QTableWidget*>("bonesDataTable");
    EXPECT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), QString("身      长"));

    // Texts carry two decimals even where they are zeros, as in "19.00", so strings are compared
    // and not numbers.
    const char* expected[] = {"19.63", "9.56", "54.24", "19.00", "44.34", "36.74",
                              "10.50", "24.99", "31.50", "31.32", "22.66", "18.50"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cell(w, i)->text(), QString(expected[i])) << i;
    dialog.show();
    dialog.hide();
}

TEST_F(DialogFixture, CellValidator)
{
    // Intermediate and Invalid both count as refused here. The upper limit lies between 299.99 and
    // 300, and a third decimal, as in 45.123, is too many.
    const QValidator* v = cell(w, 0)->validator();
    ASSERT_NE(v, nullptr);
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"45", true},   {"45.5", true},  {"299.99", true}, {"0", true},     {"300", false},
                 {"1000", false}, {"45.123", false}, {"-1", false},  {"abc", false}};
    for (const auto& c : cases) {
        QString s = c.text;
        int pos = 0;
        EXPECT_EQ(v->validate(s, pos) == QValidator::Acceptable, c.ok) << c.text;
    }
}

TEST_F(DialogFixture, ApplyPresetsAndFiles)
{
    // Cells hold hundredths of the actor's unit: 25 in row 0 must put joints 6 and 7 a distance of
    // 0.25 apart.
    cell(w, 0)->setText("25");
    w->findChild<QPushButton*>("applyBtn")->click();
    JointPositionTable t;
    actor->getJointPositions(t);
    EXPECT_NEAR((t[7] - t[6]).length(), 0.25f, 1e-5);
    const JointPositionTable first = t;
    w->onApply();  // unchanged cells give the same table
    actor->getJointPositions(t);
    EXPECT_EQ(t, first);

    // A zero cell is refused and the actor keeps its skeleton.
    cell(w, 11)->setText("0");
    // The validator accepts "0", and setText() bypasses validators in any case, so the refusal has
    // to come from onApply().
    w->onApply();
    actor->getJointPositions(t);
    EXPECT_EQ(t, first);
    EXPECT_EQ(w->resultText(), QString("不合法的骨骼长度"));

    // Presets apply at once and move the check mark.
    auto* male180 = w->findChild<QAction*>("male180Action");
    auto* female160 = w->findChild<QAction*>("female160Action");
    male180->trigger();
    EXPECT_TRUE(male180->isChecked());
    actor->getJointPositions(t);
    // 1.7501 * 180 / 175 is about 1.800, so joint 7 must end up between 1.79 and 1.81.
    EXPECT_NEAR(t[7].z(), 1.7501f * 180.0f / 175.0f, 0.01f);
    female160->trigger();
    EXPECT_FALSE(male180->isChecked());
    EXPECT_TRUE(female160->isChecked());
    EXPECT_EQ(w->checkedSchemeAction(), female160);
    for (const char* name : {"male195Action", "male160Action", "female185Action", "female150Action"}) {
        w->findChild<QAction*>(name)->trigger();
        JointPositionTable p;
        actor->getJointPositions(p);
        EXPECT_TRUE(isValidJointTable(p)) << name;
    }

    // A missing preset is not applied and leaves the check mark and the skeleton.
    actor->getJointPositions(t);
    w->setPresetDirectory("/nonexistent/");
    male180->trigger();
    // Triggering a checkable action checks it before its handler runs, so the editor has to take
    // the mark back when the preset can't be read.
    EXPECT_FALSE(male180->isChecked());
    JointPositionTable after;
    actor->getJointPositions(after);
    EXPECT_EQ(after, t);
    EXPECT_NE(w->resultText(), QString("操作成功"));

    // Save and load: the file round-trips; a bad file keeps the table and says so.
    QTemporaryDir dir;
    // The name is given without a suffix; saving adds ".mcc".
    ASSERT_TRUE(w->saveBoneLengthFile(dir.filePath("mine")));
    EXPECT_TRUE(QFile::exists(dir.filePath("mine.mcc")));
    EXPECT_EQ(w->resultText(), QString("操作成功"));
    const QString before = cell(w, 4)->text();
    // Changing the cell first proves that the load really wrote it back.
    cell(w, 4)->setText("1");
    ASSERT_TRUE(w->loadBoneLengthFile(dir.filePath("mine.mcc")));
    EXPECT_EQ(cell(w, 4)->text(), before);
    QFile bad(dir.filePath("bad.mcc"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The single entry has index 12, while the table's rows run from 0 to 11.
    bad.write("<BonesLength><BoneLength index=\"12\" value=\"3\"/></BonesLength>");
    // Closing flushes the buffered text, which the load below must find on disk.
    bad.close();
    cell(w, 4)->setText("50");
    EXPECT_FALSE(w->loadBoneLengthFile(dir.filePath("bad.mcc")));
    EXPECT_EQ(cell(w, 4)->text(), QString("50"));
    EXPECT_EQ(w->resultText(), QString("不合法的骨骼长度"));
}

TEST(BoneEditor, ApplyWithoutActor)
{
    setBoneWidget w;
    w.onApply();
    EXPECT_EQ(w.resultText(), QString("不存在动画模型"));
}
