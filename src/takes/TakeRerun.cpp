/*
 * Rebuilds the solver states of a recorded take, or fetches them from the amendment file beside
 * it. A rerun puts a fresh solver into the header's start state, feeds it the frames in order and
 * saves its state after each one. loadOrRerun() tries the file first and falls back to the rerun,
 * whose result it stores for the next opening. In both cases the list is one longer than the
 * frames: entry 0 is the start, entry i + 1 follows frame i.
 */
#include "takes/TakeRerun.h"

#include "actor/ActorSegments.h"
#include "core/tables/ResourcePaths.h"
#include "solver/BodyPoseSolver.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMembers.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace takererun {

namespace {

constexpr int kLeftToe = 22;
constexpr int kRightToe = 18;

template <typename T>
T valueAt(const std::vector<T>& m, int entry)
{
    // An entry the frame does not hold gives the type's zero value, so short member lists need no
    // check by the caller. A negative entry becomes a huge index and ends up there too.
    return std::size_t(entry) < m.size() ? m[std::size_t(entry)] : T();
}

}  // namespace

std::vector<SegmentDefinition> segmentInputs(const KeyFrameData& k, const SegmentTableBlock& table)
{
    float rows[kSolverSegmentCount][4];
    for (int s = 0; s < kSolverSegmentCount; ++s)
        for (int c = 0; c < 4; ++c)
            rows[s][c] = table.at(s, c);
    std::vector<SegmentDefinition> in;
    // Creates the definitions that the loops below index without a check, so it has to run first.
    loadSegmentDefinitions(in, rows);
    for (int s = 0; s < kSolverSegmentCount; ++s)
        in[std::size_t(s)].orientation = memberQuat(k.member0, s, kIdentityQuat);
    // Sensor data is stored by sensor number and moved to its segment through kSensorSegment. A
    // segment without a sensor keeps what loadSegmentDefinitions gave it.
    for (int sensor = 0; sensor < 17; ++sensor) {
        SegmentDefinition& d = in[std::size_t(kSensorSegment[sensor])];
        d.rawOrientation = memberQuat(k.member14, sensor, kIdentityQuat);
        d.accel = memberVec3(k.member16, sensor);
        d.linearAccel = memberVec3(k.member17, sensor);
        d.mag = memberVec3(k.member18, sensor);
        d.gyro = memberVec3(k.member19, sensor);
        d.inverseMounting = memberQuat(k.member20, sensor, kIdentityQuat);
    }
    // Foot reports: entry 0 the left foot (its toe, segment 22), entry 1 the right (segment 18).
    for (int side = 0; side < 2; ++side) {
        SegmentDefinition& d = in[std::size_t(side == 0 ? kLeftToe : kRightToe)];
        d.footReport = memberVec3(k.member5, side);
        d.status = valueAt(k.member7, side);
        d.footCondition = valueAt(k.member8, side);
        d.footPhase = valueAt(k.member9, side);
        d.footReportA = memberVec3(k.member10, side);
        d.footReportB = memberVec3(k.member11, side);
        d.footValueA = valueAt(k.member12, side);
        d.footValueB = valueAt(k.member13, side);
    }
    return in;
}

void restJoints(const TakeFileHeader& header, JointPositionTable& out)
{
    buildJointPositions(header.boneLengths, out);
    const float legLength = hipHeight(header.boneLengths);
    // Tests the built table as well as the hip height, since the lengths come from a file and may
    // be NaN, zero or negative. Either failure replaces the whole table, never single joints.
    if (!isValidJointTable(out) || !std::isfinite(legLength) || legLength <= 0.0f)
        initDefaultJointPositions(out);
}

bool rerun(const TakeContents& take, std::vector<SolverStateRecord>& states, QString* error)
{
    states.clear();
    const TakeFileHeader& h = take.header;
    auto solver = std::make_unique<BodyPoseSolver>();
    // The geometry step measures the trunk and shoulders on the actor's rest table.
    JointPositionTable joints;
    restJoints(h, joints);
    setRestMeasures(*solver, joints);
    // A refusal leaves `states` empty, as it was cleared above and nothing is added before this
    // point.
    if (!solver->loadBasicData(h.basicDataFloats, h.basicDataBools)) {
        if (error)
            *error = QStringLiteral("the stored solver state is refused: %1")
                         .arg(QString::fromStdString(solver->loadError()));
        return false;
    }
    solver->setDerivation(h.derivation);
    SolverStateRecord first;
    // The start entry is copied from the header, not saved from the solver; its pelvis offset
    // keeps the default, as no frame has been solved yet.
    first.floats = h.basicDataFloats;
    first.bools = h.basicDataBools;
    first.derivation = h.derivation;
    states.reserve(take.frames.size() + 1);
    states.push_back(std::move(first));
    // The solver's four stored take values come back from row 23, bit for bit.
    for (int c = 0; c < 4; ++c)
        std::memcpy(&solver->storedTakeValues[std::size_t(c)], &h.segmentTable.values[std::size_t(23 * 4 + c)],
                    sizeof(uint32_t));
    solver->setReplayMode();

    const std::array<float, 3> ref = h.segmentTable.rootReference();
    std::vector<boneOutput> outputs;
    // One solver serves the whole loop and its state is saved after each frame, so frames must not
    // be skipped, reordered or split between solvers.
    for (const KeyFrameData& frame : take.frames) {
        solver->recalculate(segmentInputs(frame, h.segmentTable), outputs);
        SolverStateRecord r;
        solver->saveBasicData(r.floats, r.bools);
        solver->getDerivation(r.derivation);
        for (const boneOutput& b : outputs) {
            // Stored relative to the take's root reference: a pelvis at 1.02 with a reference of
            // 1.00 gives 0.02 on that axis. If no output has this name, the offset keeps its
            // default.
            if (b.name == "pelvis") {
                r.pelvisOffset = {b.position[0] - ref[0], b.position[1] - ref[1], b.position[2] - ref[2]};
                break;
            }
        }
        states.push_back(std::move(r));
    }
    return true;
}

bool loadOrRerun(const QString& takePath, const TakeContents& take, std::vector<SolverStateRecord>& states,
                 bool* fromCache, QString* error)
{
    if (fromCache)
        *fromCache = false;
    // Size and duration tie the amendment file to this state of the take; a take whose size has
    // changed no longer matches and is run again.
    const uint64_t takeSize = uint64_t(QFileInfo(takePath).size());
    QString tre = findCompanionFile(takePath, QString::fromStdString(AmendmentFileSuffix));
    // The entry count is checked here because TreFile knows nothing of the frames: 100 frames need
    // 101 entries. A list rejected by this test is cleared again by rerun().
    if (!tre.isEmpty() && TreFile::read(tre, takeSize, take.duration, states) &&
        states.size() == take.frames.size() + 1) {
        if (fromCache)
            *fromCache = true;
        return true;
    }
    if (!rerun(take, states, error))
        return false;
    // A file that was found but did not match is overwritten where it lies; the default path is
    // used only when there was none.
    if (tre.isEmpty())
        tre = companionFilePath(takePath, QString::fromStdString(AmendmentFileSuffix));
    QString writeError;
    // The states are valid even if they could not be stored, so the result stays true while
    // `error` is set. Callers must judge success by the return value, not by an empty error.
    if (!TreFile::write(tre, takeSize, take.duration, states, &writeError) && error)
        *error = writeError;
    return true;
}

}  // namespace takererun
