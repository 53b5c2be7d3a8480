#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The one writer of the settings file (ConfigReadWrite::settingsFilePath, "./Resources/config.ini").
// A session collects the keys to change, then commit() writes them with one sync and checks the
// result; every key it did not set stays as it was in the file. Texts are read and written as
// UTF-8, so non-ASCII values (folder names, actor names) survive a round trip.
//
//   ConfigWriteSession s;
//   s.setValue("PackageZIP/LastPath", folder);
//   if (!s.commit(&error)) ... report error ...
//
// Damaged files: the INI reader drops lines it cannot parse and every comment on the next write, and
// cuts a value at an unquoted ";". Before the first change to a file that read so, the session copies
// its bytes beside it ("config.ini.bak", numbered "config.ini.1.bak"... when taken) and names the
// copy in backupPath(); without the copy nothing is written and commit() says why.
//
// One session is used by one thread; the GUI thread is the only writer of the file. Reading a key
// through a session gives the value set in it, else the file's value, else the default.
class ConfigWriteSession
{
public:
    /// A session over the program's settings file.
    ConfigWriteSession();
    /// A session over another INI file (tests).
    explicit ConfigWriteSession(const QString& path);
    ~ConfigWriteSession();

    ConfigWriteSession(const ConfigWriteSession&) = delete;
    ConfigWriteSession& operator=(const ConfigWriteSession&) = delete;

    void setValue(const QString& key, const QVariant& value);
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    /// Writes the keys set since the last commit (one sync). False, with the reason, when the file
    /// could not be written or read back; nothing set is lost from the session then, so a later
    /// commit can try again. True without touching the file when nothing was set.
    bool commit(QString* error = nullptr);
    bool hasPendingChanges() const { return m_dirty; }
    QString fileName() const;
    /// The copy of the damaged file made by the last commit; empty when none was needed.
    QString backupPath() const { return m_backupPath; }
    /// Whether the file read as damaged when the session opened (malformed lines, comments, or a
    /// value cut at an unquoted ";"); a commit makes a copy first.
    bool needsBackup() const { return m_needsBackup; }

    /// The settings file opened for reading with the UTF-8 codec the writer uses.
    static std::unique_ptr<QSettings> openForReading();

    /// Whether the INI text holds anything the INI reader loses on a rewrite: a line it cannot
    /// parse, a comment, or a value with a ";" outside double quotes.
    static bool iniTextLosesOnRewrite(const QByteArray& text);
    /// The raw value text of key ("Group/name", or "name" for [General]) as written in the INI
    /// text, double quotes removed, trimmed; null when the key is not there. For values a hand edit
    /// left with an unquoted ";", which the INI reader cuts there.
    static QString rawIniValue(const QByteArray& text, const QString& key);
    /// A free backup name beside path: "<path>.bak", else "<path>.1.bak", "<path>.2.bak"...
    static QString freeBackupPath(const QString& path);

private:
    bool makeBackup(QString* error);
    bool verifyWritten(QString* error) const;

    std::unique_ptr<QSettings> m_settings;
    QList<QPair<QString, QVariant>> m_pending;  // keys set since the last commit, in order
    bool m_dirty = false;
    bool m_needsBackup = false;
    bool m_backedUp = false;
    QString m_backupPath;
    QString m_backupError;  // the copy failed: nothing set reaches the file
};
