#pragma once
// Biovision BVH writer: the actor's rest skeleton as the HIERARCHY (ROOT Hips, 52 joints, 13 End
// Sites, centimetres, y up) and one MOTION line per exported step (root position, then Z X Y
// Euler angles per joint). Lines end in CR LF; the file has no final line break. The export
// options may name the joints by another skeleton naming, write metres and keep our Z up.
//
// Driven by the export driver: open, writeHeader once per joint name (the header is written when
// the 66th record is built), recordData once per sample, close (or abort). open and the header
// calls run in the GUI thread, the samples and close in the export thread afterwards; the calls
// never overlap, so the writer has no lock. A writer destroyed with its file open deletes it.

#include "solver/BoneLengths.h"
#include "core/QuatConvert.h"
#include "export/BoneSample.h"
#include "export/ExportOptions.h"
#include "platform/ReplacingFile.h"

#include <osg/Vec3f>

#include <cstdio>
#include <string>
#include <vector>

/// One ROOT, JOINT or End Site block of the file.
struct BvhJointNode
{
    std::string name;          // bone name; for an End Site a nub name that is never written
    std::string displayName;   // JOINT text when not the name (another naming, the biped's)
    int level = 0;             // tabs before the block's keyword line
    bool isRoot = false;
    bool isEndSite = false;
    int channelCount = 3;      // 6 for the root
    osg::Vec3f offset{0.f, 0.f, 0.f};   // centimetres, y up
    int closeCount = 0;        // End Sites: "}" lines after the OFFSET line
    std::string rotationChannels;
};

class BVHFileWrite
{
public:
    BVHFileWrite();
    virtual ~BVHFileWrite();
    BVHFileWrite(const BVHFileWrite&) = delete;
    BVHFileWrite& operator=(const BVHFileWrite&) = delete;

    /// Opens a temporary file beside fileName; false when it cannot be created (errorText says
    /// why). Every later call writes nothing while no file is open. An existing fileName is left
    /// untouched until close() succeeds.
    bool open(const std::string& fileName);
    /// Builds the record(s) of one bone from the 66 rest joints (metres, z up); a name outside the
    /// skeleton adds nothing. The call that brings the records to 66 writes the header.
    void writeHeader(const JointPositionTable& restJoints, const std::string& boneName, bool first,
                     const double& frameInterval, int frameCount);
    /// One sample: "Hips" sets the root position, "Spine" starts a motion line, every other bone
    /// appends its three angles. The sample's rotation (and a Hips position) is changed in place.
    void recordData(BoneSample& sample);
    /// Closes the temporary file and, when every write succeeded, renames it to the file name
    /// (replacing an earlier file); false when a write failed (errorText says why; the temporary
    /// file is deleted and an earlier file kept). Nothing open: true.
    bool close();
    /// Closes and deletes the temporary file (cancelled or failed export); an earlier file of the
    /// name stays as it was.
    void abort();
    /// The temporary file being written (empty when none is open).
    const std::string& temporaryFileName() const { return m_file.temporaryName(); }

    /// Naming, unit and up axis of the next file (set before open; the defaults write the file as
    /// it has always been written).
    void setOptions(const ExportOptions& options) { m_options = options; }
    const ExportOptions& options() const { return m_options; }

    /// 0..5 = XYZ, XZY, YXZ, YZX, ZXY, ZYX; other values leave the order unchanged.
    void setRotationOrder(int order);
    bool isOpen() const { return m_file.isOpen(); }
    bool headerWritten() const { return m_headerWritten; }
    int motionLineCount() const { return m_motionLines; }
    const std::string& errorText() const { return m_error; }
    const std::string& fileName() const { return m_fileName; }

protected:
    /// The text of a JOINT line.
    virtual const std::string& jointText(const BvhJointNode& node) const
    {
        return node.displayName.empty() ? node.name : node.displayName;
    }
    /// Turns a sample's (already axis-swapped) rotation before it is converted.
    virtual void adjustRotation(BoneSample& sample) { (void)sample; }
    /// Sets a new record's display name.
    virtual void nameRecord(BvhJointNode& node) const { (void)node; }

private:
    void writeHierarchy(const double& frameInterval, int frameCount);
    void flushBuffer();
    /// A vector of ours (z up) in the file's axes and unit.
    osg::Vec3f toFile(const osg::Vec3f& v) const;

    ReplacingFile m_file;
    std::vector<BvhJointNode> joints;
    std::string headerText;
    std::string m_fileName;
    ExportOptions m_options;
    int rotationOrder = 4;
    std::string rotationChannels;
    QuatConvert m_converter;
    float rootPosition[3] = {0.f, 0.f, 0.f};
    std::string m_buffer;        // motion text waiting to be written
    bool m_headerWritten = false;
    int m_motionLines = 0;
    std::string m_error;
};
