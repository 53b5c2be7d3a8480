#pragma once
// FBX writer of the export: loads the template rig, keys the local rotation curves of its 54
// joints (Euler XYZ degrees, unwrapped) and the local translation of "Hips" (centimetres, y up),
// and writes the scene with the writer format whose description contains the chosen type text.
// Export options other than the defaults replace the template by a rig built for them (see
// buildFbxExportRig): another naming, metres, Z up.
//
// Driven only by exportFileToFbx: setWriterFormat, importTemplate, prepareAnimation per joint
// (GUI thread), addBoneKeys per sample and endModify / exportScene / cleanup (export thread, after
// the header calls). The calls never overlap; no lock.

#include "solver/BoneLengths.h"
#include "export/BoneSample.h"
#include "export/ExportOptions.h"
#include "platform/fbx/fbxio.h"
#include "platform/fbx/fbxscene.h"

#include <QObject>
#include <osg/Quat>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <string>

class fbxWriter : public QObject
{
    Q_OBJECT

public:
    explicit fbxWriter(QObject* parent = nullptr);
    ~fbxWriter() override;

    void setWriterFormat(const std::string& text) { m_writerFormat = text; }
    const std::string& writerFormat() const { return m_writerFormat; }
    /// True when the chosen format can be written here; otherwise error gets the reason (in the
    /// user's language).
    bool canWriteFormat(QString* error) const;
    /// The name a user reads for a writer format description ("FBX binary (*.fbx)"), in the
    /// user's language; an unknown description is returned as it is.
    static QString formatName(const std::string& description);

    /// The export's frame rate, declared in the file (time mode, or a custom rate where no
    /// standard mode fits). 0: the template's.
    void setFrameRate(double fps) { m_frameRate = fps; }
    double frameRate() const { return m_frameRate; }

    /// Naming, unit and up axis of the next file (set before the rig is loaded or built).
    void setOptions(const ExportOptions& options) { m_options = options; }
    const ExportOptions& options() const { return m_options; }

    /// Reads the template scene; false (and errorText) when it cannot be read.
    bool importTemplate(const std::string& path);
    /// Moves the template's joints to the actor's rest skeleton (66 joints, metres, z up), so the
    /// file carries the same skeleton as a BVH of the take. Returns how many joints were set.
    int fitRestSkeleton(const JointPositionTable& restJoints);
    /// Builds the rig of the options from the actor's rest skeleton instead of the template.
    void buildRig(const JointPositionTable& restJoints);
    /// Header call for one joint: finds its node, prepares its curves and keys time 0.
    void prepareAnimation(const BoneSample& joint, double duration);
    /// Keys one sample; samples of joints without curves are skipped.
    void addBoneKeys(const BoneSample& sample);
    void endModify();
    /// Writes the scene; false (and errorText) on failure, the scene then released.
    /// finishScene, then writeScene.
    bool exportScene(const std::string& fileName);
    /// Readies the keyed scene for writing: segment nodes' rotation settings off, the stack's span
    /// over every key, the frame rate declared.
    void finishScene();
    /// Writes the scene as it is; false (and errorText) on failure, the scene then released.
    bool writeScene(const std::string& fileName);
    /// Releases the scene, the nodes and curves maps.
    void cleanup();

    /// The first node of that exact name in breadth-first order from start (included), or null.
    static fbx::Node* findNode(fbx::Node* start, const std::string& name);

    bool hasScene() const { return m_fbxScene != nullptr; }
    const fbx::Scene* scene() const { return m_fbxScene.get(); }
    fbx::Scene* scene() { return m_fbxScene.get(); }
    int jointsWithCurves() const { return static_cast<int>(m_rotationCurves.size()); }
    const std::string& errorText() const { return m_error; }

signals:
    /// The written file's name without its folder, after a successful write.
    void sendFileName(QString name);

private:
    using CurveTriple = std::array<fbx::AnimCurve*, 3>;
    /// The Hips position (metres, z up) in the file's unit and axes.
    std::array<float, 3> fileTranslation(const osg::Vec3f& p) const;
    /// The node of the segment (0-22) whose rotation settings are switched off at the end.
    std::string segmentNodeName(int segment) const;
    /// Moves an animated node's pre-rotation into its own rotation (see prepareAnimation).
    void turnIntoRotation(fbx::Node* node);

    std::unique_ptr<fbx::Scene> m_fbxScene;
    std::string m_writerFormat;
    ExportOptions m_options;
    std::map<std::string, fbx::Node*> m_nodes;
    std::map<std::string, CurveTriple> m_rotationCurves;
    CurveTriple m_hipsTranslationCurves{{nullptr, nullptr, nullptr}};
    fbx::AnimStack* m_stack = nullptr;
    fbx::Node* m_turnedNode = nullptr;        // the node whose pre-rotation went into its rotation
    fbx::AnimCurve* m_turnedCurve = nullptr;  // its X rotation curve: keys turned by m_turn
    osg::Quat m_turn;
    fbx::IOSettings m_ioSettings;
    double m_duration = 0.0;
    double m_lastKeyTime = 0.0;
    double m_frameRate = 0.0;
    std::string m_error;
};
