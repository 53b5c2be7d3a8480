// The suit's stored calibration: saved by a body calibration, restored into a fresh actor when
// its panel binds it, and the substitute calibration's refusals.
#include "devices/net/w9SuitMgr.h"
#include "solver/BodyPoseSolver.h"
#include "wearer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cali_test;

namespace {

constexpr int kPoseTimerId = 1100;

// A fresh start of the program: a new manager holding the suit's record, a new actor of the suit
// with its sequence and the suit object found on the network.
struct Restart
{
    w9SuitMgr mgr;
    SequenceRig r{5};
    MotionCaptureSuit suit{5};

    explicit Restart(const SuitConfigRecord& record)
    {
        mgr.setSuitConfig(record);
        r.seq->setSuitManager(&mgr);
        r.devices.suits[5] = &suit;
        for (int k = 0; k < 17; ++k)
            suit.setLastAccelByIndexInSuit(static_cast<std::uint8_t>(k), 0.0f, 0.0f, 1.0f);
    }
};

}  // namespace

TEST(StoredCalibration, ABodyCalibrationIsRestoredBitForBitWithTheSameOutputs)
{
    w9SuitMgr mgr;
    SuitConfigRecord empty;
    empty.suitNumber = 5;
    mgr.setSuitConfig(empty);
    SequenceRig first(5);
    first.seq->setSuitManager(&mgr);
    Wearer w(31u, 140.0);
    first.seq->onAutoStartCalibration();
    first.runToEnd([&] { first.rig.item->onNewNetDataVec(w.framesFor(*first.seq, 5)); });
    ASSERT_EQ(first.rig.item->getCalibrationStatus(), QStringLiteral("已校准"));

    SuitConfigRecord saved;
    ASSERT_TRUE(mgr.getSuitConfig(5, saved));
    // Every entry of a sensor that sent frames has its 8 floats: S x, y, z, w, then R.
    for (int s = 0; s < 17; ++s) {
        const ModelConnectionItem* item = first.rig.entry(s);
        const std::vector<float> list = saved.m_sensorBodyCaliQuat.value(item->connectedBone);
        ASSERT_EQ(list.size(), 8u) << s;
        osg::Quat r, b;
        first.rig.calibration(s, r, b);
        EXPECT_EQ(list, (std::vector<float>{float(b.x()), float(b.y()), float(b.z()), float(b.w()), float(r.x()),
                                            float(r.y()), float(r.z()), float(r.w())}));
    }

    // The record passes to a fresh manager; binding the fresh actor restores it.
    SuitConfigRecord copied;
    ASSERT_TRUE(mgr.getSuitConfig(5, copied));
    Restart fresh(copied);
    fresh.r.seq->onFakeCali();
    EXPECT_EQ(fresh.r.view.status, QStringLiteral("已校准"));
    EXPECT_EQ(fresh.r.rig.item->getCalibrationStatus(), QStringLiteral("已校准"));
    EXPECT_TRUE(fresh.r.rig.actor->isCalibrated());
    EXPECT_TRUE(fresh.r.rig.actor->isPoseReady());
    EXPECT_EQ(fresh.r.rig.connection->getMode(), 2);
    for (ModelConnectionItem* item : first.rig.connection->getItemsByName()) {
        const int s = int(item->sensorType) - 1;
        osg::Quat r1, b1, r2, b2;
        first.rig.calibration(s, r1, b1);
        fresh.r.rig.calibration(s, r2, b2);
        if (s < 17) {
            EXPECT_TRUE(sameBits(r1, r2)) << s;
            EXPECT_TRUE(sameBits(b1, b2)) << s;
        } else {  // finger sensors had no list: both identity
            EXPECT_TRUE(sameBits(r2, osg::Quat())) << s;
            EXPECT_TRUE(sameBits(b2, osg::Quat())) << s;
        }
    }

    // Both actors pose the same walk identically.
    first.rig.clock.nowS = fresh.r.rig.clock.nowS = 50.0;
    for (int tick = 0; tick < 100; ++tick) {
        const std::vector<SensorFrame> frames = w.frames(5, [tick](int s) { return Wearer::walk(s, tick * 0.01); });
        for (LiveRig* rig : {&first.rig, &fresh.r.rig}) {
            rig->clock.nowS += 0.010;
            rig->item->onNewNetDataVec(frames);
            rig->actor->getCallback()->slotThreadCalculatePose(kPoseTimerId);
        }
        const auto a = first.rig.actor->getCallback()->getBoneOutputs();
        const auto b = fresh.r.rig.actor->getCallback()->getBoneOutputs();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].globalRotation, b[i].globalRotation) << tick << " " << i;
            EXPECT_EQ(a[i].position, b[i].position) << tick << " " << i;
        }
    }
}

TEST(StoredCalibration, ListsThatAreNoRotationLeaveTheirEntriesAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SuitConfigRecord record;
    record.suitNumber = 5;
    record.m_sensorBodyCaliQuat[QStringLiteral("Spine")] = {0, 0, 0.6f, 0.8f, 0, 0.6f, 0, 0.8f};  // good
    record.m_sensorBodyCaliQuat[QStringLiteral("Spine3")] = {0, 0, 0, 0, 0, 0, 0, 1};           // zero S
    record.m_sensorBodyCaliQuat[QStringLiteral("Head")] = {0, 0, 0, 1, nan, 0, 0, 1};           // non-number
    record.m_sensorBodyCaliQuat[QStringLiteral("LeftArm")] = {0, 0, 0, 1, 0, 0, 0};             // 7 floats
    Restart fresh(record);
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    for (int s : {1, 2, 4, 8})
        fresh.r.rig.connection->setItemCalibration(fresh.r.rig.entry(s), marked, marked);
    fresh.r.seq->onFakeCali();

    const struct {
        int sensor;
        osg::Quat reference, body;
    } rows[] = {{0, osg::Quat(0, 0.6f, 0, 0.8f), osg::Quat(0, 0, 0.6f, 0.8f)},
                {1, marked, marked},
                {2, marked, marked},
                {4, osg::Quat(), osg::Quat()},
                {8, osg::Quat(), osg::Quat()}};  // no list: identity
    for (const auto& row : rows) {
        osg::Quat r, b;
        fresh.r.rig.calibration(row.sensor, r, b);
        EXPECT_TRUE(sameBits(r, row.reference)) << row.sensor;
        EXPECT_TRUE(sameBits(b, row.body)) << row.sensor;
    }
}

TEST(StoredCalibration, TheSubstituteEndsAsACalibrationOrChangesNothing)
{
    SuitConfigRecord record;
    record.suitNumber = 5;
    record.m_sensorBodyCaliQuat[QStringLiteral("Spine")] = {0, 0, 0.6f, 0.8f, 0, 0.6f, 0, 0.8f};

    // The suit's latest accelerations become the Z-Pose gravities; an empty one gives none.
    {
        Restart fresh(record);
        fresh.suit.setLastAccelByIndexInSuit(3, 0.25f, 0.5f, 0.75f);
        MotionCaptureSuit empty(5);  // no accelerations stored at all
        fresh.r.rig.entry(4)->zPoseGravity.set(9, 9, 9);
        fresh.r.devices.suits[5] = &fresh.suit;
        fresh.r.seq->onFakeCali();
        EXPECT_EQ(fresh.r.rig.entry(3)->zPoseGravity, osg::Vec3f(0.25f, 0.5f, 0.75f));
        Restart silent(record);
        silent.r.devices.suits[5] = &empty;
        silent.r.rig.entry(4)->zPoseGravity.set(9, 9, 9);
        silent.r.seq->onFakeCali();
        EXPECT_EQ(silent.r.rig.entry(4)->zPoseGravity, osg::Vec3f(9, 9, 9));
        EXPECT_TRUE(silent.r.rig.actor->isCalibrated());
    }

    // Not found on the network, or a replayed take: nothing restored, the end still runs.
    for (int policy : {1, 3}) {
        Restart fresh(record);
        if (policy == 1)
            fresh.r.devices.suits.clear();
        fresh.r.seq->bind(5, policy, 0);
        fresh.r.seq->onFakeCali();
        osg::Quat r, b;
        fresh.r.rig.calibration(0, r, b);
        EXPECT_TRUE(sameBits(b, osg::Quat())) << policy;
        EXPECT_TRUE(fresh.r.rig.actor->isCalibrated()) << policy;
        EXPECT_EQ(fresh.r.rig.connection->getMode(), 2) << policy;
    }

    // A suit the manager does not know keeps its entries.
    {
        Restart fresh(record);
        w9SuitMgr other;
        fresh.r.seq->setSuitManager(&other);
        const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
        fresh.r.rig.connection->setItemCalibration(fresh.r.rig.entry(0), marked, marked);
        fresh.r.seq->onFakeCali();
        osg::Quat r, b;
        fresh.r.rig.calibration(0, r, b);
        EXPECT_TRUE(sameBits(b, marked));
    }

    // No list item or no connection: no change at all.
    {
        Restart fresh(record);
        fresh.r.host.items.clear();
        fresh.r.seq->onFakeCali();
        EXPECT_FALSE(fresh.r.rig.actor->isCalibrated());
        EXPECT_EQ(fresh.r.rig.connection->getMode(), 0);
        fresh.r.host.items[5] = fresh.r.rig.item;
        fresh.r.rig.item->setModelConnection({});
        fresh.r.seq->onFakeCali();
        EXPECT_FALSE(fresh.r.rig.actor->isCalibrated());
    }
    // A pose already set up, as a live actor's is when it joins: the stored lists are restored
    // while the actor has not been calibrated in this run; then a binding changes nothing more.
    {
        Restart fresh(record);
        fresh.r.rig.actor->setupSensorChannels(fresh.r.rig.connection);
        fresh.r.seq->onFakeCali();
        EXPECT_TRUE(fresh.r.rig.actor->isCalibrated());
        EXPECT_EQ(fresh.r.view.status, QStringLiteral("已校准"));
        osg::Quat r, b;
        fresh.r.rig.calibration(0, r, b);
        EXPECT_TRUE(sameBits(b, osg::Quat(0, 0, 0.6f, 0.8f)));
        const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
        fresh.r.rig.connection->setItemCalibration(fresh.r.rig.entry(0), marked, marked);
        fresh.r.seq->onFakeCali();
        fresh.r.rig.calibration(0, r, b);
        EXPECT_TRUE(sameBits(b, marked));
    }
    // ... and a suit without stored lists keeps the pose as it is.
    {
        SuitConfigRecord bare;
        bare.suitNumber = 5;
        Restart fresh(bare);
        fresh.r.rig.actor->setupSensorChannels(fresh.r.rig.connection);
        fresh.r.seq->onFakeCali();
        EXPECT_FALSE(fresh.r.rig.actor->isCalibrated());
        EXPECT_TRUE(fresh.r.view.status.isEmpty());
    }
}
