// Bad input during a body calibration: the previous calibration of the affected sensor and its
// stored list stay bit-identical, the others are calibrated, and the end names the sensor.
#include "devices/net/w9SuitMgr.h"
#include "solver/OsgRecords.h"
#include "wearer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cali_test;

namespace {

constexpr int kBad = 8;  // RightUpperArm

// Everything the calibration may write into an entry.
struct EntryState
{
    // Together these hold a sensor's live entry; the stored list is kept apart from them because
    // it is read back from the suit manager and not from the connection.
    osg::Quat reference, body, heading;
    osg::Vec3f bodyEuler, referenceEuler, zGravity, iGravity;
    // Empty when the manager has no record of the suit or the record has no list for the bone.
    std::vector<float> stored;

    static EntryState of(const LiveRig& rig, w9SuitMgr& mgr, int s)
    {
        EntryState e;
        rig.calibration(s, e.reference, e.body);
        const ModelConnectionItem* item = rig.entry(s);
        e.heading = item->headingQuat;
        e.bodyEuler = item->sensorBodyCaliEuler;
        e.referenceEuler = item->referenceEuler;
        e.zGravity = item->zPoseGravity;
        e.iGravity = item->iPoseGravity;
        SuitConfigRecord record;
        // The record is keyed by the connected bone, not by the sensor index, hence the lookup
        // through the entry.
        if (mgr.getSuitConfig(rig.suit, record))
            e.stored = record.m_sensorBodyCaliQuat.value(item->connectedBone);
        return e;
    }
    // Compares bits and not values: a calibration that is computed again and lands very close
    // still counts as a change, and a NaN equals itself. The sizes are compared before the
    // contents, so memcmp stays inside both lists, and it is skipped for empty ones.
    bool operator==(const EntryState& o) const
    {
        auto bits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        return sameBits(reference, o.reference) && sameBits(body, o.body) && sameBits(heading, o.heading) &&
               bits(bodyEuler, o.bodyEuler) && bits(referenceEuler, o.referenceEuler) && bits(zGravity, o.zGravity) &&
               bits(iGravity, o.iGravity) && stored.size() == o.stored.size() &&
               (stored.empty() || std::memcmp(stored.data(), o.stored.data(), stored.size() * sizeof(float)) == 0);
    }
};

// Suit 5 after one complete calibration by the first wearer, so that a test has an earlier result
// which a second calibration can keep or replace.
struct Calibrated
{
    SequenceRig r{5};
    w9SuitMgr mgr;
    Wearer first{11u, 20.0};

    Calibrated()
    {
        // The manager gets a record of suit 5 before the start, and EntryState later reads the
        // stored list through the same manager.
        SuitConfigRecord record;
        record.suitNumber = 5;
        mgr.setSuitConfig(record);
        r.seq->setSuitManager(&mgr);
        r.seq->onAutoStartCalibration();
        r.runToEnd([&] { r.rig.item->onNewNetDataVec(first.framesFor(*r.seq, 5)); });
    }
    EntryState state(int s) { return EntryState::of(r.rig, mgr, s); }
};

using Spoil = std::function<void(std::vector<SensorFrame>& frames, int stepTimeMs, int steps)>;

// Overwrites the quaternion alone; acceleration, node angle and status flags of the frame stay as
// the wearer made them, so a failure can only come from the orientation.
void setBadQuat(std::vector<SensorFrame>& frames, float w, float x, float y, float z)
{
    for (SensorFrame& f : frames) {
        if (static_cast<int>(f.getSensorPosition()) == kBad)
            f.setQuaternionWxyz(w, x, y, z);
    }
}

}  // namespace

// Each row spoils the frames of one sensor during a second calibration, between their making and
// their delivery, and expects the same outcome whatever the kind of fault.
TEST(BadInput, TheAffectedSensorKeepsItsCalibrationAndIsNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        Spoil spoil;
    } rows[] = {
        {"silent",
         [](std::vector<SensorFrame>& f, int, int) {
             // Taken out on every pass, so the sensor sends nothing during the whole second
             // calibration.
             f.erase(std::remove_if(f.begin(), f.end(),
                                    [](const SensorFrame& x) { return int(x.getSensorPosition()) == kBad; }),
                     f.end());
         }},
        {"NaN quaternions", [nan](std::vector<SensorFrame>& f, int, int) { setBadQuat(f, nan, 0, 0, 0); }},
        {"zero quaternions", [](std::vector<SensorFrame>& f, int, int) { setBadQuat(f, 0, 0, 0, 0); }},
        {"moving in the I-Pose",
         [](std::vector<SensorFrame>& f, int t, int steps) {
             // Frames stay good until bit 0 of the steps is set and 7000 ms have passed.
             if (!(steps & 1) || t <= 7000)
                 return;
             // Turning by 1 degree every 10 ms through the hold.
             for (SensorFrame& x : f) {
                 if (int(x.getSensorPosition()) != kBad)
                     continue;
                 QuatWXYZ q;
                 x.getQuaternionWxyz(q.data());
                 // The turn is applied after the sensor's own orientation, so it runs about the
                 // world's z axis: 1 degree at t = 7010, 50 degrees at t = 7500.
                 const osg::Quat turned = mul(axisAngle((t - 7000) / 10.0, osg::Vec3d(0, 0, 1)), toOsg(q));
                 x.setQuaternionWxyz(float(turned.w()), float(turned.x()), float(turned.y()), float(turned.z()));
             }
         }},
    };
    // A fresh suit for each row, so no fault carries over into the next one.
    for (const auto& row : rows) {
        Calibrated c;
        std::map<int, EntryState> before;
        for (int s = 0; s < 17; ++s)
            before[s] = c.state(s);
        // Two empty lists would compare equal, so without a stored list the check on the kept
        // calibration would prove nothing about it.
        ASSERT_EQ(before[kBad].stored.size(), 8u);

        // Differs from the first wearer in both arguments (12 and 75.0 against 11 and 20.0), so a
        // sensor that is calibrated again gets visibly different values.
        Wearer second(12u, 75.0);
        c.r.seq->onAutoStartCalibration();
        c.r.runToEnd([&] {
            // Frames are delivered ahead of the timer pass that uses them, so the count is one
            // behind: 700 gives t = 7010, the first time the moving row turns the sensor.
            const int t = 10 * (c.r.seq->tickCount() + 1);
            std::vector<SensorFrame> frames = second.framesFor(*c.r.seq, 5);
            row.spoil(frames, t, c.r.seq->caliSteps());
            c.r.rig.item->onNewNetDataVec(frames);
        });
        // runToEnd also returns at its limit of 10000 passes; this tells a real end from a run
        // that got stuck.
        EXPECT_FALSE(c.r.seq->isCalibrating()) << row.what;
        EXPECT_TRUE(c.state(kBad) == before[kBad]) << row.what;
        EXPECT_FALSE(c.state(0) == before[0]) << row.what << ": the others are calibrated again";
        EXPECT_EQ(c.r.view.tips, QStringLiteral("已校准（校准时存在异常节点） 校准失败节点：8;")) << row.what;
        // The list item carries only the general status; the number of the failed sensor appears
        // in the tips alone.
        EXPECT_EQ(c.r.rig.item->getCalibrationStatus(), QStringLiteral("已校准（校准时存在异常节点）")) << row.what;
        // Only the two quaternion rows deliver frames that must be dropped. The silent row
        // delivers none for the sensor, and the turned quaternions are still valid rotations.
        if (std::string(row.what).find("quaternions") != std::string::npos) {
            EXPECT_GT(c.r.seq->droppedFrames(), 0);
        }
    }
}

TEST(BadInput, ARefusedStartChangesNothing)
{
    Calibrated c;
    std::map<int, EntryState> before;
    for (int s = 0; s < 17; ++s)
        before[s] = c.state(s);
    c.r.host.recording = true;
    c.r.seq->onAutoStartCalibration();
    // Moves the clock on by 9 s, so a delayed start or a late write would show too.
    c.r.passes(900);
    EXPECT_FALSE(c.r.seq->isCalibrating());
    for (int s = 0; s < 17; ++s)
        EXPECT_TRUE(c.state(s) == before[s]) << s;
    EXPECT_EQ(c.r.rig.connection->getMode(), 2);
}

// The device-state check reports a node that never enters the device's body calibration and
// sends the command again, but never fails the calibration: that sensor is calibrated too.
TEST(BadInput, ANodeOutsideTheDeviceCalibrationIsNamedButCalibrated)
{
    Calibrated c;
    const EntryState before = c.state(kBad);
    Wearer second(12u, 75.0);
    c.r.seq->onAutoStartCalibration();
    // Has to be caught during the run, because the text at the end replaces it.
    QString tipsAt3s;
    c.r.runToEnd([&] {
        const int t = 10 * (c.r.seq->tickCount() + 1);
        std::vector<SensorFrame> frames = second.framesFor(*c.r.seq, 5);
        for (SensorFrame& x : frames) {
            // Only the status flag changes; the samples stay good, which is why the sensor can
            // still be calibrated.
            if (int(x.getSensorPosition()) == kBad)
                x.setCaliStatus(0);
        }
        c.r.rig.item->onNewNetDataVec(frames);
        // Read before the pass for 3000 ms runs, so it shows what the 299 passes before it left in
        // the tips.
        if (t == 3000)
            tipsAt3s = c.r.view.tips;
    });
    EXPECT_FALSE(c.r.seq->isCalibrating());
    EXPECT_EQ(tipsAt3s, QStringLiteral("未进入校准节点：8,"));
    EXPECT_FALSE(c.state(kBad) == before) << "calibrated again from its samples";
    EXPECT_FALSE(c.r.seq->calc().failedSensors().count(kBad));
    // The plain final text: a node outside the device's calibration does not count as abnormal at
    // the end.
    EXPECT_EQ(c.r.view.tips, QStringLiteral("已校准"));
    EXPECT_EQ(c.r.rig.item->getCalibrationStatus(), QStringLiteral("已校准"));
}

// The disturbance flag leaves the samples in use, unlike the faults above, but it still changes
// the final status and lists the sensor under its own heading.
TEST(BadInput, ADisturbedSensorIsNamedButCalibrated)
{
    Calibrated c;
    const EntryState before = c.state(3);
    Wearer second(13u, 75.0);
    c.r.seq->onAutoStartCalibration();
    c.r.runToEnd([&] {
        std::vector<SensorFrame> frames = second.framesFor(*c.r.seq, 5);
        for (SensorFrame& f : frames) {
            if (f.getSensorPosition() == 3)
                f.setDisturbFlag(1);
        }
        c.r.rig.item->onNewNetDataVec(frames);
    });
    EXPECT_FALSE(c.state(3) == before);
    EXPECT_EQ(c.r.view.tips, QStringLiteral("已校准（校准时存在异常节点） 受干扰节点：3;"));
    EXPECT_EQ(c.r.rig.item->getCalibrationStatus(), QStringLiteral("已校准（校准时存在异常节点）"));
}

TEST(BadInput, AnAbsentGloveIsNotExpectedButASilentSensorOfAPresentOneIs)
{
    // No earlier calibration is needed here, since only the list of failed sensors is of interest.
    SequenceRig r(5);
    Wearer w(14u, 0.0);
    r.seq->onAutoStartCalibration();
    r.runToEnd([&] {
        std::vector<SensorFrame> frames = w.framesFor(*r.seq, 5);
        // The left glove: every finger sensor but one (17 + 4) sends.
        for (int s = 17; s <= 31; ++s) {
            // 14 of the 15 finger sensors send, all with the same sample; one sending sensor makes
            // the glove present, and so 21 is missed.
            if (s != 21)
                frames.push_back(makeFrame(5, s, 1, w.sample(0, osg::Quat())));
        }
        r.rig.item->onNewNetDataVec(frames);
    });
    // The set must match exactly: no sensor of the other glove, which gets no frames here, may
    // appear in it.
    EXPECT_EQ(r.seq->calc().failedSensors(), (std::set<int>{21}));
    EXPECT_EQ(r.view.tips, QStringLiteral("已校准（校准时存在异常节点） 校准失败节点：21;"));
}
