/*
 * Sends folders, URLs and programs out of this process. Folder and URL requests are checked and
 * then meet in openWithDesktop, where a hook shared by the whole process can stand in for
 * QDesktopServices. Programs go to QProcess as detached processes and do not pass the hook.
 * startCommandText chooses between the two ways for a stored text.
 */
#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
DesktopOpenHook& openHook()
{
    static DesktopOpenHook hook;
    return hook;
}

bool openWithDesktop(const QUrl& url)
{
    return openHook() ? openHook()(url) : QDesktopServices::openUrl(url);
}
}  // namespace

void setDesktopOpenHook(DesktopOpenHook hook)
{
    openHook() = std::move(hook);
}

bool openFolderInDesktop(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    return openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool openUrlInDesktop(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return openWithDesktop(url);
}

bool startExternalProgram(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory, qint64* pid)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, workingDirectory, pid);
}

QStringList splitCommandText(const QString& command)
{
    return QProcess::splitCommand(command.trimmed());
}

bool startCommandText(const QString& command)
{
    const QString text = command.trimmed();
    if (text.isEmpty())
        return false;
    if (!text.contains(' ') && text.contains("://")) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return openUrlInDesktop(url);
    }
    QStringList parts = splitCommandText(text);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return startExternalProgram(program, parts);
}
