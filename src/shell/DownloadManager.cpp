/*
 * Streams one reply at a time into m_file. A non-null m_reply means a download is running; each
 * chunk is written as it arrives, and downloadFinished closes the file and decides between keeping
 * and removing it.
 */
#include "shell/DownloadManager.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

DownloadManager::DownloadManager(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

DownloadManager::~DownloadManager()
{
    if (m_reply) {
        // Disconnected first because abort() emits finished, which would otherwise run
        // downloadFinished on a half-destroyed object.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
        m_file.close();
        m_file.remove();
    }
}

QString DownloadManager::saveFileName(const QUrl& url)
{
    // Decoding comes before the split, so an encoded slash separates too: "a%2Fb.exe" gives
    // "b.exe".
    const QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

QString DownloadManager::speedText(qint64 receivedBytes, qint64 elapsedMs)
{
    // For example, 3145728 bytes in 2000 ms are 1572864 bytes per second, shown as "1.5 MB/s".
    double speed = double(receivedBytes) * 1000.0 / double(std::max<qint64>(elapsedMs, 1));
    QString unit;
    if (speed < 1024) {
        unit = QStringLiteral("bytes/sec");
    } else if (speed < 1024 * 1024) {
        speed /= 1024;
        unit = QStringLiteral("kB/s");
    } else {
        speed /= 1024 * 1024;
        unit = QStringLiteral("MB/s");
    }
    return QStringLiteral("%1 %2").arg(speed, 3, 'f', 1).arg(unit);
}

void DownloadManager::download(const QUrl& url, const QString& folder)
{
    // A call during a running download is ignored, without a finished signal.
    if (m_reply)
        return;
    m_writeFailed = false;
    m_path = folder + QLatin1Char('/') + saveFileName(url);
    m_file.setFileName(m_path);
    if (m_file.exists())
        m_file.remove();
    if (!m_file.open(QIODevice::WriteOnly)) {
        emit finished(false, QString());
        return;
    }
    m_reply = m_network->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
    m_time.start();
}

void DownloadManager::downloadProgress(qint64 received, qint64 total)
{
    // The total is -1 while the size is unknown; then only the speed is reported.
    if (total > 0)
        emit process(int(received * 100 / total));
    emit dspeed(speedText(received, m_time.elapsed()));
}

void DownloadManager::downloadReadyRead()
{
    if (!m_reply || m_writeFailed)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (m_file.write(bytes) != bytes.size()) {
        // Set before abort(), which runs downloadFinished inside this call; that must neither
        // write again nor report success.
        m_writeFailed = true;
        m_reply->abort();
    }
}

void DownloadManager::downloadFinished()
{
    if (!m_reply)
        return;
    // Fetches what is still buffered before the file is closed; a failed write here also counts as
    // a failed download.
    downloadReadyRead();
    QNetworkReply* reply = m_reply;
    // Cleared before the signals below, so a receiver may start the next download at once.
    m_reply = nullptr;
    m_file.close();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || m_writeFailed) {
        m_file.remove();
        emit finished(false, QString());
        return;
    }
    emit finished(true, m_path);
}
