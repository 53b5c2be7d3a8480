#pragma once
// The update dialog. Checking form (constructed with a parent only): runs a check of the download
// page and shows its outcome; prompt form (constructed with the installer address and the version
// text): offers the newer version found by the silent check at start-up.
//
// "一键升级" downloads the installer into a fresh private folder under the system's temporary
// folder (created for this download only, readable by the user alone) and says where it is. The
// installer is never started by the program, which keeps running: the user runs it when ready.
// GUI thread; the callers run the dialog modally and destroy it afterwards.

#include <QDialog>
#include <QUrl>

#include <cstdint>
#include <memory>

class CheckManager;
class DownloadManager;
namespace Ui {
class CheckUpdateVersion;
}

class CheckUpdateVersion : public QDialog
{
    Q_OBJECT
public:
    explicit CheckUpdateVersion(QWidget* parent = nullptr);
    CheckUpdateVersion(const QUrl& installer, const QString& versionText, QWidget* parent = nullptr);
    ~CheckUpdateVersion() override;

    bool isChecking() const { return m_checking; }
    QUrl installerUrl() const { return m_installer; }
    QString statusText() const;
    bool isDownloadEnabled() const;
    CheckManager* checker() const { return m_checker; }
    DownloadManager* downloader() const { return m_downloader; }
    /// The folder the last download went to (empty before).
    QString downloadFolder() const { return m_downloadFolder; }
    Ui::CheckUpdateVersion* form() const { return ui.get(); }

public slots:
    void slotCheckFinished(bool found, uint32_t version);
    void slotClickDownload();
    void slotDownloadFinished(bool ok, QString path);
    void slotProcess(int percent);
    void slotDownloadSpeed(QString text);
    void slotClickCancel();
    void onOfficialVersion();
    void onBetaVersion();

private:
    void initDialog();
    void createDownloader();
    void startCheck();

    std::unique_ptr<Ui::CheckUpdateVersion> ui;
    bool m_checking = false;
    QUrl m_installer;
    CheckManager* m_checker = nullptr;
    DownloadManager* m_downloader = nullptr;
    QString m_downloadFolder;
};
