#pragma once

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

    /// The settings file opened for reading with the UTF-8 codec the writer uses.
    static std::unique_ptr<QSettings> openForReading();

private:
    std::unique_ptr<QSettings> m_settings;
    bool m_dirty = false;
};
