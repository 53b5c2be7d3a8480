/*
 * Decides where the program reads its resources and keeps its settings, logs and takes, for a copy
 * run from its own folder or one installed under a prefix. useProgramFolder() feeds the
 * environment to decide() and stores the answer, which resolve(), prepareUserFolders() and
 * logFolder() then read through current(). Start-up has to call useProgramFolder() before
 * prepareUserFolders(), and both before settings are read, because until then the beside-program
 * layout applies.
 */
#include "core/tables/RunFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <mutex>

namespace runfolders {
namespace {

// The files under Resources/ that the program writes; every other resource is read only.
const char* const UserFiles[] = {
    "config.ini", "colorConfig.ini", "datagloveconfig.ini", "netcardconfig.json", "w9suitmgr.json",
    "Video/config.xml",
};
// Shipped defaults copied into the config folder at the first start of an installed program.
const char* const SeededFiles[] = {"config.ini", "netcardconfig.json"};

// The "./" paths depend on the current directory, while translations and helpers follow the
// program's folder. The state folder is not set, as the functions here read it only in the
// installed layout.
Folders besideProgram(const QString& programDir)
{
    Folders f;
    f.layout = Layout::BesideProgram;
    f.data = QStringLiteral(".");
    f.config = QStringLiteral("./Resources");
    f.translations = programDir;
    f.defaultTakes = QStringLiteral("./ExportAnimation/");
    f.helpers = programDir;
    return f;
}

QString programFolderOfProcess()
{
    // Following the /proc link makes the folder independent of the current directory and of how
    // the program was started.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

struct State
{
    std::mutex mutex;
    // Gives resolve() a usable layout even before useProgramFolder() has run.
    Folders folders = besideProgram(programFolderOfProcess());
};

State& state()
{
    static State s;
    return s;
}

// An unset variable arrives as a null text, which counts as empty too.
QString envOr(const QString& value, const QString& fallback) { return value.isEmpty() ? fallback : value; }

// "Images/x.png" from "/Resources/Images/x.png", "./Resources/Images/x.png" or
// "Resources/Images/x.png"; a null text for a name outside Resources/.
QString underResources(const QString& name)
{
    for (const QString& prefix : {QStringLiteral("./Resources/"), QStringLiteral("/Resources/"),
                                 QStringLiteral("Resources/")}) {
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    }
    // Null is the signal resolve() tests for to hand a foreign name back unchanged.
    return QString();
}

}  // namespace

Folders decide(const QString& programDir, const QString& home, const QString& xdgConfigHome,
               const QString& xdgStateHome)
{
    const QDir dir(programDir);
    const QString share = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../share/") + PackageName));
    // A Resources entry beside the program wins even when a shared copy exists. Without one, the
    // shared config.ini must be present for the installed layout to be chosen. For "/usr/bin" the
    // shared folder is "/usr/share/" plus PackageName.
    if (dir.exists(QStringLiteral("Resources")) || !QFileInfo(share + QStringLiteral("/config.ini")).isFile())
        return besideProgram(programDir);
    Folders f;
    f.layout = Layout::Installed;
    f.data = share;
    f.translations = share + QStringLiteral("/translations");
    f.helpers = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../libexec/") + PackageName));
    // XDG base directories: a relative value is to be ignored.
    const QString config = QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : home + QStringLiteral("/.config");
    const QString stateHome =
        QDir::isAbsolutePath(xdgStateHome) ? xdgStateHome : home + QStringLiteral("/.local/state");
    f.config = QDir::cleanPath(config + QLatin1Char('/') + PackageName);
    f.state = QDir::cleanPath(stateHome + QLatin1Char('/') + PackageName);
    // cleanPath() strips a trailing slash, so it is added afterwards to keep the rule that take
    // folders end with "/".
    f.defaultTakes = QDir::cleanPath(home + QStringLiteral("/Kinovara/Takes")) + QLatin1Char('/');
    return f;
}

const Folders& current()
{
    // The folders are set before any other thread starts and only read afterwards.
    return state().folders;
}

void setCurrent(const Folders& folders)
{
    State& s = state();
    // The lock only orders writers among themselves; current() returns a reference without taking
    // it, so no other thread may be reading during this call.
    std::lock_guard<std::mutex> lock(s.mutex);
    s.folders = folders;
}

void useProgramFolder(const QString& programDir)
{
    const QString home = envOr(QString::fromLocal8Bit(std::getenv("HOME")), QDir::homePath());
    setCurrent(decide(programDir, home, QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")),
                      QString::fromLocal8Bit(std::getenv("XDG_STATE_HOME"))));
}

QString programFolder() { return programFolderOfProcess(); }

bool isUserFile(const QString& relative)
{
    // The match is exact and case-sensitive on the part after Resources/, so a new file the
    // program writes must be listed in UserFiles or it resolves to the shared data folder.
    for (const char* file : UserFiles) {
        if (relative == QLatin1String(file))
            return true;
    }
    return false;
}

QString resolve(const QString& resourceName)
{
    const QString relative = underResources(resourceName);
    if (relative.isNull())
        return resourceName;
    const Folders& f = current();
    if (f.layout == Layout::BesideProgram)
        return QStringLiteral("./Resources/") + relative;
    // Installed, "/Resources/config.ini" goes to the config folder, whereas
    // "/Resources/Images/x.png" goes to the data folder as "Images/x.png".
    return (isUserFile(relative) ? f.config : f.data) + QLatin1Char('/') + relative;
}

QString settingsFile() { return resolve(QStringLiteral("/Resources/config.ini")); }

bool prepareUserFolders(QString* error)
{
    const Folders& f = current();
    if (f.layout == Layout::BesideProgram)
        return true;
    // mkpath() also succeeds for a folder that already exists, so this can run at each start. The
    // take folder is not created here.
    for (const QString& folder : {f.config, f.state}) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    for (const char* file : SeededFiles) {
        const QString target = f.config + QLatin1Char('/') + QLatin1String(file);
        const QString source = f.data + QLatin1Char('/') + QLatin1String(file);
        // An existing target is kept, so the user's settings survive later starts; a default that
        // was not shipped is skipped without an error.
        if (QFileInfo::exists(target) || !QFileInfo::exists(source))
            continue;
        // QFile::copy() refuses to overwrite, so a leftover from an interrupted start would
        // otherwise block the copy.
        QFile::remove(target + QStringLiteral(".new"));
        // Copied under another name first, so a start that is cut short leaves no half file.
        if (!QFile::copy(source, target + QStringLiteral(".new")) ||
            !QFile::setPermissions(target + QStringLiteral(".new"), QFile::ReadOwner | QFile::WriteOwner) ||
            !QFile::rename(target + QStringLiteral(".new"), target)) {
            if (error)
                *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
            return false;
        }
    }
    return true;
}

QString logFolder(const QString& takeFolder)
{
    const Folders& f = current();
    // Beside the program the log goes with the takes, and the caller's text is returned as it is,
    // so it must already end with "/".
    return f.layout == Layout::Installed ? f.state + QLatin1Char('/') : takeFolder;
}

}  // namespace runfolders
