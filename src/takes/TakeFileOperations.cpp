/*
 * Renames, trashes and copies takes together with their companions, the files in the same folder
 * whose names differ from the take's only in the last three characters. Changes to the files go
 * through a TakeFileLayer, while lookups ask the disk directly. Renaming several files goes
 * through renameAll(), which undoes its finished steps on a failure. Copying goes through
 * StagedTake: the constructor makes hidden copies in the destination folder, and commit() swaps
 * them in by renames. dropTakes() applies that copy to each file of a list.
 */
#include "takes/TakeFileOperations.h"

#include "takes/TakeFiles.h"

#include "core/tables/ResourcePaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>
#include <vector>

bool TakeFileLayer::copy(const QString& from, const QString& to)
{
    return !QFileInfo::exists(to) && QFile::copy(from, to);
}

bool TakeFileLayer::rename(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite an existing target but fails, and the callers' undo steps
    // build on that.
    return QFile::rename(from, to);
}

bool TakeFileLayer::remove(const QString& path)
{
    return QFile::remove(path);
}

bool TakeFileLayer::trash(const QString& path)
{
    // Qt 5.15 moves a file into "files" under the working folder, and reports success, when the
    // home trash's folder is missing and cannot be made by it: the folders are made first, and a
    // file that lands anywhere but at an absolute path is put back and reported as not moved.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        QDir().mkpath(data + QStringLiteral("/Trash/files"));
        QDir().mkpath(data + QStringLiteral("/Trash/info"));
    }
    const QString source = QFileInfo(path).absoluteFilePath();
    QString inTrash;
    if (!QFile::moveToTrash(source, &inTrash))
        return false;
    if (QDir::isAbsolutePath(inTrash))
        return true;
    const QFileInfo moved(inTrash);
    QFile::rename(inTrash, source);
    // The record in the neighbouring info folder would otherwise describe a file that is no longer
    // in the trash.
    QFile::remove(moved.dir().filePath(QStringLiteral("../info/") + moved.fileName() + QStringLiteral(".trashinfo")));
    return false;
}

// One instance for the whole process, made on first use.
TakeFileLayer& TakeFileLayer::system()
{
    static TakeFileLayer layer;
    return layer;
}

namespace takefiles {

namespace {

const char* const kTakeSuffix = "RAW";

// Files in the take's folder named like the take with one of `suffixes` (any case): the take
// path less its last three characters, then the suffix. In suffix order, then by name.
QStringList filesNamedLike(const QString& takePath, const QStringList& suffixes)
{
    QStringList found;
    // A path this short has no three-character suffix to cut off.
    if (takePath.size() < 3)
        return found;
    const QFileInfo info(takePath);
    const QString stem = info.fileName().left(info.fileName().size() - 3);
    const QDir dir = info.dir();
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // For "walk.RAW" the stem is "walk.", so "walk.csv" and "walk.CSV" match, while "walk.2.csv"
    // fails on its length. The stem is compared with its case, the suffix without.
    for (const QString& suffix : suffixes)
        for (const QString& name : names)
            if (name.size() == stem.size() + 3 && name.startsWith(stem) &&
                name.rightRef(3).compare(suffix, Qt::CaseInsensitive) == 0)
                found << dir.filePath(name);
    return found;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// A name in `folder` that does not exist yet, hidden and not ending in a take suffix.
QString freeTemporaryName(const QString& folder, const QString& fileName, const char* tag)
{
    // The name is checked but not reserved, so two calls with the same arguments give the same
    // name until a file is made there. For "walk.RAW" and "part" the first candidate is
    // ".walk.RAW.part1".
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1/.%2.%3%4").arg(folder, fileName, QLatin1String(tag)).arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Renames each (from, to) in order; on a failure renames the done ones back. True when all moved.
bool renameAll(const std::vector<std::pair<QString, QString>>& moves, TakeFileLayer& files, QString* error)
{
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (files.rename(moves[i].first, moves[i].second))
            continue;
        setError(error, QObject::tr("无法将 %1 重命名为 %2").arg(fileNameOf(moves[i].first), fileNameOf(moves[i].second)));
        // Undoes in reverse, starting before the move that failed: with i = 2 it takes back move
        // 1, then move 0. An undo that fails is only logged, and the rest still run.
        for (std::size_t k = i; k-- > 0;)
            if (!files.rename(moves[k].second, moves[k].first))
                qWarning() << "take rename: could not move" << moves[k].second << "back to" << moves[k].first;
        return false;
    }
    return true;
}

void removeAll(const QStringList& paths, TakeFileLayer& files)
{
    // A file that is already gone does not count as a failure.
    for (const QString& p : paths)
        if (QFileInfo::exists(p) && !files.remove(p))
            qWarning() << "take files: could not remove" << p;
}

}  // namespace

const QStringList& companionSuffixes()
{
    // The matching cuts exactly three characters off a name, so any suffix listed here must have
    // three.
    static const QStringList suffixes{QStringLiteral("TRE"), QStringLiteral("csv"), QStringLiteral("avi")};
    return suffixes;
}

bool isTakeFileName(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".raw"), Qt::CaseInsensitive);
}

QString takeName(const QString& takePath)
{
    // Only the last suffix goes: "a.b.RAW" gives "a.b".
    return QFileInfo(takePath).completeBaseName();
}

QStringList existingCompanions(const QString& takePath)
{
    return filesNamedLike(takePath, companionSuffixes());
}

bool takeNameTaken(const QString& takePath)
{
    if (QFileInfo::exists(takePath))
        return true;
    // A lone companion blocks the name as well; a leftover "walk.csv" makes "walk" taken, since a
    // new take there would adopt it.
    return !filesNamedLike(takePath, QStringList{QString::fromLatin1(kTakeSuffix)} + companionSuffixes()).isEmpty();
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // Canonical paths see through symbolic links but are empty for missing files, so the cleaned
    // absolute paths decide when either file does not exist.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

bool renameTake(const QString& takePath, const QString& newName, QString* newPath, QString* error, TakeFileLayer& files)
{
    // Set first so that every failure below leaves the caller with the path the take still has.
    if (newPath)
        *newPath = takePath;
    if (newName.isEmpty()) {
        setError(error, QObject::tr("文件名不能为空"));
        return false;
    }
    // A separator or a dot name would point outside the take's own folder.
    if (newName.contains('/') || newName.contains('\\') || newName == "." || newName == "..") {
        setError(error, QObject::tr("文件名不合法"));
        return false;
    }
    const QFileInfo info(takePath);
    if (!info.isFile()) {
        setError(error, notATakeFileReason(takePath));
        return false;
    }
    const QString folder = info.absolutePath();
    // The suffix keeps its spelling: "walk.raw" renamed to "run" becomes "run.raw".
    const QString target = folder + '/' + newName + '.' + info.suffix();
    // This also refuses the take's current name, because that file exists.
    if (takeNameTaken(target)) {
        setError(error, QObject::tr("当前文件夹下已存在同名文件"));
        return false;
    }
    std::vector<std::pair<QString, QString>> moves{{takePath, target}};
    for (const QString& companion : existingCompanions(takePath))
        moves.emplace_back(companion, companionFilePath(target, companion.right(3)));
    if (!renameAll(moves, files, error))
        return false;
    if (newPath)
        *newPath = target;
    return true;
}

bool deleteTake(const QString& takePath, QString* error, bool* takeRemoved, TakeFileLayer& files)
{
    if (takeRemoved)
        *takeRemoved = false;
    // The take goes first, so if it cannot be moved its companions are still beside it. A take
    // that is already missing is no error, which lets a repeated call clear away companions left
    // behind.
    if (QFileInfo::exists(takePath) && !files.trash(takePath)) {
        setError(error, QObject::tr("无法将文件移到回收站：%1").arg(takePath));
        return false;
    }
    // Reported before the companions are tried: a false result with this flag set means that only
    // companions remain.
    if (takeRemoved)
        *takeRemoved = true;
    QStringList failed;
    // One failure does not stop the loop; the names are collected for a single message.
    for (const QString& companion : existingCompanions(takePath))
        if (!files.trash(companion))
            failed << fileNameOf(companion);
    if (!failed.isEmpty()) {
        setError(error, QObject::tr("无法将关联文件移到回收站：%1").arg(failed.join(", ")));
        return false;
    }
    return true;
}

StagedTake::StagedTake(const QString& source, const QString& destination, TakeFileLayer& files)
    : m_files(files), m_destination(destination)
{
    if (!QFileInfo(source).isFile()) {
        m_error = notATakeFileReason(source);
        return;
    }
    // With one file as both source and destination, commit() would end up replacing the take with
    // its own copy.
    if (sameFile(source, destination)) {
        m_error = QObject::tr("源文件与目标文件相同：%1").arg(destination);
        return;
    }
    const QString folder = folderOf(destination);
    // What is copied where: the take, then each companion under its own suffix spelling.
    std::vector<std::pair<QString, QString>> copies{{source, destination}};
    for (const QString& companion : existingCompanions(source))
        copies.emplace_back(companion, companionFilePath(destination, companion.right(3)));
    QStringList temporaries;
    for (const auto& c : copies) {
        // The copies lie in the destination folder, so commit() can place them with renames inside
        // that folder.
        const QString tmp = freeTemporaryName(folder, fileNameOf(c.second), "part");
        if (!files.copy(c.first, tmp)) {
            m_error = QObject::tr("无法复制文件：%1").arg(c.first);
            removeAll(temporaries, files);
            // The failed copy may have left a partial file, and it is not in the list yet.
            removeAll(QStringList{tmp}, files);
            return;
        }
        temporaries << tmp;
        m_targets << c.second;
    }
    // Stored only when every copy succeeded, so after a failure the destructor has no files to
    // remove.
    m_temporaries = temporaries;
}

// Copies that were never committed are deleted here; after a successful commit() the lists are
// empty.
StagedTake::~StagedTake()
{
    discard();
}

void StagedTake::discard()
{
    removeAll(m_temporaries, m_files);
    m_temporaries.clear();
    m_targets.clear();
}

bool StagedTake::commit(QString* error)
{
    if (!isStaged()) {
        setError(error, m_error);
        return false;
    }
    const QString folder = folderOf(m_destination);
    // What it replaces: the destination take (any case of its suffix) and all its companions.
    const QStringList old =
        filesNamedLike(m_destination, QStringList{QString::fromLatin1(kTakeSuffix)} + companionSuffixes());
    // 1. Move the old files aside.
    std::vector<std::pair<QString, QString>> backups;
    // Nothing is deleted yet: the old files wait under hidden names until the new ones are in
    // place.
    for (const QString& o : old)
        backups.emplace_back(o, freeTemporaryName(folder, fileNameOf(o), "old"));
    // renameAll() has already tried to put the old files back, so only the staged copies are left
    // to drop.
    if (!renameAll(backups, m_files, error)) {
        discard();
        return false;
    }
    // 2. Put the copies in place.
    std::vector<std::pair<QString, QString>> placements;
    for (int i = 0; i < m_temporaries.size(); ++i)
        placements.emplace_back(m_temporaries[i], m_targets[i]);
    // On a failure the order matters. renameAll() moves the placed copies back to their temporary
    // names, where discard() finds them, and that frees the destination names for the old files.
    if (!renameAll(placements, m_files, error)) {
        discard();
        for (auto it = backups.rbegin(); it != backups.rend(); ++it)
            if (!m_files.rename(it->second, it->first))
                qWarning() << "take copy: could not restore" << it->first << "from" << it->second;
        return false;
    }
    // The copies are now the destination's files, so the object gives up its claim to them.
    m_temporaries.clear();
    m_targets.clear();
    // 3. The old files are no longer needed.
    QStringList moved;
    for (const auto& b : backups)
        moved << b.second;
    // The new take is already in place, so a backup that cannot be removed is logged and the
    // result is still true.
    removeAll(moved, m_files);
    return true;
}

bool copyTakeIn(const QString& source, const QString& destination, QString* error, TakeFileLayer& files)
{
    StagedTake staged(source, destination, files);
    if (!staged.isStaged()) {
        setError(error, staged.error());
        return false;
    }
    return staged.commit(error);
}

DropOutcome dropTakes(const QStringList& paths, const QString& folder, TakeFileLayer& files)
{
    DropOutcome out;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!isTakeFileName(info.fileName()) || !info.isFile()) {
            out.skipped << path;
            continue;
        }
        // The folder is joined as it is, so it must end with a separator.
        const QString destination = folder + info.fileName();
        // A drop does not replace a take or its companions. Of two dropped files with the same
        // name the second is skipped, because the first copy has taken the name by then.
        if (sameFile(path, destination) || takeNameTaken(destination)) {
            out.skipped << path;
            continue;
        }
        QString error;
        if (copyTakeIn(path, destination, &error, files))
            out.copied << destination;
        else
            out.errors << error;
    }
    return out;
}

}  // namespace takefiles
