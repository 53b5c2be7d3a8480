#pragma once
// Take companion files on disk.

#include <QDateTime>
#include <QString>

/// The existing companion file of a take with the suffix `suffix` ("TRE", "csv", "avi"), matched
/// without regard to the suffix's letter case: the take path less its last three characters
/// plus a suffix equal to `suffix` ignoring case. The exact spelling wins when several exist.
/// Empty when none exists.
QString findCompanionFile(const QString& takePath, const QString& suffix);

/// `takePath` when neither it nor any of its companion files exists; otherwise the first of
/// "<base>_2.RAW", "<base>_3.RAW", ... that is free (with its companions), so a new recording
/// never meets an existing file.
QString uniqueTakePath(const QString& takePath);

/// Why `path` cannot be read as a take file, for the user: it does not exist, or it is a folder
/// (or another kind of file) of that name. Empty when it is a regular file.
QString notATakeFileReason(const QString& path);

/// The longest file name (UTF-8 bytes) the common file systems take.
constexpr int kMaxFileNameBytes = 255;
/// Bytes a new take's name leaves free for the numbering that keeps it apart ("_2", "_10_3").
constexpr int kTakeNumberingBytes = 12;

/// A take name or actor name made fit for a file name: NFC; control, format, line- and
/// paragraph-separator characters, path separators and :*?"<>| become "_".
QString cleanTakeNamePart(const QString& text);
/// The file name of a new take: "yyyyMMdd_hhmmss_<name>_<actor>.RAW" ("yyyyMMdd_hhmmss_<actor>.RAW"
/// without a name), its parts cleaned (cleanTakeNamePart), at most kMaxFileNameBytes UTF-8 bytes
/// with kTakeNumberingBytes to spare: a longer name is shortened first, then the actor's, each on a
/// character boundary (never inside a surrogate pair or a combining sequence).
QString newTakeFileName(const QDateTime& when, const QString& name, const QString& actor);
