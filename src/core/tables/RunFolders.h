#pragma once
// Where the program finds its files and keeps the user's: the one place that decides.
//
// Two layouts:
//   - beside the program (a build folder, or an unpacked folder with `Resources/` next to the
//     program): everything is read and written under the current directory, as "./Resources/…"
//     and "./ExportAnimation/", and translations lie beside the program;
//   - installed (the program in <prefix>/bin with its data in <prefix>/share/kinovara and no
//     `Resources/` beside it): read-only data from <prefix>/share/kinovara, settings and the
//     other files the program writes in $XDG_CONFIG_HOME/kinovara, the run log in
//     $XDG_STATE_HOME/kinovara, takes under the home folder. Nothing is written under <prefix>.
//
// The layout is decided once, before the first path is asked for (main() and the export command
// call useProgramFolder() first); until then the folders are those beside the program.

#include <QString>

namespace runfolders {

enum class Layout { BesideProgram, Installed };

struct Folders
{
    Layout layout = Layout::BesideProgram;
    QString data;          // read-only files; "." beside the program
    QString config;        // settings and the files the program writes beside them
    QString state;         // the run log; empty: the take folder
    QString translations;  // the .qm catalogues
    QString defaultTakes;  // the take folder when the settings name none (ends with "/")
    QString helpers;       // the program's helper programs (kinovara-sysinfo)
};

/// Name of the data folder under <prefix>/share.
inline constexpr const char* PackageName = "kinovara";

/// The layout for a program in `programDir` with the environment's HOME, XDG_CONFIG_HOME and
/// XDG_STATE_HOME (empty: their defaults under HOME). Reads only whether folders exist.
Folders decide(const QString& programDir, const QString& home, const QString& xdgConfigHome,
               const QString& xdgStateHome);

/// The folders of this process.
const Folders& current();
/// Decides from the program's folder and this process's environment and makes it current.
void useProgramFolder(const QString& programDir);
/// The folder of this process's program (from /proc/self/exe), before any Qt application exists.
QString programFolder();
/// Makes `folders` current (tests, and useProgramFolder()).
void setCurrent(const Folders& folders);

/// Whether `relative` (as under Resources/: "config.ini", "Video/config.xml") is a file the
/// program writes, which the installed layout keeps in the config folder.
bool isUserFile(const QString& relative);

/// The path of a resource named as the program names it ("/Resources/Images/x.png",
/// "./Resources/…" or "Resources/…"): "./Resources/…" beside the program, under the data or the
/// config folder when installed. Other texts are returned as they are.
QString resolve(const QString& resourceName);

/// The settings file: "./Resources/config.ini", or config.ini in the config folder.
QString settingsFile();

/// Installed: creates the config and state folders and copies the shipped defaults of the user's
/// files (config.ini, netcardconfig.json) that are not there yet. Beside the program: nothing.
/// False with `error` set when a folder cannot be created or a default cannot be copied.
bool prepareUserFolders(QString* error = nullptr);

/// Where the run log goes: `takeFolder` beside the program, the state folder when installed.
QString logFolder(const QString& takeFolder);

}  // namespace runfolders
