// End to end: two walking suits from the simulated router through the packet source, the
// decoder and the network receiver into two live actors (their list items connected directly, as
// the actor list connects them), solved tick by tick by the pose step. Each pelvis advances at
// least 70 % of the nominal step length per step and no frame reaches the other suit's actor.
// The demonstration run's suits stay on their spots.
#include "WalkingActor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t kSuitA = 0x140300;
constexpr std::uint32_t kSuitB = 0x140301;

}  // namespace

TEST(NetworkEndToEnd, TwoWalkingSuitsMoveTheirOwnActors)
{
    SimConfig config = SimConfig::suitsFrom(2, kSuitA, false, SimMotion::Walk);
    NetRig rig(config);
    // Discovery first, so the receiver accepts the suits' records.
    rig.steps(2);

    WalkingActor a(kSuitA, rig.nowMs);
    WalkingActor b(kSuitB, rig.nowMs);
    a.connectTo(rig);
    b.connectTo(rig);

    const int stepFrames = config.stepFrames;
    const int steps = 8;
    // Start on a step boundary so every step below is a whole one.
    int delivered = 0;
    while (rig.sim->simulator().ticks() % static_cast<std::uint64_t>(stepFrames) != 0) {
        rig.step();
        ++delivered;
    }
    std::vector<osg::Vec3f> pelvisA, pelvisB;
    for (int i = 0; i < steps * stepFrames; ++i) {
        rig.step();
        ++delivered;
        a.poseStep();
        b.poseStep();
        if (i % stepFrames == 0) {
            pelvisA.push_back(a.pelvis());
            pelvisB.push_back(b.pelvis());
        }
    }
    pelvisA.push_back(a.pelvis());
    pelvisB.push_back(b.pelvis());

    const float theta = config.stepAngleDeg / 180.0f * 3.14159265f;
    const float nominalStep = 2.0f * 0.81f * std::sin(theta);
    for (const auto* track : {&pelvisA, &pelvisB}) {
        // Forward is -y; the first step settles the support.
        for (std::size_t s = 2; s < track->size(); ++s) {
            const float advance = (*track)[s - 1].y() - (*track)[s].y();
            EXPECT_GE(advance, 0.7f * nominalStep) << "step " << s;
            EXPECT_LE(advance, 1.3f * nominalStep) << "step " << s;
        }
        for (const osg::Vec3f& p : *track)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    }

    // No frame crosses suits: every sensor channel holds one keyframe per delivered tick (frames of
    // the other suit would double it).
    for (const WalkingActor* w : {&a, &b}) {
        for (std::uint32_t type : {1u, 12u, 17u}) {
            const int count = w->actor->keyframeCount(ActorModel::KindFrameNumber, type);
            EXPECT_GE(count, delivered) << "sensor type " << type;
            EXPECT_LE(count, delivered + 4) << "sensor type " << type;
        }
    }
}

// The demonstration run's suits exercise on the spot: over a minute of simulated time every
// actor's pelvis and hands stay within a metre of where they started (sampled every second), and
// the pelvis still moves (the knees bend). The shell's view test looks again after five minutes.
TEST(NetworkEndToEnd, DemonstrationSuitsStayOnTheirSpots)
{
    NetRig rig(SimConfig::demonstration(2));
    rig.steps(2);
    WalkingActor a(kSuitA, rig.nowMs);
    WalkingActor b(kSuitB, rig.nowMs);
    WalkingActor* actors[] = {&a, &b};
    for (WalkingActor* w : actors)
        w->connectTo(rig);
    const int kPelvis = 0, kRightHand = 10, kLeftHand = 14;
    const int seconds = 60;
    std::vector<osg::Vec3f> start[2];
    float lowest[2] = {1e9f, 1e9f}, highest[2] = {-1e9f, -1e9f};
    for (int tick = 1; tick <= seconds * 100; ++tick) {
        rig.step();
        for (WalkingActor* w : actors)
            w->poseStep();
        if (tick % 100 != 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            const std::vector<osg::Vec3f> now = {actors[i]->segment(kPelvis), actors[i]->segment(kRightHand),
                                                 actors[i]->segment(kLeftHand)};
            lowest[i] = std::min(lowest[i], now[0].z());
            highest[i] = std::max(highest[i], now[0].z());
            if (start[i].empty()) {
                start[i] = now;
                continue;
            }
            for (std::size_t k = 0; k < now.size(); ++k) {
                const osg::Vec3f d = now[k] - start[i][k];
                ASSERT_LT(std::hypot(d.x(), d.y()), 1.0f)
                    << "actor " << i << " point " << k << " after " << tick / 100 << " s";
                ASSERT_LT(std::fabs(d.z()), 1.0f) << "actor " << i << " point " << k << " after " << tick / 100 << " s";
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_GT(highest[i] - lowest[i], 0.05f) << "actor " << i << " does not bend its knees";
}
