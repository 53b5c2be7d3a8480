#pragma once
// The list of takes of a take folder, as the take manager shows it: one entry per take name,
// newest first. GUI-free, so the listing is tested and measured without widgets.
//
// Threads: plain functions; any one thread (the take manager calls them from the GUI thread).

#include "takes/TakeRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

/// One take of the list.
struct TakeListEntry
{
    AnimationDetail detail;   // name, filePath, createTime, fileSize, duration, frame count, suit block
    QString durationText;     // "%.2f" of the duration ("0.00" when negative)
    bool recovered = false;   // the recording was cut short; the frames were recovered
};

namespace takelist {

/// Longest take listed, in seconds (inclusive); shorter than or equal to 0 is not listed.
constexpr double kMaxDurationS = 3600.0;

/// The take's summary: what the take reader gives, with `name` (the complete base name, set
/// whether or not the file exists) and, when the file exists, `filePath`, `suffix`, `createTime`
/// ("yyyy-MM-dd hh:mm:ss"; the modification time where the file system keeps no creation time)
/// and `fileSize` (MiB with two decimals and "M").
/// `error` receives the reader's reason when the file is not a readable take (also for a recovered
/// one, whose summary is still valid).
AnimationDetail getAnimationDetail(const QString& path, bool* recovered = nullptr, QString* error = nullptr);

/// "%.2f" of a duration in seconds; "0.00" when negative.
QString durationText(double durationS);

/// True when a take of that duration is listed: 0 < duration <= 3600 s.
bool isListedDuration(double durationS);

/// Walks `folder` and its subfolders (regular files, no symbolic links) for "*.RAW" in any case and
/// lists, newest first, one entry per take name: the first file of that name in path order whose
/// duration is listed, or that cannot be read as a take (listed as damaged: `detail.damage` says
/// why). Files named in `excluded` (takes still being written) are left out.
std::vector<TakeListEntry> scanTakeFolder(const QString& folder, const QStringList& excluded = QStringList());

}  // namespace takelist
