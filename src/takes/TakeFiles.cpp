#include "takes/TakeFiles.h"

#include "core/tables/ResourcePaths.h"
#include "takes/TakeFileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString findCompanionFile(const QString& takePath, const QString& suffix)
{
    const QString exact = companionFilePath(takePath, suffix);
    if (QFileInfo(exact).isFile())
        return exact;
    const QFileInfo info(exact);
    const QString wantedName = info.fileName();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.compare(wantedName, Qt::CaseInsensitive) == 0 &&
            name.leftRef(name.size() - suffix.size()) == wantedName.leftRef(wantedName.size() - suffix.size()))
            return dir.filePath(name);
    return QString();
}

QString uniqueTakePath(const QString& takePath)
{
    if (!takefiles::takeNameTaken(takePath))
        return takePath;
    const int dot = takePath.lastIndexOf('.');
    const int slash = takePath.lastIndexOf('/');
    const QString base = dot > slash ? takePath.left(dot) : takePath;
    const QString extension = dot > slash ? takePath.mid(dot) : QString();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(extension);
        if (!takefiles::takeNameTaken(candidate))
            return candidate;
    }
    return takePath;  // the writer then refuses it
}

QString notATakeFileReason(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return QString();
    if (info.isDir())
        return QCoreApplication::translate("TakeFiles", "这是一个文件夹，不是录制文件：%1").arg(path);
    if (info.exists())
        return QCoreApplication::translate("TakeFiles", "这不是一个普通文件：%1").arg(path);
    return QCoreApplication::translate("TakeFiles", "文件不存在：%1").arg(path);
}
