/*
 * Derives the names around a take's video and moves a finished file into place. The name functions
 * work on the path text, and only findVideoFile() looks at the disk. moveFileOver() tries a rename
 * first and falls back to copyOver() when source and target are on different file systems.
 */
#include "video/VideoPaths.h"

#include "core/tables/ResourcePaths.h"
#include "takes/TakeFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace video {

QString takeVideoPath(const QString& takePath)
{
    // Only the file name is examined, so a dot in a directory name does not count as an extension.
    // At least one character must precede the dot: "a.raw" passes, ".raw" does not.
    const QString name = QFileInfo(takePath).fileName();
    // "<something>.xyz": a dot, then three characters that are neither dots nor separators.
    if (name.size() < 5 || name.at(name.size() - 4) != QLatin1Char('.'))
        return QString();
    for (int i = name.size() - 3; i < name.size(); ++i)
        if (name.at(i) == QLatin1Char('.') || name.at(i) == QLatin1Char('/') || name.at(i) == QLatin1Char('\\'))
            return QString();
    return companionFilePath(takePath, QStringLiteral("avi"));
}

QString partPathFor(const QString& videoPath)
{
    return videoPath + QStringLiteral(".part");
}

QString findVideoFile(const QString& videoPath)
{
    // The exact spelling wins over a variant that differs in case.
    if (QFileInfo(videoPath).isFile())
        return videoPath;
    if (videoPath.size() < 3 || videoPath.right(3).compare(QLatin1String("avi"), Qt::CaseInsensitive) != 0)
        return QString();
    return findCompanionFile(videoPath, QStringLiteral("avi"));
}

namespace {

bool copyOver(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // before that leaves the old video whole.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size()) {
            *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // An empty read means either the end of the file or an error; without this check a truncated
    // copy would be committed.
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    // Closed first, because some platforms refuse to remove an open file.
    in.close();
    QFile::remove(from);  // the video has landed; a failure here leaves only a stale copy
    return true;
}

}  // namespace

bool moveFileOver(const QString& from, const QString& to, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!QFileInfo(from).isFile()) {
        *error = QStringLiteral("no file %1").arg(from);
        return false;
    }
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (std::rename(a.constData(), b.constData()) == 0)
        return true;
    // Copying helps only across file systems; any other cause is reported. errno must be read
    // before another call can change it.
    if (errno != EXDEV) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return copyOver(from, to, error);
}

}  // namespace video
