#pragma once
// The export dialog: file name, folder, type, frame rate, what to do with an existing file, the
// biped suffix; shows the frames that will be exported and takes a range typed there, starts the export of a loaded take and
// shows its progress. The export runs in the export driver's thread; the dialog only talks to the
// driver from the GUI thread (setExportTarget, startExport, cancelExport) and receives its
// progress and result by queued signals.
//
// The take to export is the take manager's row (its full path): it is selected again as the
// export source just before the start, with its current replay offset; a take that is not loaded
// is refused with a message. A failed export shows the driver's message and enables Export again;
// a finished one says in the main window's status bar and in a notice (not waited for) in which
// absolute folder its file is, and the notice offers to open that folder.
// The skeleton naming, length unit and up axis go to the driver with each export; the naming is
// offered for every type but the biped BVH, unit and axis for BVH and FBX only.
// Settings: ExportFileDlg/ExistFilePolicy, ExportFileDlg/BipedSuffix, ExportFileDlg/Naming
// ("own", "unity", "mixamo", "mannequin"), ExportFileDlg/Unit ("cm", "m") and
// ExportFileDlg/UpAxis ("Y", "Z"). GUI thread only.

#include "export/ExportOptions.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace Ui {
class ExportFileDialog;
}
class AnimationReplay;
class QLineEdit;
class QSettings;
class LCDNumber;
class PlaybackControl;
class exportData;

class ExportFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportFileDialog(QWidget* parent = nullptr);
    ~ExportFileDialog() override;
    // On a screen too narrow for the options beside the file's fields they stand above them.
    void setVisible(bool visible) override;

    /// What the dialog works with (not owned; each may be null, then exports are refused).
    void setExporter(exportData* exporter);
    void setReplay(AnimationReplay* replay) { m_replay = replay; }
    void setTimeline(const PlaybackControl* timeline, LCDNumber* display)
    {
        m_timeline = timeline;
        m_display = display;
    }

    void setWholeTake(int whole) { m_isWholeTake = whole; }
    void setTakeDuration(const double& seconds);
    void setTakeName(const QString& name);
    /// The full path of the take to export (the take manager's row).
    void setTakePath(const QString& path) { m_takePath = path; }
    void setFolder(const QString& folder);

    int exportType() const { return m_exportType; }
    int existFilePolicy() const { return m_existFilePolicy; }
    bool isWholeTake() const { return m_isWholeTake != 0; }
    double beginTime() const { return m_beginTime; }
    double endTime() const { return m_endTime; }
    /// The naming, unit and up axis chosen in the dialog.
    ExportOptions exportOptions() const;
    Ui::ExportFileDialog* form() const { return ui.get(); }

    /// The notice of the last finished export (its file, its absolute folder, a button that opens
    /// the folder); null once closed.
    QMessageBox* exportedNotice() const { return m_exportedNotice; }

    /// path, or when a file of that path exists: "_1" before the last dot, again and again.
    static QString autoRenameFile(const QString& path);

signals:
    /// A finished export, with the path of the file it wrote (also shown in the status bar).
    void sigExported(const QString& path);

public slots:
    void onExportBtnClicked();
    void onCancelBtnClicked();
    void onSelectDirectory();
    void onSetProgressBarValue(int value);
    void onExportFinished(bool ok, const QString& message);
    void onExistFilePolicyIdxChanged(int index);
    void onBipedSuffixStateChanged(int state);
    void onTypeBoxIdxChanged(int index);
    void onRateBoxIdxChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    double rate() const;
    void updateFrameFields();
    void applyTypedFrames(const QLineEdit* edited);
    void refuse(const QString& message);
    void announceExportedFile();
    QString extension() const;
    void updateOptionControls();
    void loadExportOptions(const QSettings& settings);

    std::unique_ptr<Ui::ExportFileDialog> ui;
    exportData* m_exporter = nullptr;
    AnimationReplay* m_replay = nullptr;
    const PlaybackControl* m_timeline = nullptr;
    LCDNumber* m_display = nullptr;
    int m_isWholeTake = 0;
    double m_takeDuration = 0.0;
    int m_exportType = 0;
    int m_existFilePolicy = 0;
    bool m_addBipedSuffix = true;
    double m_beginTime = 0.0;
    double m_endTime = 0.0;
    double m_rangeLength = 0.0;
    QString m_takePath;
    QString m_exportPath;
    bool m_cancelling = false;
    QPointer<QMessageBox> m_exportedNotice;
    bool m_typedRange = false;  // the range is the one typed in the frame fields
};
