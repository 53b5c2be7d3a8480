// Recording live actors through the pose step and the recorder, then reading the takes back:
// summary, replay pose and animation at every frame time, the frame-amendment file, and closing
// the recorder while it records.
#include "LiveActorHarness.h"
#include "TakeFileTestSupport.h"

#include "actor/ActorTypes.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "solver/BodyPoseSolver.h"
#include "solver/BoneLengths.h"
#include "solver/OsgRecords.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "actor/FrameBufferSource.h"
#include "takes/HFileBufferInputStream.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeAnimation.h"
#include "takes/TakeRerun.h"
#include "takes/TreFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// What the pose step showed at one recorded frame.
struct Shown
{
    double time = 0.0;  // seconds from the recording's start stamp
    ActorModelCallback::Outputs out;
};


osg::Quat hamilton(const osg::Quat& a, const osg::Quat& b)
{
    return osg::Quat(a.w() * b.x() + a.x() * b.w() + a.y() * b.z() - a.z() * b.y(),
                     a.w() * b.y() - a.x() * b.z() + a.y() * b.w() + a.z() * b.x(),
                     a.w() * b.z() + a.x() * b.y() - a.y() * b.x() + a.z() * b.w(),
                     a.w() * b.w() - a.x() * b.x() - a.y() * b.y() - a.z() * b.z());
}

// Largest component difference, q and -q being the same rotation.
double quatDistance(const osg::Quat& a, const osg::Quat& b)
{
    double same = 0.0, flipped = 0.0;
    for (int k = 0; k < 4; ++k) {
        same = std::max(same, std::fabs(a[k] - b[k]));
        flipped = std::max(flipped, std::fabs(a[k] + b[k]));
    }
    return std::min(same, flipped);
}

double vecDistance(const osg::Vec3f& a, const osg::Vec3f& b)
{
    return std::max({std::fabs(double(a.x()) - b.x()), std::fabs(double(a.y()) - b.y()),
                     std::fabs(double(a.z()) - b.z())});
}


constexpr double kTol = 1e-6;

// Two live actors recorded for a few seconds of motion; the recorder drains its rings every
// `drainEvery` ticks.
class Recording
{
public:
    static constexpr int kActors = 2;

    explicit Recording(const QString& folder)
    {
        for (int i = 0; i < kActors; ++i)
            actors.push_back(std::make_unique<LiveActor>(41u + uint32_t(i), 0.7 * i));
        recorder = std::make_unique<AnimationRecordManage>();
        recorder->setTakeFolder(folder);
        recorder->setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
        recorder->setNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)); });
        for (const auto& a : actors)
            recorder->addModelConnections(a->connection);
        shown.resize(kActors);
    }

    void warmUp(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            for (const auto& a : actors)
                a->tick();
    }

    bool start()
    {
        for (const auto& a : actors)
            startStamp.push_back(a->actor->channelTimeNow());
        recorder->startRecording();
        return recorder->isRecording();
    }

    // Recorded ticks; the first one after the start stores the solver state and records nothing.
    void record(int ticks, int drainEvery)
    {
        for (int i = 0; i < ticks; ++i) {
            for (std::size_t k = 0; k < actors.size(); ++k) {
                LiveActor& a = *actors[k];
                a.tick();
                if (firstTickDone[k]) {
                    Shown s;
                    // The frame is recorded at its step's instant: the tick ran the sampling
                    // delay after the time the clock reads again now.
                    s.time = a.actor->channelTimeNow() + ActorModelCallback::MinSampleDelayS - startStamp[k];
                    s.out = a.callback()->getOutputs();
                    shown[k].push_back(std::move(s));
                }
                firstTickDone[k] = true;
            }
            if ((i + 1) % drainEvery == 0)
                recorder->getRecordToRaw()->drainNow();
        }
    }

    std::vector<std::unique_ptr<LiveActor>> actors;
    std::unique_ptr<AnimationRecordManage> recorder;
    std::vector<double> startStamp;
    std::vector<std::vector<Shown>> shown;
    bool firstTickDone[kActors] = {};
};

// Recorded frames of each take, as the take list gets them when the recording stops.
std::vector<QString> finishedTakes(AnimationRecordManage& recorder, std::vector<double>* durations = nullptr)
{
    std::vector<QString> paths;
    QObject receiver;  // ends the connection with this call
    QObject::connect(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName, &receiver,
                     [&paths, durations](QString path, double duration) {
                         paths.push_back(path);
                         if (durations)
                             durations->push_back(duration);
                     });
    recorder.stopRecording();
    return paths;
}

void expectPoseAt(const char* what, int frame, const Shown& recorded, const ActorModelCallback::Outputs& replayed)
{
    ASSERT_EQ(replayed.bones.size(), recorded.out.bones.size());
    double rot = 0.0;
    for (std::size_t s = 0; s < replayed.bones.size(); ++s)
        rot = std::max(rot, quatDistance(toOsg(replayed.bones[s].globalRotation),
                                         toOsg(recorded.out.bones[s].globalRotation)));
    EXPECT_LE(rot, kTol) << what << " frame " << frame << ": global rotations";
    EXPECT_LE(vecDistance(toOsg(replayed.bones[0].position), toOsg(recorded.out.bones[0].position)), kTol)
        << what << " frame " << frame << ": root position";
    const std::vector<osg::Quat>* lists[2][4] = {
        {&replayed.leftFingerJoints, &replayed.rightFingerJoints, &replayed.leftFingerSkeleton,
         &replayed.rightFingerSkeleton},
        {&recorded.out.leftFingerJoints, &recorded.out.rightFingerJoints, &recorded.out.leftFingerSkeleton,
         &recorded.out.rightFingerSkeleton}};
    for (int l = 0; l < 4; ++l) {
        ASSERT_EQ(lists[0][l]->size(), 15u);
        ASSERT_EQ(lists[1][l]->size(), 15u);
        double d = 0.0;
        for (std::size_t j = 0; j < 15; ++j)
            d = std::max(d, quatDistance((*lists[0][l])[j], (*lists[1][l])[j]));
        EXPECT_LE(d, kTol) << what << " frame " << frame << ": finger list " << l;
    }
    double pos = 0.0;
    for (std::size_t j = 0; j < 15; ++j) {
        pos = std::max(pos, vecDistance(replayed.leftFingerPositions[j], recorded.out.leftFingerPositions[j]));
        pos = std::max(pos, vecDistance(replayed.rightFingerPositions[j], recorded.out.rightFingerPositions[j]));
    }
    EXPECT_LE(pos, kTol) << what << " frame " << frame << ": finger positions";
}

// The replay animation at a frame time: its local rotations rebuild the recorded global rotations
// along the export hierarchy, equal the solver's own local rotations where both hierarchies agree,
// and the Hips translation plus the root reference is the recorded root position.
void expectAnimationAt(const char* what, int frame, double t, const osgAnimation::Animation& animation,
                       const std::array<float, 3>& rootReference, const Shown& recorded)
{
    const osgAnimation::ChannelList& channels = animation.getChannels();
    ASSERT_EQ(channels.size(), std::size_t(1 + takeanimation::kBoneCount));
    const auto* hips = dynamic_cast<const osgAnimation::Vec3LinearChannel*>(channels[0].get());
    ASSERT_TRUE(hips);
    const osg::Vec3f root = takeanimation::sampleVec3(*hips, t) +
                            osg::Vec3f(rootReference[0], rootReference[1], rootReference[2]);
    EXPECT_LE(vecDistance(root, toOsg(recorded.out.bones[0].position)), kTol) << what << " frame " << frame;

    // The recorded global rotations in the 53-bone export order.
    std::array<osg::Quat, takeanimation::kBoneCount> recordedGlobal;
    const auto& bones = recorded.out.bones;
    for (int s = 0; s <= 10; ++s)
        recordedGlobal[std::size_t(s)] = toOsg(bones[std::size_t(s)].globalRotation);
    for (int s = 11; s <= 14; ++s)
        recordedGlobal[std::size_t(s + 15)] = toOsg(bones[std::size_t(s)].globalRotation);
    for (int s = 15; s <= 22; ++s)
        recordedGlobal[std::size_t(s + 30)] = toOsg(bones[std::size_t(s)].globalRotation);
    for (std::size_t j = 0; j < 15; ++j) {
        recordedGlobal[11 + j] = recorded.out.rightFingerSkeleton[j];
        recordedGlobal[30 + j] = recorded.out.leftFingerSkeleton[j];
    }

    std::array<osg::Quat, takeanimation::kBoneCount> local, global;
    const auto& parents = takeanimation::boneParents();
    double chain = 0.0;
    for (int k = 0; k < takeanimation::kBoneCount; ++k) {
        const auto* c = dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(channels[std::size_t(k + 1)].get());
        ASSERT_TRUE(c);
        local[std::size_t(k)] = takeanimation::sampleQuat(*c, t);
        const int p = parents[std::size_t(k)];
        global[std::size_t(k)] = p < 0 ? local[std::size_t(k)] : hamilton(global[std::size_t(p)], local[std::size_t(k)]);
        chain = std::max(chain, quatDistance(global[std::size_t(k)], recordedGlobal[std::size_t(k)]));
    }
    EXPECT_LE(chain, kTol) << what << " frame " << frame << ": rotations rebuilt from the local ones";

    // The solver's local rotations, for every segment but the two shoulders (the export hangs them
    // under the neck, the solver under T8).
    double solverLocal = 0.0;
    for (int s = 0; s < 23; ++s) {
        if (s == Seg::RightShoulder || s == Seg::LeftShoulder)
            continue;
        const int k = s <= 10 ? s : (s <= 14 ? s + 15 : s + 30);
        solverLocal = std::max(solverLocal, quatDistance(local[std::size_t(k)], toOsg(bones[std::size_t(s)].localRotation)));
    }
    EXPECT_LE(solverLocal, kTol) << what << " frame " << frame << ": solver local rotations";
}

// Inode of a file (0: none), to tell a file left alone from one written anew.
ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

osg::ref_ptr<osgAnimation::Animation> replayAnimation(ActorModel& actor)
{
    osg::ref_ptr<osgAnimation::BasicAnimationManager> m = actor.getAnimationManager();
    if (!m || m->getAnimationList().empty())
        return nullptr;
    return m->getAnimationList().front();
}

}  // namespace

TEST(TakeEndToEnd, RecordedLiveActorsReadAndReplayAsTheyWereShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Recording rec(dir.path());
    rec.warmUp(20);
    // The solver's four stored take values travel bit for bit into row 23 and back.
    const std::array<uint32_t, 4> stored = {0x3f800000u, 0x12345678u, 0x80000001u, 0x7f7fffffu};
    for (const auto& a : rec.actors)
        a->actor->getBodySolver()->storedTakeValues = stored;
    ASSERT_TRUE(rec.start());
    rec.record(301, 7);  // three seconds of frames
    const KeyFrameRingBuffer* ring0 = rec.recorder->getFrameBuffer(rec.actors[0]->actor.get());
    ASSERT_TRUE(ring0);
    EXPECT_LE(ring0->highestFill(), 7);
    EXPECT_EQ(ring0->overflowCount(), 0u);
    std::vector<double> durations;
    const std::vector<QString> paths = finishedTakes(*rec.recorder, &durations);
    ASSERT_EQ(paths.size(), std::size_t(Recording::kActors));

    AnimationReplay replay;
    for (int k = 0; k < Recording::kActors; ++k) {
        SCOPED_TRACE(paths[std::size_t(k)].toStdString());
        const QString& path = paths[std::size_t(k)];
        const LiveActor& live = *rec.actors[std::size_t(k)];
        const std::vector<Shown>& shown = rec.shown[std::size_t(k)];
        ASSERT_EQ(shown.size(), 300u);
        const double duration = std::round(shown.back().time * 1000.0) / 1000.0;
        EXPECT_DOUBLE_EQ(durations[std::size_t(k)], duration);

        // The whole take: one frame per recorded tick, at the tick's time since the start.
        TakeContents take;
        QString error;
        ASSERT_TRUE(HFileBufferInputStream::readTake(path, take, &error)) << error.toStdString();
        EXPECT_FALSE(take.recovered);
        ASSERT_EQ(take.frames.size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_NEAR(take.frames[i].time, shown[i].time, 1e-9) << i;
        EXPECT_EQ(BodyPoseSolver::layoutForFloatCount(take.header.basicDataFloats.size()), 10);
        std::array<uint32_t, 4> row23{};
        std::memcpy(row23.data(), &take.header.segmentTable.values[23 * 4], sizeof row23);
        EXPECT_EQ(row23, stored);

        // The summary: suit block, bone lengths and duration.
        bool recovered = true;
        const AnimationDetail detail = HFileBufferInputStream::readAnimationDetail(path, &error, &recovered);
        EXPECT_FALSE(recovered);
        EXPECT_DOUBLE_EQ(detail.duration, duration);
        EXPECT_EQ(detail.suitInfo.suitNumber, live.actor->getSuitNumber());
        std::array<uint32_t, 47> words{};
        live.actor->getSensorStatusWords(words.data(), 47);
        EXPECT_EQ(detail.suitInfo.sensorStatusWords, words);
        const auto& rgb = actorColorTable[std::size_t(live.actor->getColorIndex())];
        EXPECT_EQ(detail.suitInfo.colorRed, rgb[0]);
        EXPECT_EQ(detail.suitInfo.colorGreen, rgb[1]);
        EXPECT_EQ(detail.suitInfo.colorBlue, rgb[2]);
        EXPECT_EQ(detail.suitInfo.leftGlove, 1);
        EXPECT_EQ(detail.suitInfo.rightGlove, 1);
        EXPECT_EQ(detail.suitInfo.softwareTitle, "Daktilune 2.0.0");
        JointPositionTable joints;
        live.actor->getJointPositions(joints);
        BoneLengthList lengths;
        computeBoneLengths(joints, lengths);
        EXPECT_EQ(detail.boneLengths, lengths);
        EXPECT_EQ(detail.boneLengths, take.header.boneLengths);

        // The summary reads no frame but the first one's time: with every other frame byte
        // spoiled it is the same, while the whole read fails.
        const QString spoiled = dir.filePath(QString("spoiled%1.RAW").arg(k));
        QByteArray bytes = fileBytes(path);
        const int frameStart = 2868 + 8 + 4 * int(take.header.basicDataFloats.size()) +
                               int(take.header.basicDataBools.size());
        const int spoilFrom = frameStart + 12;  // after the first frame's length and time
        bytes.replace(spoilFrom, bytes.size() - 20 - spoilFrom, QByteArray(bytes.size() - 20 - spoilFrom, '\x7f'));
        ASSERT_TRUE(writeBytesTo(spoiled, bytes));
        bool spoiledRecovered = true;
        const AnimationDetail same = HFileBufferInputStream::readAnimationDetail(spoiled, nullptr, &spoiledRecovered);
        EXPECT_FALSE(spoiledRecovered);
        EXPECT_DOUBLE_EQ(same.duration, detail.duration);
        EXPECT_TRUE(same.suitInfo == detail.suitInfo);
        EXPECT_EQ(same.boneLengths, detail.boneLengths);
        TakeContents broken;
        EXPECT_FALSE(HFileBufferInputStream::readTake(spoiled, broken));

        // Replay: the first opening writes the frame-amendment file.
        const QString tre = companionFilePath(path, QString::fromStdString(AmendmentFileSuffix));
        EXPECT_FALSE(QFile::exists(tre));
        replay.setSelectAnimation(true, path);
        ActorModel* replayActor = replay.findReplayActor(path.toStdString());
        ASSERT_TRUE(replayActor);
        EXPECT_TRUE(QFile::exists(tre));
        EXPECT_EQ(replayActor->getReplaySolver()->storedTakeValues, stored);
    }

    // Both takes posed together at every frame time: what the live actors showed.
    for (int k = 0; k < Recording::kActors; ++k) {
        const std::string what = "take " + std::to_string(k);
        const std::vector<Shown>& shown = rec.shown[std::size_t(k)];
        ActorModel* actor = replay.findReplayActor(paths[std::size_t(k)].toStdString());
        ASSERT_TRUE(actor);
        const osg::ref_ptr<osgAnimation::Animation> animation = replayAnimation(*actor);
        ASSERT_TRUE(animation.valid());
        TakeContents take;
        ASSERT_TRUE(HFileBufferInputStream::readTake(paths[std::size_t(k)], take));
        const std::array<float, 3> ref = take.header.segmentTable.rootReference();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double t = take.frames[i].time;
            replay.poseAtTime(t);
            expectPoseAt(what.c_str(), int(i), shown[i], actor->getCallback()->getOutputs());
            expectAnimationAt(what.c_str(), int(i), t, *animation, ref, shown[i]);
            if (HasFailure())
                return;  // one frame's report is enough
        }
    }
}

TEST(TakeEndToEnd, AmendmentFileIsReusedOnlyWhileItMatchesTheTake)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path;
    {
        Recording rec(dir.path());
        rec.actors.resize(1);  // one actor is enough here
        rec.warmUp(10);
        ASSERT_TRUE(rec.start());
        rec.record(121, 10);
        const std::vector<QString> paths = finishedTakes(*rec.recorder);
        ASSERT_EQ(paths.size(), 1u);
        path = paths.front();
    }
    const QString tre = companionFilePath(path, QString::fromStdString(AmendmentFileSuffix));
    TakeContents take;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, take));
    ASSERT_EQ(take.frames.size(), 120u);

    std::vector<SolverStateRecord> fresh;
    ASSERT_TRUE(takererun::rerun(take, fresh));
    const struct Step {
        const char* what;
        bool changeTake;
        bool expectCached;
    } steps[] = {{"first opening re-runs", false, false},
                 {"second opening reuses", false, true},
                 {"take rewritten shorter: re-run", true, false},
                 {"and reused again", false, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.changeTake) {
            // The same take less its last frame, at the same path.
            ASSERT_TRUE(QFile::remove(path));
            TakeFileWriter writer;
            ASSERT_TRUE(writer.open(path, take.header));
            writer.setTimeOrigin(0.0);
            take.frames.pop_back();
            for (const KeyFrameData& f : take.frames)
                ASSERT_TRUE(writer.appendFrame(f));
            ASSERT_TRUE(writer.finish(&take.duration));
            fresh.pop_back();
        }
        // Whether the file belongs to the take as it is now (read only).
        std::vector<SolverStateRecord> before;
        const bool matches = TreFile::read(tre, uint64_t(QFileInfo(path).size()), take.duration, before) &&
                             before.size() == take.frames.size() + 1;
        EXPECT_EQ(matches, step.expectCached);
        const ino_t inodeBefore = inodeOf(tre);

        AnimationReplay replay;
        replay.setSelectAnimation(false, path);
        ASSERT_TRUE(replay.findReplayActor(path.toStdString()));
        // Reused: left as it was; else written anew (through a temporary file renamed over it).
        ASSERT_TRUE(QFile::exists(tre));
        if (step.expectCached)
            EXPECT_EQ(inodeOf(tre), inodeBefore);
        else
            EXPECT_NE(inodeOf(tre), inodeBefore);

        // Now it matches, and holds the states of a fresh re-run.
        std::vector<SolverStateRecord> states;
        bool cached = false;
        ASSERT_TRUE(takererun::loadOrRerun(path, take, states, &cached));
        EXPECT_TRUE(cached);
        ASSERT_EQ(states.size(), fresh.size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            ASSERT_EQ(states[i].floats, fresh[i].floats) << i;
            ASSERT_EQ(states[i].bools, fresh[i].bools) << i;
        }
    }
}

TEST(TakeEndToEnd, DestroyingTheRecorderWhileRecordingFinishesEveryTake)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Recording rec(dir.path());
    rec.warmUp(5);
    ASSERT_TRUE(rec.start());
    QStringList open = rec.recorder->getRecordToRaw()->openTakePaths();
    ASSERT_EQ(open.size(), Recording::kActors);
    rec.record(61, 25);  // the last frames are still in the rings
    ASSERT_GT(rec.recorder->getFrameBuffer(rec.actors[0]->actor.get())->size(), 0);

    rec.recorder.reset();  // the program closes while recording
    EXPECT_EQ(FrameBufferSource::current(), nullptr);
    for (const auto& a : rec.actors) {
        EXPECT_EQ(a->callback()->isRecording(), 0);
        a->tick();  // the pose step goes on without a recorder
    }
    for (int k = 0; k < Recording::kActors; ++k) {
        SCOPED_TRACE(open[k].toStdString());
        TakeContents take;
        QString error;
        ASSERT_TRUE(HFileBufferInputStream::readTake(open[k], take, &error)) << error.toStdString();
        EXPECT_FALSE(take.recovered);  // the trailer is there
        EXPECT_EQ(take.frames.size(), rec.shown[std::size_t(k)].size());
        EXPECT_DOUBLE_EQ(take.duration, std::round(rec.shown[std::size_t(k)].back().time * 1000.0) / 1000.0);
        bool recovered = true;
        EXPECT_GT(HFileBufferInputStream::readAnimationDetail(open[k], nullptr, &recovered).duration, 0.5);
        EXPECT_FALSE(recovered);
    }
}
