#pragma once
// Turning an OpenCV frame into an image for the screen.

#include <QImage>

namespace cv {
class Mat;
}

/// Converts `frame` into `image`, which then owns a copy of the pixels (the frame's buffer may be
/// reused or freed at once). By channel count: three (BGR) are converted in place to RGB and give
/// RGB888, so `frame` is changed; one gives Grayscale8; four (BGRA) are converted in place to RGBA
/// and give RGBA8888. An empty frame, another channel count or a depth other than 8 bits gives a
/// null image. Any thread.
void frameToImage(cv::Mat& frame, QImage& image);
