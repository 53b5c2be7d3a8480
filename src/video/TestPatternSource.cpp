/*
 * Produces numbered pictures on a scripted schedule and reads the number back from their pixels.
 * After open() has set the starting instant, read() asks nextDelivery() for the first due time
 * after the last delivered one, waits or reports NoFrameYet until the clock gets there, and has
 * render() draw the counter of that time. Stalls and rates only shape what nextDelivery() answers.
 * decodeCounter() undoes render(), so the two must keep the same block layout.
 */
#include "video/TestPatternSource.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Absorbs rounding in nextDelivery(), as seconds when probing past an edge and as frames when
// rounding k.
constexpr double kEps = 1e-9;

int blockHeight(int height) { return std::max(8, height / 12); }

}  // namespace

TestPatternSource::TestPatternSource()
    : TestPatternSource(steadySeconds, [](double s) {
          if (s > 0.0)
              std::this_thread::sleep_for(std::chrono::duration<double>(s));
      })
{
}

// An empty clock falls back to the steady one, but an empty sleeper stays empty: that is what
// makes read() return instead of wait.
TestPatternSource::TestPatternSource(Clock clock, Sleeper sleeper)
    : m_clock(clock ? std::move(clock) : Clock(steadySeconds)), m_sleeper(std::move(sleeper))
{
}

void TestPatternSource::setFrameSize(int width, int height)
{
    // The minimum width gives each block at least one pixel column.
    m_width = std::max(kBlocks, width);
    m_height = std::max(16, height);
}

void TestPatternSource::addStall(double fromS, double toS)
{
    m_stalls.push_back({fromS, toS, 0.0});
}

void TestPatternSource::setRate(double fromS, double toS, double fps)
{
    // nextDelivery() divides by the rate, so zero and negative rates are dropped here.
    if (fps > 0.0)
        m_rates.push_back({fromS, toS, fps});
}

int TestPatternSource::counterAt(double s)
{
    // The small addend keeps a time computed as k / 30 from falling to k - 1 when the product
    // lands just under k.
    return int(std::floor(s * kCounterRate + 1e-6));
}

// Walks from one script edge to the next until a segment yields an instant before its own end.
// Example at 30 fps, phase 0, with a stall over [0.12, 0.5): from t = 0.1, k is 4 and d = 0.133,
// past the edge at 0.12; the stalled segment is skipped, and at 0.5 the inclusive search gives k =
// 15, so 0.5 is returned.
double TestPatternSource::nextDelivery(double t, bool inclusive) const
{
    // The boundaries where the script changes, in order.
    std::vector<double> edges;
    for (const Span& s : m_stalls)
        edges.insert(edges.end(), {s.fromS, s.toS});
    for (const Span& s : m_rates)
        edges.insert(edges.end(), {s.fromS, s.toS});
    std::sort(edges.begin(), edges.end());

    double cursor = t;
    for (int guard = 0; guard < 1000; ++guard) {
        // Probing just past the cursor makes a span that starts there apply and one that ends
        // there not.
        const double probe = cursor + kEps;
        double end = std::numeric_limits<double>::infinity();
        for (double e : edges)
            if (e > probe) {
                end = e;
                break;
            }
        bool stalled = false;
        for (const Span& s : m_stalls)
            stalled = stalled || (s.fromS <= probe && probe < s.toS);
        // With overlapping rate spans, the one added last wins, since the loop runs to the end.
        double rate = kCounterRate;
        for (const Span& s : m_rates)
            if (s.fromS <= probe && probe < s.toS)
                rate = s.fps;
        if (!stalled) {
            // k counts from clock zero, not from the start of the span, so a 10 fps span delivers
            // at multiples of 0.1 s wherever it begins.
            const double k = inclusive ? std::ceil(cursor * rate - m_phase - kEps)
                                       : std::floor(cursor * rate - m_phase + kEps) + 1.0;
            const double d = (k + m_phase) / rate;
            if (d < end)
                return d;
        }
        if (!std::isfinite(end))
            break;
        cursor = end;
        // A frame due exactly on the edge belongs to the new segment and has not been delivered
        // yet.
        inclusive = true;
    }
    return std::numeric_limits<double>::infinity();
}

bool TestPatternSource::open()
{
    if (m_occupied)
        return false;
    m_open = true;
    m_last = m_clock();  // the first frame is the next one the pattern takes
    return true;
}

video::FrameSource::ReadResult TestPatternSource::read(cv::Mat& frame)
{
    if (!m_open)
        return ReadResult::Ended;
    double now = m_clock();
    if (now >= m_unplugS)
        return ReadResult::Ended;
    double d = nextDelivery(m_last, false);
    if (d > now) {
        if (!m_sleeper)
            return ReadResult::NoFrameYet;
        if (d >= m_unplugS) {
            m_sleeper(m_unplugS - now);
            return ReadResult::Ended;
        }
        if (!std::isfinite(d)) {  // stalled for good: let the caller look at its stop request
            m_sleeper(0.01);
            return ReadResult::NoFrameYet;
        }
        m_sleeper(d - now);
        // A sleeper may wake early; taking at least d keeps the frame due.
        now = std::max(m_clock(), d);
    }
    // A reader that fell behind gets the newest frame; the ones in between are lost.
    for (double n = nextDelivery(d, false); n <= now; n = nextDelivery(d, false))
        d = n;
    // Keeps the scheduled instant rather than the reading time, so a late reader does not shift
    // the schedule. With d = 0.1 and now = 0.25 the loop ends at 0.233, and counter 7 is drawn.
    m_last = d;
    ++m_delivered;
    render(frame, m_width, m_height, counterAt(d));
    return ReadResult::Frame;
}

void TestPatternSource::render(cv::Mat& frame, int width, int height, int counter)
{
    // create() reuses a buffer of matching size and type, so a shallow copy the caller kept of the
    // previous frame is overwritten.
    frame.create(height, width, CV_8UC3);
    frame.setTo(cv::Scalar(96, 72, 48));
    const int bh = blockHeight(height);
    const int bw = width / kBlocks;
    for (int b = 0; b < kBlocks; ++b) {
        // Only the low 16 bits reach the blocks: 5 whitens blocks 0 and 2, and 65536 reads back as
        // 0 although the digits show it in full.
        const bool set = (unsigned(counter) >> b) & 1u;
        cv::rectangle(frame, cv::Rect(b * bw, height - bh, bw, bh),
                      set ? cv::Scalar(255, 255, 255) : cv::Scalar(0, 0, 0), cv::FILLED);
    }
    const double scale = height / 160.0;
    cv::putText(frame, std::to_string(counter), cv::Point(width / 16, height / 2), cv::FONT_HERSHEY_SIMPLEX, scale,
                cv::Scalar(255, 255, 255), std::max(1, int(scale * 2)));
}

int TestPatternSource::decodeCounter(const QImage& image)
{
    if (image.isNull())
        return -1;
    const int w = image.width();
    const int h = image.height();
    const int bh = blockHeight(h);
    const int bw = w / kBlocks;
    int counter = 0;
    for (int b = 0; b < kBlocks; ++b) {
        int sum = 0;
        int n = 0;
        const int cx = b * bw + bw / 2;
        const int cy = h - bh / 2;
        // Samples only the middle half of each block, away from edges blurred by scaling or
        // compression. At 640 x 480 a block is 40 x 40, giving 5 x 5 samples.
        for (int dy = -bh / 4; dy <= bh / 4; dy += std::max(1, bh / 8))
            for (int dx = -bw / 4; dx <= bw / 4; dx += std::max(1, bw / 8)) {
                // In a picture lower than the 8-row minimum block, the sample points can fall
                // outside; clamping keeps them in bounds.
                sum += qGray(image.pixel(std::clamp(cx + dx, 0, w - 1), std::clamp(cy + dy, 0, h - 1)));
                ++n;
            }
        if (sum > 128 * n)
            counter |= 1 << b;
    }
    return counter;
}

int TestPatternSource::decodeCounter(const cv::Mat& frame)
{
    if (frame.empty() || frame.depth() != CV_8U)
        return -1;
    cv::Mat grey;
    if (frame.channels() == 3)
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    else if (frame.channels() == 1)
        grey = frame;
    else
        return -1;
    // The view borrows the pixels of grey, which must outlive it; the step is passed because rows
    // may be padded.
    const QImage view(grey.data, grey.cols, grey.rows, int(grey.step[0]), QImage::Format_Grayscale8);
    return decodeCounter(view);
}
