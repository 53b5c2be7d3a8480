#pragma once
// The settings file checked once at start, before anything reads it: lines that are no INI line
// (a NUL or another control character, a line neither "[group]", "key=value" with a plain key, a
// comment nor empty) and values no setting can take (one table gives the range of every key the
// program reads: a port outside 1..65535, a rate the program does not send at, a language it
// does not have...) are refused. A line that is not UTF-8 text is read in the local 8-bit
// encoding (ISO 8859-1 where that is UTF-8) and kept, as UTF-8. A file that cannot be used at all
// (a folder, a link to nothing, not readable) is told as such. When anything was refused, the file's bytes are copied beside it first (as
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
    /// Why the file cannot be used at all: the program runs on the defaults and nothing changed
    /// is saved.
    enum class Unusable { No, Folder, DanglingLink, NotRegular, Unreadable };
    Unusable unusable = Unusable::No;
    QString unusableDetail;  // the link's target, or the system's reason
    std::vector<Refusal> refused;
    struct DroppedLine
    {
        int number = 0;  // from 1
        QString key;     // "Group/name" where the line has one
    };
    std::vector<DroppedLine> droppedLines;
    QStringList convertedKeys;  // keys whose line was not UTF-8: read in the local 8-bit encoding
    QString backupPath;       // the copy of the old file; empty when none was made
    bool rewritten = false;
    QString error;            // why the copy or the rewrite failed (the file is then left as it was)

    bool damaged() const
    {
        return unusable != Unusable::No || !refused.empty() || !droppedLines.empty() || !convertedKeys.isEmpty();
    }
};

/// Checks the INI file at `path` and mends it as described above (a missing file is fine).
SettingsFileCheck checkSettingsFile(const QString& path);

/// The fault the window lists for a damaged file (texts in the window's language).
FaultReport settingsFileFault(const SettingsFileCheck& check);

/// The checks made at this start (main makes them: the settings file, the scene-colour file; the
/// window reports each damaged one once it has a fault list).
const std::vector<SettingsFileCheck>& settingsChecksAtStart();
void addSettingsCheckAtStart(const SettingsFileCheck& check);
/// Makes `check` the only check of this start (tests).
void setSettingsCheckAtStart(const SettingsFileCheck& check);
