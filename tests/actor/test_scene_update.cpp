// The actor callback's per-frame scene update: once per frame number, the 3D refresh rate, the
// animation targets, the avatar and the centre-of-mass marker, and camera following only for the
// actors the user flagged.

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "actor/CameraFollowHook.h"
#include "core/GlobalContext.h"
#include "solver/CenterOfMass.h"
#include "solver/OsgRecords.h"

#include <osg/AutoTransform>
#include <osg/FrameStamp>
#include <osgAnimation/Channel>
#include <osgUtil/UpdateVisitor>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Builds an actor with the replay policy and live set to false, so the tests need no suit. The
// ref_ptr made on return takes the new actor over, and it is deleted with its last reference.
osg::ref_ptr<ActorModel> replayActor(const char* name)
{
    ActorCreateInfo info;
    info.name = QString::fromLatin1(name);
    info.policy = SuitPolicyReplay;
    info.live = false;
    return new ActorModel(info);
}

// Reads all outputs, changes one position and writes them all back, because setOutputs takes the
// whole set; filling a fresh Outputs would wipe what a test had set before.
void setPelvis(ActorModel& actor, const osg::Vec3f& p)
{
    ActorModelCallback::Outputs out = actor.getCallback()->getOutputs();
    out.bones[0].position = toVec3F(p);
    actor.getCallback()->setOutputs(out);
}

// Sends one real update traversal through the root node, so the callback runs the way a scene
// graph runs it. Visitor and stamp are new on each call, which leaves the frame number as the only
// thing that can mark two calls as the same frame.
void runUpdate(ActorModel& actor, unsigned frame)
{
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(frame);
    update.setFrameStamp(stamp.get());
    actor.getRootNode()->accept(update);
}

// Registers itself under its own address and removes that entry in the destructor. The hook writes
// through the captured this, so the recorder must stay in place and must outlive every update that
// can reach the hook.
struct FollowRecorder
{
    std::vector<osg::Vec3f> positions;
    FollowRecorder()
    {
        CameraFollowHook::install(this, [this](const osg::Vec3f& p) { positions.push_back(p); });
    }
    ~FollowRecorder() { CameraFollowHook::remove(this); }
};

using QuatChannel = osgAnimation::QuatSphericalLinearChannel;

// The map is keyed by target name, so a second call for the same target replaces the first
// channel, which then lives on only through the caller's pointer. The start value of four halves
// is one that no update here produces.
osg::ref_ptr<QuatChannel> addChannel(ActorModel& actor, const std::string& target)
{
    osg::ref_ptr<QuatChannel> c = new QuatChannel;
    c->setName("MCQuaternion");
    c->setTargetName(target);
    c->getTargetTyped()->setValue(osg::Quat(0.5, 0.5, 0.5, 0.5));
    // Taken once the channel is complete and held until return, so whoever shares this mutex never
    // sees the map in mid-change.
    std::lock_guard<PriorityInheritingMutex> lock(actor.getChannelMutex());
    actor.getQuaternionChannels()[target] = c;
    return c;
}

// Looks the node up by name, and the cast relies on that name belonging to an AutoTransform. If it
// is missing, (-1, -1, -1) comes back and the comparison fails instead of the test crashing.
osg::Vec3f markerPosition(ActorModel& actor)
{
    osg::Group* marker = actor.getGravityNode().get();
    for (unsigned i = 0; i < marker->getNumChildren(); ++i)
        if (marker->getChild(i)->getName() == "gravity")
            return osg::Vec3f(static_cast<osg::AutoTransform*>(marker->getChild(i))->getPosition());
    return osg::Vec3f(-1, -1, -1);
}

}  // namespace

TEST(SceneUpdate, OnlyFlaggedActorsHandTheirPelvisToTheCamera)
{
    FollowRecorder follow;
    osg::ref_ptr<ActorModel> followed = replayActor("followed");
    osg::ref_ptr<ActorModel> other = replayActor("other");
    setPelvis(*followed, osg::Vec3f(1.0f, 2.0f, 3.0f));
    setPelvis(*other, osg::Vec3f(7.0f, 8.0f, 9.0f));
    followed->setFollowCurModel(true);

    // The other actor is updated last: it must not take the camera over.
    runUpdate(*followed, 1);
    runUpdate(*other, 1);
    ASSERT_EQ(follow.positions.size(), 1u);
    // The camera gets the pelvis with y negated: (1, 2, 3) arrives as (1, -2, 3).
    EXPECT_EQ(follow.positions[0], osg::Vec3f(1.0f, -2.0f, 3.0f));

    followed->setFollowCurModel(false);
    // Frame 2 is new to this actor, so the once-per-frame check cannot be what keeps the count at
    // 1; only the cleared flag can.
    runUpdate(*followed, 2);
    EXPECT_EQ(follow.positions.size(), 1u);
}

TEST(SceneUpdate, WorksOncePerFrameNumberForUpdateTraversalsOnly)
{
    GlobalContext* ctx = GlobalContext::instance();
    osg::ref_ptr<ActorModel> actor = replayActor("frames");
    ActorModelCallback* cb = actor->getCallback();
    double now = 5000.0;
    // The lambda holds a reference to now, so assigning now in the loop moves the callback's clock
    // without waiting.
    cb->setSceneClock([&now] { return now; });
    osg::ref_ptr<QuatChannel> arm = addChannel(*actor, "RightArm");
    osg::ref_ptr<QuatChannel> finger = addChannel(*actor, "LeftHandIndex1");
    osg::ref_ptr<QuatChannel> unmatched = addChannel(*actor, "Nobody");

    const osg::Quat armTurn(0.3, osg::Vec3d(1, 0, 0)), fingerTurn(0.2, osg::Vec3d(0, 1, 0));
    ActorModelCallback::Outputs out = cb->getOutputs();
    // Each channel has a different source: RightArm reads bone record 8, LeftHandIndex1 reads
    // finger joint 3 (the first after the thumb's three), and Nobody has neither.
    out.bones[8].localRotation = toWxyz(armTurn);
    out.leftFingerJoints[3] = fingerTurn;
    out.bones[0].position = {0.5f, 0.25f, 1.0f};
    cb->setOutputs(out);
    CenterOfMass com;
    // Computed from the same bones by a separate object, so the marker check shows which bones the
    // update used, not whether the formula is right.
    const std::array<float, 3> centre = com.calculate(out.bones);

    struct Step
    {
        const char* what;
        bool cull;
        unsigned frame;
        double clock;
        bool works;
        int rate;  // the context's 3D refresh rate afterwards
    };
    // The rate is the number of frames since the last report. Frame 7 reports 7; frame 8 comes 500
    // later on the clock, too early for a new report; frame 30 comes 1001 after the first and
    // gives 30 - 7 = 23.
    const Step steps[] = {
        {"first frame reports its own number", false, 7, 5000.0, true, 7},
        {"same frame again", false, 7, 5000.0, false, 7},
        {"cull traversal", true, 8, 5001.0, false, 7},
        {"next frame inside the window", false, 8, 5500.0, true, 7},
        {"frame after the window", false, 30, 6001.0, true, 23},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        now = step.clock;
        // Disturb what the update sets, to see whether it runs.
        arm->getTargetTyped()->setValue(osg::Quat(0.5, 0.5, 0.5, 0.5));
        unmatched->getTargetTyped()->setValue(osg::Quat(0.5, 0.5, 0.5, 0.5));
        actor->moveCentreOfMassMarker(osg::Vec3f(9, 9, 9));
        if (step.cull) {
            // Frame 8 is new here, so only the visitor type can stop the work. The next step is an
            // update with frame 8 again and must run, which shows that a cull does not use the
            // number up.
            osg::NodeVisitor cull(osg::NodeVisitor::CULL_VISITOR, osg::NodeVisitor::TRAVERSE_NONE);
            osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
            stamp->setFrameNumber(step.frame);
            cull.setFrameStamp(stamp.get());
            (*cb)(actor->getRootNode().get(), &cull);
        } else {
            runUpdate(*actor, step.frame);
        }
        if (step.works) {
            // Bone rotations pass through single precision, so the expected value is narrowed the
            // same way to allow an exact comparison. The finger rotation below is compared
            // unrounded.
            EXPECT_EQ(arm->getTargetTyped()->getValue(), osg::Quat(float(armTurn.x()), float(armTurn.y()),
                                                                      float(armTurn.z()), float(armTurn.w())));
            EXPECT_EQ(finger->getTargetTyped()->getValue(), fingerTurn);
            EXPECT_EQ(unmatched->getTargetTyped()->getValue(), osg::Quat());  // no record, no finger: identity
            EXPECT_EQ(markerPosition(*actor), osg::Vec3f(centre[0], centre[1], centre[2]));
            ASSERT_NE(cb->boneDrawing().positionBonesGroup(), nullptr);
            // The root segment takes the pelvis position without the sign change that the camera
            // gets.
            EXPECT_EQ(cb->boneDrawing().segmentNodes().at(0)->getMatrix().getTrans(), osg::Vec3d(0.5, 0.25, 1.0));
        } else {
            EXPECT_EQ(arm->getTargetTyped()->getValue(), osg::Quat(0.5, 0.5, 0.5, 0.5));
            EXPECT_EQ(markerPosition(*actor), osg::Vec3f(9, 9, 9));
        }
        EXPECT_EQ(ctx->get3DRefreshRate(), step.rate);
    }

    // A channel that replaces another one of the same name later gets its rotation too.
    osg::ref_ptr<QuatChannel> replaced = addChannel(*actor, "RightArm");
    // The old arm channel is out of the map and still holds what frame 30 wrote, so it serves as
    // the reference. An update that kept its own pointers to channels would miss the new one.
    runUpdate(*actor, 31);
    EXPECT_EQ(replaced->getTargetTyped()->getValue(), arm->getTargetTyped()->getValue());
    EXPECT_EQ(replaced->getTargetTyped()->getValue(),
              osg::Quat(float(armTurn.x()), float(armTurn.y()), float(armTurn.z()), float(armTurn.w())));
}

TEST(SceneUpdate, ColoursReachTheAvatarThroughTheCallback)
{
    osg::ref_ptr<ActorModel> actor = replayActor("colours");
    ActorModelCallback* cb = actor->getCallback();
    runUpdate(*actor, 1);
    DrawActorBones& d = cb->boneDrawing();
    // Holding a reference keeps the first group alive after the rebuild; otherwise the new group
    // could be given the same address and the pointer comparison below would mean nothing.
    osg::ref_ptr<osg::Group> first = d.positionBonesGroup();
    // A take's stored colour, the user's colour choice and a bone highlight each rebuild.
    actor->setTakeLabelColor(0, 64, 1);
    EXPECT_EQ(d.jointColor(), osg::Vec4f(0, 64, 1, 0));
    EXPECT_TRUE(cb->bonesDirty());
    // 0x1FF is 511 and is stored as such: components are neither clamped to 255 nor scaled to 0..1
    // here.
    cb->setActorColor(0x1FF, 2, 3);
    EXPECT_EQ(d.jointColor(), osg::Vec4f(511, 2, 3, 0));
    cb->setBoneColor(47, 255, 0, 0);
    EXPECT_EQ(d.boneColors()[47], osg::Vec4f(255, 0, 0, 0));
    // Setters only mark the bones dirty. The next update with a new frame number replaces the
    // group and clears the mark.
    runUpdate(*actor, 2);
    EXPECT_NE(d.positionBonesGroup(), first.get());
    EXPECT_FALSE(cb->bonesDirty());
    // An index outside the 53 bones changes nothing and asks for no rebuild.
    cb->setBoneColor(53, 0, 0, 255);
    EXPECT_FALSE(cb->bonesDirty());
    EXPECT_EQ(d.boneColors()[47], osg::Vec4f(255, 0, 0, 0));
}
