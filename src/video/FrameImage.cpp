#include "video/FrameImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <utility>

void frameToImage(const cv::Mat& frame, QImage& image)
{
    image = QImage();
    if (frame.empty() || frame.depth() != CV_8U || frame.dims != 2)
        return;
    QImage::Format format = QImage::Format_Invalid;
    int conversion = -1;  // none: the pixels are copied as they are
    switch (frame.channels()) {
    case 3:
        format = QImage::Format_RGB888;
        conversion = cv::COLOR_BGR2RGB;
        break;
    case 1:
        format = QImage::Format_Grayscale8;
        break;
    case 4:
        format = QImage::Format_RGBA8888;
        conversion = cv::COLOR_BGRA2RGBA;
        break;
    default:
        return;
    }
    // The pixels go straight into the image's own buffer: one pass over the frame.
    QImage out(frame.cols, frame.rows, format);
    if (out.isNull())
        return;
    cv::Mat pixels(out.height(), out.width(), frame.type(), out.bits(), std::size_t(out.bytesPerLine()));
    try {
        if (conversion < 0)
            frame.copyTo(pixels);
        else
            cv::cvtColor(frame, pixels, conversion);
    } catch (const cv::Exception&) {
        return;
    }
    if (pixels.data != out.constBits())
        return;  // OpenCV wrote elsewhere (it never should for a matching size and type)
    image = std::move(out);
}
