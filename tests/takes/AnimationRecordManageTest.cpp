/*
 * Takes the recorder from start to finished file: actors are attached through their connections,
 * startRecording opens a take and a frame ring for those that qualify, and frames pushed into a
 * ring are moved to the file by drainNow, by the recorder's timer or by the stop. A ring belongs
 * to a running recording, so the tests fetch it after the start. The fixture fixes clock and
 * folder, which makes the take names predictable. Outcomes are read from signals, from the folder
 * and by loading the take again.
 */
#include "LogCapture.h"
#include "SampleFrames.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/HFileBufferInputStream.h"
#include "actor/KeyFrameRingBuffer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// An actor together with the connection that is handed to the recorder. Mode 2 shows the actor and
// mode 0 hides it; to be recorded it must be shown and calibrated.
struct LiveActor
{
    LiveActor(const QString& name, uint32_t suit, int mode, bool calibrated)
        : connection(new ModelConnection)
    {
        ActorCreateInfo info;
        info.name = name;
        info.suitNumber = suit;
        actor = new ActorModel(info);
        if (calibrated)
            actor->setCalibrated();
        connection->setActorModel(actor);
        connection->setMode(mode);
    }
    // The body runs before the members are destroyed, so connection and actor both still exist
    // when the link between them is cut.
    ~LiveActor() { connection->detachActor(); }
    QSharedPointer<ModelConnection> connection;
    osg::ref_ptr<ActorModel> actor;
};

class RecorderTest : public ::testing::Test
{
protected:
    RecorderTest()
    {
        recorder.setTakeFolder(dir.path() + "/");
        recorder.setNowFunction([] { return QDateTime(QDate(2022, 8, 16), QTime(10, 15, 0)); });
        recorder.setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
    }
    // What the pose step does while recording: state first, then frames.
    static void poseSteps(KeyFrameRingBuffer& ring, double from, int frames)
    {
        // State is stored once per ring, so later calls on the same ring just push frames. These
        // lie 0.01 s apart: 50 frames from start + 0.01 end at start + 0.50.
        if (!ring.isBasicDataStored()) {
            ring.basicDataFloats() = {1.0f, 2.0f};
            ring.basicDataBools() = {true};
            ring.setBasicDataStored(1);
        }
        for (int i = 0; i < frames; ++i)
            ring.push(makeSampleFrame(from + 0.01 * i, uint32_t(i)));
    }
    // Members are destroyed in reverse order, so the recorder goes first, while its folder still
    // exists.
    QTemporaryDir dir;
    AnimationRecordManage recorder;
};

}  // namespace

TEST_F(RecorderTest, RecordsShownCalibratedActorsOnly)
{
    LiveActor shown("Actor1", 0x140300, 2, true);
    LiveActor hidden("Actor2", 0x140400, 0, true);
    LiveActor uncalibrated("Actor3", 0x140500, 2, false);
    for (LiveActor* a : {&shown, &hidden, &uncalibrated})
        recorder.addModelConnections(a->connection);
    // A spy records from its construction on, so these have to exist before startRecording emits.
    QSignalSpy checked(&recorder, &AnimationRecordManage::sigSetRecordChecked);
    QSignalSpy movie(&recorder, &AnimationRecordManage::onStartMovieRecord);
    QSignalSpy ended(&recorder, &AnimationRecordManage::onEndRAWRecordSignal);
    QSignalSpy names(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName);

    EXPECT_EQ(FrameBufferSource::current(), &recorder);
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    const QString take = dir.path() + "/20220816_101500_Actor1.RAW";
    ASSERT_EQ(movie.count(), 1);
    EXPECT_EQ(movie.at(0).at(0).toString(), take);
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_EQ(checked.count(), 1);
    EXPECT_TRUE(checked.at(0).at(0).toBool());
    KeyFrameRingBuffer* ring = recorder.getFrameBuffer(shown.actor.get());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(recorder.getFrameBuffer(hidden.actor.get()), nullptr);
    EXPECT_EQ(recorder.getFrameBuffer(uncalibrated.actor.get()), nullptr);

    recorder.startRecording();  // already recording: nothing happens
    EXPECT_EQ(movie.count(), 1);

    const double start = shown.actor->channelTimeNow();
    // The first 50 frames are written by the explicit drain; the next 50 have had no drain when
    // stopRecording is called, and the count of 100 in the file shows that the stop writes them
    // too.
    poseSteps(*ring, start + 0.01, 50);
    recorder.getRecordToRaw()->drainNow();
    poseSteps(*ring, start + 0.51, 50);
    recorder.stopRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.getFrameBuffer(shown.actor.get()), nullptr);
    EXPECT_EQ(ended.count(), 1);
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.at(0).at(0).toString(), take);
    const double duration = names.at(0).at(1).toDouble();
    // The last frame lies 1.0 s after start, but the take counts from a stamp of its own, taken a
    // little earlier in startRecording, hence the wide tolerance.
    EXPECT_NEAR(duration, 1.0, 0.5);
    recorder.stopRecording();  // not recording: nothing happens
    EXPECT_EQ(ended.count(), 1);

    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c));
    EXPECT_EQ(c.frames.size(), 100u);
    EXPECT_EQ(c.header.basicDataFloats, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(c.header.suitInfo.suitNumber, 0x140300u);
    EXPECT_EQ(c.header.softwareTitle, "Daktilune 2.0.0");
    // Rest measures of the actor: its bone lengths, segment rows and the root reference.
    EXPECT_GT(c.header.boneLengths[4], 0.1f);          // thigh
    EXPECT_GT(c.header.segmentTable.at(16, 3), 0.1f);  // a leg segment's length
    EXPECT_GT(c.header.segmentTable.at(24, 2), 0.5f);  // hips height
    EXPECT_DOUBLE_EQ(c.duration, duration);
    // One file for three actors: the hidden and the uncalibrated one left nothing in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(RecorderTest, NoQualifyingActorStartsNothing)
{
    LiveActor hidden("Actor2", 0x140400, 0, true);
    recorder.addModelConnections(hidden.connection);
    QSignalSpy checked(&recorder, &AnimationRecordManage::sigSetRecordChecked);
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(checked.count(), 1);  // the button stays checked
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(RecorderTest, StopsItselfAfterTheLengthLimitAndReportsSeconds)
{
    LiveActor shown("Walker", 0x140300, 2, true);
    recorder.addModelConnections(shown.connection);
    QSignalSpy seconds(&recorder, &AnimationRecordManage::onRecordTime);
    QSignalSpy ended(&recorder, &AnimationRecordManage::onEndMovieRecord);
    recorder.startRecording();
    KeyFrameRingBuffer* ring = recorder.getFrameBuffer(shown.actor.get());
    ASSERT_NE(ring, nullptr);
    const double start = shown.actor->channelTimeNow();
    // Frame times are made up, so half an hour passes without waiting. 1.5 s is reported as the
    // whole second 1; the frame at 1800.5 s is past the length limit, and the drain that meets it
    // stops the recording.
    poseSteps(*ring, start + 1.5, 1);
    recorder.getRecordToRaw()->drainNow();
    ASSERT_EQ(seconds.count(), 1);
    EXPECT_EQ(seconds.at(0).at(0).toInt(), 1);
    poseSteps(*ring, start + 1800.5, 1);
    recorder.getRecordToRaw()->drainNow();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(ended.count(), 1);
}

// A take whose file fails while recording stops that actor's recording, is reported (signal and
// log line with the error) and is never announced as a finished take; the other actor's take
// goes on. When no take is left, the recording stops.
TEST_F(RecorderTest, FailedTakeIsStoppedReportedAndNeverAnnounced)
{
    LiveActor first("First", 0x140300, 2, true);
    LiveActor second("Second", 0x140400, 2, true);
    recorder.addModelConnections(first.connection);
    recorder.addModelConnections(second.connection);
    QSignalSpy names(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName);
    QSignalSpy failed(recorder.getRecordToRaw(), &AnimationRecordToRaw::takeFailed);
    QSignalSpy ended(&recorder, &AnimationRecordManage::onEndRAWRecordSignal);
    LogCapture log;

    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    KeyFrameRingBuffer* ringFirst = recorder.getFrameBuffer(first.actor.get());
    KeyFrameRingBuffer* ringSecond = recorder.getFrameBuffer(second.actor.get());
    ASSERT_NE(ringFirst, nullptr);
    ASSERT_NE(ringSecond, nullptr);
    const QString firstTake = dir.path() + "/20220816_101500_First.RAW";
    const QString secondTake = dir.path() + "/20220816_101500_Second.RAW";
    const double start = first.actor->channelTimeNow();
    poseSteps(*ringFirst, start + 0.01, 10);
    poseSteps(*ringSecond, start + 0.01, 10);
    // This drain handles the first ten frames while the file still exists, so the failure below
    // hits a take already under way.
    recorder.getRecordToRaw()->drainNow();

    ASSERT_TRUE(QFile::remove(firstTake));  // e.g. deleted from a file manager
    poseSteps(*ringFirst, start + 0.11, 150);
    poseSteps(*ringSecond, start + 0.11, 150);
    recorder.getRecordToRaw()->drainNow();
    // 150 frames were pushed after the removal, yet the failure is reported once. The failed actor
    // also loses its ring, so a later lookup finds no buffer to push into, while the second actor
    // goes on.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), firstTake);
    EXPECT_TRUE(failed.at(0).at(1).toString().contains("removed"));
    EXPECT_TRUE(recorder.isRecording());  // the other take goes on
    EXPECT_EQ(first.actor->getCallback()->isRecording(), 0);
    EXPECT_EQ(second.actor->getCallback()->isRecording(), 1);
    EXPECT_EQ(recorder.getFrameBuffer(first.actor.get()), nullptr);
    const QStringList lines = log.lines().filter(firstTake);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("removed")) << lines[0].toStdString();

    recorder.stopRecording();
    ASSERT_EQ(names.count(), 1);  // only the complete take is announced
    EXPECT_EQ(names.at(0).at(0).toString(), secondTake);
    EXPECT_EQ(failed.count(), 1);

    // Now the only take fails: the recording stops by itself, nothing is announced.
    names.clear();
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    // Names can differ from the first round: the second actor's earlier take is still in the
    // folder and the clock stands still, so the recorder is asked for the paths.
    const QStringList open = recorder.getRecordToRaw()->openTakePaths();
    ASSERT_EQ(open.size(), 2);
    for (const QString& path : open)
        ASSERT_TRUE(QFile::remove(path));
    for (LiveActor* a : {&first, &second})
        poseSteps(*recorder.getFrameBuffer(a->actor.get()), a->actor->channelTimeNow() + 0.01, 150);
    recorder.getRecordToRaw()->drainNow();
    // One failure from the first round plus two now. Likewise onEndRAWRecordSignal came once for
    // the stop above and once for the recording that ended itself.
    EXPECT_EQ(failed.count(), 3);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(ended.count(), 2);
    EXPECT_EQ(names.count(), 0);
}

TEST_F(RecorderTest, HidingActorsSetsModeAndMasks)
{
    LiveActor a("A", 0x140300, 2, true);
    recorder.addModelConnections(a.connection);
    // Hiding works on two levels: the connection's mode, which also decides whether an actor is
    // recorded, and the node mask, where 0 hides the node and 1 shows it. The gravity marker has a
    // mask of its own.
    recorder.showLiveActors(false);
    EXPECT_EQ(a.connection->getMode(), 0);
    EXPECT_EQ(a.actor->getRootNode()->getNodeMask(), 0u);
    recorder.showLiveActors(true);
    EXPECT_EQ(a.connection->getMode(), 2);
    EXPECT_EQ(a.actor->getRootNode()->getNodeMask(), 1u);
    recorder.showGravityMarkers(false);
    EXPECT_EQ(a.actor->getGravityNode()->getNodeMask(), 0u);
}

// The recorder in its own thread drains the ring (its 10 ms timer) while a producer thread plays
// the pose step; the GUI thread starts and stops. Every frame pushed reaches the take.
TEST(RecorderThreads, ProducerRecorderAndGuiThreads)
{
    QTemporaryDir dir;
    LiveActor shown("Runner", 0x140300, 2, true);
    QThread thread;
    // The recorder is created without a parent, as an object with a parent cannot be moved to
    // another thread. deleteLater removes it when its thread finishes, so after thread.wait() it
    // must not be used any more.
    auto* recorder = new AnimationRecordManage;
    recorder->setTakeFolder(dir.path() + "/");
    recorder->setNowFunction([] { return QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)); });
    recorder->addModelConnections(shown.connection);
    recorder->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, recorder, &QObject::deleteLater);
    QSignalSpy names(recorder->getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName);
    thread.start();

    recorder->startRecording();
    KeyFrameRingBuffer* ring = recorder->getFrameBuffer(shown.actor.get());
    ASSERT_NE(ring, nullptr);
    constexpr int kFrames = 3000;
    const double start = shown.actor->channelTimeNow();
    std::thread producer([&] {
        // State goes in before the first frame, the same order as in poseSteps.
        ring->basicDataFloats() = {3.0f};
        ring->setBasicDataStored(1);
        KeyFrameData frame = makeSampleFrame(0.0, 9);
        for (int i = 1; i <= kFrames; ++i) {
            frame.time = start + 0.01 * i;
            // Waiting while the ring is within one slot of full keeps a push from overflowing it;
            // overflowCount is checked at the end.
            while (ring->size() >= KeyFrameRingBuffer::kSlotCount - 1)
                std::this_thread::yield();  // the test wants every frame; the pose step would drop
            ring->push(frame);
        }
    });
    producer.join();
    QElapsedTimer waited;
    waited.start();
    // The recorder's timer empties the ring; the limit of 10 s keeps the test from hanging if it
    // does not.
    while (ring->size() > 0 && waited.elapsed() < 10000)
        QThread::msleep(5);
    recorder->stopRecording();
    EXPECT_EQ(ring->overflowCount(), 0u);
    thread.quit();
    thread.wait();
    ASSERT_EQ(names.count(), 1);
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(names.at(0).at(0).toString(), c));
    EXPECT_EQ(c.frames.size(), std::size_t(kFrames));
    // Frame times count from the recorder's start stamp, taken a moment before `start`.
    EXPECT_NEAR(c.duration, 30.0, 0.5);
    // The stored duration is the time of the last frame rounded to milliseconds, so 30.0004 would
    // be kept as 30.0.
    EXPECT_DOUBLE_EQ(c.duration, std::round(c.frames.back().time * 1000.0) / 1000.0);
    EXPECT_EQ(c.header.basicDataFloats, std::vector<float>{3.0f});
}

TEST_F(RecorderTest, TakeNamesNeverMeetExistingFiles)
{
    LiveActor a("Twin", 0x140300, 2, true);
    LiveActor b("Twin", 0x140400, 2, true);
    recorder.addModelConnections(a.connection);
    recorder.addModelConnections(b.connection);
    // A name counts as taken even if just a companion file has it: the csv blocks Twin, so the
    // first actor gets _2. The second actor has the same name and date and moves on to _3.
    QFile old(dir.path() + "/20220816_101500_Twin.csv");  // a companion of an older take
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    QSignalSpy movie(&recorder, &AnimationRecordManage::onStartMovieRecord);
    recorder.startRecording();
    ASSERT_EQ(movie.count(), 2);
    EXPECT_EQ(movie.at(0).at(0).toString(), dir.path() + "/20220816_101500_Twin_2.RAW");
    EXPECT_EQ(movie.at(1).at(0).toString(), dir.path() + "/20220816_101500_Twin_3.RAW");
    recorder.stopRecording();
    EXPECT_EQ(old.size(), 0);
}

TEST(RecorderLifetime, FrameBufferSourceFollowsTheRecorder)
{
    {
        // The recorder registers itself when constructed and withdraws when destroyed, so
        // current() gives null afterwards and not a dangling pointer.
        AnimationRecordManage recorder;
        EXPECT_EQ(FrameBufferSource::current(), &recorder);
    }
    EXPECT_EQ(FrameBufferSource::current(), nullptr);
}

// A recording started with a name: each actor's take carries it between the date and the actor
// (path separators made safe); the name holds while recording and is gone after the stop, and a
// start that records nothing drops it too.
TEST_F(RecorderTest, ANamedRecordingNamesEveryTakeAndTheNameEndsWithIt)
{
    LiveActor hidden("Hidden", 0x140400, 0, true);
    recorder.addModelConnections(hidden.connection);
    EXPECT_FALSE(recorder.hasReadyActor());
    // Dropping the name after a start without a ready actor keeps it from slipping into a later
    // recording.
    recorder.setTakeName(QStringLiteral("Lost"));
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(recorder.takeName().isEmpty());

    LiveActor a("Anna", 0x140300, 2, true);
    LiveActor b("Ben", 0x140500, 2, true);
    recorder.addModelConnections(a.connection);
    recorder.addModelConnections(b.connection);
    EXPECT_TRUE(recorder.hasReadyActor());
    QSignalSpy movie(&recorder, &AnimationRecordManage::onStartMovieRecord);
    // In the file name the two slashes become underscores while the dots and the blank stay,
    // giving Scene 4_.._x; takeName still returns the text as it was set.
    recorder.setTakeName(QStringLiteral("Scene 4/../x"));
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.takeName(), QStringLiteral("Scene 4/../x"));
    ASSERT_EQ(movie.count(), 2);
    EXPECT_EQ(movie.at(0).at(0).toString(), dir.path() + "/20220816_101500_Scene 4_.._x_Anna.RAW");
    EXPECT_EQ(movie.at(1).at(0).toString(), dir.path() + "/20220816_101500_Scene 4_.._x_Ben.RAW");
    QSignalSpy saved(&recorder, &AnimationRecordManage::sigTakesSaved);
    recorder.stopRecording();
    EXPECT_TRUE(recorder.takeName().isEmpty());
    // No pose step ran: the takes got no frame and are not kept.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // sigTakesSaved comes even when nothing was kept: the list of saved paths is empty, and the
    // second value counts the 2 takes that were dropped.
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).toStringList().isEmpty());
    EXPECT_EQ(saved.at(0).at(1).toInt(), 2);
}
