/*
 * Moves frames from a FrameSource to the screen and, while a recording is wanted, into a
 * TimelineWriter. The slots leave their wishes in m_state; a pass copies it once through takeState
 * and acts on that copy, so the Recording itself is touched under m_loopMutex alone. Where both
 * mutexes are held, m_loopMutex is taken first and m_stateMutex second; the reverse order could
 * deadlock. Begin stores an anchor time, the first frame after it opens the video, and
 * finishRecording closes and moves it.
 */
#include "video/CameraForOpenCV.h"

#include "video/FrameImage.h"
#include "video/TimelineWriter.h"

#include <QFile>

#include <chrono>
#include <cmath>
#include <thread>

// One video being written. It exists from the first frame written until finishRecording, and its
// generation names the begin it belongs to, so that closeDevice can tell that begin from a newer
// one.
struct CameraForOpenCV::Recording
{
    video::TimelineWriter writer;
    QString partPath;
    QString targetPath;
    quint64 generation = 0;

    explicit Recording(std::unique_ptr<video::VideoEncoder> encoder) : writer(std::move(encoder)) {}
};

namespace {

// Counts on the clock that FrameSource::lastCaptureTime is specified in, which lets runPass
// compare the two directly.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CameraForOpenCV::CameraForOpenCV(QObject* parent)
    : QThread(parent),
      m_factory(video::defaultFrameSourceFactory()),
      m_clock(steadySeconds),
      m_sleeper([](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }),
      m_encoderFactory([] { return video::makeOpenCvEncoder(); }),
      m_mover(video::moveFileOver)
{
}

CameraForOpenCV::~CameraForOpenCV()
{
    requestInterruption();
    // No time limit here: Qt aborts the program when a QThread is destroyed while still running.
    wait();
    if (m_loopActive.load())
        closeDevice();
}

void CameraForOpenCV::setFrameSourceFactory(video::FrameSourceFactory factory) { m_factory = std::move(factory); }
// An empty clock falls back to the default because m_clock is called without a check; the other
// collaborators are tested for null where they are used.
void CameraForOpenCV::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(steadySeconds); }
void CameraForOpenCV::setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
void CameraForOpenCV::setEncoderFactory(video::VideoEncoderFactory factory) { m_encoderFactory = std::move(factory); }
void CameraForOpenCV::setFileMover(video::FileMover mover) { m_mover = std::move(mover); }

QString CameraForOpenCV::lastCodec() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_lastCodec;
}

void CameraForOpenCV::setDeviceIndex(int deviceIndex)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_deviceIndex = deviceIndex;
}

void CameraForOpenCV::startCapture(int deviceIndex)
{
    // Stored before start(), because openDevice reads the index in the new thread.
    setDeviceIndex(deviceIndex);
    start();
}

bool CameraForOpenCV::stopCapture(int waitMs)
{
    requestInterruption();
    // A negative wait becomes 0. Cast unclamped, -1 would turn into 4294967295 ms, about 49 days.
    const bool ended = wait(unsigned(std::max(0, waitMs)));
    if (!ended)
        qWarning("camera: the capture loop did not end within %d ms; it ends by itself", waitMs);
    else if (m_loopActive.load())
        closeDevice();  // a loop stepped from outside the thread
    // Cleared after a timeout too: a loop that ends late then finds no pending end and closes its
    // open video at the clock time of that moment.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_state.recording = false;
    m_state.targetPath.clear();
    m_state.endPending = false;
    // The default factory has no source for index 0, so the next start needs a new index first.
    m_deviceIndex = 0;
    return ended;
}

void CameraForOpenCV::stopAndDelete(CameraForOpenCV* camera, int waitMs)
{
    if (!camera)
        return;
    if (camera->stopCapture(waitMs)) {
        delete camera;
        return;
    }
    // Without this the parent's destructor could delete the object while its thread still runs.
    camera->setParent(nullptr);
    connect(camera, &QThread::finished, camera, &QObject::deleteLater);
    // The thread may have finished between the timed-out wait and the connect, and that signal
    // would be missed. Asking twice for deleteLater does no harm.
    if (camera->isFinished())
        camera->deleteLater();
}

void CameraForOpenCV::slotBeginRecordFile(QString filePathName)
{
    const QString target = video::takeVideoPath(filePathName);
    if (target.isEmpty()) {
        qWarning("video: \"%s\" does not end in a three-character extension; no video is recorded for it",
                 qPrintable(filePathName));
        emit sigTips(tr("视频路径无效!"));
        return;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_state.recording) {
        m_state.anchorS = m_clock();
        // The first begin gets generation 1, so it cannot match m_failedGeneration, which starts
        // at 0 for "none failed".
        ++m_state.generation;
    }
    m_state.recording = true;
    m_state.targetPath = target;
}

void CameraForOpenCV::slotEndRecordFile()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_state.recording)
            return;
        m_state.recording = false;
        m_state.endPending = true;
        // The end time is fixed here, so the video's length does not depend on when the loop
        // notices the request.
        m_state.endS = m_clock();
    }
    if (m_loopActive.load())
        return;  // the loop hands the video over on its next pass
    // No loop runs: whatever was recorded is finished here.
    std::lock_guard<std::mutex> loop(m_loopMutex);
    // Called even when nothing is open: it uses up the end request, which would otherwise reach
    // the next recording.
    const State st = takeState();
    if (m_recording)
        finishRecording(st.endS);
}

// Hands out an end request once. If an end and a new begin both arrive between two passes, the
// copy has endPending and recording set together, and the new target is kept.
CameraForOpenCV::State CameraForOpenCV::takeState()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const State st = m_state;
    if (m_state.endPending) {
        m_state.endPending = false;
        if (!m_state.recording)
            m_state.targetPath.clear();
    }
    return st;
}

bool CameraForOpenCV::openDevice()
{
    std::lock_guard<std::mutex> loop(m_loopMutex);
    int index = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        index = m_deviceIndex;
    }
    m_source = m_factory ? m_factory(index) : nullptr;
    if (!m_source || !m_source->open()) {
        m_source.reset();
        emit sigTips(tr("摄像设备被占用！"));
        return false;
    }
    m_source->requestSize(kRequestedWidth, kRequestedHeight);
    // Set after a successful open only; from here on slotEndRecordFile leaves the video to the
    // loop.
    m_loopActive.store(true);
    emit sigTips(tr("摄像模式"));
    return true;
}

bool CameraForOpenCV::runPass(bool* gotFrame)
{
    if (gotFrame)
        *gotFrame = false;
    std::lock_guard<std::mutex> loop(m_loopMutex);
    if (!m_source)
        return false;
    const video::FrameSource::ReadResult result = m_source->read(m_frame);
    double captureS = m_clock();
    // The device's own stamp is more exact than the time the read returned, when it is plausible.
    const double stampS = m_source->lastCaptureTime();
    // With a read that returned at 100.00 s, a stamp of 99.96 is used, while 99.40 is too old at
    // 0.6 s and 100.00 stands. NaN and stamps from the future are refused as well.
    if (std::isfinite(stampS) && stampS <= captureS && captureS - stampS < kMaxStampAgeS)
        captureS = stampS;
    // Returns before takeState, so a pending end is still there for closeDevice with its own end
    // time.
    if (result == video::FrameSource::ReadResult::Ended) {
        emit sigTips(tr("设备中断!"));
        return false;
    }
    const State st = takeState();
    // The old video is finished before writeFrame runs, so an end followed by a begin gives two
    // videos. This also happens on a pass that brought no frame.
    if (st.endPending && m_recording)
        finishRecording(st.endS);
    if (result != video::FrameSource::ReadResult::Frame)
        return true;
    if (st.recording)
        writeFrame(st, captureS);
    frameToImage(m_frame, m_image);
    // The signal may be delivered later in another thread. frameToImage builds a new image for the
    // next frame, so the pixels sent here are not overwritten.
    emit sigImageShow(m_image);
    m_capturing.store(true);
    if (gotFrame)
        *gotFrame = true;
    return true;
}

// Opens the video on the first frame rather than at begin, because the size comes from the frame
// delivered, which may differ from the one requested. The anchor is still the begin's time.
void CameraForOpenCV::writeFrame(const State& st, double captureS)
{
    if (!m_recording) {
        if (m_failedGeneration == st.generation)
            return;  // this recording's video could not be created; said once
        auto rec = std::make_unique<Recording>(m_encoderFactory ? m_encoderFactory() : nullptr);
        rec->targetPath = st.targetPath;
        rec->partPath = video::partPathFor(st.targetPath);
        rec->generation = st.generation;
        if (!rec->writer.open(rec->partPath, m_frame.cols, m_frame.rows, st.anchorS)) {
            // Remembered so that later frames of this recording do not retry and repeat the tip; a
            // fresh begin has a new generation and tries again.
            m_failedGeneration = st.generation;
            qWarning("video: cannot create %s; the take records without video", qPrintable(rec->partPath));
            emit sigTips(tr("无法写入视频文件!"));
            return;
        }
        m_dropped.store(0);
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_lastCodec = QString::fromStdString(rec->writer.codec());
        }
        m_recording = std::move(rec);
    }
    m_recording->targetPath = st.targetPath;  // a second begin moves the target
    m_recording->writer.addFrame(m_frame, captureS);
    m_dropped.store(m_recording->writer.droppedFrames());
}

void CameraForOpenCV::finishRecording(double endS)
{
    // Taken out first, so m_recording is empty on each return path and the next recording opens a
    // file of its own.
    const std::unique_ptr<Recording> rec = std::move(m_recording);
    const bool complete = rec->writer.finish(endS);
    m_dropped.store(rec->writer.droppedFrames());
    if (!complete) {
        qWarning("video: the video for %s could not be finished; kept %s", qPrintable(rec->targetPath),
                 qPrintable(rec->partPath));
        emit sigTips(tr("视频文件保存失败!"));
        return;
    }
    QString error;
    if (!m_mover || !m_mover(rec->partPath, rec->targetPath, &error)) {
        qWarning("video: could not move %s to %s (%s); kept %s", qPrintable(rec->partPath),
                 qPrintable(rec->targetPath), qPrintable(error), qPrintable(rec->partPath));
        emit sigTips(tr("视频文件保存失败!"));
        return;
    }
    qInfo("video: %s: %lld frames, %lld repeated to fill gaps, %lld skipped, %lld filled at the ends (%s)",
          qPrintable(rec->targetPath), static_cast<long long>(rec->writer.slotsWritten()),
          static_cast<long long>(rec->writer.droppedFrames()), static_cast<long long>(rec->writer.skippedFrames()),
          static_cast<long long>(rec->writer.filledSlots()), rec->writer.codec().c_str());
}

void CameraForOpenCV::closeDevice()
{
    std::lock_guard<std::mutex> loop(m_loopMutex);
    const State st = takeState();
    if (m_recording) {
        // Copied now, since finishRecording empties m_recording.
        const quint64 generation = m_recording->generation;
        finishRecording(st.endPending ? st.endS : m_clock());
        if (!st.endPending) {
            // The take goes on without a camera: its video is what was recorded so far.
            std::lock_guard<std::mutex> lock(m_stateMutex);
            // The slots can run while the file is being finished. A newer begin has another
            // generation and stays in force for the next loop.
            if (m_state.recording && m_state.generation == generation) {
                m_state.recording = false;
                m_state.targetPath.clear();
            }
        }
    }
    if (m_source) {
        m_source->release();
        m_source.reset();
    }
    m_loopActive.store(false);
    m_capturing.store(false);
    emit sigTips(tr("退出连接！"));
}

void CameraForOpenCV::run()
{
    if (!openDevice())
        return;
    while (!isInterruptionRequested()) {
        const double startS = m_clock();
        bool gotFrame = false;
        if (!runPass(&gotFrame))
            break;
        // A pass that took 5 ms with a frame rests 16.7 - 5 = 11.7 ms. Without a frame the pass is
        // stretched to 5 ms, so a source that does not wait cannot spin the processor.
        const double restS = (gotFrame ? 1.0 / kMaxPassRate : 0.005) - (m_clock() - startS);
        if (restS > 0.0 && m_sleeper)
            m_sleeper(restS);
    }
    closeDevice();
}
