// Video paths and hand-over, frame conversion, the camera probe and the face-tracking stand-in.
#include "VideoTestSupport.h"

#include "platform/facetrack/FaceTrackManager.h"
#include "video/FrameImage.h"
#include "video/FrameSource.h"
#include "video/VideoEncoder.h"
#include "video/VideoPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

using namespace videotest;

// Exercises the video helpers on real files in temporary folders and on small in-memory frames.
// Path rules come first, then the move from a part file to its final name, then pixel conversion
// and encoding. Encoded videos are judged by the counter TestPatternSource draws into a frame:
// writing and reading back must give the same numbers, so lost, repeated or reordered frames show
// up. Camera probing runs against FakeCamera objects from an injected factory; they share one
// static release count, which has to be reset before a probe. The last test pins down who deletes
// the face-tracking panel.
TEST(VideoPaths, TakeVideoPathNeedsAThreeCharacterExtension)
{
    // An empty video means the take path is refused. Swapping the last three characters without
    // looking for the dot turns "Take1" into "Ta" + "avi". "Take..RA" has a dot four characters
    // from the end, yet only two characters follow its last dot, so it is refused too.
    const struct
    {
        const char* take;
        const char* video;
    } cases[] = {
        {"/takes/Take001.RAW", "/takes/Take001.avi"},
        {"/takes/Take001.raw", "/takes/Take001.avi"},
        {"/takes/a.b.RAW", "/takes/a.b.avi"},
        {"Take001.RAW", "Take001.avi"},
        {"/takes/Take1", ""},       // would have become "Taavi"
        {"/takes/Take1.RA", ""},    // two characters
        {"/takes/Take1.RAWX", ""},  // four characters
        {"/takes/.RAW", ""},        // no name before the extension
        {"/take.dir/Take", ""},     // the dot belongs to the folder
        {"/takes/Take..RA", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(video::takeVideoPath(QString::fromUtf8(c.take)), QString::fromUtf8(c.video)) << c.take;
    // The suffix is appended rather than swapped in, so the part file stays in the target's folder
    // and still carries the full final name.
    EXPECT_EQ(video::partPathFor("/t/Take001.avi"), "/t/Take001.avi.part");
}

TEST(VideoPaths, VideoFoundWhateverTheCaseOfItsSuffix)
{
    QTemporaryDir dir;
    // Only the upper-case spelling exists here, so the lookup has to return the name as it stands
    // on disk, not the name it was asked for.
    ASSERT_TRUE(writeBytesTo(dir.filePath("Take001.AVI"), "x"));
    EXPECT_EQ(video::findVideoFile(dir.filePath("Take001.avi")), dir.filePath("Take001.AVI"));
    // With both spellings present the exact one wins. This step needs a case-sensitive file
    // system, where the two names are two files.
    ASSERT_TRUE(writeBytesTo(dir.filePath("Take001.avi"), "x"));
    EXPECT_EQ(video::findVideoFile(dir.filePath("Take001.avi")), dir.filePath("Take001.avi"));
    // No match in any case gives an empty path, which callers can test with isEmpty().
    EXPECT_TRUE(video::findVideoFile(dir.filePath("Take002.avi")).isEmpty());
}

TEST(VideoPaths, MoveReplacesTheTargetWhole)
{
    QTemporaryDir dir;
    const QString part = dir.filePath("Take001.avi.part");
    const QString target = dir.filePath("Take001.avi");
    ASSERT_TRUE(writeBytesTo(part, "new video"));
    // Both contents are nine bytes long, so only a comparison of the bytes can tell the new video
    // from the old one.
    ASSERT_TRUE(writeBytesTo(target, "old video"));
    QString error;
    ASSERT_TRUE(video::moveFileOver(part, target, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(target), QByteArray("new video"));
    EXPECT_FALSE(QFileInfo::exists(part));

    // A missing source fails and changes nothing.
    EXPECT_FALSE(video::moveFileOver(part, target, &error));
    // The part file went away with the first move, so the same call now lacks its source; it has
    // to explain itself in error and leave the target's bytes alone.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(target), QByteArray("new video"));
    // A target in a folder that does not exist fails and keeps the source.
    ASSERT_TRUE(writeBytesTo(part, "again"));
    // The missing folder is not created on the caller's behalf. Keeping the source matters because
    // it may be the only copy of a recording.
    EXPECT_FALSE(video::moveFileOver(part, dir.filePath("missing/Take001.avi"), &error));
    EXPECT_TRUE(QFileInfo::exists(part));
}

TEST(VideoPaths, MoveAcrossFileSystemsCopies)
{
    // /dev/shm is a separate file system on Linux; skip where it is not.
    QTemporaryDir shm(QStringLiteral("/dev/shm/kino-video-XXXXXX"));
    // The default temporary folder is normally on another file system than /dev/shm. A plain
    // rename cannot cross that border, so the bytes have to be copied and the source deleted
    // afterwards.
    QTemporaryDir dir;
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const QString part = shm.filePath("Take001.avi.part");
    const QString target = dir.filePath("Take001.avi");
    QByteArray bytes(3 << 20, '\0');
    // 3 << 20 is 3,145,728 bytes. Multiplying by 7 gives a sequence that repeats after 256 bytes
    // (index 37 gives 259, stored as 3), so a shifted or shortened copy no longer compares equal.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(writeBytesTo(part, bytes));
    ASSERT_TRUE(writeBytesTo(target, "old"));
    QString error;
    ASSERT_TRUE(video::moveFileOver(part, target, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(target), bytes);
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Take001.avi"});  // no temporary left
}

TEST(FrameImage, ConversionByChannelCount)
{
    struct Case
    {
        int type;
        cv::Scalar value;
        QImage::Format format;
        QRgb pixel;
    };
    // cv::Scalar fills the channels in memory order, blue first, so 10, 20, 30 must come out as
    // red 30, green 20, blue 10. The four-channel case also has to carry its alpha of 40 across.
    const Case cases[] = {
        {CV_8UC3, cv::Scalar(10, 20, 30), QImage::Format_RGB888, qRgb(30, 20, 10)},  // BGR in, RGB out
        {CV_8UC1, cv::Scalar(77), QImage::Format_Grayscale8, qRgb(77, 77, 77)},
        {CV_8UC4, cv::Scalar(10, 20, 30, 40), QImage::Format_RGBA8888, qRgba(30, 20, 10, 40)},
    };
    for (const Case& c : cases) {
        // cv::Mat takes rows before columns: 6 rows by 8 columns becomes QSize(8, 6). Unequal
        // sides reveal swapped dimensions.
        cv::Mat frame(6, 8, c.type, c.value);
        QImage image;
        frameToImage(frame, image);
        ASSERT_FALSE(image.isNull()) << c.type;
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.size(), QSize(8, 6));
        EXPECT_EQ(image.pixel(3, 2), c.pixel) << c.type;
        // The image owns its pixels: changing or freeing the frame leaves it alone.
        frame.setTo(cv::Scalar::all(255));
        frame.release();
        EXPECT_EQ(image.pixel(3, 2), c.pixel) << c.type;
    }
    // Two channels, 16-bit and float pixels have no conversion. The image starts out as a valid 2
    // x 2 one, so a null result proves that the old picture was cleared and not left on show.
    for (int type : {CV_8UC2, CV_16UC3, CV_32FC1}) {
        cv::Mat frame(4, 4, type, cv::Scalar::all(1));
        QImage image(2, 2, QImage::Format_RGB888);
        frameToImage(frame, image);
        EXPECT_TRUE(image.isNull()) << type;
    }
    cv::Mat empty;
    QImage image(2, 2, QImage::Format_RGB888);
    frameToImage(empty, image);
    EXPECT_TRUE(image.isNull());
}

TEST(TestPattern, CounterSurvivesEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pattern.avi");
    // Starting at 1000 separates the drawn counter from the frame's position: the frames must read
    // 1000 to 1039, not 0 to 39, after compression.
    ASSERT_TRUE(writePatternVideo(path, 40, 1000));
    const std::vector<int> counters = readCounters(path);
    // Stops here on a wrong count, since the loop below indexes 40 entries.
    ASSERT_EQ(counters.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(counters[std::size_t(i)], 1000 + i);
}

TEST(VideoEncoder, FallsBackToTheNextCodec)
{
    QTemporaryDir dir;
    // Codecs are tried in the order given; the first one cannot be opened, so codec() must name
    // the second.
    std::unique_ptr<video::VideoEncoder> encoder = video::makeOpenCvEncoder({"ZZZZ", "MJPG"});
    ASSERT_TRUE(encoder->open(dir.filePath("fallback.avi.part"), 160, 120, 30.0));
    EXPECT_EQ(encoder->codec(), "MJPG");
    cv::Mat frame;
    TestPatternSource::render(frame, 160, 120, 42);
    EXPECT_TRUE(encoder->write(frame));
    // A refused frame must leave the recording usable: the read-back further down finds exactly
    // one frame, counter 42.
    EXPECT_FALSE(encoder->write(cv::Mat(10, 10, CV_8UC3)));  // not the opened size
    // Closing comes before the move, so the file is finished when it gets its final name.
    EXPECT_TRUE(encoder->close());
    // Written under the name asked for, whatever its suffix; an AVI all the same.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"fallback.avi.part"});
    ASSERT_TRUE(video::moveFileOver(dir.filePath("fallback.avi.part"), dir.filePath("fallback.avi"), nullptr));
    EXPECT_EQ(readCounters(dir.filePath("fallback.avi")), std::vector<int>{42});
    // With no usable codec left, open() fails and must not leave an empty file behind.
    EXPECT_FALSE(video::makeOpenCvEncoder({"ZZZZ"})->open(dir.filePath("none.avi"), 160, 120, 30.0));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.avi")));
}

namespace {

// A camera that opens or not, and delivers a frame or an empty one.
class FakeCamera : public video::FrameSource
{
public:
    FakeCamera(bool opens, bool delivers) : m_opens(opens), m_delivers(delivers) {}
    bool open() override { return m_opens; }
    void requestSize(int, int) override {}
    int width() const override { return 640; }
    int height() const override { return 480; }
    ReadResult read(cv::Mat& frame) override
    {
        if (!m_delivers) {
            // Empties the caller's matrix, so a picture from an earlier read cannot pass for a new
            // one.
            frame.release();
            return ReadResult::Ended;
        }
        TestPatternSource::render(frame, 640, 480, 1);
        return ReadResult::Frame;
    }
    void release() override { ++released; }
    // Static because the factory gives each camera away in a unique_ptr; the count has to outlive
    // the objects. It carries over between probes until a test sets it to 0.
    inline static int released = 0;

private:
    bool m_opens, m_delivers;
};

}  // namespace

TEST(CameraProbe, ListsCamerasThatDeliverAFrame)
{
    std::vector<int> asked;
    FakeCamera::released = 0;
    const video::FrameSourceFactory factory = [&](int index) -> std::unique_ptr<video::FrameSource> {
        asked.push_back(index);
        switch (index) {
        case 200: return std::make_unique<FakeCamera>(true, true);
        case 202: return std::make_unique<FakeCamera>(true, true);
        case 205: return std::make_unique<FakeCamera>(true, false);  // opens, gives an empty frame
        // The other indexes get a camera object whose open() fails, not a null pointer.
        default: return std::make_unique<FakeCamera>(false, false);
        }
    };
    const std::vector<video::CameraEntry> found = video::probeCameras(factory, false);
    ASSERT_EQ(found.size(), 2u);
    // The number in the name is the device index less 200, not the position in the list: 202 is
    // the second entry but is called "Camera2".
    EXPECT_EQ(found[0].name, "Camera0");
    EXPECT_EQ(found[0].deviceIndex, 200);
    EXPECT_EQ(found[1].name, "Camera2");
    EXPECT_EQ(found[1].deviceIndex, 202);
    // A gap does not end the search; ten indexes are asked in rising order even though 201 already
    // fails.
    EXPECT_EQ(asked, (std::vector<int>{200, 201, 202, 203, 204, 205, 206, 207, 208, 209}));
    // Three cameras open: 200, 202 and 205. The last counts although it gave no frame; those that
    // failed to open are not released.
    EXPECT_EQ(FakeCamera::released, 3);  // each opened camera released before the next

    // Asking for the test pattern appends it after the two real finds, making three entries.
    const std::vector<video::CameraEntry> simulated = video::probeCameras(factory, true);
    ASSERT_EQ(simulated.size(), 3u);
    EXPECT_EQ(simulated[2].name, "TestPattern");
    EXPECT_EQ(simulated[2].deviceIndex, video::kTestPatternDevice);
}

TEST(CameraProbe, ProgramSourcesMakeTheTestPattern)
{
    const video::FrameSourceFactory factory = video::defaultFrameSourceFactory();
    // An index the factory does not know gives a null pointer, so callers must check before
    // opening.
    EXPECT_EQ(factory(12345), nullptr);
    std::unique_ptr<video::FrameSource> pattern = factory(video::kTestPatternDevice);
    ASSERT_TRUE(pattern);
    ASSERT_TRUE(pattern->open());
    cv::Mat frame;
    ASSERT_EQ(pattern->read(frame), video::FrameSource::ReadResult::Frame);  // waits for its frame
    EXPECT_EQ(frame.cols, 640);
    EXPECT_EQ(frame.rows, 480);
    // Cameras that are not there are simply not listed.
    const std::vector<video::CameraEntry> found = video::probeCameras(factory, true);
    // The machine running the test may have cameras of its own, so only the last entry is certain.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().name, "TestPattern");
}

TEST(FaceTrackStandIn, PanelOwnedByItsAdopter)
{
    // Counts are compared with this starting value, so managers alive elsewhere do not upset the
    // test.
    const int before = FaceTrackManager::liveCount();
    {
        // Adopted: the adopter deletes the panel, the manager leaves it alone.
        QWidget dock;
        auto* manager = new FaceTrackManager;
        EXPECT_EQ(FaceTrackManager::liveCount(), before + 1);
        manager->showTaceTrackDlg(false);
        QWidget* panel = manager->getMainWidget();
        ASSERT_TRUE(panel);
        EXPECT_EQ(manager->getMainWidget(), panel);
        // Giving the panel a parent is what adopts it: Qt deletes a widget's children with it, so
        // dock now frees the panel at the end of the block.
        panel->setParent(&dock);
        delete manager;
        EXPECT_EQ(FaceTrackManager::liveCount(), before);
        EXPECT_EQ(dock.findChild<QWidget*>("faceTrackPanel"), panel);
    }
    {
        // Never adopted: the manager deletes it. The panel says face tracking is not here.
        auto* manager = new FaceTrackManager;
        // QPointer turns null when its object is destroyed, which lets the test see the deletion
        // without touching a dangling pointer.
        QPointer<QWidget> panel = manager->getMainWidget();
        EXPECT_TRUE(panel->findChild<QWidget*>("faceTrackUnavailable"));
        delete manager;
        EXPECT_TRUE(panel.isNull());
    }
    EXPECT_EQ(FaceTrackManager::liveCount(), before);
}
