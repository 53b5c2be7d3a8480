// The avatar's costs: building one actor's 53 bone nodes with their meshes (again from the same
// rest joints, and from new ones each time), rebuilding eight actors at once (a colour or
// bone-length change), and one rendered frame's scene update of eight live actors (animation
// targets, 53 node matrices, centre-of-mass marker).
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/DrawActorBones.h"
#include "actor/ModelConnection.h"
#include "solver/OsgRecords.h"
#include "test_support.h"

#include <osg/FrameStamp>
#include <osg/Group>
#include <osgUtil/UpdateVisitor>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A calibrated live actor with its sensor channels (the channels the scene update drives), posed
// away from the rest pose.
struct SceneActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;

    explicit SceneActor(std::uint32_t suit) : connection(new ModelConnection)
    {
        connection->load(stdBipedModelPath());
        connection->setSuitNumber(suit);
        ActorCreateInfo info;
        info.name = QStringLiteral("Bench %1").arg(suit);
        info.suitNumber = suit;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        actor->markSensorLayoutValid();
        actor->setupSensorChannels(connection);
        actor->getCallback()->pause();  // no pose steps on the timer thread while measuring
        ActorModelCallback::Outputs out = actor->getCallback()->getOutputs();
        for (std::size_t s = 0; s < out.bones.size(); ++s) {
            const osg::Quat q(0.05 * static_cast<double>(s), osg::Vec3d(0, 0, 1));
            out.bones[s].globalRotation = toWxyz(q);
            out.bones[s].localRotation = out.bones[s].globalRotation;
            out.bones[s].position = {0.01f * float(s), 0.0f, 1.0f};
        }
        for (std::size_t a = 0; a < 15; ++a)
            out.leftFingerPositions[a] = out.rightFingerPositions[a] = osg::Vec3f(0.02f * float(a), 0, 1);
        actor->getCallback()->setOutputs(out);
    }
    ~SceneActor() { actor->detachConnection(); }
};

// The rest pose of the default skeleton as segment records and finger lists.
struct Pose
{
    std::vector<boneOutput> segments = std::vector<boneOutput>(23);
    std::vector<osg::Quat> rotations = std::vector<osg::Quat>(15);
    std::vector<osg::Vec3f> positions = std::vector<osg::Vec3f>(15);
};

void BM_AvatarBuild(benchmark::State& state)
{
    SceneActor a(1);
    DrawActorBones drawing;
    drawing.setActorModel(a.actor.get());
    const Pose pose;
    for (auto _ : state) {
        drawing.rebuild();
        drawing.positionBones(pose.segments, pose.rotations, pose.rotations, pose.positions, pose.positions);
        benchmark::DoNotOptimize(drawing.positionBonesGroup());
    }
    state.counters["nodes"] = static_cast<double>(drawing.positionBonesGroup()->getNumChildren());
}
BENCHMARK(BM_AvatarBuild)->Unit(benchmark::kMillisecond);

// The same after new bone lengths (as the solver or a replayed take delivers them): every
// iteration builds from a rest joint table not seen before.
void BM_AvatarBuildNewBoneLengths(benchmark::State& state)
{
    SceneActor a(1);
    DrawActorBones drawing;
    drawing.setActorModel(a.actor.get());
    JointPositionTable rest;
    a.actor->getJointPositions(rest);
    const float legLength = rest[16].z() - rest[18].z();
    const Pose pose;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float scale = 1.0f + 1e-4f * static_cast<float>(++step);
        JointPositionTable scaled = rest;
        for (osg::Vec3f& j : scaled)
            j *= scale;
        a.actor->setJointPositions(scaled, legLength * scale);
        drawing.rebuild();
        state.ResumeTiming();
        drawing.positionBones(pose.segments, pose.rotations, pose.rotations, pose.positions, pose.positions);
        benchmark::DoNotOptimize(drawing.positionBonesGroup());
    }
}
BENCHMARK(BM_AvatarBuildNewBoneLengths)->Unit(benchmark::kMillisecond);

void BM_AvatarRebuild(benchmark::State& state)
{
    std::vector<std::unique_ptr<SceneActor>> actors;
    std::vector<std::unique_ptr<DrawActorBones>> drawings;
    for (int i = 0; i < state.range(0); ++i) {
        actors.push_back(std::make_unique<SceneActor>(static_cast<std::uint32_t>(i + 1)));
        drawings.push_back(std::make_unique<DrawActorBones>());
        drawings.back()->setActorModel(actors.back()->actor.get());
    }
    const Pose pose;
    for (auto _ : state) {
        for (auto& d : drawings) {
            d->rebuild();
            d->positionBones(pose.segments, pose.rotations, pose.rotations, pose.positions, pose.positions);
        }
    }
}
BENCHMARK(BM_AvatarRebuild)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_ActorSceneUpdate(benchmark::State& state)
{
    std::vector<std::unique_ptr<SceneActor>> actors;
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    for (int i = 0; i < state.range(0); ++i) {
        actors.push_back(std::make_unique<SceneActor>(static_cast<std::uint32_t>(i + 1)));
        scene->addChild(actors.back()->actor->getRootNode().get());
    }
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    update.setFrameStamp(stamp.get());
    unsigned int frame = 1;
    stamp->setFrameNumber(frame);
    scene->accept(update);  // the first frame builds the avatars
    for (auto _ : state) {
        stamp->setFrameNumber(++frame);
        scene->accept(update);
    }
}
BENCHMARK(BM_ActorSceneUpdate)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
