/*
 * Keeps three things in step: the rows of the take tree, the play list with its parallel list of
 * loaded paths, and the takes held by the replay owner. A rescan rebuilds the rows from the take
 * folder, unloads played takes whose file or row is gone, and selects the current take again by
 * name. Opening a take goes through loadTake, which changes the play list in a callback once the
 * take has been read. Events still run during that read, so rebuilds are put off and the dock
 * checks that it still exists before touching its members again.
 */
#include "docks/AnimationManagerDock.h"

#include "ui_AnimationManagerDock.h"

#include "actor/ActorModel.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "docks/ExportFileDialog.h"
#include "docks/HelpPages.h"
#include "docks/TakeListRowMarks.h"
#include "docks/TimeLineDock.h"
#include "export/ExportData.h"
#include "platform/DesktopOpen.h"
#include "platform/PerformanceCounter.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "takes/SceneAnimationManager.h"
#include "takes/TakeReadTexts.h"
#include "widgets/DlgWait.h"
#include "widgets/LCDNumber.h"
#include "widgets/ImageResources.h"

#include <QCloseEvent>
#include <QDebug>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

AnimationManagerDock::AnimationManagerDock(QWidget* parent)
    : QDockWidgetHelp(true, parent), ui(std::make_unique<Ui::AnimationManagerDock>())
{
    // Qt needs the vector type registered by name to carry it through a queued connection;
    // sigOpenedRawFile has it as its argument.
    qRegisterMetaType<std::vector<QString>>("std::vector<QString>");
    loadImageResources();
    ui->setupUi(this);
    setHelpShown(helpPageUrl(QStringLiteral("filemgr.md")).isValid());
    // Must exist before the setters at the end of the constructor run: setReplay, setTimeline and
    // setExporter pass their object on to the dialog without a null check.
    m_exportDialog = new ExportFileDialog(this);
    m_exportDialog->hide();
    m_playIcon = QIcon(resourcePath(QStringLiteral("/Resources/Images/play.png")));
    m_stopIcon = QIcon(resourcePath(QStringLiteral("/Resources/Images/stop.png")));
    if (QFileInfo(TakeFolder()).isDir())
        m_folderWatcher.addPath(TakeFolder());
    ui->treeWidget->setTakeFolder(TakeFolder());

    AnimationTree* tree = ui->treeWidget;
    // Column 4 holds the creation time. It is hidden but still filled, because the list is sorted
    // by its text.
    tree->setColumnHidden(4, true);
    tree->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    tree->layOutColumns(1);
    // The status, duration and size columns show whole beside the beginning of a name.
    const QMargins around = ui->verticalLayout->contentsMargins();
    // Room for 13 characters of a name in the tree's own font. With a column width of 300 and side
    // margins of 9 each, the dock's minimum width becomes 318, unless it was larger already.
    const int nameRoom = tree->fontMetrics().horizontalAdvance(QStringLiteral("20261215_0000"));
    setMinimumWidth(std::max(minimumWidth(), tree->widthForColumns(nameRoom) + around.left() + around.right()));

    // Each start() restarts the interval, so a burst of changes ends in one rescan: changes at 0,
    // 100 and 200 ms lead to a single one at 500 ms.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(300);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AnimationManagerDock::onRefreshList);

    connect(ui->openAction, &QAction::triggered, this, &AnimationManagerDock::onOpenAnimation);
    connect(ui->openFileBtn, &QPushButton::clicked, this, &AnimationManagerDock::onOpenAnimation);
    connect(ui->_addplayListAction, &QAction::triggered, this, &AnimationManagerDock::onAddPlayList);
    connect(ui->addTolistBtn, &QPushButton::clicked, this, &AnimationManagerDock::onAddPlayList);
    connect(ui->_removeListAction, &QAction::triggered, this, &AnimationManagerDock::onRemoveFromList);
    connect(ui->takeFromListBtn, &QPushButton::clicked, this, &AnimationManagerDock::onRemoveFromList);
    connect(ui->_refreshActon, &QAction::triggered, this, &AnimationManagerDock::onRefreshList);
    connect(ui->refreshTreeBtn, &QPushButton::clicked, this, &AnimationManagerDock::onRefreshList);
    connect(tree, &AnimationTree::listUpdate, this, &AnimationManagerDock::onRefreshList);
    connect(ui->deleteAction, &QAction::triggered, this, &AnimationManagerDock::onDeleteAnimat);
    connect(ui->deleteFileBtn, &QPushButton::clicked, this, &AnimationManagerDock::onDeleteAnimat);
    connect(ui->renameAction, &QAction::triggered, this, &AnimationManagerDock::onRenameAnimation);
    connect(ui->renameBtn, &QPushButton::clicked, this, &AnimationManagerDock::onRenameAnimation);
    connect(ui->fileInfoAction, &QAction::triggered, this, &AnimationManagerDock::onFileInfo);
    connect(ui->propertyBtn, &QPushButton::clicked, this, &AnimationManagerDock::onFileInfo);
    connect(ui->packageFilesAction, &QAction::triggered, this, &AnimationManagerDock::onPackageFile);
    connect(ui->openFolderAction, &QAction::triggered, this, &AnimationManagerDock::onOpenFileFolder);
    connect(ui->openCSVAction, &QAction::triggered, this, &AnimationManagerDock::onOpenCSVFile);
    connect(ui->_exportData, &QAction::triggered, this, &AnimationManagerDock::onExportData);
    connect(ui->exportSceneAction, &QAction::triggered, this, &AnimationManagerDock::onExportScene);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &AnimationManagerDock::onConnectionListMenu);
    connect(tree, &QTreeWidget::itemClicked, this, &AnimationManagerDock::onItemClicked);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &AnimationManagerDock::onItemDoubleClicked);
    // The tree's own open request takes the double-click path; the column passed is ignored there.
    connect(tree, &AnimationTree::openRequested, this, [this](QTreeWidgetItem* item) { onItemDoubleClicked(item, 1); });
    connect(tree, &QTreeWidget::currentItemChanged, this, &AnimationManagerDock::onCurrentItemChanged);
    connect(&m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &AnimationManagerDock::onDirectoryChanged);
    connect(&m_folderWatcher, &QFileSystemWatcher::fileChanged, this, &AnimationManagerDock::onFileChanged);

    // Without a context the dock still works: the pointers stay null until the setters are called.
    // The scene animation manager is not fetched here, so it comes through its setter alone.
    if (GlobalContext* context = GlobalContext::existingInstance()) {
        setReplay(context->getAnimationReplay());
        setTimeline(context->getTimeLineDock());
        setExporter(context->getExportData());
        setRecordWriter(context->getAnimationRecordToRaw());
    }
    // Comes after the connections and setters, so that the first selection reaches
    // onCurrentItemChanged and the scan can ask the writer which takes are still open.
    scanTakeFolder();
}

AnimationManagerDock::~AnimationManagerDock()
{
    // Deleted here rather than left to the base class, whose destructor runs after the members of
    // this class, the form included, are gone.
    if (m_exportDialog) {
        m_exportDialog->close();
        delete m_exportDialog;
        m_exportDialog = nullptr;
    }
}

// A null replay is accepted and handed on to the export dialog too. The export check is wired here
// and in setExporter, so the two may be set in either order.
void AnimationManagerDock::setReplay(AnimationReplay* replay)
{
    m_replay = replay;
    m_exportDialog->setReplay(replay);
    wireExportGuard();
}

void AnimationManagerDock::wireExportGuard()
{
    if (!m_replay)
        return;
    // The check captures its own guarded pointer instead of the dock. It therefore outlives the
    // dock and answers false once the exporter is destroyed, but it does not follow m_exporter: a
    // new exporter needs this method to run again.
    QPointer<exportData> exporter = m_exporter;
    m_replay->setExportBusyCheck([exporter] { return exporter && exporter->isExporting(); });
}

void AnimationManagerDock::setTimeline(TimeLineDock* timeline)
{
    m_timeline = timeline;
    m_exportDialog->setTimeline(timeline, timeline ? timeline->getLcdNumber() : nullptr);
}

void AnimationManagerDock::setExporter(exportData* exporter)
{
    m_exporter = exporter;
    m_exportDialog->setExporter(exporter);
    wireExportGuard();
}

void AnimationManagerDock::setSceneAnimationManager(SceneAnimationManager* manager)
{
    m_scene = manager;
}

void AnimationManagerDock::setRecordWriter(AnimationRecordToRaw* writer)
{
    // Drops the old writer's connections first; setting the same writer twice would otherwise make
    // each of its signals arrive twice.
    if (m_writer)
        disconnect(m_writer, nullptr, this, nullptr);
    m_writer = writer;
    if (!writer)
        return;
    connect(writer, &AnimationRecordToRaw::sendAnimationName, this, &AnimationManagerDock::onNewAnimation);
    // A take stopped by a write failure is whole up to the fault: listed (as partial) by the
    // next rescan, since its folder may not change any more.
    connect(writer, &AnimationRecordToRaw::takeFailed, &m_refreshTimer, qOverload<>(&QTimer::start));
}

// --- Listing ----------------------------------------------------------------------------------

AnimationDetail AnimationManagerDock::getAnimationDetail(const QString& path) const
{
    return takelist::getAnimationDetail(path);
}

// The name in column 1 is the key of a row. The search is linear and exact and returns the first
// match, or null.
QTreeWidgetItem* AnimationManagerDock::rowOf(const QString& name) const
{
    QTreeWidget* tree = ui->treeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

QString AnimationManagerDock::pathOfRow(const QTreeWidgetItem* row) const
{
    return row ? row->data(1, kDataRole).toString() : QString();
}

// Rows are asked first, then the paths of the last scan, compared by file name without its last
// suffix: "a.b.raw" matches the name "a.b".
QString AnimationManagerDock::findTakePath(const QString& name) const
{
    if (const QTreeWidgetItem* row = rowOf(name))
        return pathOfRow(row);
    for (const QString& p : m_takePaths)
        if (QFileInfo(p).completeBaseName() == name)
            return p;
    return QString();
}

osg::ref_ptr<ActorModel> AnimationManagerDock::getTakeAnimationManager(const QString& name) const
{
    const QString path = findTakePath(name);
    if (path.isEmpty() || !m_replay)
        return {};
    return m_replay->getAnimationActor(path);
}

void AnimationManagerDock::setRowIcon(QTreeWidgetItem* row, bool playing)
{
    if (row)
        row->setIcon(0, playing ? m_playIcon : m_stopIcon);
}

// Does not remove rows itself. onRefreshList clears the tree beforehand; a name still listed would
// keep its old row and get a new duration text at most.
void AnimationManagerDock::scanTakeFolder()
{
    m_takePaths.clear();
    const QStringList open = m_writer ? m_writer->openTakePaths() : QStringList();
    std::vector<TakeListEntry> entries = takelist::scanTakeFolder(TakeFolder(), open);
    // Damage found when a take was opened stays shown while its file is the same size.
    for (TakeListEntry& e : entries) {
        // Damage is remembered by path together with the file size. Found at 1000 bytes, it is
        // shown while the file has 1000 bytes; at 1200 the file counts as a different one and the
        // entry is erased. A damage text from the scan itself takes precedence.
        const auto found = m_foundDamage.find(e.detail.filePath);
        if (found == m_foundDamage.end())
            continue;
        if (QFileInfo(e.detail.filePath).size() != found->second.fileSize)
            m_foundDamage.erase(found);
        else if (e.detail.damage.isEmpty())
            e.detail.damage = found->second.why;
    }
    QTreeWidget* tree = ui->treeWidget;
    // With sorting on, the tree would place each inserted row by itself and the insertion at index
    // 0 would not hold.
    tree->setSortingEnabled(false);
    // Rows are built oldest first and each goes to the top, so the newest ends first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        m_takePaths.push_back(it->detail.filePath);
        addOrUpdateTakeItem(*it);
    }
    // The order follows the creation time text, descending.
    tree->sortItems(4, Qt::DescendingOrder);
    selectCurrentOrFirst();
}

// One row per name: a listed name keeps its row and path, and its duration text is replaced. A new
// row goes to the top, which puts a take just recorded first without a sort.
QTreeWidgetItem* AnimationManagerDock::addOrUpdateTakeItem(const TakeListEntry& e)
{
    const QString text = takelist::durationText(e.detail.duration);
    if (QTreeWidgetItem* row = rowOf(e.detail.name)) {
        row->setText(2, text);
        return row;
    }
    auto* row = new QTreeWidgetItem(QStringList{QString(), e.detail.name, text, e.detail.fileSize, e.detail.createTime});
    // Path and duration are stored as data beside the shown text, so that code working on a row
    // need not parse what it displays.
    row->setData(1, kDataRole, e.detail.filePath);
    row->setData(2, kDataRole, e.detail.duration);
    row->setTextAlignment(0, Qt::AlignVCenter);
    setRowIcon(row, isInPlayList(e.detail.name));
    takelistrow::showMarks(row, e);
    ui->treeWidget->insertTopLevelItem(0, row);
    // After a rebuild the earlier row object no longer exists; the remembered name finds its
    // successor, and selectCurrentOrFirst then makes that one current.
    if (e.detail.name == m_currentTakeName)
        m_currentItem = row;
    return row;
}

void AnimationManagerDock::selectCurrentOrFirst()
{
    QTreeWidget* tree = ui->treeWidget;
    if (m_currentItem)
        tree->setCurrentItem(m_currentItem);
    else if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

// Rebuilds the whole list. The order matters: rows are cleared, scanned anew, and then played
// takes are checked against the new rows, since unloadVanishedTakes treats a take without a row as
// gone.
void AnimationManagerDock::onRefreshList()
{
    // A rescan asked for by the timer is served by this one, so it need not run again.
    m_refreshTimer.stop();
    if (m_loadingTake) {
        m_refreshDeferred = true;  // the rows are in use until the take is in
        return;
    }
    // clear() deletes the rows, so the pointer must go first. m_currentTakeName stays and lets the
    // scan find the same take again.
    m_currentItem = nullptr;
    {
        // Keeps the tree's signals from reaching the row handlers while the rows are being
        // deleted.
        const QSignalBlocker quiet(ui->treeWidget);
        ui->treeWidget->clear();
    }
    scanTakeFolder();
    unloadVanishedTakes();
    ui->treeWidget->sortItems(4, Qt::DescendingOrder);
    selectCurrentOrFirst();
    // Unloading may have changed the play list after the row was selected, and selecting the same
    // row again emits nothing, so the buttons are updated explicitly.
    refreshRowState();
}

void AnimationManagerDock::runPendingRefresh()
{
    if (m_refreshTimer.isActive())
        onRefreshList();
}

void AnimationManagerDock::setTakeFolder(const QString& folder)
{
    // Only one folder is watched at a time. removePaths is skipped for an empty list, about which
    // Qt would print a warning.
    const QStringList watched = m_folderWatcher.directories();
    if (!watched.isEmpty())
        m_folderWatcher.removePaths(watched);
    // A folder that does not exist is not watched, but the list is still rebuilt below.
    if (QFileInfo(folder).isDir())
        m_folderWatcher.addPath(folder);
    ui->treeWidget->setTakeFolder(TakeFolder());
    m_exportDialog->setFolder(TakeFolder());
    onRefreshList();
}

void AnimationManagerDock::setContentEnabled(bool enabled)
{
    ui->widget->setEnabled(enabled);
}

bool AnimationManagerDock::isContentEnabled() const
{
    return ui->widget->isEnabled();
}

QString AnimationManagerDock::noticeText() const
{
    return ui->animationNoticeLabel->text();
}

// The text stays until onCurrentItemChanged runs, which clears it. A notice meant to be read must
// therefore be shown after refreshRowState, not before.
void AnimationManagerDock::showNotice(const QString& text)
{
    ui->animationNoticeLabel->setText(text);
    ui->animationNoticeLabel->setStyleSheet(QStringLiteral("QLabel#animationNoticeLabel {color: red;}"));
}

// More than a query: each call also emits sendExportStatus with the answer for that name.
// Listeners hear the last name asked about, which need not be the current row; refreshRowState
// sends the answer for the current one.
bool AnimationManagerDock::isInPlayList(const QString& name)
{
    const bool in = std::find(m_playList.begin(), m_playList.end(), name) != m_playList.end();
    emit sendExportStatus(in);
    return in;
}

// Sets the actions from whether the take is loaded. A played take can be removed from the play
// list or exported, but not opened, added or renamed; one that is not played is the reverse.
// Delete stays available for both.
void AnimationManagerDock::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    ui->animationNoticeLabel->clear();
    // Without a current row the previous m_currentItem and the button states are kept.
    if (!current)
        return;
    m_currentItem = current;
    m_currentTakeName = current->text(1);
    const bool in = isInPlayList(m_currentTakeName);
    ui->openAction->setEnabled(!in);
    ui->openFileBtn->setEnabled(!in);
    ui->deleteAction->setEnabled(true);
    ui->deleteFileBtn->setEnabled(true);
    ui->renameAction->setEnabled(!in);
    ui->renameBtn->setEnabled(!in);
    ui->_addplayListAction->setEnabled(!in);
    ui->addTolistBtn->setEnabled(!in);
    ui->_removeListAction->setEnabled(in);
    ui->takeFromListBtn->setEnabled(in);
    ui->_exportData->setEnabled(in);
}

// Applies the row rules again after the play list changed while the row stayed the same, in which
// case the tree sends no signal.
void AnimationManagerDock::refreshRowState()
{
    if (m_currentItem)
        onCurrentItemChanged(m_currentItem, m_currentItem);
}

// --- Play list --------------------------------------------------------------------------------

bool AnimationManagerDock::exportBusy() const
{
    return m_exporter && m_exporter->isExporting();
}

bool AnimationManagerDock::refuseWhileExporting()
{
    if (!exportBusy())
        return false;
    showNotice(tr("正在导出，请等待导出完成"));
    return true;
}

bool AnimationManagerDock::refuseWhileHeld()
{
    // With no gate set, opening is allowed.
    const QString why = m_openGate ? m_openGate() : QString();
    if (why.isEmpty())
        return false;
    showNotice(why);
    return true;
}

void AnimationManagerDock::emitPlayList()
{
    emit sigOpenedRawFile(m_playList);
}

// Stops playback before setting the display and the slider to the start. Callers pass a step of 1
// after a double click, and 0 after the open action or when the play list has become empty.
void AnimationManagerDock::resetTimeline(float sliderStep)
{
    if (!m_timeline)
        return;
    m_timeline->onStopPlay();
    m_timeline->getLcdNumber()->displayTime(0.0f);
    m_timeline->onSendSliderStep(sliderStep);
}

// m_playList and m_playPaths are parallel and must lose the same index. Dropping B from A, B, C
// gives i = 1, and entry 1 goes from both. The name may refer to the list's own element, so it is
// not read after the erase.
void AnimationManagerDock::dropFromPlayList(const QString& name)
{
    const auto it = std::find(m_playList.begin(), m_playList.end(), name);
    if (it == m_playList.end())
        return;
    const std::size_t i = std::size_t(it - m_playList.begin());
    m_playList.erase(it);
    m_playPaths.erase(m_playPaths.begin() + long(i));
}

// Uses the path noted when the take was loaded, so the answer does not depend on the take still
// having a row.
QString AnimationManagerDock::playedPath(const QString& name) const
{
    const auto it = std::find(m_playList.begin(), m_playList.end(), name);
    return it != m_playList.end() ? m_playPaths[std::size_t(it - m_playList.begin())] : QString();
}

void AnimationManagerDock::unloadTake(const QString& name)
{
    // The path is fetched before dropFromPlayList, which removes the entry it comes from. A take
    // outside the play list falls back to the listed path.
    QString path = playedPath(name);
    if (path.isEmpty())
        path = findTakePath(name);
    setRowIcon(rowOf(name), false);
    // When the caller passed an element of m_playList, the erase changes or ends what the name
    // refers to; from here on only the path is used.
    dropFromPlayList(name);
    if (m_replay && !path.isEmpty())
        m_replay->removeAnimation(path.toStdString());
}

// A played take stays while its file exists and its name has a row; either one missing unloads it.
// Listeners are told once, after the loop.
void AnimationManagerDock::unloadVanishedTakes()
{
    bool changed = false;
    // The index moves on only past a take that stays. Unloading erases entry i, so the next one
    // moves into its place: with A, B, C and B gone, i stays 1 and then meets C.
    for (std::size_t i = 0; i < m_playList.size();) {
        if (QFileInfo::exists(m_playPaths[i]) && rowOf(m_playList[i])) {
            ++i;
            continue;
        }
        if (exportBusy())
            return;  // unloaded at the next refresh
        unloadTake(m_playList[i]);
        changed = true;
    }
    if (changed) {
        if (m_playList.empty())
            resetTimeline(0.0f);
        emitPlayList();
    }
}

void AnimationManagerDock::onOpenAnimation()
{
    openCurrentTake();
}

bool AnimationManagerDock::unloadOthers(const QString& name)
{
    bool changed = false;
    // A copy, because unloadTake erases from m_playList while this loop runs.
    const std::vector<QString> others = m_playList;
    for (const QString& other : others) {
        if (other != name) {
            unloadTake(other);
            changed = true;
        }
    }
    return changed;
}

void AnimationManagerDock::markPlayed(const QString& name, const QString& path)
{
    setRowIcon(rowOf(name), true);
    // Guards against a second entry for a name that is already played. The name and its path are
    // added together to keep the two lists parallel.
    if (!isInPlayList(name)) {
        m_playList.push_back(name);
        m_playPaths.push_back(path);
    }
}

// Replaces whatever is played by the current row's take. The timeline, the listeners and the
// buttons are updated after the load succeeded, so a failed load leaves them as they were.
bool AnimationManagerDock::openCurrentTake()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return false;
    if (refuseWhileExporting())
        return false;
    m_currentItem = row;
    const QString name = row->text(1);
    const QString path = pathOfRow(row);
    if (path.isEmpty())
        return false;
    // Only a take that could be read replaces the played ones.
    const bool loaded = loadTake(false, path, [this, name, path] {
        unloadOthers(name);
        markPlayed(name, path);
        emit setReplayMode(true);
    });
    if (!loaded)
        return false;
    resetTimeline(0.0f);
    emitPlayList();
    refreshRowState();
    return true;
}

// Adds the current take beside those already played. With 4 takes loaded a fifth is accepted; with
// 5 the request is refused. The notice spells out the 5, so it has to change together with
// kPlayListLimit.
void AnimationManagerDock::onAddPlayList()
{
    if (m_playList.size() >= std::size_t(kPlayListLimit)) {
        showNotice(tr("播放列表中最多含有5个文件"));
        return;
    }
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentItem = row;
    const QString name = row->text(1);
    const QString path = pathOfRow(row);
    if (path.isEmpty() || isInPlayList(name))
        return;
    if (m_playList.empty() && refuseWhileExporting())
        return;  // the first take is loaded alone, which unloads the others
    // addToList is false for the first take and true for later ones, which join those already
    // loaded.
    const bool loaded = loadTake(!m_playList.empty(), path, [this, name, path] {
        emit setReplayMode(true);
        markPlayed(name, path);
        if (m_scene)
            m_scene->stopPlayAnimation();
    });
    if (!loaded)
        return;
    emitPlayList();
    refreshRowState();
}

// The take leaves the replay owner and the play list but keeps its row, with the stop icon. The
// timeline is reset only when nothing is left to play.
void AnimationManagerDock::onRemoveFromList()
{
    QTreeWidgetItem* row = ui->treeWidget->currentItem();
    if (!row)
        return;
    if (refuseWhileExporting())
        return;
    m_currentItem = row;
    const QString name = row->text(1);
    const double started = perfCounterMs();
    unloadTake(name);
    std::printf("deleteAnimation:%f\r\n", perfCounterMs() - started);
    if (m_playList.empty())
        resetTimeline(0.0f);
    emitPlayList();
    refreshRowState();
}

bool AnimationManagerDock::waitWithBox(const std::function<void()>& start, const std::function<bool()>& done)
{
    // Handling events below may destroy the dock, so it is watched through a guarded pointer and
    // no member is read before that has been checked.
    QPointer<AnimationManagerDock> self(this);
    // A change of the take folder meanwhile (a load writes the take's companion files) rebuilds
    // the list only afterwards: the caller still holds its row.
    m_loadingTake = true;
    {
        DlgWait wait(tr("加载中，请稍后..."));
        wait.setModal(false);
        wait.show();
        // Starts after the box is shown. A start that does its work at once makes done() true
        // already, and the loop is then skipped.
        start();
        // The window goes on drawing; user input is held back until the work is done, so no second
        // load or unload starts meanwhile. (Events are processed one by one rather than by a local
        // event loop, which would return at once once the application has been asked to quit.)
        while (!done())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    // The box is gone at this point. If the dock is gone too, the function leaves without touching
    // m_loadingTake.
    if (self.isNull())
        return false;
    m_loadingTake = false;
    if (m_refreshDeferred) {
        m_refreshDeferred = false;
        // The timer is started instead of refreshing directly, so the caller can finish with its
        // row before the rows are deleted.
        m_refreshTimer.start();
    }
    return true;
}

// The result is judged by whether the replay owner holds an actor for the path, not by the finish
// signal, which says only that the wait is over.
bool AnimationManagerDock::loadTake(bool addToList, const QString& path, const std::function<void()>& accepted)
{
    if (refuseWhileHeld())
        return false;
    // Without a replay owner the take is accepted at once, so the play list and the rows still
    // work.
    if (!m_replay) {
        accepted();
        return true;
    }
    QPointer<AnimationManagerDock> self(this);
    QPointer<AnimationReplay> replay = m_replay;
    bool acceptedRun = false;
    bool done = false;
    // Context object of the connections below. They write to locals of this call, and the watcher
    // is declared after those locals, so it is destroyed first and cuts the connections before the
    // locals end.
    QObject watcher;
    connect(replay, &AnimationReplay::sigLoadingFinished, &watcher, [&done] { done = true; });
    // Ends the wait if the replay owner is destroyed during the load; otherwise no finish signal
    // would come and the loop would go on.
    connect(replay, &QObject::destroyed, &watcher, [&done] { done = true; });
    // The take was read: what it replaces goes before it is added.
    connect(replay, &AnimationReplay::sigTakeRead, &watcher, [&, self](const QString& read) {
        // Reacts to the requested path alone, and once, since another load may be running and
        // accepted() must not unload or mark takes twice.
        if (read == path && self && !acceptedRun) {
            acceptedRun = true;
            accepted();
        }
    });
    const auto start = [&] {
        if (!replay->setSelectAnimationAsync(addToList, path)) {
            replay->setSelectAnimation(addToList, path);  // another load runs: read here instead
            done = true;
        }
    };
    if (!waitWithBox(start, [&done] { return done; }))
        return false;
    // The replay owner may have gone during the wait, so its guarded pointer is tested again.
    const bool loaded = replay && replay->findReplayActor(path.toStdString());
    if (loaded && !acceptedRun)
        accepted();  // it was loaded already
    if (loaded) {
        // Frames out of order were left out: it plays, but it is not whole.
        const QString skipped = replay->skippedFramesNote(path);
        if (!skipped.isEmpty())
            rememberDamage(path, takeFileError(path, skipped));
    }
    else if (!loaded && replay)
        reportLoadFailure(path, replay->lastLoadFailure().error, replay->lastLoadFailure().fault);
    return loaded;
}

// The worker shares ownership of the result, and the check passes through the same wait box as a
// load. Nothing is added to the play list or the rows.
bool AnimationManagerDock::proveTake(const QString& path, const QString& shownAs)
{
    struct Proof
    {
        // Stored last by the worker, after readable and failure are written. The waiting thread
        // reads those two once it has seen true and joined the worker.
        std::atomic<bool> done{false};
        bool readable = false;
        AnimationReplay::LoadFailure failure;
    };
    auto proof = std::make_shared<Proof>();
    std::thread reader;
    const auto start = [&] {
        reader = std::thread([proof, path] {
            proof->readable = AnimationReplay::checkTake(path, proof->failure);
            proof->done.store(true);
            // Wakes the GUI thread's wait.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        });
    };
    const bool alive = waitWithBox(start, [&proof] { return proof->done.load(); });
    // The join comes before every return, even when the dock is gone: destroying a std::thread
    // that is still joinable ends the program.
    if (reader.joinable())
        reader.join();
    if (!alive)
        return false;
    if (proof->readable)
        return true;
    // The fault is told of the file the user knows, not of a copy.
    AnimationReplay::LoadFailure failure = proof->failure;
    // Both the path field and the path inside the error text are exchanged before the fault goes
    // to the replay owner and the message box.
    failure.path = shownAs;
    failure.error.replace(path, shownAs);
    if (m_replay)
        m_replay->reportLoadFailure(failure);
    reportLoadFailure(shownAs, failure.error, failure.fault);
    return false;
}

// Nothing to do here: a click that changes the row takes effect through onCurrentItemChanged.
void AnimationManagerDock::onItemClicked(QTreeWidgetItem*, int) {}

// Leaves the double-clicked take as the only one played. If it is loaded already, the others are
// unloaded without reading it again, and listeners are told only if there were others.
void AnimationManagerDock::onItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (refuseWhileExporting())
        return;
    const QString name = item->text(1);
    const QString path = pathOfRow(item);
    if (isInPlayList(name) || path.isEmpty()) {
        if (unloadOthers(name)) {
            emitPlayList();
            refreshRowState();
        }
        return;
    }
    const bool loaded = loadTake(false, path, [this, name, path] {
        unloadOthers(name);
        emit setReplayMode(true);
        markPlayed(name, path);
    });
    if (!loaded)
        return;
    resetTimeline(1.0f);
    emitPlayList();
    refreshRowState();
}

// Lists a finished recording at once instead of waiting for the rescan. The writer's duration
// replaces the one read from the file. If a rescan has listed the take already, its row is reused.
void AnimationManagerDock::onNewAnimation(const QString& path, double durationS)
{
    TakeListEntry e;
    e.detail = getAnimationDetail(path);
    e.detail.duration = durationS;
    // The detail may come back without a path; the writer's path is then used, both here and in
    // the row, because opening a take needs the path stored there.
    m_takePaths.push_back(e.detail.filePath.isEmpty() ? path : e.detail.filePath);
    if (e.detail.filePath.isEmpty())
        e.detail.filePath = path;
    addOrUpdateTakeItem(e);
}

void AnimationManagerDock::onDirectoryChanged(const QString&)
{
    std::printf("directory changed.\r\n");
    // Restarts the wait instead of rescanning now, so that files still being written settle into
    // one rebuild.
    m_refreshTimer.start();
}

void AnimationManagerDock::onFileChanged(const QString&)
{
    std::printf("file changed.\r\n");
    m_refreshTimer.start();
}

void AnimationManagerDock::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event, so listeners are told whether or not the close
    // is then accepted.
    emit sigAnimationManagerDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void AnimationManagerDock::onClickHelp()
{
    openHelpPage(QStringLiteral("filemgr.md"));
}
