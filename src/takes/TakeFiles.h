#pragma once
// Take companion files on disk.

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
