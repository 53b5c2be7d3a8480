#pragma once
// Encoding camera frames into an AVI file.

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace video {

/// One video file being written. Used by one thread at a time.
class VideoEncoder
{
public:
    virtual ~VideoEncoder();
    /// Creates `path` for BGR frames of width x height at `fps`; false when it cannot.
    virtual bool open(const QString& path, int width, int height, double fps) = 0;
    /// Appends one frame of the opened size; false when it was not written.
    virtual bool write(const cv::Mat& frame) = 0;
    /// Finishes the file; false when that failed. A second call does nothing.
    virtual bool close() = 0;
    /// The codec in use ("MP42", "MJPG"), empty before open.
    virtual std::string codec() const = 0;
};

using VideoEncoderFactory = std::function<std::unique_ptr<VideoEncoder>()>;

/// OpenCV's writer on the FFmpeg backend (never OpenCV's own MJPEG writer, which fails past 4 GiB),
/// trying the codecs in order: by default MPEG-4 v2 ("MP42"), then Motion JPEG ("MJPG"). The file
/// is an AVI whatever the path's suffix. Every OpenCV call is guarded.
std::unique_ptr<VideoEncoder> makeOpenCvEncoder(std::vector<std::string> codecs = {"MP42", "MJPG"});

}  // namespace video
