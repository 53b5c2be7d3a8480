#pragma once
// The 30 fps timeline of a recorded video.
//
// Slot k of the file shows the camera at take time k / fps, counted from the anchor (the moment
// the take started). A frame goes to the slot of its capture time; one up to half a slot early
// still takes the next free slot, so a steady camera of any phase fills one slot per frame even
// when its capture times waver around a slot boundary. A gap (a stalled or slow camera) repeats
// the last frame into the slots it missed, each repeat counted as dropped; a frame more than half
// a slot early (a camera faster than the file) is skipped. The first
// frame also fills the slots from the anchor to its own, and finish() fills from the last frame to
// the end of the take, so the file spans the take's whole time. Used by one thread at a time.

#include "video/VideoEncoder.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <cstdint>
#include <memory>

namespace video {

class TimelineWriter
{
public:
    static constexpr double kFileFps = 30.0;

    explicit TimelineWriter(std::unique_ptr<VideoEncoder> encoder, double fps = kFileFps);

    /// Creates the file for frames of width x height; anchorS is take time 0 on the capture clock.
    bool open(const QString& path, int width, int height, double anchorS);
    /// Places a frame taken at captureS (same clock as the anchor). Frames of another size or
    /// channel count are converted to the file's.
    void addFrame(const cv::Mat& frame, double captureS);
    /// Fills the slots up to endS with the last frame and closes the file. True when the file is
    /// complete: opened, at least one frame, every write succeeded and the file closed cleanly.
    bool finish(double endS);

    bool isOpen() const { return m_open; }
    std::int64_t slotsWritten() const { return m_next; }
    /// Repeats written into gaps.
    std::int64_t droppedFrames() const { return m_dropped; }
    /// Frames that came before their slot was due.
    std::int64_t skippedFrames() const { return m_skipped; }
    /// Slots filled at the start and the end of the take.
    std::int64_t filledSlots() const { return m_filled; }
    std::string codec() const { return m_encoder ? m_encoder->codec() : std::string(); }

private:
    void put(const cv::Mat& frame);

    std::unique_ptr<VideoEncoder> m_encoder;
    double m_fps;
    double m_anchorS = 0.0;
    int m_width = 0;
    int m_height = 0;
    bool m_open = false;
    bool m_writeFailed = false;
    bool m_haveLast = false;
    cv::Mat m_last;
    cv::Mat m_scratch;
    std::int64_t m_next = 0;
    std::int64_t m_dropped = 0;
    std::int64_t m_skipped = 0;
    std::int64_t m_filled = 0;
};

}  // namespace video
