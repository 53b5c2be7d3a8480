/*
 * Lists the takes below a folder and summarises each one. The scan collects the paths, sorts them,
 * reads each remaining candidate through getAnimationDetail and keeps one entry per base name,
 * then orders the entries by creation time. Reading comes after the name and exclusion tests, so
 * duplicates of a listed take and files still being written are not opened.
 */
#include "takes/TakeFolderScan.h"

#include "takes/HFileBufferInputStream.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace takelist {

AnimationDetail getAnimationDetail(const QString& path, bool* recovered, QString* error)
{
    AnimationDetail detail = HFileBufferInputStream::readAnimationDetail(path, error, recovered);
    const QFileInfo info(path);
    detail.name = info.completeBaseName();
    if (info.exists()) {
        detail.filePath = path;
        detail.suffix = info.suffix();
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        detail.createTime = created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        detail.fileSize = QString::number(double(info.size()) / 1024.0 / 1024.0, 'f', 2) + QLatin1Char('M');
    }
    return detail;
}

QString durationText(double durationS)
{
    return durationS < 0.0 ? QStringLiteral("0.00") : QString::asprintf("%.2f", durationS);
}

bool isListedDuration(double durationS)
{
    // NaN fails both comparisons and so is not listed.
    return durationS > 0.0 && durationS <= kMaxDurationS;
}

std::vector<TakeListEntry> scanTakeFolder(const QString& folder, const QStringList& excluded)
{
    std::vector<TakeListEntry> entries;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return entries;
    QSet<QString> skip;
    for (const QString& p : excluded) {
        const QFileInfo info(p);
        // Canonical paths let an excluded file match even when it was given through a linked
        // folder. canonicalFilePath is empty for a missing file, hence the other form.
        skip.insert(info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath()));
    }

    QStringList paths;
    QDirIterator it(folder, QStringList{QStringLiteral("*.RAW")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // The iterator promises no order; sorting makes the choice among files of the same name
    // repeatable.
    std::sort(paths.begin(), paths.end());

    QSet<QString> names;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString name = info.completeBaseName();
        // A name is entered only once its take is listed, so an empty "a/x.RAW" does not hide a
        // good "b/x.RAW".
        if (names.contains(name) || skip.contains(info.canonicalFilePath()))
            continue;
        TakeListEntry e;
        QString error;
        e.detail = getAnimationDetail(path, &e.recovered, &error);
        if (!e.recovered && !error.isEmpty())
            e.detail.damage = error;  // listed, so that the user learns why it cannot be played
        else if (!isListedDuration(e.detail.duration))
            continue;
        e.durationText = durationText(e.detail.duration);
        names.insert(name);
        entries.push_back(std::move(e));
    }
    // The time text is fixed-width with the year first, so comparing strings compares times. Takes
    // of the same second stay in path order.
    std::stable_sort(entries.begin(), entries.end(), [](const TakeListEntry& a, const TakeListEntry& b) {
        return a.detail.createTime > b.detail.createTime;
    });
    return entries;
}

}  // namespace takelist
