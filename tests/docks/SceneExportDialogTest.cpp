// "Export as scene…": the take manager offers the selected takes with the other takes of their
// recordings; the dialog writes the scene in its worker and tells the exporter's messages; no take
// ticked or no folder is refused with a message.
#include "TakeFolderFixture.h"

#include "core/tables/ResourcePaths.h"
#include "docks/AnimationManagerDock.h"
#include "docks/SceneExportDialog.h"
#include "widgets/ModalRunner.h"

#include "ui_AnimationManagerDock.h"
#include "ui_SceneExportDialog.h"

#include <QPushButton>
#include <QSignalSpy>

namespace sceneexportdialogtest {
namespace {

// Writes three short takes into a temporary folder and drives the scene export with them, first
// through the dialog itself, then through the take manager's action. The fixture's start times
// decide which takes belong together: two lie 300 ms apart, the third three minutes later. The
// same numbers come back in the exporter's log as actor offsets. Each test builds its own dialog
// from the list or from the dock, and a refused export is recognised by its return value and the
// log text.
constexpr int64_t kStart = 1760000000000LL;

// A take of `frames` frames whose first frame came at `startMs`.
bool writeTakeStartingAt(const QString& path, int64_t startMs, int frames = 120)
{
    TakeFileHeader h = makeSampleHeader();
    h.recordStartUtcMs = startMs;
    TakeFileWriter w;
    if (!w.open(path, h))
        return false;
    // The first argument grows by 0.01 for each frame and the second counts from 1, so 120 frames
    // run from 0 and 1 to 1.19 and 120.
    for (int i = 0; i < frames; ++i)
        if (!w.appendFrame(makeSampleFrame(0.01 * i, uint32_t(i + 1))))
            return false;
    return w.finish();
}

class SceneExportDialogTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        TakeFolderTest::SetUp();
        anna = folder + "20261217_101500_walk_Anna.RAW";
        ben = folder + "20261217_101500_walk_Ben.RAW";
        later = folder + "20261217_101800_walk_Anna.RAW";
        // A failed assertion here keeps the test body from running, so the tests can rely on three
        // takes being on disk.
        ASSERT_TRUE(writeTakeStartingAt(anna, kStart));
        // Ben starts 300 ms after Anna, which the log must later give as offset 0.300 s; he also
        // has fewer frames, 80 against 120.
        ASSERT_TRUE(writeTakeStartingAt(ben, kStart + 300, 80));
        ASSERT_TRUE(writeTakeStartingAt(later, kStart + 180000));
    }
    std::vector<SceneExportDialog::Take> listed() const
    {
        return {{anna, true, kStart}, {ben, true, kStart + 300}, {later, true, kStart + 180000}};
    }
    QString anna, ben, later;
};

TEST_F(SceneExportDialogTest, TheTakesOfOneRecordingAreOfferedTogether)
{
    // Only Anna is passed as selected; Ben is ticked because his start lies close to hers, while
    // the later take is listed but stays unticked.
    SceneExportDialog dialog(listed(), {anna});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export as scene…"));
    EXPECT_EQ(dialog.checkedTakes(), (QStringList{anna, ben}));
    EXPECT_EQ(dialog.form()->takesList->count(), 3);
    SceneExportDialog alone(listed(), {later});
    EXPECT_EQ(alone.checkedTakes(), QStringList{later});
}

TEST_F(SceneExportDialogTest, WritesTheSceneInItsWorker)
{
    SceneExportDialog dialog(listed(), {anna});
    QSignalSpy finished(&dialog, &SceneExportDialog::exportFinished);
    dialog.form()->fileEdit->setText(outside + "scene");   // the format's ending is added
    dialog.form()->exportButton->click();
    // The worker may already be through when click() returns, so either state is accepted.
    EXPECT_TRUE(dialog.isExporting() || finished.count() == 1);
    // The count is looked at first because wait() waits for a further signal and would time out if
    // the only one had already come.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << dialog.form()->logView->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside + "scene.glb"));
    const QString log = dialog.form()->logView->toPlainText();
    EXPECT_TRUE(log.contains("actor \"Anna\", offset 0.000 s")) << log.toStdString();
    EXPECT_TRUE(log.contains("actor \"Ben\", offset 0.300 s")) << log.toStdString();
    EXPECT_EQ(dialog.form()->progressBar->value(), 100);
    EXPECT_FALSE(dialog.isExporting());
}

TEST_F(SceneExportDialogTest, NothingTickedOrNoFolderIsRefused)
{
    SceneExportDialog dialog(listed(), {});
    dialog.form()->fileEdit->setText(outside + "scene.glb");
    EXPECT_FALSE(dialog.startExport());
    EXPECT_FALSE(dialog.form()->logView->toPlainText().isEmpty());
    // With one take ticked, the missing folder is the only reason left to refuse.
    dialog.form()->takesList->item(0)->setCheckState(Qt::Checked);
    dialog.form()->fileEdit->setText(outside + "missing/scene.glb");
    EXPECT_FALSE(dialog.startExport());
    EXPECT_FALSE(QFileInfo::exists(outside + "missing"));
}

TEST_F(SceneExportDialogTest, TheTakeManagerOffersTheSelectedTakes)
{
    const QString previousFolder = TakeFolder();
    setTakeFolder(folder);
    AnimationManagerDock dock;
    dock.setRefreshDelayMs(0);
    dock.setTakeFolder(folder);
    dock.runPendingRefresh();
    // The folder setting outlives the dock, so it is put back before the first assertion that
    // could leave the test early.
    setTakeFolder(previousFolder);
    QTreeWidget* tree = dock.form()->treeWidget;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QStringList offered;
    // Stands in for the modal run: the ticks are read while the dialog exists, and Rejected closes
    // it with nothing exported.
    ModalRunner::setDialogRunner([&](QDialog& d) {
        if (auto* scene = qobject_cast<SceneExportDialog*>(&d))
            offered = scene->checkedTakes();
        return int(QDialog::Rejected);
    });
    // The later take and Ben's selected: Anna's take of Ben's recording comes with them.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString name = tree->topLevelItem(i)->text(1);
        tree->topLevelItem(i)->setSelected(name == QFileInfo(later).completeBaseName()
                                           || name == QFileInfo(ben).completeBaseName());
    }
    dock.form()->exportSceneAction->trigger();
    // The runner refers to the local list, so it must be gone before the test returns.
    ModalRunner::setDialogRunner(nullptr);
    offered.sort();
    QStringList expected{anna, ben, later};
    expected.sort();
    EXPECT_EQ(offered, expected);
}

}  // namespace
}  // namespace sceneexportdialogtest
