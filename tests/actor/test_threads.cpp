#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/timerMainThread.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "live_actor.h"
#include "test_support.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Stands in for the network receiver: emits decoded frame vectors from its own thread.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    void emitFrames(const std::vector<SensorFrame>& frames) { emit newDataVecfromSuit(frames); }
signals:
    void newDataVecfromSuit(const std::vector<SensorFrame>& frames);
};

// Counts the frames the pose step streams and checks each frame's colour is one the GUI set
// (all three bytes from one setActorColor call: r = g = b).
struct ColourCheckingSink : PoseFrameSink
{
    std::atomic<int> calls{0};
    std::atomic<int> mixedColours{0};
    void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>& bones, const std::vector<osg::Quat>&,
                       const std::vector<osg::Quat>&, const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float,
                       const std::uint8_t colour[3]) override
    {
        if (colour[0] != colour[1] || colour[1] != colour[2] || bones.size() != 23)
            ++mixedColours;
        ++calls;
    }
};

}  // namespace

// The real pose step runs on a multi-timer thread (direct connection, as in the program) while
// the GUI thread feeds frames, recalibrates, changes the bone lengths, the colour, the rotation
// order and the suit object. Run under ThreadSanitizer this must report nothing.
TEST(ActorThreads, PoseStepOnTheTimerThreadWhileTheGuiChangesTheActor)
{
    LiveSuitActor a(21, QStringLiteral("Threads"));
    a.actor->setTickSource({});  // the real clock: frames and steps meet in real time
    a.finishCalibration();
    auto sink = std::make_shared<ColourCheckingSink>();
    a.actor->setPoseFrameSink(sink);
    ActorModelCallback* callback = a.actor->getCallback();

    // The timer's clock moves 10 ms per pass, so the default entry fires every pass.
    auto clockMs = std::make_shared<std::atomic<long long>>(0);
    timerMainThread timer([clockMs] { return double(clockMs->fetch_add(10)); });
    QObject::connect(&timer, &timerMainThread::arrival, callback, &ActorModelCallback::slotThreadCalculatePose,
                     Qt::DirectConnection);
    timer.start();

    MotionCaptureSuit suitA, suitB;
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    std::uint32_t frame = 1;
    constexpr int kSteps = 150;
    for (int i = 0; sink->calls.load() < kSteps && i < 200000; ++i) {
        std::vector<SensorFrame> frames;
        for (std::uint32_t pos = 0; pos < 17; ++pos)
            frames.push_back(makeFrame(21, pos, frame));
        ++frame;
        a.item->onNewNetDataVec(frames);
        switch (i % 6) {
        case 0:   // recalibrate one sensor
            a.connection->setItemCalibration(a.connection->findItemBySensor(1),
                                             osg::Quat(0.01 * (i % 50), osg::Vec3d(0, 0, 1)), osg::Quat());
            a.actor->setupSensorChannels(a.connection);
            break;
        case 1:   // bone lengths, through the actor and through the solver
            lengths[0] = 0.18f + 0.0001f * float(i % 100);
            a.actor->applyBoneLengths(lengths);
            a.actor->getBodySolver()->requestBoneLengthUpdate();
            break;
        case 2:
            callback->setActorColor(i % 256, i % 256, i % 256);
            break;
        case 3:
            a.actor->setRotationOrder(i % 6);
            break;
        case 4:
            a.actor->setSuitObject(i % 12 < 6 ? &suitA : &suitB);
            break;
        default:
            callback->getOutputs();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    timer.stopThread();
    EXPECT_GE(sink->calls.load(), kSteps);
    EXPECT_EQ(sink->mixedColours.load(), 0);
    a.actor->setSuitObject(nullptr);
}

TEST(ActorThreads, CaptureThreadIntakeWhileTheGuiRecalibratesAndEditsTheSkeleton)
{
    auto connection = QSharedPointer<ModelConnection>::create();
    ASSERT_TRUE(connection->load(stdBipedModelPath()));
    connection->setSuitNumber(9);
    ActorCreateInfo info;
    info.suitNumber = 9;
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    connection->setActorModel(actor);
    actor->setModelConnection(connection);
    SuitCreatePolity policy = SuitPolicyLiveSuit;
    ActorItem item(nullptr, 9, policy, "A");
    item.setModelConnection(connection);
    actor->setupSensorChannels(connection);
    connection->setMode(2);

    FrameSource source;
    QObject::connect(&source, &FrameSource::newDataVecfromSuit, &item, &ActorItem::onNewNetDataVec,
                     Qt::DirectConnection);
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    QThread* capture = QThread::create([&] {
        std::uint32_t frame = 1;
        while (!stop.load() && frame < 3000) {
            std::vector<SensorFrame> frames;
            for (std::uint32_t pos = 0; pos < 17; ++pos)
                frames.push_back(makeFrame(9, pos, frame));
            source.emitFrames(frames);
            ++frame;
            ++batches;
        }
    });
    capture->start();
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    for (int i = 0; i < 20; ++i) {
        actor->beginCalibration();
        connection->setMode(1);
        connection->setItemCalibration(connection->findItemBySensor(1), osg::Quat(0.1 * i, osg::Vec3d(0, 0, 1)),
                                       osg::Quat());
        actor->setupSensorChannels(connection);
        connection->setMode(2);
        lengths[0] = 0.18f + 0.001f * static_cast<float>(i);
        EXPECT_TRUE(actor->applyBoneLengths(lengths));
        JointPositionTable t;
        EXPECT_EQ(actor->getJointPositions(t), 66);
        QThread::msleep(1);
    }
    stop.store(true);
    capture->wait();
    delete capture;
    EXPECT_GT(batches.load(), 0);
    // Every channel is still sorted by time.
    std::unique_lock<PriorityInheritingMutex> lock(actor->getChannelMutex());
    for (auto& entry : actor->getQuaternionChannels()) {
        auto* kf = static_cast<osgAnimation::QuatSphericalLinearChannel*>(entry.second.get())
                       ->getSamplerTyped()
                       ->getKeyframeContainerTyped();
        for (std::size_t i = 1; i < kf->size(); ++i)
            ASSERT_GE((*kf)[i].getTime(), (*kf)[i - 1].getTime()) << entry.first;
    }
    lock.unlock();
    actor->detachConnection();
}

#include "test_threads.moc"
