#pragma once
// Re-running a take through a solver of its own (the take reader's work when a take is opened):
// the stored start state is loaded, every frame's 23 segment inputs are rebuilt from the frame
// and re-solved, and the solver state after each frame is kept. The list goes to the replay actor
// and into the take's frame-amendment file ("TRE"), which later openings read instead of
// re-running. Runs in the caller's thread; touches no shared state.

#include "solver/BoneLengths.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TreFile.h"

#include <QString>

#include <vector>

namespace takererun {

/// The 23 solver inputs of one recorded frame with the take's segment table (rows 0..22).
std::vector<SegmentDefinition> segmentInputs(const KeyFrameData& frame, const SegmentTableBlock& table);

/// The rest table of the take's actor, built from the header's bone lengths; lengths that give no
/// usable skeleton give the default table. The replay actor and every re-run use this table.
void restJoints(const TakeFileHeader& header, JointPositionTable& out);

/// Re-runs the take: `states` gets the loaded start state first, then one state per frame.
/// False (with `error`) when the stored start state is refused by the solver; states then holds
/// nothing.
bool rerun(const TakeContents& take, std::vector<SolverStateRecord>& states, QString* error = nullptr);

/// The states of a take at `takePath`: from its frame-amendment file when that belongs to this
/// take (same file size and duration, one entry per frame plus one), else re-run and written to
/// the file (through a temporary file; a failed write is only reported in `error`).
/// `fromCache` says which.
bool loadOrRerun(const QString& takePath, const TakeContents& take, std::vector<SolverStateRecord>& states,
                 bool* fromCache = nullptr, QString* error = nullptr);

}  // namespace takererun
