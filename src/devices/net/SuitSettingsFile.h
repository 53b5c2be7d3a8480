#pragma once
// The per-suit settings file Resources/w9suitmgr.json: one JSON object per suit with every
// SuitConfigRecord field under its name (format in docs/suit-settings.md). Pure functions on
// bytes; w9SuitMgr does the file handling.
//
// Reading checks each suit entry on its own: a bad entry is skipped, the others load; repairable
// members (calibration values, glove lists) are repaired. A file that is not JSON to its end (cut
// short, or damaged further on) gives the suits of the entries before the damage. Every skip and
// repair is reported as one problem line. Writing applies the same repairs, so what is written
// always reads back, and floats read back bit for bit.

#include "devices/net/SuitConfigRecord.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <map>

namespace suitsettings {

constexpr int FileVersion = 1;

using RecordMap = std::map<std::uint32_t, SuitConfigRecord>;

struct ParseResult
{
    // False when the bytes are not a suit settings file this program reads (not JSON, wrong root,
    // missing or newer version, no suit list): nothing loads.
    bool usable = false;
    RecordMap records;
    QStringList problems;
    int entriesRead = 0;  // suit entries loaded (a later entry of a suit replaces an earlier one)
};

// How many suit entries the bytes name ("suitNumber" members), whether or not they can be read:
// what a damaged file held.
int suitEntriesNamed(const QByteArray& bytes);

// Parses the file's bytes. Each loaded suit's calibration values are completed with the
// identity pair under every rig bone name that has none.
ParseResult parse(const QByteArray& bytes);

// The file's bytes for the records, suits in ascending suit number, calibration values in
// ascending bone name. problems (optional) receives a line per value that had to be repaired.
QByteArray serialize(const RecordMap& records, QStringList* problems = nullptr);

}  // namespace suitsettings
