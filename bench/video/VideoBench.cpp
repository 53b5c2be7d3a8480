// Reference video costs at 1280 x 720, in the calling thread's CPU time:
// - BM_CameraRecordFrame: one camera frame in the capture loop while recording (encode + the
//   conversion for the screen); MP42, and MJPG for comparison.
// - BM_VideoReplayStep: the player showing the next frame of a take's video.
// - BM_VideoReplaySeek: the player jumping to a frame anywhere in the video.
#include "video/FrameImage.h"
#include "video/MovieForOpenCV.h"
#include "video/TestPatternSource.h"
#include "video/VideoEncoder.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kVideoFrames = 300;

std::vector<cv::Mat> patternFrames(int count)
{
    std::vector<cv::Mat> frames(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        TestPatternSource::render(frames[std::size_t(i)], kWidth, kHeight, i);
    return frames;
}

void recordFrame(benchmark::State& state, const char* codec)
{
    QTemporaryDir dir;
    std::unique_ptr<video::VideoEncoder> encoder = video::makeOpenCvEncoder({codec});
    if (!encoder->open(dir.filePath("bench.avi"), kWidth, kHeight, 30.0)) {
        state.SkipWithError("the encoder does not open");
        return;
    }
    const std::vector<cv::Mat> frames = patternFrames(30);
    QImage image;
    std::size_t i = 0;
    for (auto _ : state) {
        const cv::Mat& frame = frames[i++ % frames.size()];  // the camera's new frame (left as it is)
        encoder->write(frame);
        frameToImage(frame, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    encoder->close();  // after the timed loop
}

// A 10 s take video at 1280 x 720, written once.
const QString& takeVideo()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("take.avi");
        std::unique_ptr<video::VideoEncoder> encoder = video::makeOpenCvEncoder();
        encoder->open(p, kWidth, kHeight, 30.0);
        cv::Mat frame;
        for (int i = 0; i < kVideoFrames; ++i) {
            TestPatternSource::render(frame, kWidth, kHeight, i);
            encoder->write(frame);
        }
        encoder->close();
        return p;
    }();
    return path;
}

// Loads the take video into `player`; false (the benchmark skipped) when it does not load.
bool loadTakeVideo(MovieForOpenCV& player, benchmark::State& state)
{
    player.slotLoadMovie(takeVideo(), 10.0);
    if (!player.isLoaded())
        state.SkipWithError("the video does not load");
    return player.isLoaded();
}

void BM_VideoReplayStep(benchmark::State& state)
{
    MovieForOpenCV player;
    if (!loadTakeVideo(player, state))
        return;
    int frame = 0;
    for (auto _ : state) {
        if (++frame >= kVideoFrames) {
            state.PauseTiming();
            frame = 0;
            player.slotSetCurrentTime(0.0);
            state.ResumeTiming();
        }
        player.slotSetCurrentTime((frame + 0.5) / 30.0);
    }
}

void BM_VideoReplaySeek(benchmark::State& state)
{
    MovieForOpenCV player;
    if (!loadTakeVideo(player, state))
        return;
    std::mt19937 random(11);
    int frame = 0;
    for (auto _ : state) {
        int next = int(random() % kVideoFrames);
        if (std::abs(next - frame) <= MovieForOpenCV::kForwardReadLimit)
            next = (next + kVideoFrames / 2) % kVideoFrames;  // always a real jump
        frame = next;
        player.slotSetCurrentTime((frame + 0.5) / 30.0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_CameraRecordFrame/1280x720", recordFrame, "MP42")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CameraRecordFrameMJPG/1280x720", recordFrame, "MJPG")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_VideoReplayStep/1280x720", BM_VideoReplayStep)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_VideoReplaySeek/1280x720", BM_VideoReplaySeek)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
