/*
 * Runs one export from its checks to its final signal. startExport validates the request, then
 * lets the source call back into openOutput and writeHeader, and queues onExportData; that loop
 * asks the source for one step at a time, which comes back through recordData, and ends in
 * closeFile or abortOutput. The export type picks the writer at every stage: BVH and FBX take
 * single joint samples, while C3D and glTF get whole poses gathered by m_poses. m_frameCount is
 * fixed before the output opens and is the number the loop and the completeness checks go by.
 */
#include "export/ExportData.h"

#include "core/GlobalContext.h"
#include "core/tables/ExportNames.h"
#include "export/ExportJoints.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

const std::array<std::string, 11>& exportTypeNames = ExportFormatNames;

// Types 2 to 7 share the default, and so does a number outside the table; startExport is what
// refuses such a type.
QString exportFileEnding(int exportType)
{
    switch (exportType) {
    case 0:
        return QStringLiteral(".bvh");
    case 1:
        return QStringLiteral("_biped.bvh");
    case 8:
        return QStringLiteral(".c3d");
    case 9:
        return QStringLiteral(".glb");
    case 10:
        return QStringLiteral(".gltf");
    default:
        return QStringLiteral(".fbx");
    }
}

// The adapters are children of the driver, so moveToThread takes them along and they are deleted
// with it.
exportData::exportData(QObject* parent)
    : QObject(parent),
      m_fbxExport(new exportFileToFbx(this)),
      m_bvhExport(new exportFileToBVH(this)),
      m_bipedExport(new exportFileToBipedBVH(this))
{
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        ctx->setExportFileToFbx(m_fbxExport);
}

exportData::~exportData()
{
    // A loop still running here is the owner's fault (join the thread first); never leave a
    // half-written file behind.
    if (m_outputOpen)
        abortOutput();
    // Unregisters only its own adapter, so one that another driver has registered since stays in
    // place.
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        if (ctx->getExportFileToFbx() == m_fbxExport)
            ctx->setExportFileToFbx(nullptr);
}

void exportData::setExportTarget(const int& type, const std::string& path)
{
    // The type and path stay fixed during an export because each stage dispatches on them again; a
    // change midway would send samples to a writer that was never opened.
    if (m_isExporting)
        return;
    m_exportType = type;
    m_fileName = path;
    // An FBX type is 2 to 7, which keeps the index inside the table; other values are stored
    // unchecked here.
    if (isFbxType())
        m_fbxExport->setFormat(exportTypeNames[static_cast<size_t>(type)]);
}

void exportData::setExportOptions(const ExportOptions& options)
{
    if (m_isExporting)
        return;
    m_options = options;
}

// Null for a type that is not BVH, so callers use the result both as the type test and as the
// writer to call.
exportFileToBVH* exportData::bvhAdapter()
{
    if (m_exportType == 0)
        return m_bvhExport;
    if (m_exportType == 1)
        return m_bipedExport;
    return nullptr;
}

// Works in two stages: up to m_isExporting = true a refusal has no output to undo, after it each
// failure has to call abortOutput and clear the flag before returning.
bool exportData::startExport(double begin, double end, double frameRate, QString* error)
{
    auto refuse = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (m_isExporting)
        return refuse(tr("已有导出正在进行。"));
    m_rangeStartS = begin;
    if (!m_source)
        return refuse(tr("没有可导出的回放录制文件。"));
    if (!isBvhType() && !isFbxType() && !isPoseType()) {
        const QString name = m_exportType >= 0 && m_exportType < static_cast<int>(exportTypeNames.size())
                                 ? QString::fromStdString(exportTypeNames[static_cast<size_t>(m_exportType)])
                                 : QString::number(m_exportType);
        return refuse(tr("无法导出“%1”：没有这种格式的写出程序，未写入任何文件。").arg(name));
    }
    if (isFbxType()) {
        QString reason;
        if (!m_fbxExport->writer().canWriteFormat(&reason))
            return refuse(reason);
    }
    if (m_fileName.empty())
        return refuse(tr("未指定导出文件名。"));
    if (isFbxType() || isGltfType()) {
        // The FBX and glTF files are written only at the end: find out now rather than after the whole take.
        const QFileInfo folder(QFileInfo(QString::fromStdString(m_fileName)).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return refuse(tr("导出文件夹“%1”不存在或无法写入。").arg(folder.filePath()));
    }
    // Every file is written beside the target and renamed over it: an existing target that may
    // not be written (read-only, a folder) would be replaced, so it is refused before the work.
    const QFileInfo target(QString::fromStdString(m_fileName));
    if (target.exists()
        && (!target.isFile() || !target.isWritable()
            || !(target.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther))))
        return refuse(tr("导出文件“%1”已存在且无法写入。").arg(target.filePath()));
    // Has to precede the order check: a comparison with NaN is false, so end < begin would let it
    // through.
    if (!std::isfinite(begin) || !std::isfinite(end) || !std::isfinite(frameRate))
        return refuse(tr("导出范围或帧率不是数值。"));
    if (end < begin)
        return refuse(tr("导出范围的结束早于开始。"));
    // The source gets the rate before its step is read back, and the writers get the options
    // before openOutput, where the FBX adapter chooses its rig by them.
    m_source->setExportFrameRate(frameRate);
    m_fbxExport->writer().setFrameRate(frameRate);
    m_bvhExport->writer().setOptions(m_options);
    m_fbxExport->writer().setOptions(m_options);
    const double step = m_source->exportStep();
    // Written as !(step > 0.0) so that NaN is refused as well as zero and negative steps; an
    // infinite step needs the second test.
    if (!(step > 0.0) || !std::isfinite(step))
        return refuse(tr("导出帧率必须大于 0。"));

    m_frameCount = exportStepCount(begin, end, step);
    m_error.clear();
    m_cancelRequested = false;
    m_isExporting = true;
    m_outputOpen = false;
    // The source calls openOutput and writeHeader on this object before returning; openOutput
    // leaves its reason in m_error, and an empty one gets the general message.
    if (!m_source->exportAnimationData(begin, end, m_frameCount, *this)) {
        const QString message = m_error.isEmpty() ? tr("没有可导出的回放录制文件。") : m_error;
        abortOutput();
        m_isExporting = false;
        return refuse(message);
    }
    // writeHeader returns nothing, so an incomplete BVH skeleton shows only here, once the joints
    // have been announced.
    if (isBvhType() && !bvhAdapter()->writer().headerWritten()) {
        abortOutput();
        m_isExporting = false;
        return refuse(tr("录制文件的骨骼不完整，未导出任何内容。"));
    }
    // Queued, so the loop runs in the driver's thread after this call has returned; the times are
    // captured by value because the parameters are gone by then.
    QMetaObject::invokeMethod(
        this, [this, begin, end, step] { onExportData(begin, end, step); }, Qt::QueuedConnection);
    return true;
}

bool exportData::cancelExport()
{
    if (!m_isExporting)
        return false;
    // The loop reads the flag before each step, so a step already under way is finished first.
    m_cancelRequested = true;
    return true;
}

bool exportData::openOutput(const JointPositionTable& restJoints)
{
    bool ok = false;
    if (exportFileToBVH* adapter = bvhAdapter()) {
        ok = adapter->open(m_fileName);
        if (!ok)
            m_error = QString::fromStdString(adapter->writer().errorText());
    } else if (isFbxType()) {
        ok = m_fbxExport->open(restJoints);
        if (!ok)
            m_error = QString::fromStdString(m_fbxExport->writer().errorText());
    } else if (isC3dType()) {
        ok = m_c3d.open(m_fileName);
        if (!ok)
            m_error = QString::fromStdString(m_c3d.errorText());
    } else if (isGltfType()) {
        ok = true;   // written whole at the end
    } else {
        m_error = tr("这种导出类型没有写出程序。");
    }
    // Drops whatever pose data an earlier export left in the collector.
    m_poses.reset();
    m_outputOpen = ok;
    return ok;
}

void exportData::writeHeader(const JointPositionTable& restJoints, const BoneSample& joint, bool first,
                             const double& frameInterval, int frameCount, double duration)
{
    // BVH and FBX get a call for each announced joint; the pose formats need one start per file,
    // so they begin at "Hips" and ignore the other joints.
    if (exportFileToBVH* adapter = bvhAdapter())
        adapter->writeHeader(restJoints, joint, first, frameInterval, frameCount);
    else if (isFbxType())
        m_fbxExport->writeHeader(joint, duration);
    else if (isPoseType() && joint.name == "Hips")
        beginPoseOutput(restJoints, frameInterval, frameCount);
}

void exportData::beginPoseOutput(const JointPositionTable& restJoints, const double& frameInterval, int frameCount)
{
    // An interval of 0.01 s gives 100 frames per second; a zero or negative one gives 0 instead of
    // a division by zero.
    const double rate = frameInterval > 0.0 ? 1.0 / frameInterval : 0.0;
    if (isC3dType()) {
        m_c3d.begin(restJoints, m_options.naming, rate, frameCount);
    } else {
        // completeBaseName cuts only the last suffix: "walk.v2.glb" names the animation "walk.v2".
        const std::string name = m_takeName.empty()
                                     ? QFileInfo(QString::fromStdString(m_fileName)).completeBaseName().toStdString()
                                     : m_takeName;
        m_gltf.begin(restJoints, m_options.naming, name, frameCount);
        m_gltf.setTakeStart(m_takeStartUtcMs, m_timecodeRate, m_rangeStartS);
    }
}

void exportData::writePose(const ExportPose& pose)
{
    if (isC3dType())
        m_c3d.addFrame(pose);
    else
        m_gltf.addFrame(pose);
}

bool exportData::closePoseOutput(QString* reason)
{
    // The collector can still hold a last pose; it has to be written before the writer closes or
    // the frames are counted, or the file would come up short.
    if (const ExportPose* last = m_poses.finish())
        writePose(*last);
    bool ok = false;
    if (isC3dType()) {
        ok = m_c3d.close();
        *reason = QString::fromStdString(m_c3d.errorText());
    } else if (m_gltf.frameCount() != m_frameCount) {
        *reason = tr("录制文件给出了 %1 帧，而不是 %2 帧").arg(m_gltf.frameCount()).arg(m_frameCount);
    } else {
        ok = m_gltf.write(m_fileName, m_exportType == 9);
        *reason = QString::fromStdString(m_gltf.errorText());
    }
    // Comes after errorText has been copied, and frees the collected frames on failure too.
    m_gltf.clear();
    return ok;
}

void exportData::recordData(BoneSample& sample)
{
    // Samples arrive joint by joint. For the pose formats add returns null until it has a pose to
    // hand out, so many calls write nothing.
    if (exportFileToBVH* adapter = bvhAdapter())
        adapter->recordData(sample);
    else if (isFbxType())
        m_fbxExport->recordData(sample);
    else if (isPoseType())
        if (const ExportPose* pose = m_poses.add(sample.name, sample.time, sample.rotation, sample.position))
            writePose(*pose);
}

bool exportData::closeFile(QString* error)
{
    // With no output open there is nothing to close, which counts as success; clearing the flag
    // below makes a second call harmless.
    if (!m_outputOpen)
        return true;
    m_outputOpen = false;
    bool ok = true;
    QString reason;
    if (exportFileToBVH* adapter = bvhAdapter()) {
        // The file replaces an earlier one only when complete.
        if (adapter->writer().motionLineCount() != m_frameCount) {
            // The header was given m_frameCount before the first sample, so with 300 promised and
            // 299 motion lines the file would contradict itself; aborting keeps the earlier
            // target.
            ok = false;
            reason = tr("录制文件给出了 %1 帧，而不是 %2 帧").arg(adapter->writer().motionLineCount()).arg(m_frameCount);
            adapter->abort();
        } else {
            ok = adapter->close();
            reason = QString::fromStdString(adapter->writer().errorText());
        }
    } else if (isFbxType()) {
        ok = m_fbxExport->close(m_fileName);
        reason = QString::fromStdString(m_fbxExport->writer().errorText());
    } else if (isPoseType()) {
        ok = closePoseOutput(&reason);
    }
    if (!ok && error)
        *error = reason;
    return ok;
}

void exportData::abortOutput()
{
    // Relies on m_exportType being the type the output was opened with. The pose writers and the
    // collector are reset whatever the type.
    if (exportFileToBVH* adapter = bvhAdapter())
        adapter->abort();
    else if (isFbxType())
        m_fbxExport->abort();
    m_c3d.abort();
    m_gltf.clear();
    m_poses.reset();
    m_outputOpen = false;
}

void exportData::finish(bool ok, const QString& message)
{
    if (!ok)
        emit onSendProgressBarValue(0);
    // Cleared before the signal, so a receiver that starts the next export from its slot is not
    // refused as still running.
    m_isExporting = false;
    emit sigExportFinished(ok, message);
}

void exportData::onExportData(double begin, const double& end, const double& step)
{
    m_isExporting = true;
    if (!m_source || !(step > 0.0)) {
        abortOutput();
        finish(false, tr("没有可导出的回放录制文件。"));
        return;
    }
    int lastPercent = -1;
    for (int index = 0;; ++index) {
        if (m_cancelRequested) {
            abortOutput();
            finish(false, tr("导出已取消。"));
            return;
        }
        // Step `index` at begin + index x step: the rest pose first, the last at or before end.
        const double t = exportStepTime(begin, end, step, index);
        m_source->exportFrameAtTime(t, index == 0, *this);
        // With 5 frames the steps give 0, 25, 50, 75 and 100, the last clamped to 99 because 100
        // is kept for a closed file. A single frame gives 0 and avoids dividing by zero; long long
        // keeps index * 100 from overflowing.
        const long long done = m_frameCount > 1 ? static_cast<long long>(index) * 100 / (m_frameCount - 1) : 0;
        const int percent = static_cast<int>(std::clamp(done, 0LL, 99LL));
        if (percent > lastPercent) {
            lastPercent = percent;
            emit onSendProgressBarValue(percent);
        }
        // Tested after the step, so at least one frame is exported even for an empty range, and
        // success is reported only once closeFile has accepted the output.
        if (index + 1 >= m_frameCount) {
            QString error;
            if (!closeFile(&error)) {
                finish(false, tr("导出失败：%1").arg(error));
                return;
            }
            emit onSendProgressBarValue(100);
            finish(true, QString());
            return;
        }
    }
}
