/*
 * Holds the list of replay targets and lends the targets a scratch file and a Qt application.
 * Targets enter the list during static initialisation, before main reads it. The scratch folder
 * and the application are made on first use and then shared by all later calls in the process.
 */
#include "FuzzEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace kinofuzz {

std::vector<Target>& targets()
{
    // A local static is built on the first call, so registration works in whatever order the
    // target files are initialised.
    static std::vector<Target> list;
    return list;
}

bool registerTarget(const char* name, Entry entry)
{
    targets().push_back({name, entry});
    // The value lets a static bool's initialiser make the call.
    return true;
}

QString writeScratchFile(const std::uint8_t* data, std::size_t size, const QString& suffix)
{
    // Memory-backed where there is such a folder: the writers sync every file they replace.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kino-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + "/kino-fuzz-XXXXXX");
    // The same suffix gives the same path, so a second call overwrites the first input.
    const QString path = dir.path() + QStringLiteral("/input.") + suffix;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    if (size > 0 && f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        abort();
    f.close();
    return path;
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication refers to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "kino_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

}  // namespace kinofuzz
