#pragma once
// The synthetic camera: a 640 x 480 picture that shows which moment of its clock it was taken at.
//
// Frame n of the pattern belongs to the time n / 30 s of the source's clock. The counter n is
// drawn as digits and as 16 blocks along the bottom edge (block b, from the left, white when bit b
// of n is set, black otherwise), so a test can read it back from a recorded and decoded video
// (decodeCounter). A steady source delivers one frame every 1/30 s; scripts make it stall, run at
// another rate, or vanish (unplugged). With a sleeper the source waits for its next frame, as a
// camera does; without one, read() answers NoFrameYet until the clock reaches it (tests step the
// clock themselves). One thread uses the source; the script is set before it is used.

#include "video/FrameSource.h"

#include <QImage>

#include <functional>
#include <limits>
#include <vector>

class TestPatternSource : public video::FrameSource
{
public:
    using Clock = std::function<double()>;          ///< seconds
    using Sleeper = std::function<void(double s)>;  ///< waits about that long

    static constexpr double kCounterRate = 30.0;
    static constexpr int kBlocks = 16;

    /// On the process's steady clock, waiting for its frames.
    TestPatternSource();
    TestPatternSource(Clock clock, Sleeper sleeper);

    void setFrameSize(int width, int height);
    /// Delivery instants at (k + phase) / rate instead of k / rate (phase in frames, 0..1).
    void setPhase(double phase) { m_phase = phase; }
    /// No frame is delivered in [fromS, toS).
    void addStall(double fromS, double toS);
    /// Frames are delivered at `fps` in [fromS, toS) (30 elsewhere).
    void setRate(double fromS, double toS, double fps);
    /// From that time on, read() reports the device gone.
    void unplugAt(double s) { m_unplugS = s; }
    /// open() fails, as for a camera another program holds.
    void setOccupied(bool occupied) { m_occupied = occupied; }

    /// The counter of a frame taken at time s.
    static int counterAt(double s);
    /// Reads the block counter back from a picture of a pattern frame (any size, any format);
    /// -1 when the picture is null.
    static int decodeCounter(const QImage& image);
    /// The same from a BGR or grey frame.
    static int decodeCounter(const cv::Mat& frame);
    /// Draws the pattern of counter n into `frame` (BGR, width x height).
    static void render(cv::Mat& frame, int width, int height, int counter);

    int deliveredFrames() const { return m_delivered; }

    bool open() override;
    void requestSize(int, int) override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    ReadResult read(cv::Mat& frame) override;
    double lastCaptureTime() const override { return m_last; }
    void release() override { m_open = false; }

private:
    struct Span
    {
        double fromS, toS, fps;  // fps 0: stalled
    };
    /// The first delivery instant after `t` (or at `t` when `inclusive`).
    double nextDelivery(double t, bool inclusive) const;

    Clock m_clock;
    Sleeper m_sleeper;
    int m_width = 640;
    int m_height = 480;
    double m_phase = 0.0;
    std::vector<Span> m_stalls;
    std::vector<Span> m_rates;
    double m_unplugS = std::numeric_limits<double>::infinity();
    bool m_occupied = false;
    bool m_open = false;
    double m_last = -std::numeric_limits<double>::infinity();
    int m_delivered = 0;
};
