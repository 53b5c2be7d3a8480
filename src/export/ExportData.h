#pragma once
// The export driver: holds the export target (type 0..8 and path), owns one adapter per writer
// family and runs the export loop that steps the export source through the time range.
//
// Threads: the owner moves the driver to its export thread. setExportSource, setExportTarget,
// startExport and cancelExport are called from the GUI thread; startExport opens the output and
// makes the header calls there (through the source), then queues onExportData, which runs in the
// driver's thread and calls the source's exportFrameAtTime and, through it, recordData, then closes
// the output. The GUI thread touches the writers only while no loop runs (m_isExporting clear);
// cancel only sets an atomic flag that the loop reads before every step; the loop itself closes
// (or, on cancel, deletes) the output. Stop and join the export thread before destroying the
// driver or the source.

#include "export/C3dWriter.h"
#include "export/ExportAdapters.h"
#include "export/ExportOptions.h"
#include "export/ExportSkeleton.h"
#include "export/ExportSource.h"
#include "export/GltfWriter.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <string>

/// Export types 0..10 (0 BVH, 1 biped BVH, 2..7 FBX variants, 8 C3D, 9 glTF binary .glb, 10 glTF
/// .gltf with its .bin), the dialog's type order.
extern const std::array<std::string, 11>& exportTypeNames;
/// The file name ending of an export type (".bvh", "_biped.bvh", ".fbx", ".c3d", ".glb", ".gltf").
QString exportFileEnding(int exportType);

class exportData : public QObject, public ExportSink
{
    Q_OBJECT

public:
    explicit exportData(QObject* parent = nullptr);
    ~exportData() override;

    /// The export pass to run (not owned; outlives every export).
    void setExportSource(ExportSource* source) { m_source = source; }
    void setExportTarget(const int& type, const std::string& path);
    int exportType() const { return m_exportType; }
    const std::string& fileName() const { return m_fileName; }
    /// Naming, unit and up axis of the next export (GUI thread; ignored while one runs). The BVH
    /// and FBX writers take all three, the biped BVH none.
    void setExportOptions(const ExportOptions& options);
    const ExportOptions& exportOptions() const { return m_options; }
    /// The name of the exported take: the glTF animation's name (empty: the file's base name).
    void setTakeName(const std::string& name) { m_takeName = name; }
    /// The wall-clock instant (ms since 1970 UTC) of the exported take's first frame, carried by the
    /// formats that have a place for it (glTF: the animation's extras); negative: none.
    void setTakeStart(int64_t utcMs, double timecodeRate)
    {
        m_takeStartUtcMs = utcMs;
        m_timecodeRate = timecodeRate;
    }

    /// Starts an export of [begin, end] seconds at frameRate: opens the output, announces the
    /// joints and queues the export loop. False, with error, when the export cannot start (no
    /// replayed take, no writer for the type, output cannot be opened, bad rate, one running);
    /// nothing is left on disk then.
    bool startExport(double begin, double end, double frameRate, QString* error = nullptr);
    /// Stops the running export; the loop deletes the output and reports a cancel. With no export
    /// running it does nothing and returns false (a finished export's file is kept).
    bool cancelExport();
    bool isExporting() const { return m_isExporting.load(); }
    /// Steps of the running (or last) export; the BVH "Frames:" value.
    int frameCount() const { return m_frameCount; }

    // ExportSink: the export pass's calls, dispatched by type.
    bool openOutput(const JointPositionTable& restJoints) override;
    void writeHeader(const JointPositionTable& restJoints, const BoneSample& joint, bool first,
                     const double& frameInterval, int frameCount, double duration) override;
    void recordData(BoneSample& sample) override;
    /// Closes the output (FBX: writes the file); false with error when the output is incomplete.
    bool closeFile(QString* error = nullptr);

    exportFileToBVH& bvhExport() { return *m_bvhExport; }
    exportFileToBipedBVH& bipedExport() { return *m_bipedExport; }
    exportFileToFbx& fbxExport() { return *m_fbxExport; }

public slots:
    /// The export loop (driver's thread); times in seconds, step = 1 / frame rate.
    void onExportData(double begin, const double& end, const double& step);

signals:
    /// Progress of the running export, 0..100, never decreasing; 100 only once the file is
    /// complete. 0 after a failed or cancelled export.
    void onSendProgressBarValue(int percent);
    /// Every export that started ends with exactly one of these: ok, or the error to show.
    void sigExportFinished(bool ok, QString message);

private:
    bool isBvhType() const { return m_exportType == 0 || m_exportType == 1; }
    bool isFbxType() const { return m_exportType >= 2 && m_exportType <= 7; }
    bool isC3dType() const { return m_exportType == 8; }
    bool isGltfType() const { return m_exportType == 9 || m_exportType == 10; }
    /// C3D and glTF: the writers that take whole poses.
    bool isPoseType() const { return isC3dType() || isGltfType(); }
    void beginPoseOutput(const JointPositionTable& restJoints, const double& frameInterval, int frameCount);
    void writePose(const ExportPose& pose);
    bool closePoseOutput(QString* reason);
    exportFileToBVH* bvhAdapter();
    void abortOutput();
    void finish(bool ok, const QString& message);

    std::atomic<bool> m_isExporting{false};
    std::atomic<bool> m_cancelRequested{false};
    std::string m_fileName;
    int m_exportType = 0;
    ExportOptions m_options;
    exportFileToFbx* m_fbxExport;
    exportFileToBVH* m_bvhExport;
    exportFileToBipedBVH* m_bipedExport;
    C3dWriter m_c3d;
    GltfWriter m_gltf;
    ExportPoseCollector m_poses;
    std::string m_takeName;
    int64_t m_takeStartUtcMs = -1;
    double m_timecodeRate = 100.0;
    double m_rangeStartS = 0.0;
    ExportSource* m_source = nullptr;
    bool m_outputOpen = false;
    int m_frameCount = 0;
    QString m_error;
};
