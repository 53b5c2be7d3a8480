#pragma once
// Downloads one file into a folder and reports progress, speed and the end. GUI thread (the
// reply's signals arrive there). A failed or abandoned download removes its partial file.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    /// Starts downloading the address into the folder (folder + "/" + saveFileName).
    void download(const QUrl& url, const QString& folder);
    /// The last name of the decoded path; "download" when it is empty, "." or "..".
    static QString saveFileName(const QUrl& url);
    /// The speed text of a progress report: "%1 %2" with the speed (one decimal, width 3) and
    /// "bytes/sec", "kB/s" or "MB/s". An elapsed time below 1 ms counts as 1 ms.
    static QString speedText(qint64 receivedBytes, qint64 elapsedMs);
    QString targetPath() const { return m_path; }

signals:
    void finished(bool ok, QString path);
    void process(int percent);
    void dspeed(QString text);

private slots:
    void downloadProgress(qint64 received, qint64 total);
    void downloadReadyRead();
    void downloadFinished();

private:
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QString m_path;
    QFile m_file;
    QElapsedTimer m_time;
    bool m_writeFailed = false;
};
