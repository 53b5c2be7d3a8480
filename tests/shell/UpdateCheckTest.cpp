// The update check against a loopback web server, the page scan and the installer download.
#include "ShellFixture.h"

#include "core/SoftwareVersion.h"
#include "shell/CheckManager.h"
#include "shell/CheckUpdateVersion.h"
#include "shell/DownloadManager.h"
#include "shell/UpdatePageScan.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Answers every request with one fixed body (or, silent, never answers).
class PageServer : public QObject
{
public:
    // The port is left to the system, so several servers can run at once and url() has to read
    // back the one assigned.
    explicit PageServer(QByteArray body, bool silent = false) : m_body(std::move(body)), m_silent(silent)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    // The socket stays open without a reply, so only the client's own timeout can
                    // end the request.
                    if (m_silent)
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n");
                    socket->write(m_body);
                    // Closes only after the buffered header and body have been sent.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path = QStringLiteral("/download.html")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
    QByteArray m_body;
    bool m_silent;
};

// Binds a free port and releases it again, which leaves an address where nothing listens and a
// connection is refused.
QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Must be read before close(), as a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/download.html").arg(port);
}

struct CheckResult
{
    // Tells a finished check from one that never reported: the other two defaults equal the
    // outcome of a failed check.
    bool done = false;
    bool found = false;
    uint32_t version = 0;
};

// Runs one check to its end. The 15000 ms wait exceeds the default timeout of 10000 ms, so the
// checker can give up by itself before the test does.
CheckResult runCheck(const QString& address, int timeoutMs = 10000)
{
    // Declared before the checker so that it outlives it; the lambda writes into it by reference.
    CheckResult result;
    CheckManager checker;
    checker.setTimeoutMs(timeoutMs);
    QObject::connect(&checker, &CheckManager::finished, [&result](bool found, uint32_t version) {
        result = {true, found, version};
    });
    checker.append(address);
    ShellFixture::waitFor([&result] { return result.done; }, 15000);
    checker.stopThread();
    return result;
}

}  // namespace

TEST(UpdatePageScan, VersionsTable)
{
    struct Case
    {
        const char* page;
        std::vector<uint32_t> versions;
    };
    // A version needs exactly three parts: "2.1" and "2.1.0." both yield nothing, while a part
    // that is not a number counts as 0, so "a.1.0" gives 0.1.0.
    const Case cases[] = {
        {"<span>V2.1.0</span>", {makeVersion(2, 1, 0)}},
        {"x<span>V1.0.0</span><span>V3.2.1</span>", {makeVersion(1, 0, 0), makeVersion(3, 2, 1)}},
        {"<span>V2.1</span>", {}},
        {"<span>V2.1.0.</span>", {}},
        {"<span>Va.1.0</span>", {makeVersion(0, 1, 0)}},
        {"<span>V2..0.</span>", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanPageVersions(QString::fromLatin1(c.page)), c.versions) << c.page;
    // A part above 255 drops the version rather than spilling into its neighbour.
    EXPECT_TRUE(scanPageVersions(QStringLiteral("<span>V9.9.999</span>")).empty());

    // The literals below expect the program's own version to be at least 2.0.0 and below 2.0.1; a
    // version change means revising them and the pages of LoopbackPagesTable.
    const uint32_t own = getSoftwareVersion();
    EXPECT_EQ(evaluatePage("<span>V2.0.1</span>", own).found, true);
    // Without a newer version the value is a status: 1 when the page lists a version, 0 when it
    // lists none.
    EXPECT_EQ(evaluatePage("<span>V2.0.0</span>", own).value, 1u);
    EXPECT_EQ(evaluatePage("nothing", own).value, 0u);
}

TEST(UpdateCheck, LoopbackPagesTable)
{
    PageServer newer("<html><span>V1.9.0</span> <span>V2.1.0</span></html>");
    PageServer same("<html><span>V2.0.0</span></html>");
    PageServer none("<html>no versions</html>");
    // The newer version sits just past the size limit, so a check that accepted the whole page
    // would report 9.0.0 instead of 0.
    PageServer oversized(QByteArray(CheckManager::kMaxPageBytes, 'x') + "<span>V9.0.0</span>");
    PageServer silent("", true);
    struct Case
    {
        const char* name;
        QString url;
        int timeoutMs;
        bool found;
        uint32_t version;
    };
    const Case cases[] = {
        {"newer", newer.url(), 10000, true, makeVersion(2, 1, 0)},
        {"same", same.url(), 10000, false, 1},
        {"none", none.url(), 10000, false, 0},
        {"oversized", oversized.url(), 10000, false, 0},
        {"silent", silent.url(), 300, false, 0},
        {"closed port", closedPortUrl(), 10000, false, 0},
        {"no address", QString(), 10000, false, 0},
    };
    for (const Case& c : cases) {
        const CheckResult result = runCheck(c.url, c.timeoutMs);
        // Stops here because the untouched defaults, false and 0, would satisfy the failure rows
        // even if no signal came.
        ASSERT_TRUE(result.done) << c.name;
        EXPECT_EQ(result.found, c.found) << c.name;
        EXPECT_EQ(result.version, c.version) << c.name;
    }
}

using UpdateDialog = ShellFixture;

TEST_F(UpdateDialog, ManualCheckSaysWhenTheNetworkFails)
{
    // Written before the dialog is built, since the dialog is already checking when its
    // constructor returns.
    writeIni("[MakerAddress]\nDownloadPage=" + closedPortUrl().toUtf8() + "\n");
    CheckUpdateVersion dialog;
    EXPECT_TRUE(dialog.isChecking());
    ASSERT_TRUE(waitFor([&] { return !dialog.isChecking(); }, 15000));
    EXPECT_EQ(dialog.statusText(), QString::fromUtf8("网络连接失败！"));
    EXPECT_FALSE(dialog.isDownloadEnabled());
}

TEST_F(UpdateDialog, InstallerLandsInAPrivateFolderAndIsNotRun)
{
    PageServer installer("MZ-installer-bytes");
    // Given an address and a version, the dialog offers the download at once, without a check
    // first.
    CheckUpdateVersion dialog(QUrl(installer.url(QStringLiteral("/Kinovara_Setup_2.1.0.exe"))), "2.1.0");
    ASSERT_TRUE(dialog.isDownloadEnabled());
    // Attached before the click so that the finish cannot be missed; its arguments are the success
    // flag and the saved path.
    QSignalSpy done(dialog.downloader(), &DownloadManager::finished);
    dialog.slotClickDownload();
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    const QString path = done.at(0).at(1).toString();
    const QFileInfo file(path);
    ASSERT_TRUE(file.exists()) << path.toStdString();
    EXPECT_EQ(file.fileName(), QStringLiteral("Kinovara_Setup_2.1.0.exe"));
    EXPECT_EQ(file.absolutePath(), dialog.downloadFolder());
    EXPECT_NE(file.absolutePath(), QDir::tempPath());
    const QFileInfo folder(dialog.downloadFolder());
    // The mask keeps only the read and write bits of group and others: mode 0700 leaves nothing,
    // while 0755 would leave both read bits and fail.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(file.isExecutable());
    EXPECT_TRUE(dialog.statusText().contains(QDir::toNativeSeparators(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("MZ-installer-bytes"));
    QDir(dialog.downloadFolder()).removeRecursively();
}

TEST(DownloadManager, NamesAndSpeedTable)
{
    EXPECT_EQ(DownloadManager::saveFileName(QUrl("http://h/a/b.exe")), QStringLiteral("b.exe"));
    EXPECT_EQ(DownloadManager::saveFileName(QUrl("http://h/")), QStringLiteral("download"));
    // A last segment of ".." would point to the parent folder, so the fallback name is used.
    EXPECT_EQ(DownloadManager::saveFileName(QUrl("http://h/a/..")), QStringLiteral("download"));
    EXPECT_EQ(DownloadManager::speedText(500, 1000), QStringLiteral("500.0 bytes/sec"));
    EXPECT_EQ(DownloadManager::speedText(2048, 1000), QStringLiteral("2.0 kB/s"));
    EXPECT_EQ(DownloadManager::speedText(3 * 1024 * 1024, 1000), QStringLiteral("3.0 MB/s"));
    // Zero elapsed time counts as 1 ms, avoiding a division by zero: 10 bytes in 1 ms is 10000
    // bytes per second, and 10000 / 1024 rounds to 9.8.
    EXPECT_EQ(DownloadManager::speedText(10, 0), QStringLiteral("9.8 kB/s"));
}
