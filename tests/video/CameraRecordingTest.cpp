// The capture loop's recording: the 30 fps timeline, the take's video path and the hand-over.
#include "VideoTestSupport.h"

#include "video/VideoPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <cmath>

using namespace videotest;

namespace {

// A stepped camera whose recordings only count the frames they are given.
struct CountingCamera : SteppedCamera
{
    std::shared_ptr<CounterLog> log = std::make_shared<CounterLog>();
    CountingCamera(bool failOpen = false, int failWritesAfter = -1)
    {
        camera.setEncoderFactory([this, failOpen, failWritesAfter] {
            return std::make_unique<CountingEncoder>(log, failOpen, failWritesAfter);
        });
    }
};

QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// A steady camera of any phase fills one slot per frame; stalls and a slow camera are filled by
// repeats; a fast camera's extra frames are skipped. Each slot shows the camera at its take time.
TEST(VideoTimeline, SlotsFollowTheTakeTime)
{
    struct Case
    {
        const char* name;
        double phase;
        double stallFrom, stallTo;  // seconds after the begin
        double slowFrom, slowTo, slowFps;
        int drops;
    };
    const Case cases[] = {
        {"steady, phase 0", 0.0, 0, 0, 0, 0, 0, 0},
        {"steady, phase 0.25", 0.25, 0, 0, 0, 0, 0, 0},
        {"steady, phase 0.5", 0.5, 0, 0, 0, 0, 0, 0},
        {"steady, phase 0.75", 0.75, 0, 0, 0, 0, 0, 0},
        {"steady, phase 0.97", 0.97, 0, 0, 0, 0, 0, 0},
        {"0.5 s stall and 1 s at 15 fps", 0.3, 0.5, 1.0, 1.5, 2.5, 15.0, 15 + 15},
        {"60 fps camera", 0.1, 0, 0, 0, 3.0, 60.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CountingCamera cam;
        const double begin = cam.ownClockS + 0.5;
        cam.script = [&](TestPatternSource& s) {
            s.setPhase(c.phase);
            if (c.stallTo > c.stallFrom)
                s.addStall(begin + c.stallFrom, begin + c.stallTo);
            if (c.slowFps > 0.0)
                s.setRate(begin + c.slowFrom, begin + c.slowTo, c.slowFps);
        };
        ASSERT_TRUE(cam.open());
        ASSERT_TRUE(cam.run(0.5));
        const double anchor = cam.ownClockS;
        cam.camera.slotBeginRecordFile(dir.filePath("Take001.RAW"));
        ASSERT_TRUE(cam.run(3.0));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());  // the hand-over

        EXPECT_EQ(filesIn(dir), QStringList{"Take001.avi"});
        const std::vector<int>& written = cam.log->counters;
        EXPECT_NEAR(double(written.size()), 90.0, 1.0);
        EXPECT_NEAR(double(cam.camera.droppedFrames()), double(c.drops), 2.0);
        // Sync: outside the scripted spans every slot shows the camera at its take time.
        for (std::size_t k = 0; k < written.size(); ++k) {
            const double t = double(k) / 30.0;
            const bool scripted = (t > c.stallFrom - 0.1 && t < c.stallTo + 0.1) ||
                                  (c.slowFps < 30.0 && t > c.slowFrom - 0.1 && t < c.slowTo + 0.1);
            if (scripted)
                continue;
            ASSERT_LE(std::abs(written[k] - TestPatternSource::counterAt(anchor + t)), 1) << "slot " << k;
        }
    }
}

TEST(VideoTimeline, TakePathsAndTheirVideos)
{
    // Accepted take paths, whatever the case of the extension.
    for (const char* name : {"Take001.RAW", "Take001.raw"}) {
        QTemporaryDir dir;
        CountingCamera cam;
        ASSERT_TRUE(cam.open());
        cam.camera.slotBeginRecordFile(dir.filePath(name));
        ASSERT_TRUE(cam.run(1.0));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());
        EXPECT_EQ(filesIn(dir), QStringList{"Take001.avi"}) << name;
    }
    {
        // No three-character extension: refused, and nothing is deleted ("Take1" once meant
        // "Taavi").
        QTemporaryDir dir;
        ASSERT_TRUE(writeBytesTo(dir.filePath("Taavi"), "keep"));
        CountingCamera cam;
        ASSERT_TRUE(cam.open());
        LogCapture log;
        cam.camera.slotBeginRecordFile(dir.filePath("Take1"));
        ASSERT_TRUE(cam.run(1.0));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());
        EXPECT_TRUE(cam.tips.contains("视频路径无效!"));
        EXPECT_TRUE(log.contains("Take1"));
        EXPECT_EQ(cam.log->opens, 0);
        EXPECT_EQ(filesIn(dir), QStringList{"Taavi"});
        EXPECT_EQ(fileBytes(dir.filePath("Taavi")), QByteArray("keep"));
    }
    {
        // An existing video stays until the new one is finished.
        QTemporaryDir dir;
        ASSERT_TRUE(writeBytesTo(dir.filePath("Take002.avi"), "old"));
        CountingCamera cam;
        ASSERT_TRUE(cam.open());
        cam.camera.slotBeginRecordFile(dir.filePath("Take002.RAW"));
        ASSERT_TRUE(cam.run(1.0));
        EXPECT_EQ(fileBytes(dir.filePath("Take002.avi")), QByteArray("old"));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("Take002.avi.part")));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());
        EXPECT_EQ(fileBytes(dir.filePath("Take002.avi")), QByteArray("fake video"));
        EXPECT_EQ(filesIn(dir), QStringList{"Take002.avi"});
    }
    {
        // A second begin moves the target; the video keeps the first begin's start.
        QTemporaryDir dir;
        ASSERT_TRUE(writeBytesTo(dir.filePath("A.avi"), "A's old video"));
        CountingCamera cam;
        ASSERT_TRUE(cam.open());
        const double anchor = cam.ownClockS;
        cam.camera.slotBeginRecordFile(dir.filePath("A.RAW"));
        ASSERT_TRUE(cam.run(0.5));
        cam.camera.slotBeginRecordFile(dir.filePath("B.RAW"));
        ASSERT_TRUE(cam.run(0.5));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());
        EXPECT_EQ(filesIn(dir), (QStringList{"A.avi", "B.avi"}));
        EXPECT_EQ(fileBytes(dir.filePath("A.avi")), QByteArray("A's old video"));
        ASSERT_NEAR(double(cam.log->counters.size()), 30.0, 1.0);
        EXPECT_LE(std::abs(cam.log->counters.front() - TestPatternSource::counterAt(anchor)), 1);
        EXPECT_EQ(cam.log->opens, 1);
    }
    {
        // A begin while no loop runs: the next loop records from its first frame, which fills the
        // slots back to the take's start.
        QTemporaryDir dir;
        CountingCamera cam;
        cam.camera.slotBeginRecordFile(dir.filePath("Late.RAW"));
        cam.ownClockS += 1.0;
        ASSERT_TRUE(cam.open());
        ASSERT_TRUE(cam.run(1.0));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.step());
        EXPECT_EQ(filesIn(dir), QStringList{"Late.avi"});
        EXPECT_NEAR(double(cam.log->counters.size()), 60.0, 1.0);
        EXPECT_EQ(cam.log->counters.front(), cam.log->counters[29]);
    }
    {
        // Begin and end with no loop: nothing is written, and nothing is left pending.
        QTemporaryDir dir;
        CountingCamera cam;
        cam.camera.slotBeginRecordFile(dir.filePath("None.RAW"));
        cam.camera.slotEndRecordFile();
        ASSERT_TRUE(cam.open());
        ASSERT_TRUE(cam.run(0.5));
        EXPECT_EQ(cam.log->opens, 0);
        EXPECT_TRUE(filesIn(dir).isEmpty());
    }
}

// The loop ends while a take records (camera unplugged, stopCapture): the video so far lands at
// the take's video path.
TEST(VideoTimeline, VideoSoFarLandsWhenTheLoopEnds)
{
    for (const bool unplug : {true, false}) {
        SCOPED_TRACE(unplug ? "unplugged" : "stopCapture");
        QTemporaryDir dir;
        CountingCamera cam;
        const double begin = cam.ownClockS;
        if (unplug)
            cam.script = [&](TestPatternSource& s) { s.unplugAt(begin + 1.5); };
        ASSERT_TRUE(cam.open());
        cam.camera.slotBeginRecordFile(dir.filePath("Take003.RAW"));
        if (unplug) {
            EXPECT_FALSE(cam.run(3.0));
            EXPECT_EQ(cam.tips.mid(cam.tips.size() - 1), QStringList{"设备中断!"});
            cam.camera.closeDevice();
            EXPECT_EQ(cam.tips.last(), "退出连接！");
        } else {
            ASSERT_TRUE(cam.run(1.5));
            cam.camera.stopCapture();
        }
        EXPECT_FALSE(cam.camera.isCapturing());
        EXPECT_EQ(filesIn(dir), QStringList{"Take003.avi"});
        EXPECT_NEAR(double(cam.log->counters.size()), 45.0, 2.0);
        // The take's end later changes nothing.
        cam.camera.slotEndRecordFile();
        EXPECT_EQ(filesIn(dir), QStringList{"Take003.avi"});
    }
}

TEST(CameraThread, OccupiedCameraSaysSoAndNothingElse)
{
    CameraForOpenCV camera;
    camera.setFrameSourceFactory([](int) -> std::unique_ptr<video::FrameSource> {
        auto source = std::make_unique<TestPatternSource>();
        source->setOccupied(true);
        return source;
    });
    QSignalSpy tips(&camera, &CameraForOpenCV::sigTips);
    QSignalSpy images(&camera, &CameraForOpenCV::sigImageShow);
    camera.startCapture(video::kTestPatternDevice);
    ASSERT_TRUE(camera.wait(5000));
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips.at(0).at(0).toString(), "摄像设备被占用！");
    EXPECT_EQ(images.size(), 0);
    EXPECT_FALSE(camera.isCapturing());
}

namespace {

// A camera whose every frame takes a while to arrive.
class SlowCamera : public video::FrameSource
{
public:
    bool open() override { return true; }
    void requestSize(int, int) override {}
    int width() const override { return 64; }
    int height() const override { return 48; }
    ReadResult read(cv::Mat& frame) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TestPatternSource::render(frame, 64, 48, 1);
        return ReadResult::Frame;
    }
    void release() override {}
};

}  // namespace

// Stopping waits a bounded time; a loop stuck in its device ends on its own, and the object is
// deleted only once it has.
TEST(CameraThread, StoppingWaitsABoundedTime)
{
    LogCapture log;
    QPointer<CameraForOpenCV> camera = new CameraForOpenCV;
    camera->setFrameSourceFactory([](int) { return std::make_unique<SlowCamera>(); });
    camera->startCapture(0);
    QTest::qWait(50);
    EXPECT_FALSE(camera->stopCapture(20));
    EXPECT_TRUE(log.contains("did not end"));
    EXPECT_TRUE(camera->wait(5000));

    QPointer<CameraForOpenCV> deferred = new CameraForOpenCV;
    deferred->setFrameSourceFactory([](int) { return std::make_unique<SlowCamera>(); });
    deferred->startCapture(0);
    QTest::qWait(50);
    CameraForOpenCV::stopAndDelete(deferred, 20);
    ASSERT_FALSE(deferred.isNull());  // still running
    EXPECT_TRUE(QTest::qWaitFor([&] { return deferred.isNull(); }, 5000));
    delete camera.data();
}
