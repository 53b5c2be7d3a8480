// Seeded mounting recovery: a synthetic wearer stands through the body and arm poses while the
// sequence samples the frames that reach a real actor through its connection; afterwards every
// sensor's calibrated orientation must equal its segment's rotation since the I-Pose, and the
// actor's solver must pose the body as an actor given the true calibration does.
#include "actor/ActorModelCallback.h"
#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"
#include "wearer.h"

#include <gtest/gtest.h>

using namespace cali_test;

namespace {

constexpr int kPoseTimerId = 1100;
const int kArmSlots[5] = {1, 8, 9, 4, 5};  // sensors of Spine3, RightArm, RightForeArm, LeftArm, LeftForeArm

struct Case
{
    const char* what;
    bool patterns123;  // a fixture with gravity-pair patterns instead of the shipped heading one
    bool noise;
    double mountingTolDeg;
    double solverTolDeg;
};

void setPatterns(LiveRig& rig, Wearer& w, bool patterns123)
{
    for (int s = 0; s < 17; ++s) {
        const int p = patterns123 ? 1 + s % 3 : 0;
        rig.entry(s)->rotationpattern = p;
        w.pattern[static_cast<std::size_t>(s)] = p;
    }
}

std::array<QuatWXYZ, 5> truthRecords(osg::Quat (*pose)(int))
{
    std::array<QuatWXYZ, 5> r{};
    for (int k = 0; k < 5; ++k) {
        const osg::Quat q = pose(kArmSlots[k]);
        r[static_cast<std::size_t>(k)] = toWxyz(q);
    }
    return r;
}

std::vector<SensorFrame> forSuit(std::vector<SensorFrame> frames, std::uint32_t suit)
{
    for (SensorFrame& f : frames)
        f.setSensorId(suit, f.getSensorPosition());
    return frames;
}

}  // namespace

class MountingRecovery : public ::testing::TestWithParam<Case>
{
};

TEST_P(MountingRecovery, CalibratedFramesAreTheSegmentRotationsSinceTheIPose)
{
    const Case c = GetParam();
    SequenceRig r(5);
    Wearer w(20240519u + (c.patterns123 ? 7u : 0u), 37.3);
    setPatterns(r.rig, w, c.patterns123);
    if (c.noise) {
        w.accelNoiseG = 0.01;
        w.orientationNoiseDeg = 0.1;
        w.nodeAngleNoiseDeg = 0.1;
    }

    r.seq->onCheckArmCalibration(true);
    r.seq->onAutoStartCalibration();
    ASSERT_TRUE(r.seq->isCalibrating());
    r.runToEnd([&] { r.rig.item->onNewNetDataVec(w.framesFor(*r.seq, r.rig.suit)); });
    ASSERT_FALSE(r.seq->isCalibrating());
    EXPECT_EQ(r.view.tips, QStringLiteral("已校准"));
    EXPECT_TRUE(r.seq->calc().failedSensors().empty());
    EXPECT_EQ(r.rig.connection->getMode(), 2);
    EXPECT_TRUE(r.rig.actor->isCalibrated());

    // 3 s of walking, noise-free: every calibrated frame is the segment's rotation.
    w.accelNoiseG = w.orientationNoiseDeg = w.nodeAngleNoiseDeg = 0.0;
    double worst = 0.0;
    for (int tick = 0; tick < 300; ++tick) {
        for (int s = 0; s < 17; ++s) {
            const osg::Quat d = Wearer::walk(s, tick * 0.01);
            const SensorSample sample = w.sample(s, d);
            worst = std::max(worst, angleBetween(r.rig.calibrated(s, sample.orientation), d));
        }
    }
    EXPECT_LT(worst, c.mountingTolDeg) << c.what;
    std::printf("%s: worst calibrated frame %.4f deg\n", c.what, worst);

    // A second actor with the true calibration and limb records.
    LiveRig truth(6);
    for (int s = 0; s < 17; ++s) {
        const osg::Quat k = w.mounting[static_cast<std::size_t>(s)];
        truth.connection->setItemCalibration(truth.entry(s), mul(w.heading(), k), k);
    }
    truth.actor->setCaliPoseQuatsA(truthRecords(&Wearer::tPose));
    truth.actor->setCaliPoseQuatsB(truthRecords(&Wearer::sPose));
    truth.actor->calibrateLimbAxes(true);
    truth.actor->markSensorLayoutValid();
    truth.actor->setupSensorChannels(truth.connection);
    truth.connection->setMode(2);

    double worstSolver = 0.0;
    for (int tick = 0; tick < 300; ++tick) {
        const std::vector<SensorFrame> frames =
            w.frames(r.rig.suit, [tick](int s) { return Wearer::walk(s, tick * 0.01); });
        for (LiveRig* rig : {&r.rig, &truth}) {
            rig->clock.nowS += 0.010;
            rig->item->onNewNetDataVec(forSuit(frames, rig->suit));
            rig->actor->getCallback()->slotThreadCalculatePose(kPoseTimerId);
        }
        const auto a = r.rig.actor->getCallback()->getBoneOutputs();
        const auto b = truth.actor->getCallback()->getBoneOutputs();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const osg::Quat qa(a[i].globalRotation[1], a[i].globalRotation[2], a[i].globalRotation[3],
                               a[i].globalRotation[0]);
            const osg::Quat qb(b[i].globalRotation[1], b[i].globalRotation[2], b[i].globalRotation[3],
                               b[i].globalRotation[0]);
            worstSolver = std::max(worstSolver, angleBetween(qa, qb));
        }
    }
    EXPECT_LT(worstSolver, c.solverTolDeg) << c.what;
    std::printf("%s: worst solver output %.4f deg\n", c.what, worstSolver);
}

INSTANTIATE_TEST_SUITE_P(Seeded, MountingRecovery,
                         ::testing::Values(Case{"shipped template, noise-free", false, false, 0.05, 0.1},
                                           Case{"patterns 1-3, noise-free", true, false, 0.05, 0.1},
                                           Case{"shipped template, noisy", false, true, 1.5, 2.0},
                                           // At one phase of the walk (0.11 s into each 1 s
                                           // cycle) the right toe's output differs by up to
                                           // 4.5 deg for two frames from a 0.6 deg mounting
                                           // error; the pose step samples that phase since it
                                           // samples 2 ms behind its instant instead of 20.
                                           Case{"patterns 1-3, noisy", true, true, 1.5, 5.0}));
