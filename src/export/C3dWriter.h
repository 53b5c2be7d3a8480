#pragma once
// C3D writer: one labelled 3D point per joint centre of the exported skeleton, in millimetres in
// our frame (z up), floating-point storage (POINT:SCALE negative), Intel byte order, no analog
// channels. Layout: the 512-byte header block, the parameter blocks (groups POINT, ANALOG, TRIAL,
// MANUFACTURER) and the frames, each point as X, Y, Z and the residual word.
//
// Driven by the export driver like the BVH writer: open (a temporary file beside the target),
// begin once the rest skeleton and rate are known (writes header and parameters), one addFrame per
// exported step, close (renames over the target when every promised frame was written) or abort.
// The calls never overlap; no lock.
//
// A scene of several actors: every actor's 53 points in each frame, labelled "<actor>:<joint>";
// an actor's points are marked invalid (residual -1, coordinates 0) in the frames outside the time
// it was recorded (a gap).

#include "core/tables/SkeletonNamings.h"
#include "export/ExportSkeleton.h"
#include "platform/ReplacingFile.h"

#include <string>
#include <vector>

class C3dWriter
{
public:
    /// Opens a temporary file beside fileName; false (errorText says why) when it cannot be made.
    bool open(const std::string& fileName);
    /// Writes header and parameters for `frameCount` frames of the 53 joint centres at `rate`
    /// frames per second, labelled by `naming`.
    void begin(const JointPositionTable& rest, SkeletonNaming naming, double rate, int frameCount);
    /// One actor of a scene: its rest skeleton and its name, the labels' prefix.
    struct SceneActor
    {
        JointPositionTable rest;
        std::string name;
    };
    /// Writes header and parameters for a scene of these actors (points of actor 0, then 1, ...).
    void beginScene(const std::vector<SceneActor>& actors, SkeletonNaming naming, double rate, int frameCount);
    /// One frame: the joint centres of the pose.
    void addFrame(const ExportPose& pose);
    /// One frame of a scene: each actor's pose, and whether it was recorded at that time (false: a gap).
    void addSceneFrame(const std::vector<ExportPose>& poses, const std::vector<bool>& recorded);
    /// Renames the complete file over the target; false (errorText) when a write failed or the
    /// frame count differs from the one promised (the temporary file is deleted).
    bool close();
    void abort();

    bool isOpen() const { return m_out.isOpen(); }
    int framesWritten() const { return m_frames; }
    const std::string& errorText() const { return m_error; }

    /// The parameter section (whole 512-byte blocks, first byte of block 2 onwards) for the labels,
    /// rate and frame count given (labels beyond 255 in LABELS2, LABELS3, ...); exposed for tests.
    static std::vector<unsigned char> parameterSection(const std::vector<std::string>& labels, float rate,
                                                       int frameCount, int dataStart);

private:
    void flushFrames();
    void writeHeader(const std::vector<std::string>& labels, double rate, int frameCount);
    void addPoints(const ExportPose& pose, const ExportBoneChain& chain, bool valid, unsigned char*& out);

    ReplacingFile m_out;
    std::vector<ExportBoneChain> m_chains;   // one per actor
    ExportJointCentres m_centres{};
    std::vector<unsigned char> m_pending;   // frames not yet handed to the file, written in batches
    int m_expected = 0;
    int m_frames = 0;
    std::string m_error;
};
