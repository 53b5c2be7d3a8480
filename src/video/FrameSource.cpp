/*
 * Turns a device index into a frame source and finds out which cameras really deliver. A source is
 * opened, asked for a size, read until it reports Ended, and released. The V4L2 source reports
 * OpenCV's exceptions as ordinary results: false, 0, NaN or Ended.
 */
#include "video/FrameSource.h"

#include "video/TestPatternSource.h"

#include <QFileInfo>

#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

namespace video {

FrameSource::~FrameSource() = default;

double FrameSource::lastCaptureTime() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

namespace {

// A V4L2 camera through cv::VideoCapture. Every OpenCV call is guarded: an exception in the
// capture thread would end the program.
class V4l2CameraSource : public FrameSource
{
public:
    explicit V4l2CameraSource(int camera) : m_camera(camera) {}
    // Often runs after an explicit release, as in probeCameras; releasing a closed capture does
    // nothing.
    ~V4l2CameraSource() override { release(); }

    bool open() override
    {
        // Without its device node the camera is absent: no need to ask OpenCV (which would log).
        if (!QFileInfo::exists(QStringLiteral("/dev/video%1").arg(m_camera)))
            return false;
        try {
            return m_capture.open(m_camera, cv::CAP_V4L2) && m_capture.isOpened();
        } catch (const cv::Exception&) {
            return false;
        }
    }
    void requestSize(int width, int height) override
    {
        try {
            // The results are ignored because a driver may settle on another size; the recording
            // takes its size from the frames.
            m_capture.set(cv::CAP_PROP_FRAME_WIDTH, double(width));
            m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, double(height));
        } catch (const cv::Exception&) {
        }
    }
    int width() const override { return property(cv::CAP_PROP_FRAME_WIDTH); }
    double lastCaptureTime() const override
    {
        // V4L2 stamps each buffer on the monotonic clock, in milliseconds.
        try {
            const double ms = m_capture.get(cv::CAP_PROP_POS_MSEC);
            // OpenCV gives 0 when it has no stamp; that falls through to NaN, and the loop uses
            // its own clock. A value of 123456 ms becomes 123.456 s.
            if (ms > 0.0)
                return ms / 1000.0;
        } catch (const cv::Exception&) {
        }
        return FrameSource::lastCaptureTime();
    }
    int height() const override { return property(cv::CAP_PROP_FRAME_HEIGHT); }
    ReadResult read(cv::Mat& frame) override
    {
        try {
            // A failed read, an exception and an empty frame all count as the device being gone.
            // NoFrameYet is not used here, as the read waits.
            if (m_capture.read(frame) && !frame.empty())
                return ReadResult::Frame;
        } catch (const cv::Exception&) {
        }
        return ReadResult::Ended;
    }
    void release() override
    {
        try {
            m_capture.release();
        } catch (const cv::Exception&) {
        }
    }

private:
    int property(int id) const
    {
        try {
            const double v = m_capture.get(id);
            // The bounds keep the cast to int defined: 640.0 gives 640, while -1, NaN and huge
            // values give 0, meaning unknown.
            return v > 0.0 && v < 1e5 ? int(v) : 0;
        } catch (const cv::Exception&) {
            return 0;
        }
    }

    int m_camera;
    mutable cv::VideoCapture m_capture;
};

}  // namespace

FrameSourceFactory defaultFrameSourceFactory()
{
    return [](int deviceIndex) -> std::unique_ptr<FrameSource> {
        if (deviceIndex == kTestPatternDevice)
            return std::make_unique<TestPatternSource>();
        // Accepts 200 to 209: 203 opens /dev/video3, and 210 gives null.
        if (deviceIndex >= kV4l2DeviceBase && deviceIndex < kV4l2DeviceBase + kProbedCameras)
            return std::make_unique<V4l2CameraSource>(deviceIndex - kV4l2DeviceBase);
        return nullptr;
    };
}

std::vector<CameraEntry> probeCameras(const FrameSourceFactory& factory, bool withTestPattern)
{
    std::vector<CameraEntry> found;
    if (factory) {
        cv::Mat frame;  // shared by the whole probe
        for (int n = 0; n < kProbedCameras; ++n) {
            std::unique_ptr<FrameSource> source = factory(kV4l2DeviceBase + n);
            if (!source || !source->open())
                continue;
            // One read decides. A device node that opens without delivering a picture is left out,
            // and so is a source that answers NoFrameYet.
            const bool delivered = source->read(frame) == FrameSource::ReadResult::Frame && !frame.empty();
            source->release();
            // Numbers follow the device, not the list position: with cameras 0 and 2 present the
            // entries are Camera0 (200) and Camera2 (202).
            if (delivered)
                found.push_back({QStringLiteral("Camera%1").arg(n), kV4l2DeviceBase + n});
        }
    }
    if (withTestPattern)
        found.push_back({QStringLiteral("TestPattern"), kTestPatternDevice});
    return found;
}

}  // namespace video
