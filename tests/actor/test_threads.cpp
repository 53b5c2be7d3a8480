#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "test_support.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace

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
    QMutexLocker lock(&actor->getChannelMutex());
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
