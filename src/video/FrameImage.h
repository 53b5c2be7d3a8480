#pragma once
// Turning an OpenCV frame into an image for the screen.

#include <QImage>

namespace cv {
class Mat;
}

/// Converts `frame` into `image`, which then owns its pixels (the frame's buffer may be reused or
/// freed at once; the frame is not changed). By channel count: three (BGR) give RGB888, one gives
/// Grayscale8, four (BGRA) give RGBA8888. An empty frame, another channel count or a depth other
/// than 8 bits gives a null image. Any thread.
void frameToImage(const cv::Mat& frame, QImage& image);
