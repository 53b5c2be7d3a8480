#pragma once
// Runs the real executable in a private working folder: its own copy of Resources, settings, take
// folder, instance lock and XDG folders. Shared by the application tests and the start-up
// benchmark.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

inline void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), to + QLatin1Char('/') + name);
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyFolder(source.filePath(name), to + QLatin1Char('/') + name);
}

/// The number after "key " on a line of the program's output; -1 when there is none.
inline qint64 valueAfter(const QByteArray& output, const QByteArray& key)
{
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    return -1;
}

struct AppRun
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    AppRun()
    {
        copyFolder(QStringLiteral(KINO_BINARY_DIR "/Resources"), dir.filePath(QStringLiteral("Resources")));
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#if defined(__SANITIZE_THREAD__)
        // The program reads the same third-party suppressions as the test programs.
        if (!env.contains(QStringLiteral("TSAN_OPTIONS")))
            env.insert(QStringLiteral("TSAN_OPTIONS"),
                       QStringLiteral("suppressions=" KINO_SOURCE_DIR "/scripts/tsan.supp second_deadlock_stack=1"));
#endif
    }
    void start(QProcess& process, const QStringList& args)
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(KINO_APP), args);
    }
};
