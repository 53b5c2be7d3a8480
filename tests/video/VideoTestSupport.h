#pragma once
// Helpers of the video tests: a stepped camera on a test clock, fake encoders, pattern videos
// written and read back (file bytes from the take tests' helpers, log lines from LogCapture.h).

#include "LogCapture.h"
#include "TakeFileTestSupport.h"

#include "video/CameraForOpenCV.h"
#include "video/TestPatternSource.h"
#include "video/TimelineWriter.h"
#include "video/VideoEncoder.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace videotest {

/// Writes `count` pattern frames (counters first, first + 1, ...) into an AVI at `path`.
inline bool writePatternVideo(const QString& path, int count, int first = 0, int width = 640, int height = 480,
                              const std::vector<std::string>& codecs = {"MP42", "MJPG"})
{
    std::unique_ptr<video::VideoEncoder> encoder = video::makeOpenCvEncoder(codecs);
    if (!encoder->open(path, width, height, 30.0))
        return false;
    cv::Mat frame;
    for (int i = 0; i < count; ++i) {
        TestPatternSource::render(frame, width, height, first + i);
        if (!encoder->write(frame))
            return false;
    }
    return encoder->close();
}

/// The counters of every frame of a video, decoded in order.
inline std::vector<int> readCounters(const QString& path)
{
    std::vector<int> counters;
    cv::VideoCapture capture(path.toUtf8().toStdString(), cv::CAP_FFMPEG);
    cv::Mat frame;
    while (capture.isOpened() && capture.read(frame) && !frame.empty())
        counters.push_back(TestPatternSource::decodeCounter(frame));
    return counters;
}

/// The AVI with its frame counts (main header and stream header) replaced by `frames`.
inline QByteArray withClaimedFrames(QByteArray avi, quint32 frames)
{
    const int avih = avi.indexOf("avih");
    if (avih >= 0)
        avi = withU32(avi, avih + 8 + 16, frames);
    const int strh = avi.indexOf("strh");
    if (strh >= 0)
        avi = withU32(avi, strh + 8 + 32, frames);
    return avi;
}

/// An encoder that keeps the counters of the frames it is given instead of writing a file;
/// it can be told to fail opening or to fail writing after some frames.
struct CounterLog
{
    std::vector<int> counters;
    int opens = 0;
    bool closed = false;
};

class CountingEncoder : public video::VideoEncoder
{
public:
    CountingEncoder(std::shared_ptr<CounterLog> log, bool failOpen = false, int failWritesAfter = -1)
        : m_log(std::move(log)), m_failOpen(failOpen), m_failAfter(failWritesAfter)
    {
    }
    bool open(const QString& path, int, int, double) override
    {
        ++m_log->opens;
        if (m_failOpen)
            return false;
        return writeBytesTo(path, "fake video");  // the part file exists while recording
    }
    bool write(const cv::Mat& frame) override
    {
        if (m_failAfter >= 0 && int(m_log->counters.size()) >= m_failAfter)
            return false;
        m_log->counters.push_back(TestPatternSource::decodeCounter(frame));
        return true;
    }
    bool close() override
    {
        m_log->closed = true;
        return true;
    }
    std::string codec() const override { return "FAKE"; }

private:
    std::shared_ptr<CounterLog> m_log;
    bool m_failOpen;
    int m_failAfter;
};

/// A camera whose loop a test steps by hand on its own clock, with a test pattern as the device.
struct SteppedCamera
{
    // Small frames keep the tests quick; the counter reads back the same at any size.
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 240;
    double ownClockS = 100.0;
    double* clock = &ownClockS;  // another clock may drive it (the live actor's)
    TestPatternSource* pattern = nullptr;  // owned by the camera's loop while open
    std::function<void(TestPatternSource&)> script;
    QStringList tips;  // before the camera, whose destruction may still say something
    CameraForOpenCV camera;

    SteppedCamera()
    {
        camera.setClock([this] { return *clock; });
        camera.setSleeper([](double) {});
        camera.setFrameSourceFactory([this](int device) -> std::unique_ptr<video::FrameSource> {
            if (device != video::kTestPatternDevice)
                return nullptr;
            auto source = std::make_unique<TestPatternSource>([this] { return *clock; }, nullptr);
            source->setFrameSize(kFrameWidth, kFrameHeight);
            if (script)
                script(*source);
            pattern = source.get();
            return source;
        });
        QObject::connect(&camera, &CameraForOpenCV::sigTips, [this](const QString& t) { tips << t; });
        camera.setDeviceIndex(video::kTestPatternDevice);
    }
    /// Opens the device as the loop does.
    bool open() { return camera.openDevice(); }
    /// Advances the clock by stepS and runs one pass; false when the device is gone.
    bool step(double stepS = 0.010)
    {
        *clock += stepS;
        return camera.runPass();
    }
    /// Steps for `seconds` of clock time.
    bool run(double seconds, double stepS = 0.010)
    {
        const int n = int(std::lround(seconds / stepS));
        for (int i = 0; i < n; ++i)
            if (!step(stepS))
                return false;
        return true;
    }
};

}  // namespace videotest
