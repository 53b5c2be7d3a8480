#pragma once
// Makes this program the desktop's handler of take files (*.RAW, *.raw) for the current user:
// a desktop entry in $XDG_DATA_HOME/applications, a MIME type with the two globs in
// $XDG_DATA_HOME/mime/packages, and the default-application line in $XDG_CONFIG_HOME/mimeapps.list
// (every other line of that file is kept). Nothing outside the user's own folders is touched.
// GUI-free; any thread (one call at a time).

#include <QString>

struct AssociationPlaces
{
    QString dataHome;    // $XDG_DATA_HOME, default ~/.local/share
    QString configHome;  // $XDG_CONFIG_HOME, default ~/.config

    static AssociationPlaces fromEnvironment();
};

namespace FileAssociation {
/// "application/x-kinovara-take".
extern const char* const kMimeType;
/// "kinovara.desktop".
extern const char* const kDesktopFile;

/// The desktop entry's Exec value for an executable: the path quoted and escaped by the
/// desktop-entry rules, then the file argument "%f".
QString execLine(const QString& executable);
/// The whole desktop entry for an executable.
QString desktopEntry(const QString& executable);
/// True when the entry names this executable and the user's default for take files is it.
bool isAssociated(const QString& executable, const AssociationPlaces& places);
/// Writes the entry, the MIME type and the default. False with a reason when a file cannot be
/// written; what was written before stays.
bool associate(const QString& executable, const AssociationPlaces& places, QString* error = nullptr);
}  // namespace FileAssociation
