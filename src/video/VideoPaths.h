#pragma once
// Where the reference video of a take lives, and how a finished video reaches it.
//
// The video of a take is the take's path with its three-character extension replaced by "avi"
// (Take001.RAW -> Take001.avi). While a take records, the frames go to "<video>.part" beside it;
// the finished file replaces the video path in one step.

#include <QString>

#include <functional>

namespace video {

/// The video path of a take file, or empty when the file name does not end in a dot and a
/// three-character extension ("Take1", "Take.RA", "dir.abc/Take" are refused).
QString takeVideoPath(const QString& takePath);

/// The temporary file a recording writes before its video lands: "<video path>.part".
QString partPathFor(const QString& videoPath);

/// The existing video of a take video path, found without regard to the case of "avi"
/// (Take001.AVI); empty when there is none.
QString findVideoFile(const QString& videoPath);

/// Moves a finished file over `to` so that `to` is either the old file or the whole new one: a
/// rename within one file system, otherwise a copy into a temporary file beside `to` that is then
/// renamed over it, after which `from` is removed. False with a reason in `error` when the file
/// could not be moved; `from` then stays where it is.
bool moveFileOver(const QString& from, const QString& to, QString* error);

/// The operation above as the camera thread calls it (tests inject failures).
using FileMover = std::function<bool(const QString& from, const QString& to, QString* error)>;

}  // namespace video
