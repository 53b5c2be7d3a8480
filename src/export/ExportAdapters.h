#pragma once
// The three writer families behind the export driver, each owning exactly one writer for the
// driver's whole life. Plain forwarding; threading as the writers they own (open and header calls
// in the GUI thread, samples and close later in the export thread, never overlapping).

#include "export/BVHFileWrite.h"
#include "export/BipedBVHFileWrite.h"
#include "export/FbxWriter.h"

#include <QObject>

#include <memory>
#include <string>

class exportFileToBVH : public QObject
{
    Q_OBJECT
public:
    explicit exportFileToBVH(QObject* parent = nullptr);
    bool open(const std::string& fileName) { return m_writer->open(fileName); }
    void writeHeader(const JointPositionTable& restJoints, const BoneSample& joint, bool first,
                     const double& frameInterval, int frameCount)
    {
        m_writer->writeHeader(restJoints, joint.name, first, frameInterval, frameCount);
    }
    void recordData(BoneSample& sample) { m_writer->recordData(sample); }
    bool close() { return m_writer->close(); }
    void abort() { m_writer->abort(); }
    BVHFileWrite& writer() { return *m_writer; }

protected:
    exportFileToBVH(std::unique_ptr<BVHFileWrite> writer, QObject* parent);

private:
    std::unique_ptr<BVHFileWrite> m_writer;
};

class exportFileToBipedBVH : public exportFileToBVH
{
    Q_OBJECT
public:
    explicit exportFileToBipedBVH(QObject* parent = nullptr);
};

class exportFileToFbx : public QObject
{
    Q_OBJECT
public:
    explicit exportFileToFbx(QObject* parent = nullptr);
    /// The writer format text ("FBX binary", "FBX ascii", ...).
    void setFormat(const std::string& text) { m_writer->setWriterFormat(text); }
    /// Loads the template rig from templatePath() (relative to the current directory) and fits
    /// it to the actor's rest skeleton; with export options other than the defaults, builds the
    /// rig of those options from the rest skeleton instead (no template needed).
    bool open(const JointPositionTable& restJoints);
    void writeHeader(const BoneSample& joint, double duration) { m_writer->prepareAnimation(joint, duration); }
    void recordData(const BoneSample& sample) { m_writer->addBoneKeys(sample); }
    /// Ends the key changes, writes fileName and releases the scene.
    bool close(const std::string& fileName);
    /// Releases the scene without writing anything.
    void abort() { m_writer->cleanup(); }
    fbxWriter& writer() { return *m_writer; }

    /// "." followed by the template's resource path.
    static std::string templatePath();

private:
    std::unique_ptr<fbxWriter> m_writer;
};
