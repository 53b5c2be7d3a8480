/*
 * Downloads an update page in a thread of its own and reports what evaluatePage() makes of it.
 * CheckManager starts the thread at construction and creates the worker at the first append();
 * from then on it reaches the worker through queued calls, and the worker answers through signals.
 * Unless shut down, a started download ends in downloadFinished(), whether it completed, timed out
 * or grew too large, and report() then emits finished(). Addresses appended after stopThread() are
 * dropped.
 */
#include "shell/CheckManager.h"

#include "core/SoftwareVersion.h"
#include "shell/UpdatePageScan.h"

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQueue>
#include <QTimer>
#include <QDebug>

// Lives in the checker's thread: the network access, the reply and the page bytes are used there
// only.
class CheckManagerWorker : public QObject
{
    Q_OBJECT
public:
    explicit CheckManagerWorker(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    void enqueue(const QUrl& url)
    {
        m_page.clear();
        const bool wasEmpty = m_queue.isEmpty();
        m_queue.enqueue(url);
        if (wasEmpty)
            QTimer::singleShot(0, this, &CheckManagerWorker::startNextCheck);
    }

    void shutdown()
    {
        m_queue.clear();
        if (m_reply) {
            // abort() emits finished before it returns; disconnecting first keeps
            // downloadFinished() from reporting a result during shutdown.
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
            m_reply = nullptr;
        }
        delete m_network;
        m_network = nullptr;
    }

signals:
    void finished(bool found, uint32_t version);
    void process(int percent);

private:
    void startNextCheck()
    {
        if (m_reply)
            return;
        if (m_queue.isEmpty()) {
            report(QString());
            return;
        }
        const QUrl url = m_queue.dequeue();
        if (!url.isValid() || url.isEmpty()) {
            qInfo().noquote() << "Update check: no download page address is set";
            report(QString());
            return;
        }
        // Created here, not in the constructor, because that runs in the caller's thread and the
        // manager must belong to the thread that uses it.
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        // This limit covers a stalled transfer and starts over with new data; m_deadline limits
        // the whole download. With 5000 ms, a server sending a few bytes each second passes the
        // first but is cut off after 5 s.
        request.setTransferTimeout(m_timeoutMs);
        m_reply = m_network->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, &CheckManagerWorker::downloadReadyRead);
        connect(m_reply, &QNetworkReply::finished, this, &CheckManagerWorker::downloadFinished);
        if (!m_deadline) {
            m_deadline = new QTimer(this);
            m_deadline->setSingleShot(true);
            connect(m_deadline, &QTimer::timeout, this, [this] {
                if (m_reply) {
                    // Set before abort(), which runs downloadFinished() before it returns.
                    m_timedOut = true;
                    m_reply->abort();
                }
            });
        }
        m_timedOut = false;
        m_oversized = false;
        m_deadline->start(m_timeoutMs);
    }

    void downloadReadyRead()
    {
        if (!m_reply || m_oversized)
            return;
        const QByteArray chunk = m_reply->readAll();
        // Tested before appending, so m_bytes never outgrows the limit; a page of exactly that
        // size is accepted. The flag is set first because abort() can lead back here through
        // downloadFinished().
        if (m_bytes.size() + chunk.size() > CheckManager::kMaxPageBytes) {
            m_oversized = true;
            m_reply->abort();
            return;
        }
        m_bytes += chunk;
    }

    void downloadFinished()
    {
        if (!m_reply)
            return;
        m_deadline->stop();
        // Takes the last bytes while m_reply is still set. They can still make the page too large,
        // so m_oversized counts as a failure beside the reply's own error.
        downloadReadyRead();
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        const bool failed = reply->error() != QNetworkReply::NoError || m_oversized;
        if (failed)
            qInfo().noquote() << "Update check: the download page could not be read:"
                              << (m_oversized ? QStringLiteral("page larger than 1 MiB")
                                              : m_timedOut ? QStringLiteral("timed out") : reply->errorString());
        reply->deleteLater();
        m_page = failed ? QString() : QString::fromUtf8(m_bytes);
        m_bytes.clear();
        report(m_page);
    }

    void report(const QString& page)
    {
        const UpdateScanResult result = evaluatePage(page, getSoftwareVersion());
        if (!result.found && result.value == 0) {
            emit process(100);
            // Holds back finished() for 100 ms after the progress signal; only the checker's
            // thread sleeps.
            QThread::msleep(100);
        }
        emit finished(result.found, result.value);
    }

    int m_timeoutMs;
    QNetworkAccessManager* m_network = nullptr;
    QQueue<QUrl> m_queue;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline = nullptr;
    QByteArray m_bytes;
    QString m_page;
    bool m_timedOut = false;
    bool m_oversized = false;
};

CheckManager::CheckManager(QObject*) : QObject(nullptr)
{
    // Lets the queued finished() signal carry its uint32_t argument across threads.
    qRegisterMetaType<uint32_t>("uint32_t");
    m_thread.setObjectName(QStringLiteral("UpdateCheck"));
    m_thread.start(QThread::InheritPriority);
    m_threadStarted = true;
}

CheckManager::~CheckManager() { stopThread(); }

void CheckManager::append(const QString& address)
{
    append(QUrl::fromEncoded(address.toLocal8Bit(), QUrl::TolerantMode));
}

void CheckManager::append(const QUrl& address)
{
    if (!m_thread.isRunning())
        return;
    if (!m_worker) {
        // The timeout is copied, so a later change does not reach an existing worker. The worker
        // has no parent, since moveToThread() refuses objects with one; the thread's finished
        // signal deletes it instead.
        m_worker = new CheckManagerWorker(m_timeoutMs);
        m_worker->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &CheckManagerWorker::finished, this, &CheckManager::finished);
        connect(m_worker, &CheckManagerWorker::process, this, &CheckManager::process);
    }
    CheckManagerWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, address] { worker->enqueue(address); }, Qt::QueuedConnection);
}

void CheckManager::stopThread()
{
    if (!m_threadStarted || !m_thread.isRunning())
        return;
    if (CheckManagerWorker* worker = m_worker)
        QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
    m_thread.quit();
    if (!m_thread.wait(2000)) {
        qWarning().noquote() << "Update check: its thread did not end within 2 s; still waiting";
        // Waits without limit, because destroying a QThread that still runs ends the program.
        m_thread.wait();
    }
    m_worker = nullptr;
}

#include "CheckManager.moc"
