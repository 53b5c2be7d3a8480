#pragma once
// Reading the versions the download page lists. A version is written in the page as a span of
// exactly six characters, a prefix character then "major.minor.patch" ("<span>V2.1.0</span>").
// Pure functions; any thread.

#include <QString>

#include <cstdint>
#include <vector>

/// The packed versions of the page, in page order. A window of 19 characters at i matches when it
/// begins with "<span>" and ends with "</span>"; the five characters after the prefix character
/// are split at "."; exactly three parts, each a number 0..255 (a part that is no number counts
/// as 0) give a version, anything else is dropped. After a match the scan moves on by 19.
std::vector<uint32_t> scanPageVersions(const QString& page);

/// The result the update check reports for a page: found (a version newer than `own`) with that
/// version; or not found with 1 (versions listed, none newer) or 0 (no version listed).
struct UpdateScanResult
{
    bool found = false;
    uint32_t value = 0;
};
UpdateScanResult evaluatePage(const QString& page, uint32_t own);
