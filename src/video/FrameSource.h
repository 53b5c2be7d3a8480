#pragma once
// Where the reference camera's frames come from.
//
// A FrameSource is made for one device index by a FrameSourceFactory and then used by one capture
// loop, in that loop's thread only. Device indexes: 200 + n is V4L2 camera n (/dev/video<n>),
// opened through OpenCV's cv::VideoCapture; kTestPatternDevice is the synthetic test pattern that
// stands in for a camera when the program runs simulated.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace cv {
class Mat;
}

namespace video {

/// OpenCV's V4L2 capture API offset: device index 200 + n opens camera n.
constexpr int kV4l2DeviceBase = 200;
/// Camera numbers the probe tries.
constexpr int kProbedCameras = 10;
/// The device index of the test pattern.
constexpr int kTestPatternDevice = 990;

class FrameSource
{
public:
    enum class ReadResult {
        Frame,       ///< a new frame was stored
        NoFrameYet,  ///< nothing new yet (a source that does not wait); try again later
        Ended,       ///< the device is gone (unplugged, or it delivered an empty frame)
    };

    virtual ~FrameSource();
    /// Opens the device; false when it cannot be opened (absent or in use).
    virtual bool open() = 0;
    /// Asks for a frame size; the device may deliver another.
    virtual void requestSize(int width, int height) = 0;
    /// The size the device delivers (read back after requestSize); 0 x 0 when unknown.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// The next frame into `frame` (its buffer is reused). A camera waits for it.
    virtual ReadResult read(cv::Mat& frame) = 0;
    /// When the frame read last was taken, in seconds of the steady clock, if the device says;
    /// NaN otherwise (the loop then takes the time the read returned).
    virtual double lastCaptureTime() const;
    /// Closes the device; open may be called again afterwards.
    virtual void release() = 0;
};

using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(int deviceIndex)>;

/// The program's sources: V4L2 cameras and the test pattern on the steady clock (a source that
/// waits for its frames like a camera). Null for any other index.
FrameSourceFactory defaultFrameSourceFactory();

/// One entry of the device list.
struct CameraEntry
{
    QString name;     ///< "Camera<n>" or "TestPattern"
    int deviceIndex;  ///< 200 + n, or kTestPatternDevice
};

/// Opens the cameras 0 to 9 in turn, reads one frame from each that opens and lists those whose
/// frame is not empty, in ascending order, then the test pattern when `withTestPattern`. Every
/// camera is released before the next is tried.
std::vector<CameraEntry> probeCameras(const FrameSourceFactory& factory, bool withTestPattern);

}  // namespace video
