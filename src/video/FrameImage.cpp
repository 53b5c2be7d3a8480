#include "video/FrameImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

void frameToImage(cv::Mat& frame, QImage& image)
{
    image = QImage();
    if (frame.empty() || frame.depth() != CV_8U || frame.dims != 2)
        return;
    QImage::Format format = QImage::Format_Invalid;
    try {
        switch (frame.channels()) {
        case 3:
            cv::cvtColor(frame, frame, cv::COLOR_BGR2RGB);
            format = QImage::Format_RGB888;
            break;
        case 1:
            format = QImage::Format_Grayscale8;
            break;
        case 4:
            cv::cvtColor(frame, frame, cv::COLOR_BGRA2RGBA);
            format = QImage::Format_RGBA8888;
            break;
        default:
            return;
        }
    } catch (const cv::Exception&) {
        return;
    }
    const QImage view(frame.data, frame.cols, frame.rows, int(frame.step[0]), format);
    image = view.copy();
}
