#pragma once
// The take manager ("数据文件"): lists the takes of the take folder (one row per take name, each
// row keeping its take's full path), keeps the play list of the takes loaded for replay (at most
// five), opens takes for replay and offers the file operations on takes (rename, delete, pack,
// details, show the folder, the CSV data, export, copying outside takes in). Delete asks first and
// moves the take and its companions to the desktop's trash; no other row becomes current then.
//
// It reads take summaries (takelist), hands take paths to the replay owner, resets the timeline,
// and asks the shell through signals to switch the 3D view to replay mode (setReplayMode) and to
// release the camera dock's video (releaseMovie) before a copy replaces take files. The objects it works with come
// from the application context when they are registered there, or through the setters; any of
// them may be missing (that step is skipped). Folder changes are coalesced into one rescan; the
// takes the recorder still writes are not listed, a take the recorder stopped on a write failure
// is listed marked partial (状态 "不完整"); a take is never unloaded while it exports.
// GUI thread only; the take writer's sendAnimationName and takeFailed arrive queued.

#include "takes/TakeFolderScan.h"
#include "widgets/QDockWidgetHelp.h"

#include <osg/ref_ptr>

#include <QFileSystemWatcher>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <QMetaType>

#include <functional>
#include <map>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QString>)

namespace Ui {
class AnimationManagerDock;
}
class ActorModel;
class AnimationRecordToRaw;
class AnimationReplay;
class ExportFileDialog;
class QTreeWidgetItem;
class SceneAnimationManager;
class TimeLineDock;
struct TakeReadFault;
class exportData;

class AnimationManagerDock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    static constexpr int kPlayListLimit = 5;
    /// Row data in this role: the take's full path (column 1) and duration in seconds (column 2).
    static constexpr int kDataRole = Qt::UserRole + 1;

    explicit AnimationManagerDock(QWidget* parent = nullptr);
    ~AnimationManagerDock() override;

    void setReplay(AnimationReplay* replay);
    void setTimeline(TimeLineDock* timeline);
    void setExporter(exportData* exporter);
    void setRecordWriter(AnimationRecordToRaw* writer);
    void setSceneAnimationManager(SceneAnimationManager* manager);
    /// Why no take may be opened now (the recorder holds the live actors); empty: one may. Asked
    /// before a take is copied in or loaded; a refusal is shown as the dock's notice.
    using OpenGate = std::function<QString()>;
    void setOpenGate(OpenGate gate) { m_openGate = std::move(gate); }
    /// Shows why a take is not opened now and returns true; false when one may be.
    bool refuseWhileHeld();
    /// How long folder changes are gathered before one rescan.
    void setRefreshDelayMs(int ms) { m_refreshTimer.setInterval(ms); }

    /// The full path of the listed take of that name; empty when none.
    QString findTakePath(const QString& name) const;
    AnimationDetail getAnimationDetail(const QString& path) const;
    /// The replay actor of the listed take of that name; null when that take is not loaded.
    osg::ref_ptr<ActorModel> getTakeAnimationManager(const QString& name) const;
    /// Watches `folder` and lists its takes (the caller sets the take folder first).
    void setTakeFolder(const QString& folder);
    void setContentEnabled(bool enabled);
    bool isContentEnabled() const;
    bool isInPlayList(const QString& name);
    const std::vector<QString>& playList() const { return m_playList; }
    /// Whether `path` is the file of a take in the play list.
    bool isPlayedFile(const QString& path) const;
    const std::vector<QString>& takePaths() const { return m_takePaths; }
    ExportFileDialog* exportDialog() const { return m_exportDialog; }
    Ui::AnimationManagerDock* form() const { return ui.get(); }
    QString noticeText() const;
    bool refreshPending() const { return m_refreshTimer.isActive(); }
    /// Runs a rescan that folder changes have asked for now (tests; normally the timer does).
    void runPendingRefresh();

signals:
    void sendExportStatus(bool inPlayList);
    void sigAnimationManagerDockClose();
    void sigOpenedRawFile(std::vector<QString> playList);
    /// Asks the 3D view to switch to replay mode (true) or live mode.
    void setReplayMode(bool replay);
    /// Asks the camera dock to let go of its reference video (before take files are replaced).
    void releaseMovie();

public slots:
    void onOpenAnimation();
    void onAddPlayList();
    void onRemoveFromList();
    void onRefreshList();
    void onDeleteAnimat();
    void onRenameAnimation();
    void onFileInfo();
    void onPackageFile();
    void onOpenFileFolder();
    void onOpenCSVFile();
    void onExportData();
    void onExportFile();
    void onExportTimeFile();
    /// "Export as scene…": the selected takes, with the other takes of their recordings, in the
    /// scene export dialog (AnimationManagerScene.cpp).
    void onExportScene();
    void onOpenAction();
    void onOpenAction(const QString& path);
    void onConnectionListMenu(const QPoint& pos);
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onNewAnimation(const QString& path, double durationS);
    void onDirectoryChanged(const QString& path);
    void onFileChanged(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override;

private:
    // Listing (AnimationManagerDock.cpp).
    void scanTakeFolder();
    QTreeWidgetItem* addOrUpdateTakeItem(const TakeListEntry& entry);
    void selectCurrentOrFirst();
    void refreshRowState();
    QTreeWidgetItem* rowOf(const QString& name) const;
    QString pathOfRow(const QTreeWidgetItem* row) const;
    void setRowIcon(QTreeWidgetItem* row, bool playing);
    void resetTimeline(float sliderStep);
    void emitPlayList();
    void dropFromPlayList(const QString& name);
    /// The loaded path of a play-list take; empty when it is not in the play list.
    QString playedPath(const QString& name) const;
    void unloadTake(const QString& name);
    /// Shows the export dialog for the current row: the whole take, or the timeline's range.
    void openExportDialog(bool wholeTake);
    /// Loads a take onto the replay owner: read in a worker behind a wait box, while the window
    /// keeps drawing and user input waits. Once the take has been read, before it is added,
    /// `accepted` runs (it unloads what the take replaces and marks it played). A take that cannot
    /// be read changes nothing and is reported in a message box. True when the take is loaded;
    /// false too when the dock was destroyed meanwhile.
    bool loadTake(bool addToList, const QString& path, const std::function<void()>& accepted);
    /// Reads the take of `path` whole, in a worker behind the wait box, with the check a load
    /// makes, loading nothing. A take that cannot be read is reported (to the replay owner and in
    /// a message box naming `shownAs`). True when it can be read; false too when the dock was
    /// destroyed meanwhile.
    bool proveTake(const QString& path, const QString& shownAs);
    /// Shows the wait box, runs `start` and lets the window draw (user input held back) until
    /// `done` holds; a folder change meanwhile rebuilds the list only afterwards. False when the
    /// dock was destroyed meanwhile.
    bool waitWithBox(const std::function<void()>& start, const std::function<bool()>& done);
    /// Opens the current row's take alone (onOpenAnimation); true when it was loaded.
    bool openCurrentTake();
    /// Unloads the play-list takes other than `name`; true when there were any.
    bool unloadOthers(const QString& name);
    /// Shows the take as played: its row's icon and its place in the play list.
    void markPlayed(const QString& name, const QString& path);
    void unloadVanishedTakes();
    bool exportBusy() const;
    void wireExportGuard();
    bool refuseWhileExporting();
    void showNotice(const QString& text);
    // File operations (AnimationManagerFiles.cpp).
    /// Lists the take of `path` and opens it; true when it was loaded. A played take listed under
    /// that path is reloaded only when its file can be read; after another failure the list is
    /// rebuilt.
    bool openTakeFile(const QString& path, bool alreadyListed);
    /// Tells the user why a take could not be opened.
    void reportLoadFailure(const QString& path, const QString& error, const TakeReadFault& fault);
    /// Keeps what opening the take of `path` found wrong with it (its reason), so that its row
    /// shows it as damaged, now and after the list is rebuilt, while the file keeps its size.
    void rememberDamage(const QString& path, const QString& why);
    void removeTakePath(const QString& path);
    /// Asks before a take goes to the trash; true for yes.
    bool confirmDelete(const QString& takeName);
    void showError(const QString& text);

    std::unique_ptr<Ui::AnimationManagerDock> ui;
    std::vector<QString> m_takePaths;
    std::vector<QString> m_playList;
    std::vector<QString> m_playPaths;  // the loaded path of each play-list entry
    QTreeWidgetItem* m_currentItem = nullptr;
    QString m_currentTakeName;
    QString m_renameSourcePath;
    ExportFileDialog* m_exportDialog = nullptr;
    QFileSystemWatcher m_folderWatcher;
    QTimer m_refreshTimer;
    bool m_loadingTake = false;     // a take is being read (loadTake): the list is not rebuilt
    bool m_refreshDeferred = false;  // a rebuild waits for the end of that load
    QString m_openedFrom;  // the file the user opened, when the take being loaded is a copy of it
    struct FoundDamage
    {
        qint64 fileSize = -1;  // the size the file had when the damage was found
        QString why;
    };
    std::map<QString, FoundDamage> m_foundDamage;  // by take path: damage found by opening it
    QIcon m_playIcon;
    QIcon m_stopIcon;
    QPointer<AnimationReplay> m_replay;
    QPointer<TimeLineDock> m_timeline;
    QPointer<exportData> m_exporter;
    QPointer<AnimationRecordToRaw> m_writer;
    QPointer<SceneAnimationManager> m_scene;
    OpenGate m_openGate;
};
