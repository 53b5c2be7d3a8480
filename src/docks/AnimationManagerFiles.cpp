// The take manager's operations on take files: the context menu, opening takes from anywhere
// (copying outside takes in), rename, delete, packing, details, the folder, the CSV data and export.
#include "docks/AnimationManagerDock.h"

#include "ui_AnimationManagerDock.h"

#include "core/tables/ResourcePaths.h"
#include "docks/AnimationDetailDlg.h"
#include "docks/AnimationRename.h"
#include "docks/ExportFileDialog.h"
#include "docks/PackageFileDlg.h"
#include "docks/SameFileCopyToTipsDlg.h"
#include "docks/TakeListRowMarks.h"
#include "platform/DesktopOpen.h"
#include "takes/AnimationReplay.h"
#include "takes/TakeFileOperations.h"
#include "takes/TakeFiles.h"
#include "widgets/FileChooser.h"
#include "widgets/ModalRunner.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

void AnimationManagerDock::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kinovara"), text, QMessageBox::Ok, this);
    ModalRunner::run(box);
}

void AnimationManagerDock::reportLoadFailure(const QString& path, const QString& error, const TakeReadFault& fault)
{
    QString why;
    switch (fault.kind) {
    case TakeReadFault::Unreadable:
        why = tr("无法读取该文件");
        break;
    case TakeReadFault::Header:
        why = tr("文件头已损坏或不完整");
        break;
    case TakeReadFault::Frame:
        why = tr("第 %1 帧已损坏").arg(fault.frame);
        break;
    case TakeReadFault::FrameCount:
        why = tr("文件尾记录了 %1 帧，文件中却有 %2 帧").arg(fault.trailerFrames).arg(fault.frame);
        break;
    case TakeReadFault::AfterTrailer:
        why = tr("文件尾之后还有多余的数据");
        break;
    case TakeReadFault::Changed:
        why = tr("读取时文件被修改");
        break;
    case TakeReadFault::NoFrames:
        why = tr("文件中没有一个完整的帧");
        break;
    case TakeReadFault::None:
        why = error;
        break;
    }
    rememberDamage(path, error);
    const QString file = QDir::toNativeSeparators(m_openedFrom.isEmpty() ? path : m_openedFrom);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kinovara"), tr("无法打开录制文件 %1：%2。").arg(file, why),
                    QMessageBox::Ok, this);
    box.setDetailedText(error);
    ModalRunner::run(box);
}

void AnimationManagerDock::rememberDamage(const QString& path, const QString& why)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    m_foundDamage[path] = FoundDamage{info.size(), why};
    if (QTreeWidgetItem* row = rowOf(info.completeBaseName()); row && pathOfRow(row) == path)
        takelistrow::showDamage(row, why);
}

void AnimationManagerDock::onConnectionListMenu(const QPoint& pos)
{
    QTreeWidget* tree = ui->treeWidget;
    QTreeWidgetItem* row = tree->itemAt(pos);
    m_currentItem = row;
    if (!row)
        return;
    // A row among the selected ones keeps the selection (for a scene of them); another is chosen alone.
    if (row->isSelected())
        tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    else
        tree->setCurrentItem(row);
    QMenu menu(this);
    menu.addAction(ui->openAction);
    menu.addAction(ui->deleteAction);
    menu.addAction(ui->renameAction);
    menu.addAction(ui->packageFilesAction);
    menu.addSeparator();
    menu.addAction(ui->_addplayListAction);
    menu.addAction(ui->_removeListAction);
    menu.addAction(ui->openFolderAction);
    menu.addAction(ui->_exportData);
    menu.addAction(ui->exportSceneAction);
    menu.addAction(ui->_refreshActon);
    menu.addSeparator();
    menu.addAction(ui->openCSVAction);
    menu.addAction(ui->fileInfoAction);
    ModalRunner::runMenu(menu, QCursor::pos());
}

void AnimationManagerDock::onOpenAction()
{
    const QString path =
        filechooser::openFileName(this, tr("选择要打开的文件"), QDir::currentPath(), QStringLiteral("*.raw *.RAW"));
    if (!path.isEmpty())
        onOpenAction(path);
}

void AnimationManagerDock::onOpenAction(const QString& path)
{
    if (path.isEmpty() || refuseWhileHeld())
        return;
    const QString folder = TakeFolder();
    QString destination = folder + QFileInfo(path).fileName();
    qDebug() << "-----------" << path << destination << "-----------";
    QPointer<AnimationManagerDock> self(this);
    if (takefiles::sameFile(path, destination)) {
        openTakeFile(destination, true);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        showError(notATakeFileReason(path));
        return;
    }
    if (refuseWhileExporting())
        return;  // a copied take could not be opened
    bool overwrite = false;
    // A taken name asks again, until the name is free, the take is overwritten or the copy dropped.
    while (takefiles::takeNameTaken(destination)) {
        SameFileCopyToTipsDlg ask(QFileInfo(destination).fileName());
        if (ModalRunner::run(ask) != QDialog::Accepted || ask.getSelectedAction() == 0)
            return;
        if (ask.getSelectedAction() == 1) {
            overwrite = true;
            break;
        }
        destination = folder + ask.getNewFileName();
    }
    // Nothing in the take folder changes before the new take was read whole: it is copied under
    // temporary names beside its destination and read from there. One that cannot be read goes
    // again with its copies (when `staged` goes), the take it was to replace keeps playing.
    takefiles::StagedTake staged(path, destination);
    if (!staged.isStaged()) {
        showError(tr("复制文件失败：%1").arg(staged.error()));
        return;
    }
    if (!proveTake(staged.stagedTake(), path) || !self)
        return;
    const QString name = QFileInfo(destination).completeBaseName();
    if (overwrite && isInPlayList(name)) {
        // It is read again from its new bytes.
        unloadTake(name);
        if (m_playList.empty())
            resetTimeline(0.0f);
        emitPlayList();
    }
    emit releaseMovie();
    QString error;
    if (!staged.commit(&error)) {
        showError(tr("复制文件失败：%1").arg(error));
        return;
    }
    // The take was read whole before it replaced anything: it stays in the take folder even if
    // its load fails after all (its file changed meanwhile).
    m_openedFrom = path;
    openTakeFile(destination, overwrite);
    if (self)
        m_openedFrom.clear();
}

bool AnimationManagerDock::isPlayedFile(const QString& path) const
{
    return std::any_of(m_playPaths.begin(), m_playPaths.end(),
                       [&path](const QString& played) { return takefiles::sameFile(played, path); });
}

bool AnimationManagerDock::openTakeFile(const QString& path, bool alreadyListed)
{
    TakeListEntry e;
    e.detail = getAnimationDetail(path);
    QTreeWidget* tree = ui->treeWidget;
    QTreeWidgetItem* row = rowOf(e.detail.name);
    if (alreadyListed && row && takefiles::sameFile(pathOfRow(row), path)) {
        // A played take is unloaded to be read again: only once its file was found readable, so
        // that one that is not keeps playing and nothing changes.
        const bool played = isInPlayList(e.detail.name);
        if (played && (refuseWhileExporting() || !proveTake(path, path)))
            return false;
        // The file may have been overwritten: its row shows the duration it has now.
        row->setData(2, kDataRole, e.detail.duration);
        row->setText(2, takelist::durationText(e.detail.duration));
        tree->setCurrentItem(row);
        if (played)
            unloadTake(e.detail.name);
    } else {
        if (row) {
            // Another file of that name is listed: the opened one replaces it in the list.
            row->setData(1, kDataRole, path);
            row->setData(2, kDataRole, e.detail.duration);
            row->setText(2, takelist::durationText(e.detail.duration));
        } else {
            e.durationText = takelist::durationText(e.detail.duration);
            row = addOrUpdateTakeItem(e);
        }
        m_takePaths.push_back(path);
        tree->setCurrentItem(row);
    }
    QPointer<AnimationManagerDock> self(this);
    const bool opened = openCurrentTake();
    // A take that cannot be read keeps the row the listing gives it (if any).
    if (!opened && self)
        onRefreshList();
    return opened;
}

void AnimationManagerDock::removeTakePath(const QString& path)
{
    const auto it = std::find(m_takePaths.begin(), m_takePaths.end(), path);
    if (it != m_takePaths.end())
        m_takePaths.erase(it);
}

void AnimationManagerDock::onRenameAnimation()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentItem = row;
    m_renameSourcePath = pathOfRow(row);
    if (m_renameSourcePath.isEmpty())
        return;
    AnimationRename dialog;
    dialog.setFilePath(m_renameSourcePath);
    ModalRunner::run(dialog);
    const QString result = dialog.getNewPath();
    if (result == m_renameSourcePath)
        return;
    m_currentTakeName = QFileInfo(result).completeBaseName();
    removeTakePath(m_renameSourcePath);
    m_takePaths.push_back(result);
    row->setText(1, m_currentTakeName);
    row->setData(1, kDataRole, result);
}

void AnimationManagerDock::onDeleteAnimat()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentItem = row;
    m_currentTakeName = row->text(1);
    const QString path = pathOfRow(row);
    if (!confirmDelete(m_currentTakeName))
        return;
    if (isInPlayList(m_currentTakeName)) {
        if (refuseWhileExporting())
            return;
        onRemoveFromList();
    }
    if (!path.isEmpty()) {
        QString error;
        bool takeRemoved = false;
        if (!takefiles::deleteTake(path, &error, &takeRemoved)) {
            showError(error);
            if (!takeRemoved)
                return;  // the take is still there: keep its row
        }
    }
    m_currentItem = nullptr;
    delete row;
    // No neighbouring row takes its place: a second click deletes nothing it was not asked to.
    ui->treeWidget->setCurrentItem(nullptr);
    ui->treeWidget->clearSelection();
    removeTakePath(path);
}

bool AnimationManagerDock::confirmDelete(const QString& takeName)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kinovara"),
                    tr("将录制“%1”及其关联文件移到回收站？").arg(takeName), QMessageBox::Yes | QMessageBox::Cancel,
                    this);
    box.button(QMessageBox::Yes)->setText(tr("移到回收站"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return ModalRunner::run(box) == QMessageBox::Yes;
}

void AnimationManagerDock::onPackageFile()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row || pathOfRow(row).isEmpty())
        return;
    PackageFileDlg dialog(pathOfRow(row));
    ModalRunner::run(dialog);
}

void AnimationManagerDock::onFileInfo()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row || pathOfRow(row).isEmpty())
        return;
    AnimationDetailDlg dialog;
    dialog.setAnimationDetail(getAnimationDetail(pathOfRow(row)));
    ModalRunner::run(dialog);
}

void AnimationManagerDock::onOpenFileFolder()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row || pathOfRow(row).isEmpty())
        return;
    openFolderInDesktop(QFileInfo(pathOfRow(row)).absolutePath());
}

void AnimationManagerDock::onOpenCSVFile()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row || pathOfRow(row).isEmpty())
        return;
    const QString csv = findCompanionFile(pathOfRow(row), QStringLiteral("csv"));
    if (csv.isEmpty()) {
        showNotice(tr("没有该文件的原始数据"));
        return;
    }
    openUrlInDesktop(QUrl::fromLocalFile(csv));
}

// 导出 (Export) writes the whole take; 导出时间轴范围内的数据, in the menu and in the row's context
// menu, the timeline's selected range. Each opening says which, so a dialog closed without an export
// leaves nothing behind for the next one.
void AnimationManagerDock::onExportData()
{
    openExportDialog(false);
}

void AnimationManagerDock::onExportFile()
{
    openExportDialog(true);
}

void AnimationManagerDock::onExportTimeFile()
{
    openExportDialog(false);
}

void AnimationManagerDock::openExportDialog(bool wholeTake)
{
    // The same entry again closes the dialog; the other entry turns it to its own range.
    if (m_exportDialog->isVisible() && m_exportDialog->isWholeTake() == wholeTake) {
        m_exportDialog->hide();
        return;
    }
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentItem = row;
    const QString name = row->text(1);
    const QString path = playedPath(name);
    if (path.isEmpty() || !m_replay || !m_replay->findReplayActor(path.toStdString())) {
        showNotice(tr("请先将该文件加入播放列表再导出"));
        return;
    }
    m_exportDialog->setWholeTake(wholeTake ? 1 : 0);
    m_exportDialog->setTakePath(path);
    m_exportDialog->setTakeDuration(row->data(2, kDataRole).toDouble());
    m_exportDialog->setTakeName(name);
    m_exportDialog->show();
    m_exportDialog->raise();
    m_exportDialog->activateWindow();
}
