#pragma once
// The seam between the export driver and whatever steps the replayed take (the scene animation
// manager's export pass). Header-only, so the take replay code can implement ExportSource without
// linking the export library.
//
// Call order for one export (driven by exportData):
//   GUI thread:    setExportFrameRate, exportAnimationData (which opens the sink's output and
//                  announces the 54 joints through ExportSink::writeHeader; see exportJointOrder),
//   export thread: exportFrameAtTime once per step (the Hips sample first, then the 53 bones in
//                  the order of the header calls, each through ExportSink::recordData).
// An implementation must sample read-only in exportFrameAtTime: it runs in the export thread while
// the GUI thread may pose the same take.

#include "solver/BoneLengths.h"
#include "export/BoneSample.h"

#include <string>

/// Receives the export pass's calls (implemented by exportData).
class ExportSink
{
public:
    virtual ~ExportSink() = default;
    /// Opens the output for the replayed actor whose 66 rest joints are given; false on failure.
    virtual bool openOutput(const JointPositionTable& restJoints) = 0;
    /// One header call per joint, the joint sample carrying only the joint's name.
    virtual void writeHeader(const JointPositionTable& restJoints, const BoneSample& joint, bool first,
                             const double& frameInterval, int frameCount, double duration) = 0;
    /// One sample; the writers may change it in place.
    virtual void recordData(BoneSample& sample) = 0;
};

/// The export pass over one replayed take.
class ExportSource
{
public:
    virtual ~ExportSource() = default;
    /// Export step = 1 / rate, 0 when |rate| < 0.001.
    virtual void setExportFrameRate(double rate) = 0;
    virtual double exportStep() const = 0;
    /// Stores [begin, end] (seconds) and, when a replayed take is current, opens the sink's output
    /// and makes the 54 header calls with the given frame count. Returns false when there is no
    /// replayed take (then the sink is not touched) or when the output could not be opened.
    virtual bool exportAnimationData(double begin, double end, int frameCount, ExportSink& sink) = 0;
    /// One step at take time t: the "Hips" sample, then one sample per bone. On the first step
    /// every rotation is the identity and the Hips position is the actor's reference position.
    virtual void exportFrameAtTime(double t, bool first, ExportSink& sink) = 0;
};
