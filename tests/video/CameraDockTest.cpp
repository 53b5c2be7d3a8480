// The camera and face-tracking panels driven as the main window and the user drive them: cameras
// listed and started, frames shown by mode and fitted, the replay's video stepped, recordings
// handed through to the capture thread.
#include "VideoTestSupport.h"

#include "ui_CameraCaptureDock.h"

#include "docks/CameraCaptureDock.h"
#include "docks/FaceTrackDock.h"
#include "platform/facetrack/FaceTrackManager.h"
#include "video/MovieForOpenCV.h"

#include <opencv2/core.hpp>

#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <mutex>

using namespace videotest;

namespace {

// A camera of the fake probe: it opens and delivers a small grey frame, or not; what happens to
// it goes to a shared log (the capture thread opens and releases it).
struct DeviceLog
{
    std::mutex mutex;
    QStringList events;
    /// The probe works in the GUI thread, the capture loop in its own.
    void add(const QString& event)
    {
        const bool probe = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::lock_guard<std::mutex> lock(mutex);
        events << (probe ? "probe " : "") + event;
    }
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList all = events;
        events.clear();
        return all;
    }
    bool contains(const QString& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.contains(event);
    }
};

class LoggedCamera : public video::FrameSource
{
public:
    LoggedCamera(int index, bool present, std::shared_ptr<DeviceLog> log)
        : m_index(index), m_present(present), m_log(std::move(log))
    {
    }
    bool open() override
    {
        if (!m_present)
            return false;
        m_log->add(QString("open %1").arg(m_index));
        return true;
    }
    void requestSize(int, int) override {}
    int width() const override { return 64; }
    int height() const override { return 48; }
    ReadResult read(cv::Mat& frame) override
    {
        frame.create(48, 64, CV_8UC3);
        frame.setTo(cv::Scalar(90, 90, 90));
        return ReadResult::Frame;
    }
    void release() override { m_log->add(QString("release %1").arg(m_index)); }

private:
    int m_index;
    bool m_present;
    std::shared_ptr<DeviceLog> m_log;
};

// Cameras 0 and 2 are attached; the test pattern comes from the program's own sources.
video::FrameSourceFactory camerasZeroAndTwo(std::shared_ptr<DeviceLog> log)
{
    return [log](int index) -> std::unique_ptr<video::FrameSource> {
        if (index == video::kTestPatternDevice)
            return video::defaultFrameSourceFactory()(index);
        return std::make_unique<LoggedCamera>(index, index == 200 || index == 202, log);
    };
}

QStringList itemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << QString("%1=%2").arg(box.itemText(i)).arg(box.itemData(i, Qt::UserRole).toInt());
    return items;
}

qint64 pixmapKey(const QLabel& label)
{
    return label.pixmap(Qt::ReturnByValue).cacheKey();  // 0 without a picture
}

int shownCounter(const CameraCaptureDock& dock)
{
    const QPixmap shown = dock.form()->label_bmp->pixmap(Qt::ReturnByValue);
    return shown.isNull() ? -1 : TestPatternSource::decodeCounter(shown.toImage());
}

QImage solidImage(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// A dock whose camera loop the test steps by hand on its own clock, with the test pattern.
struct SteppedDock
{
    double clockS = 50.0;
    CameraCaptureDock dock;
    CameraForOpenCV& camera = *dock.cameraThread();

    SteppedDock()
    {
        dock.setCameraSources([this](int) -> std::unique_ptr<video::FrameSource> {
            auto source = std::make_unique<TestPatternSource>([this] { return clockS; }, nullptr);
            source->setFrameSize(SteppedCamera::kFrameWidth, SteppedCamera::kFrameHeight);
            return source;
        });
        camera.setClock([this] { return clockS; });
        camera.setSleeper([](double) {});
        camera.setDeviceIndex(video::kTestPatternDevice);
        dock.form()->widget_bmp->resize(800, 600);
    }
    /// Runs the loop for `seconds` in 10 ms passes.
    void run(double seconds)
    {
        for (int i = 0; i < int(std::lround(seconds / 0.01)); ++i) {
            clockS += 0.01;
            camera.runPass();
        }
    }
};

}  // namespace

TEST(CameraDock, FormAsBuilt)
{
    CameraCaptureDock dock;
    Ui::CameraCaptureDock* ui = dock.form();
    EXPECT_EQ(dock.objectName(), "CameraCaptureDock");
    EXPECT_EQ(dock.windowTitle(), "相机录制");
    EXPECT_TRUE(dock.hasHorizontalTitleBar());
    EXPECT_EQ(dock.playMode(), 0);
    EXPECT_EQ(ui->comboBox_dev->count(), 0);
    EXPECT_EQ(ui->pushButton_close->toolTip(), "关闭设备");
    EXPECT_FALSE(dock.cameraThread()->isRunning());  // nothing is probed or started before a check
    EXPECT_EQ(dock.cameraThread()->parent(), &dock);
    EXPECT_EQ(dock.moviePlayer()->parent(), &dock);
    // The frame controls are built but hidden, the tips label with them.
    EXPECT_TRUE(ui->HS_playControl->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_6, ui->checkBox_newPos, ui->checkBox_readAll,
                                                      ui->CBX_frameRate, ui->lineEdit_cur_index, ui->pushButton_up,
                                                      ui->pushButton_next10, ui->PB_resetOffset, ui->label})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(ui->CBX_frameRate->count(), 4);
    EXPECT_EQ(ui->CBX_frameRate->currentText(), "30");
    EXPECT_FALSE(ui->widget_title->isHidden());
    dock.setCaptureControlsEnabled(false);
    EXPECT_FALSE(ui->widget_title->isEnabled());
    EXPECT_FALSE(dock.captureControlsEnabled());
    dock.setCaptureControlsEnabled(true);
    EXPECT_TRUE(dock.captureControlsEnabled());
}

TEST(CameraDock, FrameAndResizeFitting)
{
    struct Case
    {
        QSize area;
        QRect frame;   // a 1280 x 720 frame shown in the area
        QRect resize;  // the area resized
    };
    const Case cases[] = {
        {{800, 600}, {0, 80, 790, 440}, {0, 75, 800, 450}},
        {{1000, 300}, {238, 0, 523, 290}, {233, 0, 533, 300}},
        {{640, 360}, {0, 5, 630, 350}, {0, 0, 640, 360}},  // exactly 16:9: the second branch
        {{1280, 720}, {0, 5, 1270, 710}, {0, 0, 1280, 720}},
        {{8, 8}, {}, {0, 1, 8, 4}},  // no room for the margin: the label stays where it was
        {{0, 0}, {}, {}},            // an area not laid out yet
        {{500, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
        EXPECT_EQ(CameraCaptureDock::frameFit(c.area, {1280, 720}), c.frame);
        EXPECT_EQ(CameraCaptureDock::resizeFit(c.area), c.resize);
    }

    // In the dock: the label follows the image area, then the frame shown in it.
    CameraCaptureDock dock;
    dock.resize(700, 800);
    dock.show();
    dock.slotSetPlayMode(1);
    QLabel* label = dock.form()->label_bmp;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    const QSize area = dock.form()->widget_bmp->size();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(label->geometry(), CameraCaptureDock::resizeFit(area));
    emit dock.moviePlayer()->sigCurrentTimeImage(solidImage(Qt::red));
    EXPECT_EQ(label->geometry(), CameraCaptureDock::frameFit(area, {1280, 720}));
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), label->size());
    dock.resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->geometry(), CameraCaptureDock::resizeFit(dock.form()->widget_bmp->size()));
}

TEST(CameraDock, ShowsOnlyTheFramesOfItsMode)
{
    SteppedDock rig;
    CameraCaptureDock& dock = rig.dock;
    QLabel* label = dock.form()->label_bmp;
    ASSERT_TRUE(rig.camera.openDevice());
    struct Case
    {
        int mode;
        const char* tip;
        bool cameraShown;
        bool videoShown;
    };
    const Case cases[] = {
        {1, "回放模式/640x480/30fps", false, true},
        {0, "录像模式/640x480/30fps", true, false},
        {2, "回放模式/640x480/30fps", false, false},  // an unknown mode shows nothing
        {0, "录像模式/640x480/30fps", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        dock.slotSetPlayMode(c.mode);
        EXPECT_EQ(dock.playMode(), c.mode);
        EXPECT_EQ(dock.form()->label->text(), c.tip);
        qint64 before = pixmapKey(*label);
        rig.run(0.1);  // a few camera frames
        EXPECT_EQ(pixmapKey(*label) != before, c.cameraShown);
        if (c.cameraShown) {
            EXPECT_NEAR(shownCounter(dock), TestPatternSource::counterAt(rig.clockS), 1);
        }
        before = pixmapKey(*label);
        emit dock.moviePlayer()->sigCurrentTimeImage(solidImage(Qt::green));
        EXPECT_EQ(pixmapKey(*label) != before, c.videoShown);
        before = pixmapKey(*label);
        emit dock.moviePlayer()->sigCurrentTimeImage(QImage());  // null pictures never
        EXPECT_EQ(pixmapKey(*label), before);
    }
    // Camera frames after the loop ended are dropped, and so is a picture from anyone else.
    rig.camera.closeDevice();
    EXPECT_FALSE(rig.camera.isCapturing());
    const qint64 before = pixmapKey(*label);
    emit rig.camera.sigImageShow(solidImage(Qt::blue));
    dock.slotShowImage(solidImage(Qt::blue));
    EXPECT_EQ(pixmapKey(*label), before);
}

TEST(CameraDock, CheckListsTheCamerasAndStartsTheFirst)
{
    auto log = std::make_shared<DeviceLog>();
    CameraCaptureDock dock;
    dock.setCameraSources(camerasZeroAndTwo(log));
    Ui::CameraCaptureDock* ui = dock.form();
    const auto startedOn = [&](int index) {
        return QTest::qWaitFor([&] { return log->contains(QString("open %1").arg(index)); }, 5000);
    };
    // The probe opens, reads and releases each camera in turn, then the first one starts.
    ui->pushButton_check->click();
    EXPECT_EQ(itemsOf(*ui->comboBox_dev), (QStringList{"Camera0=200", "Camera2=202"}));
    EXPECT_EQ(ui->comboBox_dev->currentIndex(), 0);
    EXPECT_TRUE(startedOn(200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock.cameraThread()->isCapturing(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixmapKey(*ui->label_bmp) != 0; }, 5000));
    EXPECT_EQ(log->take(), (QStringList{"probe open 200", "probe release 200", "probe open 202", "probe release 202",
                                        "open 200"}));

    // Another camera: the running one stops before the new one starts.
    ui->comboBox_dev->setCurrentIndex(1);
    EXPECT_TRUE(startedOn(202));
    EXPECT_EQ(log->take(), (QStringList{"release 200", "open 202"}));

    // Checking again while a camera runs: stopped, listed again (now with the test pattern, as
    // when the program runs simulated), the first started again.
    dock.setTestPatternListed(true);
    ui->pushButton_check->click();
    EXPECT_EQ(itemsOf(*ui->comboBox_dev),
              (QStringList{"Camera0=200", "Camera2=202", QString("TestPattern=%1").arg(video::kTestPatternDevice)}));
    EXPECT_TRUE(startedOn(200));
    EXPECT_EQ(log->take().mid(0, 2), (QStringList{"release 202", "probe open 200"}));

    // Close: the camera stops, the list empties, the last picture stays.
    const qint64 shown = pixmapKey(*ui->label_bmp);
    ui->pushButton_close->click();
    EXPECT_FALSE(dock.cameraThread()->isRunning());
    EXPECT_EQ(ui->comboBox_dev->count(), 0);
    EXPECT_EQ(log->take().last(), "release 200");
    QCoreApplication::processEvents();
    EXPECT_EQ(pixmapKey(*ui->label_bmp), shown);

    // No camera and no test pattern: an empty list, nothing started, nothing said.
    dock.setTestPatternListed(false);
    dock.setCameraSources([](int) { return std::unique_ptr<video::FrameSource>(); });
    ui->label->clear();
    ui->pushButton_check->click();
    EXPECT_EQ(ui->comboBox_dev->count(), 0);
    EXPECT_FALSE(dock.cameraThread()->isRunning());
    EXPECT_TRUE(ui->label->text().isEmpty());
}

TEST(CameraDock, SelectingAnOccupiedCameraSaysSo)
{
    CameraCaptureDock dock;
    dock.setCameraSources([](int) -> std::unique_ptr<video::FrameSource> {
        auto source = std::make_unique<TestPatternSource>();
        source->setOccupied(true);
        return source;
    });
    dock.form()->comboBox_dev->addItem("Camera0", 200);  // listed earlier, taken by another program since
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock.cameraThread()->isFinished(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(dock.form()->label->text(), "摄像设备被占用！");
}

TEST(CameraDock, VideoSliderFollowsThePlayerWithinItsRange)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("Take20.avi");
    ASSERT_TRUE(writePatternVideo(video, 20, 0, 320, 240));
    CameraCaptureDock dock;
    dock.form()->widget_bmp->resize(800, 600);
    dock.slotSetPlayMode(1);
    QSlider* slider = dock.form()->HS_playControl;
    dock.slotLoadMovieFile(video, 20.0 / 30.0);
    ASSERT_TRUE(dock.moviePlayer()->isLoaded());
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(shownCounter(dock), 0);

    // The step buttons move the hidden slider, which drives the player; Qt's range clamps them.
    struct Step
    {
        void (CameraCaptureDock::*slot)();
        int value;
    };
    const Step steps[] = {
        {&CameraCaptureDock::slotPlayUp, 0},      {&CameraCaptureDock::slotPlayNext10, 10},
        {&CameraCaptureDock::slotPlayNext, 11},   {&CameraCaptureDock::slotPlayNext10, 20},
        {&CameraCaptureDock::slotPlayNext10, 20}, {&CameraCaptureDock::slotPlayUp10, 10},
        {&CameraCaptureDock::slotPlayUp, 9},      {&CameraCaptureDock::slotPlayFrame0, 0},
        {&CameraCaptureDock::slotPlayUp10, 0},    {&CameraCaptureDock::slotPlayNext, 1},
    };
    for (const Step& s : steps) {
        (dock.*s.slot)();
        ASSERT_EQ(slider->value(), s.value) << &s - steps;
        if (s.value < 20) {
            EXPECT_EQ(shownCounter(dock), s.value) << &s - steps;
        }
    }

    // The replay's time reaches the player; its frame index comes back to the field and slider.
    dock.slotSetReplayTime(0.5f);
    EXPECT_EQ(shownCounter(dock), 15);
    EXPECT_EQ(dock.form()->lineEdit_cur_index->text(), "15");
    EXPECT_EQ(slider->value(), 15);
    slider->setValue(20);
    dock.slotSetCurrentIndex(50);  // above the range: the field shows it, the slider stays at the end
    EXPECT_EQ(dock.form()->lineEdit_cur_index->text(), "50");
    EXPECT_EQ(slider->value(), 20);
    dock.slotSetCurrentIndex(4000000000u);
    EXPECT_EQ(dock.form()->lineEdit_cur_index->text(), "4000000000");
    EXPECT_EQ(slider->value(), 20);

    // A take removed from the replay unloads its video: the range shrinks to the player's 0.
    dock.slotLoadMovieFile(video, -1.0);
    EXPECT_FALSE(dock.moviePlayer()->isLoaded());
    EXPECT_EQ(slider->maximum(), 0);

    // A missing video says so in the tips; a header claiming more frames than an int holds
    // gives the slider an int's range.
    dock.slotLoadMovieFile(dir.filePath("Missing.avi"), 3.0);
    EXPECT_EQ(dock.form()->label->text(), "视频文件不存在！");
    const QString huge = dir.filePath("Huge.avi");
    ASSERT_TRUE(writeBytesTo(huge, withClaimedFrames(fileBytes(video), 0x80000000u)));
    dock.slotLoadMovieFile(huge, 3.0);
    if (dock.moviePlayer()->isLoaded()) {
        EXPECT_GE(slider->maximum(), 0);
        EXPECT_LE(qint64(slider->maximum()), qint64(dock.moviePlayer()->getTotalFrames()));
        slider->setValue(slider->maximum());
        dock.slotPlayNext10();
        EXPECT_EQ(slider->value(), slider->maximum());
    }

    // The take manager releases the video before it copies a take over it.
    dock.slotLoadMovieFile(video, 1.0);
    ASSERT_TRUE(dock.moviePlayer()->isLoaded());
    dock.releaseMovie();
    EXPECT_FALSE(dock.moviePlayer()->isLoaded());
}

// The recorder's begin and end reach the capture thread; closing the program mid-recording hands
// the video so far over.
TEST(CameraDock, RecordingPassesThroughToTheCamera)
{
    enum class End { Recorder, ProgramClosing };
    for (End end : {End::Recorder, End::ProgramClosing}) {
        SCOPED_TRACE(int(end));
        QTemporaryDir dir;
        SteppedDock rig;
        ASSERT_TRUE(rig.camera.openDevice());
        rig.run(0.1);
        rig.dock.slotRecordData(dir.filePath("Take7.RAW"));
        rig.run(0.5);
        const QString video = dir.filePath("Take7.avi");
        EXPECT_TRUE(QFileInfo::exists(video + ".part"));
        if (end == End::Recorder) {
            rig.dock.slotEndRecordData();
            rig.run(0.02);
        } else {
            rig.dock.closeDevices();
            EXPECT_FALSE(rig.camera.isCapturing());
        }
        EXPECT_TRUE(QFileInfo::exists(video));
        EXPECT_FALSE(QFileInfo::exists(video + ".part"));
        EXPECT_NEAR(double(readCounters(video).size()), 15.0, 1.0);
    }
}

TEST(FaceTrackPanel, OneManagerForTheDocksLifeItsPanelAsContent)
{
    const int before = FaceTrackManager::liveCount();
    QWidget window;
    auto* dock = new FaceTrackDock(&window);
    EXPECT_EQ(FaceTrackManager::liveCount(), before + 1);
    EXPECT_EQ(dock->objectName(), "FaceTrackDock");
    EXPECT_EQ(dock->windowTitle(), "RealSense3D");
    EXPECT_TRUE(dock->hasHorizontalTitleBar());
    ASSERT_NE(dock->manager(), nullptr);
    QPointer<QWidget> panel = dock->widget();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel, dock->manager()->getMainWidget());
    EXPECT_EQ(panel->objectName(), "faceTrackPanel");

    // Closing reports it; hiding and showing leave the manager and its panel as they are.
    int closes = 0;
    QObject::connect(dock, &FaceTrackDock::faceTrackDockClose, [&] { ++closes; });
    dock->show();
    dock->close();
    EXPECT_EQ(closes, 1);
    dock->show();
    EXPECT_EQ(dock->widget(), panel.data());
    EXPECT_EQ(FaceTrackManager::liveCount(), before + 1);

    delete dock;  // the manager once, then the panel with the dock's widgets
    EXPECT_EQ(FaceTrackManager::liveCount(), before);
    EXPECT_TRUE(panel.isNull());
}
