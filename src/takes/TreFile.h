#pragma once
// The frame-amendment file ("TRE") beside a take: the solver states of a re-run take, so a take
// opened again need not be re-run. Layout in docs/take-file.md. Used by the take reader's thread.

#include "solver/SegmentRecords.h"

#include <QString>

#include <array>

#include <cstdint>
#include <vector>

/// One solver state: the two vectors of a ConvertBasicDataBlock and the support flags, with the
/// re-solved pelvis position less the take's root reference (zero for the start state).
struct SolverStateRecord
{
    std::vector<float> floats;
    std::vector<bool> bools;
    ifDerivation derivation;
    std::array<float, 3> pelvisOffset{};
};

class TreFile
{
public:
    /// Writes the file whole (through a temporary file renamed at the end, so a failed write
    /// leaves any previous file untouched). `takeSize` and `takeDuration` identify the take.
    static bool write(const QString& path, uint64_t takeSize, double takeDuration,
                      const std::vector<SolverStateRecord>& entries, QString* error = nullptr);
    /// Reads the file when it belongs to the take of that size and duration. False with `error`
    /// when it is missing, foreign, stale or damaged; `entries` is then empty.
    static bool read(const QString& path, uint64_t takeSize, double takeDuration,
                     std::vector<SolverStateRecord>& entries, QString* error = nullptr);
    /// Checks the file as read() does, reading only each entry's counts: `offsets` gets the
    /// position of every entry, for readEntry. Empty on failure.
    static bool index(const QString& path, uint64_t takeSize, double takeDuration, std::vector<uint64_t>& offsets,
                      QString* error = nullptr);
    /// Reads the entry at `offset` (from index). False when the file no longer belongs to the
    /// take of that size and duration, or holds no whole entry there.
    static bool readEntry(const QString& path, uint64_t takeSize, double takeDuration, uint64_t offset,
                          SolverStateRecord& entry);
};
