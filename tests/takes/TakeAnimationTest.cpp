/*
 * Tests turning a recorded take into an osgAnimation animation and sampling that animation for
 * export. turningTake makes a take whose answers can be worked out by hand: bone b turns by (b +
 * 1) * t radians at time t, and the pelvis moves 0.1 per second along x. The animation is built
 * from whole frames or through AnimationBuilder while a file is indexed, and its channels and keys
 * are compared. The last test passes it to TakeExportSource and inspects what arrives in
 * RecordingSink.
 */
#include "SampleFrames.h"
#include "TakeFileTestSupport.h"
#include "takes/TakeAnimation.h"
#include "takes/TakeExportSource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A take whose frame i turns every bone's global rotation by angle(i) about z and moves the pelvis.
TakeContents turningTake(int frames)
{
    TakeContents take;
    take.header = makeSampleHeader();
    // Row 24 holds the root reference that the Hips translation is measured from. It equals the
    // pelvis position of frame 0, so the translation starts at zero.
    take.header.segmentTable.at(24, 0) = 0.1f;
    take.header.segmentTable.at(24, 1) = 0.2f;
    take.header.segmentTable.at(24, 2) = 1.0f;
    for (int i = 0; i < frames; ++i) {
        KeyFrameData k;
        k.time = 0.1 * i;
        // The same number as the time, so a bone's angle at time t is (b + 1) * t.
        const double a = 0.1 * i;
        for (int b = 0; b < 53; ++b) {
            // Bone b: rotation (b + 1) * a about z, so a child differs from its parent.
            const double h = 0.5 * (b + 1) * a;
            // The scalar part goes first. Bone 1 in frame 5 turns by 1 rad, giving cos 0.5 and sin
            // 0.5.
            k.pushMember22(float(std::cos(h)), 0, 0, float(std::sin(h)));
        }
        for (int s = 0; s < 23; ++s)
            k.pushMember4(0.1f + 0.01f * i, 0.2f, 1.0f);
        take.frames.push_back(k);
    }
    return take;
}

// Keeps what the source sends so a test can look at it afterwards. headers and samples grow over
// calls, while the last values are overwritten by each writeHeader.
struct RecordingSink : ExportSink
{
    bool openOutput(const JointPositionTable& rest) override
    {
        restSize = rest.size();
        return true;
    }
    void writeHeader(const JointPositionTable&, const BoneSample& joint, bool first, const double& step,
                     int frameCount, double duration) override
    {
        headers.push_back(joint.name);
        EXPECT_TRUE(first);
        lastStep = step;
        lastFrames = frameCount;
        lastDuration = duration;
    }
    void recordData(BoneSample& sample) override { samples.push_back(sample); }
    std::size_t restSize = 0;
    std::vector<std::string> headers;
    std::vector<BoneSample> samples;
    double lastStep = 0, lastDuration = 0;
    int lastFrames = 0;
};

}  // namespace

TEST(TakeAnimation, BoneOrderAndParents)
{
    // Indices 11 to 25 are the right hand's fingers, 26 to 29 the left shoulder to hand, 30 to 44
    // the left fingers and 45 to 52 the legs.
    const auto& names = takeanimation::boneNames();
    ASSERT_EQ(names.size(), 53u);
    EXPECT_EQ(names[0], "Spine");
    EXPECT_EQ(names[10], "RightHand");
    EXPECT_EQ(names[11], "RightHandThumb1");
    EXPECT_EQ(names[26], "LeftShoulder");
    EXPECT_EQ(names[30], "LeftHandThumb1");
    EXPECT_EQ(names[45], "RightUpLeg");
    EXPECT_EQ(names[52], "LeftToeBase");
    // Values are indices into boneNames, so a bone inserted there shifts the numbers in both
    // tables.
    const auto& p = takeanimation::boneParents();
    EXPECT_EQ(p[7], 5);    // RightShoulder under Neck
    EXPECT_EQ(p[26], 5);
    EXPECT_EQ(p[14], 10);  // RightHandIndex1 under RightHand
    EXPECT_EQ(p[15], 14);
    EXPECT_EQ(p[42], 29);  // LeftHandPinky1 under LeftHand
    EXPECT_EQ(p[49], 0);
    EXPECT_EQ(p[27], 26);
}

TEST(TakeAnimation, ChannelsHoldLocalRotationsAndHipsTranslation)
{
    const TakeContents take = turningTake(11);
    double duration = 0;
    osg::ref_ptr<osgAnimation::Animation> anim = takeanimation::buildAnimation(take, &duration);
    EXPECT_EQ(anim->getName(), "newAnimation");
    EXPECT_DOUBLE_EQ(duration, 1.0);
    const auto& channels = anim->getChannels();
    // One translation plus 53 rotations. Bone b is therefore channel b + 1: RightShoulder, bone 7,
    // is channel 8.
    ASSERT_EQ(channels.size(), 54u);
    EXPECT_EQ(channels[0]->getName(), "MCTranslate");
    EXPECT_EQ(channels[0]->getTargetName(), "Hips");
    EXPECT_EQ(channels[8]->getTargetName(), "RightShoulder");
    const auto* hips = dynamic_cast<const osgAnimation::Vec3LinearChannel*>(channels[0].get());
    ASSERT_NE(hips, nullptr);
    // Pelvis at 0.1 + 0.01 i less the reference 0.1: 0.01 i; halfway between keys is interpolated.
    EXPECT_NEAR(takeanimation::sampleVec3(*hips, 0.55).x(), 0.055, 1e-6);
    EXPECT_NEAR(takeanimation::sampleVec3(*hips, -1.0).x(), 0.0, 1e-6);  // clamped
    EXPECT_NEAR(takeanimation::sampleVec3(*hips, 9.0).x(), 0.1, 1e-6);

    // Right shoulder (bone 7) relative to Neck (bone 5): (8 - 6) * a about z.
    const auto* shoulder = dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(channels[8].get());
    ASSERT_NE(shoulder, nullptr);
    // The relative turn is 2 * 0.5 = 1 rad, so the quaternion holds cos 0.5 and sin 0.5.
    const osg::Quat q = takeanimation::sampleQuat(*shoulder, 0.5);
    EXPECT_NEAR(q.w(), std::cos(0.5 * 2 * 0.5), 1e-6);
    EXPECT_NEAR(q.z(), std::sin(0.5 * 2 * 0.5), 1e-6);
    // Pelvis keeps its global rotation: a about z.
    const auto* pelvis = dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(channels[1].get());
    EXPECT_NEAR(takeanimation::sampleQuat(*pelvis, 0.25).z(), std::sin(0.5 * 0.25), 1e-6);
}

TEST(TakeAnimation, FramesOutOfOrderAreLeftOut)
{
    TakeContents take = turningTake(3);
    take.frames.push_back(take.frames[1]);  // time goes back
    osg::ref_ptr<osgAnimation::Animation> anim = takeanimation::buildAnimation(take);
    const auto* hips = dynamic_cast<const osgAnimation::Vec3LinearChannel*>(anim->getChannels()[0].get());
    // The keys at 0, 0.1 and 0.2 stay; the fourth frame, at 0.1 again, adds none.
    EXPECT_EQ(hips->getSamplerTyped()->getKeyframeContainerTyped()->size(), 3u);
}

// The animation built while a take file is indexed is the one built from its frames read whole,
// key for key (frames out of order and frames short of rotations included).
TEST(TakeAnimation, BuiltWhileIndexingAsFromTheFramesRead)
{
    TakeContents take = turningTake(6);
    take.frames.push_back(take.frames[2]);  // time goes back
    // A copy of the last frame in order, moved on to 0.7 so that its missing data is what gets
    // tested, not its time.
    take.frames.push_back(take.frames[5]);
    take.frames.back().time = 0.7;
    take.frames.back().member22.resize(37);  // a few bones only
    take.frames.back().member4.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath("turning.RAW");
    {
        TakeFileWriter w;
        ASSERT_TRUE(w.open(path, take.header));
        w.setTimeOrigin(0.0);
        for (const KeyFrameData& f : take.frames)
            ASSERT_TRUE(w.appendFrame(f));
        ASSERT_TRUE(w.finish());
    }
    TakeContents read;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, read));
    double readDuration = 0, indexDuration = 0;
    // The expected side comes from the file too, not from take, so both builds start from the same
    // stored values and can be compared exactly.
    osg::ref_ptr<osgAnimation::Animation> want = takeanimation::buildAnimation(read, &readDuration);
    TakeFrameIndex index;
    takeanimation::AnimationBuilder builder;
    ASSERT_TRUE(HFileBufferInputStream::indexTake(path, index, nullptr, &builder));
    osg::ref_ptr<osgAnimation::Animation> got = builder.finish(&indexDuration);
    EXPECT_EQ(indexDuration, readDuration);
    EXPECT_EQ(got->getName(), want->getName());
    ASSERT_EQ(got->getChannels().size(), want->getChannels().size());
    for (std::size_t c = 0; c < want->getChannels().size(); ++c) {
        const osgAnimation::Channel& w = *want->getChannels()[c];
        const osgAnimation::Channel& g = *got->getChannels()[c];
        EXPECT_EQ(g.getName(), w.getName());
        EXPECT_EQ(g.getTargetName(), w.getTargetName());
        // An ASSERT failing in here leaves only the lambda, so the remaining channels are still
        // compared. A channel of the wrong type arrives as null from dynamic_cast and is caught
        // first.
        auto sameKeys = [&](const auto* wc, const auto* gc) {
            ASSERT_NE(wc, nullptr);
            ASSERT_NE(gc, nullptr);
            const auto& wk = *wc->getSamplerTyped()->getKeyframeContainerTyped();
            const auto& gk = *gc->getSamplerTyped()->getKeyframeContainerTyped();
            ASSERT_EQ(gk.size(), wk.size());
            for (std::size_t k = 0; k < wk.size(); ++k) {
                EXPECT_EQ(gk[k].getTime(), wk[k].getTime());
                EXPECT_EQ(gk[k].getValue(), wk[k].getValue()) << c << " " << k;
            }
        };
        if (c == 0)
            sameKeys(dynamic_cast<const osgAnimation::Vec3LinearChannel*>(&w),
                     dynamic_cast<const osgAnimation::Vec3LinearChannel*>(&g));
        else
            sameKeys(dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(&w),
                     dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(&g));
    }
}

TEST(TakeExportSource, AnnouncesAndSamplesTheTake)
{
    TakeExportSource source;
    RecordingSink sink;
    // Without a take the export must fail before it writes any header to the sink.
    EXPECT_FALSE(source.exportAnimationData(0, 1, 3, sink));  // no take
    EXPECT_TRUE(sink.headers.empty());

    const TakeContents take = turningTake(11);
    const JointPositionTable rest(66, osg::Vec3f(0, 0, 1));
    // The last argument is a time offset: take time = export time + 0.25.
    source.setTake(takeanimation::buildAnimation(take), rest, osg::Vec3f(0.1f, 0.2f, 1.0f), 0.25);
    source.setExportFrameRate(10.0);
    EXPECT_DOUBLE_EQ(source.exportStep(), 0.1);
    // The frame count is passed on as given, 6, though 0.2 to 0.6 at step 0.1 has five instants.
    // This call also fixes the start that later sample times are counted from: 0.35 becomes 0.15.
    ASSERT_TRUE(source.exportAnimationData(0.2, 0.6, 6, sink));
    EXPECT_EQ(sink.restSize, 66u);
    ASSERT_EQ(sink.headers.size(), 54u);
    EXPECT_EQ(sink.headers[0], "Hips");
    EXPECT_EQ(sink.headers[1], "Spine");
    EXPECT_EQ(sink.headers[12], "RightHandThumb1");
    EXPECT_EQ(sink.lastFrames, 6);
    EXPECT_DOUBLE_EQ(sink.lastDuration, 0.4);

    source.exportFrameAtTime(0.2, true, sink);
    ASSERT_EQ(sink.samples.size(), 54u);
    EXPECT_EQ(sink.samples[0].name, "Hips");
    EXPECT_NEAR(sink.samples[0].position.z(), 1.0f, 1e-6);  // the reference on the first step
    EXPECT_EQ(sink.samples[5].rotation, osg::Quat());        // identity on the first step
    // recordData appends, so the list is emptied to make the indices below refer to this step.
    sink.samples.clear();
    source.exportFrameAtTime(0.35, false, sink);  // take time 0.35 + 0.25 = 0.6
    ASSERT_EQ(sink.samples.size(), 54u);
    EXPECT_NEAR(sink.samples[0].time, 0.15, 1e-12);
    // Reference x plus the translation at take time 0.6, which is 0.01 * 6.
    EXPECT_NEAR(sink.samples[0].position.x(), 0.1 + 0.06, 1e-6);
    EXPECT_EQ(sink.samples[1].name, "Spine");
    EXPECT_NEAR(sink.samples[1].rotation.z(), std::sin(0.5 * 0.6), 1e-6);
    EXPECT_EQ(sink.samples[1].position, osg::Vec3f());

    // 1 / 0.0005 would be 2000 s; so low a rate gives step 0 instead.
    source.setExportFrameRate(0.0005);
    EXPECT_EQ(source.exportStep(), 0.0);
}
