// A live actor recorded through the pose step and the recorder while its suit's data stops for a
// while (the router stopped): the take marks the outage with the times the frames hold the last
// pose, and carries the wall-clock instant of its first frame.
#include "LiveActorHarness.h"

#include "actor/FrameBufferSource.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/HFileBufferInputStream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

TEST(TakeOutageRecording, RouterStoppedWhileRecordingIsMarkedInTheTake)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LiveActor live(41u);
    AnimationRecordManage recorder;
    recorder.setTakeFolder(dir.path());
    recorder.setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 20, 30, 500), Qt::UTC);
    recorder.setNowFunction([start] { return start; });
    recorder.addModelConnections(live.connection);
    for (int i = 0; i < 20; ++i)
        live.tick();
    const double origin = live.actor->channelTimeNow();
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    const QStringList takes = recorder.getRecordToRaw()->openTakePaths();
    ASSERT_EQ(takes.size(), 1);

    auto run = [&](int ticks, bool silent) {
        for (int i = 0; i < ticks; ++i) {
            silent ? live.silentTick() : live.tick();
            recorder.getRecordToRaw()->drainNow();
        }
    };
    run(100, false);
    const double lastData = live.actor->channelTimeNow() - origin;
    run(670, true);  // 6.7 s without data
    const double dataAgain = live.actor->channelTimeNow() + LiveActor::kTickS - origin;
    run(100, false);
    recorder.stopRecording();

    QString error;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(takes[0], &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(d.marks.outagesKnown);
    ASSERT_EQ(d.marks.outageCount, 1u);
    ASSERT_EQ(d.marks.outages.size(), 1u);
    const TakeOutage& o = d.marks.outages[0];
    EXPECT_EQ(o.suitNumber, 41u);
    EXPECT_NEAR(o.startS, lastData, 0.011);
    EXPECT_NEAR(o.endS, dataAgain, 0.011);
    EXPECT_NEAR(o.endS - o.startS, 6.7, 0.021);

    // The first frame is the second step after the start (the first one keeps the solver state).
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(takes[0], c, &error)) << error.toStdString();
    ASSERT_FALSE(c.frames.empty());
    EXPECT_TRUE(d.marks.hasStartTime);
    EXPECT_EQ(d.marks.firstFrameUtcMs, start.toMSecsSinceEpoch() + std::llround(c.frames[0].time * 1000.0));
}

// The take folder is gone when recording starts (deleted while the program ran): it is made again
// and the recording starts. One that cannot be made says so, and the start says why it failed.
TEST(TakeOutageRecording, MissingTakeFolderIsMadeAgainAtTheStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LiveActor live(42u);
    AnimationRecordManage recorder;
    recorder.addModelConnections(live.connection);
    for (int i = 0; i < 5; ++i)
        live.tick();

    const QString gone = dir.filePath("deleted/takes/");
    recorder.setTakeFolder(gone);
    recorder.startRecording();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.lastStartOutcome(), AnimationRecordManage::StartOutcome::Started);
    EXPECT_TRUE(QFileInfo(gone).isDir());
    recorder.startRecording();
    EXPECT_EQ(recorder.lastStartOutcome(), AnimationRecordManage::StartOutcome::AlreadyRecording);
    recorder.stopRecording();

    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    recorder.setTakeFolder(dir.filePath("plain/takes/"));  // under a file: cannot be made
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.lastStartOutcome(), AnimationRecordManage::StartOutcome::NoTakeFile);
}

// An actor being calibrated (its pose paused, its time base restarted when the calibration ends)
// is not recorded: a start while every actor is calibrated records nothing and leaves no take; a
// start while one of two is calibrated records the other one only.
TEST(TakeOutageRecording, AnActorBeingCalibratedIsNotRecorded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LiveActor first(43u);
    LiveActor second(44u, 1.0);
    AnimationRecordManage recorder;
    recorder.setTakeFolder(dir.path());
    recorder.addModelConnections(first.connection);
    recorder.addModelConnections(second.connection);
    for (int i = 0; i < 5; ++i) {
        first.tick();
        second.tick();
    }
    ASSERT_TRUE(recorder.hasReadyActor());

    first.actor->beginCalibration();
    second.actor->beginCalibration();
    EXPECT_FALSE(recorder.hasReadyActor());
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.lastStartOutcome(), AnimationRecordManage::StartOutcome::NoReadyActor);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    second.actor->setupSensorChannels(second.connection);  // the second one's calibration ends
    ASSERT_FALSE(second.actor->isCalibrating());
    EXPECT_TRUE(recorder.hasReadyActor());
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    const QStringList takes = recorder.getRecordToRaw()->openTakePaths();
    ASSERT_EQ(takes.size(), 1);
    EXPECT_TRUE(QFileInfo(takes[0]).fileName().contains(second.actor->getActorName()));
    for (int i = 0; i < 20; ++i) {
        second.tick();
        recorder.getRecordToRaw()->drainNow();
    }
    recorder.stopRecording();

    TakeContents c;
    QString error;
    ASSERT_TRUE(HFileBufferInputStream::readTake(takes[0], c, &error)) << error.toStdString();
    EXPECT_FALSE(c.frames.empty());
}
