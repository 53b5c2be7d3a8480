#pragma once
// A temporary take folder with small take files and companions, and a snapshot of every file
// below it (names and bytes), for the take list and file operation tests.

#include "TakeFileTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

/// While it lives the desktop's trash is a folder of the test's own: home and data folder point
/// into `base` (one volume with the test's files, so QFile::moveToTrash uses the home trash).
class TrashInFolder
{
public:
    explicit TrashInFolder(const QString& base)
        : m_home(qgetenv("HOME")), m_data(qgetenv("XDG_DATA_HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME")),
          m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        const QString home = base + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/.local/share"));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        m_files = home + QStringLiteral("/.local/share/Trash/files/");
    }
    ~TrashInFolder()
    {
        restore("HOME", m_home, m_hadHome);
        restore("XDG_DATA_HOME", m_data, m_hadData);
    }
    TrashInFolder(const TrashInFolder&) = delete;
    TrashInFolder& operator=(const TrashInFolder&) = delete;
    /// The trash's file folder, ending with "/".
    const QString& files() const { return m_files; }

private:
    static void restore(const char* name, const QByteArray& value, bool had)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_home, m_data;
    bool m_hadHome, m_hadData;
    QString m_files;
};

/// Every file below `root` (hidden ones too), by path relative to `root`, with its bytes.
inline std::map<QString, QByteArray> snapshotFiles(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files[QDir(root).relativeFilePath(p)] = fileBytes(p);
    }
    return files;
}

/// Writes `text` into a file (creating its folder).
inline bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeBytesTo(path, text);
}

/// A finished take whose trailer reports `durationS` (its last 8 bytes).
inline bool writeTakeWithDuration(const QString& path, double durationS, int frames = 3)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeSampleTake(path, frames))
        return false;
    QByteArray bytes = fileBytes(path);
    char le[8];
    std::memcpy(le, &durationS, 8);
    bytes.replace(bytes.size() - 8, 8, le, 8);
    return writeBytesTo(path, bytes);
}

class TakeFolderTest : public ::testing::Test
{
public:  // table rows reach the folders through the fixture
    QTemporaryDir tmp;
    QString root;     // holds the two folders below
    QString folder;   // the take folder, ending with "/"
    QString outside;  // another folder, ending with "/"

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        freshFolders();
    }
    /// New, empty take and outside folders (for each row of a table).
    void freshFolders()
    {
        root = tmp.filePath(QString("run%1").arg(++m_runs));
        folder = root + "/takes/";
        outside = root + "/outside/";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(outside));
    }
    std::map<QString, QByteArray> snapshot() const { return snapshotFiles(root); }

private:
    int m_runs = 0;
};
