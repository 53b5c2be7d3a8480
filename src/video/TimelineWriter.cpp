#include "video/TimelineWriter.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace video {

namespace {
// No gap is filled beyond this many slots (a clock that jumps must not write for hours).
constexpr std::int64_t kMaxFill = 30LL * 60 * 60 * 4;
// Rounding noise of the capture times, in slots: a frame exactly on a slot boundary stays in one
// slot from frame to frame.
constexpr double kNoise = 1e-6;
}  // namespace

TimelineWriter::TimelineWriter(std::unique_ptr<VideoEncoder> encoder, double fps)
    : m_encoder(std::move(encoder)), m_fps(fps > 0.0 ? fps : kFileFps)
{
}

bool TimelineWriter::open(const QString& path, int width, int height, double anchorS)
{
    m_open = m_encoder && m_encoder->open(path, width, height, m_fps);
    m_width = width;
    m_height = height;
    m_anchorS = anchorS;
    return m_open;
}

void TimelineWriter::put(const cv::Mat& frame)
{
    if (!m_encoder->write(frame))
        m_writeFailed = true;
    ++m_next;
}

void TimelineWriter::addFrame(const cv::Mat& input, double captureS)
{
    if (!m_open || input.empty() || input.depth() != CV_8U)
        return;
    const double p = (captureS - m_anchorS) * m_fps;  // position in slots
    if (!std::isfinite(p))
        return;
    // The frame in the file's size and colour layout.
    const cv::Mat* frame = &input;
    try {
        if (input.channels() != 3 || input.cols != m_width || input.rows != m_height) {
            if (input.channels() == 1)
                cv::cvtColor(input, m_scratch, cv::COLOR_GRAY2BGR);
            else if (input.channels() == 4)
                cv::cvtColor(input, m_scratch, cv::COLOR_BGRA2BGR);
            else if (input.channels() == 3)
                input.copyTo(m_scratch);
            else
                return;
            if (m_scratch.cols != m_width || m_scratch.rows != m_height)
                cv::resize(m_scratch, m_scratch, cv::Size(m_width, m_height));
            frame = &m_scratch;
        }
    } catch (const cv::Exception&) {
        return;
    }

    if (!m_haveLast) {
        // The first frame fills the slots from the take's start to its own.
        const std::int64_t own = p > 0.0 ? std::min<std::int64_t>(std::int64_t(std::floor(p + kNoise)), kMaxFill) : 0;
        for (std::int64_t k = 0; k < own; ++k)
            put(*frame);
        m_filled += own;
        put(*frame);
        frame->copyTo(m_last);
        m_haveLast = true;
        return;
    }
    // Early by more than half a slot: a faster camera's extra frame. Early by less: taken for the
    // next slot (a steady camera whose capture times waver around a slot boundary).
    double e = p - double(m_next);
    if (e < -0.5) {
        ++m_skipped;
        return;
    }
    // Late (a gap): the last frame fills the slots up to the one of this frame's capture time.
    for (std::int64_t n = 0; e >= 1.0 + kNoise && n < kMaxFill; ++n, e -= 1.0) {
        put(m_last);
        ++m_dropped;
    }
    put(*frame);
    frame->copyTo(m_last);
}

bool TimelineWriter::finish(double endS)
{
    if (!m_open)
        return false;
    m_open = false;
    if (m_haveLast && std::isfinite(endS)) {
        const double total = std::round((endS - m_anchorS) * m_fps);
        for (std::int64_t n = 0; double(m_next) < total && n < kMaxFill; ++n) {
            put(m_last);
            ++m_filled;
        }
    }
    const bool closed = m_encoder->close();
    return closed && m_haveLast && !m_writeFailed;
}

}  // namespace video
