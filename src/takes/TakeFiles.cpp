/*
 * Builds file names for new recordings, numbers a path that is already occupied, finds a take's
 * companions and explains why a path is not a regular file. A new name is cleaned first and
 * shortened afterwards, because cleaning can change its length in UTF-8 bytes. The functions keep
 * no state, so an answer about the disk holds only for the moment of the call.
 */
#include "takes/TakeFiles.h"

#include "core/tables/ResourcePaths.h"
#include "takes/TakeFileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <cstring>

QString findCompanionFile(const QString& takePath, const QString& suffix)
{
    const QString exact = companionFilePath(takePath, suffix);
    if (QFileInfo(exact).isFile())
        return exact;
    const QFileInfo info(exact);
    const QString wantedName = info.fileName();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Only the suffix may differ in case. With "walk.TRE" wanted, "walk.tre" matches, but
    // "Walk.tre" fails the second test, which compares the part before the suffix exactly and so
    // keeps another take's file out.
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
    // A dot starts an extension only after the last slash: in "/takes.v1/run" it belongs to the
    // folder, so the number goes at the end, "/takes.v1/run_2".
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
    // QFileInfo follows symbolic links, so a link to a regular file passes and a dangling link is
    // reported as missing.
    const QFileInfo info(path);
    if (info.isFile())
        return QString();
    if (info.isDir())
        return QCoreApplication::translate("TakeFiles", "这是一个文件夹，不是录制文件：%1").arg(path);
    if (info.exists())
        return QCoreApplication::translate("TakeFiles", "这不是一个普通文件：%1").arg(path);
    return QCoreApplication::translate("TakeFiles", "文件不存在：%1").arg(path);
}

namespace {

bool refusedInFileName(uint c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // The range check must come first because strchr converts its argument to char: U+012A would
    // be cut to 0x2A and taken for "*".
    return c < 0x80 && std::strchr(":*?\"<>|/\\", int(c)) != nullptr;
}

int utf8Bytes(const QString& text)
{
    return text.toUtf8().size();
}

// `text` less whole characters from its end (a base character with the marks that follow it) until
// it has at most `bytes` UTF-8 bytes.
QString shortenedTo(const QString& text, int bytes)
{
    QVector<uint> chars = text.toUcs4();
    auto byteCount = [&chars] {
        int n = 0;
        for (uint c : chars)
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        return n;
    };
    while (!chars.isEmpty() && byteCount() > bytes) {
        // The marks at the end go with the character they belong to.
        while (!chars.isEmpty()) {
            const uint last = chars.takeLast();
            if (!QChar::isMark(last))
                break;
        }
    }
    return QString::fromUcs4(chars.constData(), chars.size());
}

}  // namespace

QString cleanTakeNamePart(const QString& text)
{
    const QVector<uint> chars = text.normalized(QString::NormalizationForm_C).toUcs4();
    QVector<uint> clean;
    clean.reserve(chars.size());
    for (uint c : chars)
        clean.append(refusedInFileName(c) ? uint('_') : c);
    return QString::fromUcs4(clean.constData(), clean.size());
}

QString newTakeFileName(const QDateTime& when, const QString& name, const QString& actor)
{
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QLatin1Char('_');
    const QString extension = QStringLiteral(".RAW");
    QString namePart = cleanTakeNamePart(name);
    QString actorPart = cleanTakeNamePart(actor);
    // With a name, 255 - 12 - 16 - 4 - 1 leaves 222 bytes for both parts. Two parts of 300 bytes
    // get 111 each; a 300-byte name beside a 30-byte actor gets 192.
    const int room = kMaxFileNameBytes - kTakeNumberingBytes - utf8Bytes(stamp) - utf8Bytes(extension)
                     - (namePart.isEmpty() ? 0 : 1);
    const int actorBytes = utf8Bytes(actorPart);
    if (utf8Bytes(namePart) + actorBytes > room) {
        // The name gives way first; the actor's name keeps at least half of the room.
        namePart = shortenedTo(namePart, std::max(room - actorBytes, room / 2));
        actorPart = shortenedTo(actorPart, room - utf8Bytes(namePart));
    }
    // Tested again after shortening, which can also empty the name.
    if (namePart.isEmpty())
        return stamp + actorPart + extension;
    return stamp + namePart + QLatin1Char('_') + actorPart + extension;
}
