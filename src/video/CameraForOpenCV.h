#pragma once
// The reference camera's capture thread.
//
// A QThread whose run() is the capture loop: it opens the chosen device, grabs its frames, hands
// each to the GUI as a QImage (sigImageShow) and, while a take records, writes them into the
// take's video on a 30 fps timeline anchored at the take's start (see TimelineWriter). The video
// is written to "<take video>.part" beside the take and moved over the take's video path
// ("<take>.avi") once finished: on the first pass after the recording ends, when the loop ends
// (camera unplugged, stopCapture), or at once by the end slot when no loop runs. An existing video
// at that path is replaced only by a finished one; a part file whose video could not be finished
// or moved is kept, with a tip and a log line naming it. The take records regardless.
//
// Threads: the object lives in the GUI thread; construction, the slots, startCapture, stopCapture
// and destruction run there. The loop (run(), or openDevice/runPass/closeDevice driven by a test
// in its own thread) owns the device, the frame buffers and the recording's writer, guarded by
// m_loopMutex, which the GUI thread takes only while no loop runs. The recording state that the
// slots set (recording, target, anchor, end request) is guarded by m_stateMutex and read once per
// pass. sigImageShow and sigTips are emitted in the loop's thread.

#include "video/FrameSource.h"
#include "video/VideoEncoder.h"
#include "video/VideoPaths.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace video {
class TimelineWriter;
}

class CameraForOpenCV : public QThread
{
    Q_OBJECT
public:
    using Clock = std::function<double()>;          ///< seconds, steady
    using Sleeper = std::function<void(double s)>;  ///< the loop's pause

    /// The frame size asked of a camera.
    static constexpr int kRequestedWidth = 640;
    static constexpr int kRequestedHeight = 480;
    /// The loop makes at most this many passes per second (a faster camera's extra frames are
    /// left to the timeline, which skips them).
    static constexpr double kMaxPassRate = 60.0;
    /// A device's own frame stamp older than this is not believed.
    static constexpr double kMaxStampAgeS = 0.5;
    /// How long stopCapture waits for the loop.
    static constexpr int kStopWaitMs = 2000;

    explicit CameraForOpenCV(QObject* parent = nullptr);
    ~CameraForOpenCV() override;

    // Collaborators, set before the thread starts (defaults: the program's cameras, the steady
    // clock, a real sleep, the FFmpeg writer, moveFileOver).
    void setFrameSourceFactory(video::FrameSourceFactory factory);
    void setClock(Clock clock);
    void setSleeper(Sleeper sleeper);
    void setEncoderFactory(video::VideoEncoderFactory factory);
    void setFileMover(video::FileMover mover);

    /// Stores the device index and starts the thread (nothing when it already runs).
    void startCapture(int deviceIndex);
    /// Stores the device index the next loop opens, without starting anything.
    void setDeviceIndex(int deviceIndex);
    /// True from the first frame a loop delivers until the loop ends.
    bool isCapturing() const { return m_capturing.load(); }
    /// Asks the loop to end and waits for it up to waitMs (the loop hands over a running
    /// recording's video as it ends); then clears the recording state. False (and a log line)
    /// when the loop has not ended in time: it ends on its own later.
    bool stopCapture(int waitMs = kStopWaitMs);
    /// stopCapture, then deletes the object now, or (unparented) once its thread has finished.
    static void stopAndDelete(CameraForOpenCV* camera, int waitMs = kStopWaitMs);

    // The capture loop in steps: run() is openDevice(), runPass() until it returns false or the
    // thread is asked to stop, then closeDevice(). Tests drive these directly.
    /// Opens the device (tip "摄像设备被占用！" and false when it cannot), then tip "摄像模式".
    bool openDevice();
    /// One pass: takes the next frame, writes it to the recording and shows it, and finishes a
    /// recording that ended. False when the device is gone (tip "设备中断!").
    bool runPass(bool* gotFrame = nullptr);
    /// Ends the loop: hands over the video of a recording in progress, releases the device, tip
    /// "退出连接！".
    void closeDevice();

    /// Repeated frames of the current (or last) recording's video.
    qint64 droppedFrames() const { return m_dropped.load(); }
    /// The codec of the current (or last) recording's video.
    QString lastCodec() const;

public slots:
    /// A take started: its video goes to the take's path with "avi" for its extension. A second
    /// begin during a recording moves the target; the video keeps the first begin's start.
    void slotBeginRecordFile(QString filePathName);
    /// The take ended: its video is finished and handed over.
    void slotEndRecordFile();

signals:
    void sigImageShow(QImage frameImage);
    void sigTips(QString tips);

protected:
    void run() override;

private:
    struct Recording;
    struct State
    {
        bool recording = false;
        QString targetPath;
        double anchorS = 0.0;
        bool endPending = false;
        double endS = 0.0;
        quint64 generation = 0;  // counts fresh begins
    };
    State takeState();
    /// Finishes the open recording and moves its video (m_loopMutex held).
    void finishRecording(double endS);
    void writeFrame(const State& state, double captureS);

    // Collaborators (set before the loop runs).
    video::FrameSourceFactory m_factory;
    Clock m_clock;
    Sleeper m_sleeper;
    video::VideoEncoderFactory m_encoderFactory;
    video::FileMover m_mover;

    mutable std::mutex m_stateMutex;
    State m_state;
    int m_deviceIndex = 0;
    QString m_lastCodec;

    std::mutex m_loopMutex;
    std::unique_ptr<video::FrameSource> m_source;
    cv::Mat m_frame;
    QImage m_image;
    std::unique_ptr<Recording> m_recording;
    quint64 m_failedGeneration = 0;

    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_loopActive{false};
    std::atomic<qint64> m_dropped{0};
};
