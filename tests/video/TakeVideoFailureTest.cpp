// A video that cannot be written or moved never costs the take.
#include "RecorderRig.h"

#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "video/MovieForOpenCV.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace videotest;

// Each case injects one video failure into a 1 s recording, then checks the tip, the log and the
// files left behind, and finally replays the take without its video.
TEST(TakeVideo, WriteFailuresKeepThePartFileAndTheTake)
{
    struct Case
    {
        const char* name;
        bool failOpen;
        // The 1 s take has about 30 slots at 30 fps, so 10 fails inside the recording; -1 injects
        // no write failure.
        int failWritesAfter;
        bool moveFails;
        const char* tip;
        bool partKept;
    };
    const Case cases[] = {
        {"writer does not open", true, -1, false, "无法写入视频文件!", false},
        {"writing fails midway", false, 10, false, "视频文件保存失败!", true},
        {"moving the video fails", false, -1, true, "视频文件保存失败!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        RecorderRig rig(dir.path());
        auto counted = std::make_shared<CounterLog>();
        // The factory holds its own share of the log, because the rig is declared first and so
        // outlives the local pointer.
        rig.cam.camera.setEncoderFactory([&c, counted] {
            return std::make_unique<CountingEncoder>(counted, c.failOpen, c.failWritesAfter);
        });
        // The fake mover touches no file, so the finished video stays at its part path.
        if (c.moveFails)
            rig.cam.camera.setFileMover([](const QString&, const QString&, QString* error) {
                *error = "injected failure";
                return false;
            });
        LogCapture log;
        ASSERT_TRUE(rig.cam.open());
        ASSERT_TRUE(rig.start());
        ASSERT_TRUE(rig.run(1.0));
        rig.stop();
        // The hand-over happens in a camera pass after the end, so without these two 10 ms ticks
        // the file checks would come too early.
        ASSERT_TRUE(rig.run(0.02));
        ASSERT_FALSE(rig.takePath.isEmpty());

        const QString video = video::takeVideoPath(rig.takePath);
        const QString part = video::partPathFor(video);
        EXPECT_TRUE(rig.cam.tips.contains(QString::fromUtf8(c.tip)));
        // The log must name the part path even in the first case, where no such file remains.
        EXPECT_TRUE(log.contains(part)) << log.lines().join('\n').toStdString();
        EXPECT_EQ(QFileInfo::exists(part), c.partKept);
        EXPECT_FALSE(QFileInfo::exists(video));

        // The take is whole and replays; the player says there is no video.
        QString error;
        const AnimationDetail detail = HFileBufferInputStream::readAnimationDetail(rig.takePath, &error);
        EXPECT_NEAR(detail.duration, 1.0, 0.02) << error.toStdString();
        AnimationReplay replay;
        MovieForOpenCV player;
        QObject::connect(&replay, &AnimationReplay::sigLoadMovieFile, &player, &MovieForOpenCV::slotLoadMovie);
        QSignalSpy tips(&player, &MovieForOpenCV::sigTips);
        // Selecting the take makes the replay emit the load, so the player and the spy must be
        // connected by now.
        replay.setSelectAnimation(false, rig.takePath);
        EXPECT_EQ(replay.loadedTakes(), QStringList{rig.takePath});
        // A missing video gives this single tip, without the loading tip before it.
        ASSERT_EQ(tips.size(), 1);
        EXPECT_EQ(tips.at(0).at(0).toString(), "视频文件不存在！");
    }
}
