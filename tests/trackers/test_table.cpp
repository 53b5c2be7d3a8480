// The tracked-device table: fresh records, serial keys and long serials, locations and their
// alignment, battery and hardware version texts, the pose matrix conversion and validity.
#include "TrackerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kTracker1 = SimulatedVrRuntime::FirstTrackerIndex;

VrMatrix34 yawPose(double degrees, float x, float y, float z)
{
    return SimulatedVrRuntime::yawPose(degrees * 3.14159265358979323846 / 180.0, x, y, z);
}

TrackerDeviceInfo recordWithRevision(const char* text)
{
    TrackerDeviceInfo r;
    std::strncpy(r.hardwareRevision, text, sizeof r.hardwareRevision - 1);
    return r;
}

}  // namespace

TEST(TrackerTable, FreshTable)
{
    TrackerRig rig;
    const openvrtrack& t = *rig.tracker;
    TrackerDeviceInfo all[64];
    ASSERT_TRUE(t.copyDeviceTable(all, 64));
    for (const TrackerDeviceInfo& r : all) {
        EXPECT_EQ(float(r.quatW), 1.0f);
        EXPECT_EQ(int(r.rotationOrder), 4);
        EXPECT_EQ(int(r.activityLevel), -1);
        EXPECT_EQ(r.connected, 0);
        EXPECT_EQ(int(r.deviceClass), 0);
        EXPECT_EQ(r.newPose, 0);
    }
    EXPECT_EQ(t.countTrackers(), 0);
    // An empty or never-filled serial never names a device.
    EXPECT_EQ(t.findDeviceBySerial(QString()), -1);
    float q[4] = {};
    t.getQuaternion(0, q);
    EXPECT_EQ(q[0], 1.0f);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_EQ(t.getBatteryPercent(5), 0u);
    float p[3] = {7, 7, 7};
    EXPECT_FALSE(t.getAlignedLocation(0, p));  // no valid pose yet: no location
    EXPECT_EQ(p[0], 7.0f);

    TrackerDeviceInfo untouched[2];
    untouched[0].quatW = 9.0f;
    EXPECT_FALSE(t.copyDeviceTable(untouched, 0));
    EXPECT_FALSE(t.copyDeviceTable(untouched, 65));
    EXPECT_EQ(float(untouched[0].quatW), 9.0f);
}

TEST(TrackerTable, SerialsOfEveryLength)
{
    const struct {
        const char* serial;
        const char* found;     // found by this text
        const char* notFound;  // and not by this one
        int storedLength;      // serialLength as reported
    } cases[] = {
        {"LHR-ABCDEFGH", "LHR-ABCDEFGH", "LHR-ABCDEFG", 12},
        {"LHR-ABCDEFGHI", "LHR-ABCDEFGH", "LHR-ABCDEFGHI", 13},
        {"LHR-ABCDEFGHIJKLMNOP", "LHR-ABCDEFGH", "LHR-ABCDEFGHIJKLMNOP", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        TrackerRig rig(1);
        rig.runtime->setSerial(kTracker1, c.serial);
        ASSERT_TRUE(rig.reachTracking());
        const openvrtrack& t = *rig.tracker;
        EXPECT_EQ(t.findDeviceBySerial(QString::fromLatin1(c.found)), int(kTracker1));
        EXPECT_EQ(t.findDeviceBySerial(QString::fromLatin1(c.notFound)), -1);
        TrackerDeviceInfo all[8];
        ASSERT_TRUE(t.copyDeviceTable(all, 8));
        const TrackerDeviceInfo& r = all[kTracker1];
        EXPECT_EQ(int(r.serialLength), c.storedLength);
        const std::size_t kept = std::min<std::size_t>(std::strlen(c.serial), 13);
        EXPECT_EQ(std::string(r.serial, kept), std::string(c.serial, kept));
        // The cut serial overruns nothing: the next field is the revision text's length.
        EXPECT_EQ(int(r.hardwareRevisionLength), 38);
        EXPECT_EQ(t.getHardwareVersion(int(kTracker1)), QStringLiteral("v2.1.6"));
    }
}

TEST(TrackerTable, PoseMatrixToQuaternionAndValidity)
{
    const double s = std::sqrt(0.5);
    VrMatrix34 zero;  // what a runtime reports for no pose
    const struct {
        const char* what;
        VrMatrix34 pose;
        bool valid;
        float xyzw[4];
    } cases[] = {
        {"identity", yawPose(0, 0.1f, 1.0f, 0.2f), true, {0, 0, 0, 1}},
        {"90 deg yaw", yawPose(90, 1.0f, 0.9f, -2.0f), true, {0, float(s), 0, float(s)}},
        {"-90 deg yaw", yawPose(-90, 0, 1, 0), true, {0, -float(s), 0, float(s)}},
        {"180 deg yaw", yawPose(180, 0, 1, 0), true, {0, 1, 0, 0}},
        // Not a rotation: refused, the last good orientation stays (the 180 deg case before).
        {"zero matrix", zero, false, {0, 1, 0, 0}},
    };
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.runtime->setFixedPose(kTracker1, c.pose);
        if (!c.valid)
            rig.tracker->setNewPose(int(kTracker1), true);  // an unread flag from before
        rig.turn();
        TrackerDeviceInfo all[4];
        ASSERT_TRUE(rig.tracker->copyDeviceTable(all, 4));
        const TrackerDeviceInfo& r = all[kTracker1];
        EXPECT_EQ(r.poseValid, c.valid ? 1 : 0);
        EXPECT_EQ(r.connected, 1);
        EXPECT_EQ(rig.tracker->hasNewPose(int(kTracker1)), c.valid);
        // q and -q are one orientation.
        const float sign = (r.quatW * c.xyzw[3] + r.quatY * c.xyzw[1]) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(float(r.quatX), sign * c.xyzw[0], 1e-6);
        EXPECT_NEAR(float(r.quatY), sign * c.xyzw[1], 1e-6);
        EXPECT_NEAR(float(r.quatZ), sign * c.xyzw[2], 1e-6);
        EXPECT_NEAR(float(r.quatW), sign * c.xyzw[3], 1e-6);
        float p[3] = {5, 5, 5};
        EXPECT_EQ(rig.tracker->getRawLocation(int(kTracker1), p), c.valid);
        if (c.valid) {
            EXPECT_EQ(p[0], c.pose.m[0][3]);
        }
    }
    // The Euler angles follow the stored orientation (order 4): 90 deg about Y.
    rig.runtime->setFixedPose(kTracker1, yawPose(90, 0, 1, 0));
    rig.turn();
    TrackerDeviceInfo all[4];
    ASSERT_TRUE(rig.tracker->copyDeviceTable(all, 4));
    EXPECT_NEAR(float(all[kTracker1].euler[1]), 90.0f, 1e-3);
}

TEST(TrackerTable, AlignedLocation)
{
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    openvrtrack& t = *rig.tracker;
    const int i = t.findDeviceBySerial(QStringLiteral("LHR-SIM0001"));
    ASSERT_EQ(i, int(kTracker1));

    // Zero origin and rotation: x mirrored only.
    rig.runtime->setFixedPose(kTracker1, yawPose(0, 1.25f, 0.9f, -2.5f));
    rig.turn();
    float a[3];
    ASSERT_TRUE(t.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], -1.25f);
    EXPECT_FLOAT_EQ(a[1], 0.9f);
    EXPECT_FLOAT_EQ(a[2], -2.5f);

    // An origin taken at a spot (the raw location there) gives 0 at that spot, and a step away
    // from it is the step, mirrored in x.
    float spot[3];
    ASSERT_TRUE(t.getRawLocation(i, spot));
    t.setLocationOrigin(i, spot);
    ASSERT_TRUE(t.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], 0.0f);
    EXPECT_FLOAT_EQ(a[1], 0.0f);
    EXPECT_FLOAT_EQ(a[2], 0.0f);
    rig.runtime->setFixedPose(kTracker1, yawPose(0, 1.75f, 0.9f, -1.5f));
    rig.turn();
    ASSERT_TRUE(t.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], -0.5f);
    EXPECT_FLOAT_EQ(a[2], 1.0f);

    // A rotation of 90 deg about Y turns (x, z) = (-0.5, 1) into (1, 0.5).
    const float rotation[3] = {0.0f, 90.0f, 0.0f};
    t.setLocationRotation(i, rotation);
    ASSERT_TRUE(t.getAlignedLocation(i, a));
    EXPECT_NEAR(a[0], 1.0f, 1e-6);
    EXPECT_NEAR(a[1], 0.0f, 1e-6);
    EXPECT_NEAR(a[2], 0.5f, 1e-6);

    // Tracking lost: no location, and nothing to take.
    rig.runtime->setDropOut(kTracker1, true);
    rig.turn();
    float held[3] = {3, 3, 3};
    EXPECT_FALSE(t.getAlignedLocation(i, held));
    EXPECT_EQ(held[0], 3.0f);
    EXPECT_FALSE(t.hasNewPose(i));
    EXPECT_TRUE(t.isDeviceConnected(i));
}

TEST(TrackerTable, BatteryAndHardwareVersion)
{
    const struct {
        float battery;
        unsigned percent;
    } batteries[] = {{0.999f, 99}, {1.0f, 100}, {0.0f, 0}, {0.5f, 50}};
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    for (const auto& b : batteries) {
        rig.runtime->setBattery(kTracker1, b.battery);
        rig.turn();
        EXPECT_EQ(rig.tracker->getBatteryPercent(int(kTracker1)), b.percent) << b.battery;
    }
    EXPECT_EQ(rig.tracker->getBatteryPercent(20), 0u);  // a record never filled

    const struct {
        const char* text;
        const char* version;
    } revisions[] = {
        {"product 133 rev 2.1.6 lot 2021/03/15 0", "v2.1.6"},
        {"a b c d e f", "a b c d e f"},
        {"a b c d e f g h", "a b c d e f g h"},
        {"a b c  e f g", "v"},  // the double blank counts an empty part
        {"", ""},
    };
    for (const auto& r : revisions)
        EXPECT_EQ(openvrtrack::hardwareVersionText(recordWithRevision(r.text)), QString::fromLatin1(r.version))
            << r.text;
}

TEST(TrackerTable, CountsConnectedTrackers)
{
    TrackerRig rig(3);
    ASSERT_TRUE(rig.reachTracking());
    EXPECT_EQ(rig.tracker->countTrackers(), 3);
    rig.runtime->setDeviceConnected(kTracker1 + 1, false);
    rig.turn();
    EXPECT_EQ(rig.tracker->countTrackers(), 2);
    TrackerDeviceInfo all[64];
    ASSERT_TRUE(rig.tracker->copyDeviceTable(all, 64));
    EXPECT_EQ(int(all[kTracker1 + 1].deviceClass), 3);  // the class stays with a disconnected tracker
}
