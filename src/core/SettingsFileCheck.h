#pragma once
// The settings file checked once at start, before anything reads it: lines that are no INI line
// (bytes that are no UTF-8 text, a NUL, a line neither "[group]", "key=value" with a plain key, a
// comment nor empty) and values no setting can take (a port outside 1..65535, a rate the program
// does not send at, a language it does not have, a calibration wait outside its range) are
// refused. When anything was refused, the file's bytes are copied beside it first (as
// ConfigWriteSession names copies: "config.ini.bak", "config.ini.1.bak"...), then the file is
// written again without the refused lines and with the default in place of each refused value;
// every other line stays as it was. The window lists the outcome as one fault that names the file,
// each refused value with the default used, and where the old file was kept.

#include <QString>
#include <QStringList>

#include <vector>

struct FaultReport;

struct SettingsFileCheck
{
    struct Refusal
    {
        QString key;          // "Group/name"
        QString value;        // as written
        QString defaultText;  // what is used instead
    };

    QString file;
    std::vector<Refusal> refused;
    int unreadableLines = 0;  // lines dropped
    QString backupPath;       // the copy of the old file; empty when none was made
    bool rewritten = false;
    QString error;            // why the copy or the rewrite failed (the file is then left as it was)

    bool damaged() const { return !refused.empty() || unreadableLines > 0; }
};

/// Checks the INI file at `path` and mends it as described above (a missing file is fine).
SettingsFileCheck checkSettingsFile(const QString& path);

/// The fault the window lists for a damaged file (texts in the window's language).
FaultReport settingsFileFault(const SettingsFileCheck& check);

/// The check made at this start (main makes it; the window reports it once it has a fault list).
const SettingsFileCheck& settingsCheckAtStart();
void setSettingsCheckAtStart(const SettingsFileCheck& check);
