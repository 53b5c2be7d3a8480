// A live actor streamed while it is recorded through the recorder, then its take replayed: every
// replayed stream frame carries what the live frame of the same take frame carried, in each
// layout of the stream. Also the pose read from a single recorded frame.
#include "LiveActorHarness.h"
#include "../streaming/framedecoder.h"

#include "core/tables/SegmentTables.h"
#include "solver/BodyPoseSolver.h"
#include "streaming/actorstreamsink.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/SceneAnimationManager.h"
#include "takes/TakeFramePose.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Datagram = std::vector<uint8_t>;

// Every datagram queued on the socket so far, in queue order.
std::vector<Datagram> takeQueued(UdpSocket& socket)
{
    std::vector<Datagram> out;
    socket.sendQueuedPackets([&out](const char* data, int length, const UdpTarget&) {
        out.emplace_back(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
    });
    return out;
}

// The stream of one live actor recorded for `ticks` pose steps under the socket's rule, and the
// take the recorder wrote. frames[i] is the live datagram of take frame i.
struct RecordedStream
{
    QString takePath;
    std::vector<Datagram> frames;
};

RecordedStream recordStreamed(UdpSocket& socket, const QString& folder, int ticks)
{
    RecordedStream result;
    LiveActor live(43u);
    attachActorStream(*live.actor, &socket);
    AnimationRecordManage recorder;
    recorder.setTakeFolder(folder);
    recorder.setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
    recorder.setNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)); });
    recorder.addModelConnections(live.connection);
    for (int i = 0; i < 20; ++i)
        live.tick();
    takeQueued(socket);
    recorder.startRecording();
    EXPECT_TRUE(recorder.isRecording());
    for (int i = 0; i < ticks; ++i) {
        live.tick();
        std::vector<Datagram> sent = takeQueued(socket);
        EXPECT_EQ(sent.size(), 1u) << "tick " << i;
        // The first step of a recording stores the solver state and records no frame.
        if (i > 0 && !sent.empty())
            result.frames.push_back(std::move(sent.front()));
        if (i % 10 == 9)
            recorder.getRecordToRaw()->drainNow();
    }
    QObject receiver;
    QObject::connect(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName, &receiver,
                     [&result](QString path, double) { result.takePath = path; });
    recorder.stopRecording();
    live.actor->setPoseFrameSink(nullptr);
    return result;
}

// The replay of a take streamed as the application streams it: each replay actor gets its pose
// buffer on the socket, and the replay's stream clock sends the take's frame at the play time
// (here moved by hand to every frame's time, one tick each). frames[i] is the datagram of take
// frame i.
std::vector<Datagram> replayStreamed(UdpSocket& socket, const QString& takePath)
{
    std::vector<Datagram> frames;
    TakeContents take;
    QString error;
    EXPECT_TRUE(HFileBufferInputStream::readTake(takePath, take, &error)) << error.toStdString();

    AnimationReplay replay;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([] { return 0.0; });
    replay.setSceneAnimationManager(scene.get());
    QObject::connect(&replay, &AnimationReplay::sigReplayActorAdded, &replay,
                     [&socket](ActorModel* actor) { attachActorStream(*actor, &socket); });
    replay.setPoseStreamer(&streamReplayedPose);
    replay.setSelectAnimation(false, takePath);
    EXPECT_EQ(replay.loadedTakes().size(), 1);
    for (const KeyFrameData& frame : take.frames) {
        scene->playAnimationAtTime(frame.time);
        replay.streamTick();
        std::vector<Datagram> sent = takeQueued(socket);
        EXPECT_EQ(sent.size(), 1u) << "take time " << frame.time;
        if (!sent.empty())
            frames.push_back(std::move(sent.front()));
    }
    if (osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(takePath))
        actor->setPoseFrameSink(nullptr);
    return frames;
}

// The bones of the 53-bone order that are body segments (the others are finger joints).
const std::set<int>& bodyBones()
{
    static const std::set<int> bones = [] {
        std::set<int> b;
        for (int s = 0; s < SegmentCount; ++s)
            b.insert(segmentBonePosition(s));
        return b;
    }();
    return bones;
}

// A value of a frame and the step of its field (one unit of the last place sent).
struct SentValue
{
    double value;
    double step;
};

void appendValues(std::vector<SentValue>& out, const float* v, int n, double step)
{
    for (int i = 0; i < n; ++i)
        out.push_back({double(v[i]), step});
}

// The values of one decoded bone, in a fixed order.
std::vector<SentValue> boneValues(const DecodedBone& b)
{
    std::vector<SentValue> v;
    appendValues(v, b.position.data(), 3, 1.0 / 65536);
    appendValues(v, b.quat.data(), 4, 1.0 / 8192);
    appendValues(v, b.euler.data(), 3, 1.0 / 128);
    appendValues(v, b.sensorQuat.data(), 4, 1.0 / 8192);
    appendValues(v, b.sensorEuler.data(), 3, 1.0 / 128);
    appendValues(v, b.accel.data(), 3, 1.0 / 1024);
    appendValues(v, b.linearAccel.data(), 3, 1.0 / 1024);
    appendValues(v, b.gyro.data(), 3, 1.0 / 1024);
    appendValues(v, b.mag.data(), 3, 1.0 / 1024);
    appendValues(v, b.templ.data(), 3, 1.0 / 64);
    return v;
}

// The take stores every body value as the pose step computed it, so a body bone's values are
// sent identically. The finger rotations are computed in double precision and stored as floats:
// their values may differ by one unit of the last place sent.
void expectSameValues(const std::vector<SentValue>& live, const std::vector<SentValue>& replayed, bool exact,
                      const std::string& where)
{
    ASSERT_EQ(live.size(), replayed.size()) << where;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (exact)
            EXPECT_EQ(replayed[i].value, live[i].value) << where << " value " << i;
        else
            EXPECT_LE(std::fabs(replayed[i].value - live[i].value), live[i].step * 1.001 + 1e-12)
                << where << " value " << i;
    }
}

void expectSameBinaryFrame(const Datagram& live, const Datagram& replayed, const UdpTxRule& rule,
                           const std::string& where)
{
    const DecodedFrame l = decodeFrame(live, layoutOf(rule), blocksOf(rule));
    const DecodedFrame r = decodeFrame(replayed, layoutOf(rule), blocksOf(rule));
    ASSERT_TRUE(l.ok) << where;
    ASSERT_TRUE(r.ok) << where;
    ASSERT_EQ(replayed.size(), live.size()) << where;
    // What the rule puts in the header; the actor's identity, frame number and leg length differ
    // (a replay streams under the take's name, numbers frames by play time, uses 0.94 m).
    EXPECT_EQ(r.version, l.version) << where;
    const int layoutFields[][2] = {{r.bodyCount, l.bodyCount},     {r.leftCount, l.leftCount},
                                   {r.rightCount, l.rightCount},   {r.format, l.format},
                                   {r.positionFlag, l.positionFlag}, {r.rotationFlag, l.rotationFlag},
                                   {r.rotationSpace, l.rotationSpace}, {r.order, l.order},
                                   {r.sensorRotation, l.sensorRotation}, {r.accel, l.accel},
                                   {r.linearAccel, l.linearAccel}, {r.gyro, l.gyro},
                                   {r.mag, l.mag}};
    for (const auto& f : layoutFields)
        EXPECT_EQ(f[0], f[1]) << where;
    EXPECT_EQ(r.arm, l.arm) << where;
    ASSERT_EQ(r.bones.size(), l.bones.size()) << where;
    for (std::size_t b = 0; b < l.bones.size(); ++b) {
        const int bone = l.bones.size() == 23 ? segmentBonePosition(int(b)) : int(b);
        expectSameValues(boneValues(l.bones[b]), boneValues(r.bones[b]), bodyBones().count(bone) > 0,
                         where + " bone " + SkeletonBoneNames53[std::size_t(bone)]);
    }
    ASSERT_EQ(r.fingers.size(), l.fingers.size()) << where;
    for (std::size_t f = 0; f < l.fingers.size(); ++f) {
        std::vector<SentValue> lv, rv;
        appendValues(lv, l.fingers[f].data(), 4, 1.0 / 8192);
        appendValues(rv, r.fingers[f].data(), 4, 1.0 / 8192);
        expectSameValues(lv, rv, false, where + " finger " + std::to_string(f));
    }
}

// Decimals of each bone member of the JSON frame under rule.
int jsonPlaces(const UdpTxRule& rule, const std::string& key)
{
    if (key == "LOC")
        return rule.bonePosition.precision;
    if (key == "KQ")
        return rule.skeletonQuat.precision;
    if (key == "KE")
        return rule.skeletonEuler.precision;
    if (key == "SQ")
        return rule.sensorQuat.precision;
    if (key == "SE")
        return rule.sensorEuler.precision;
    if (key == "LA")
        return rule.sensorLinearAccel.precision;
    if (key == "G")
        return rule.sensorGyro.precision;
    if (key == "M")
        return rule.sensorMag.precision;
    return rule.sensorAccel.precision;
}

void expectSameJsonFrame(const Datagram& live, const Datagram& replayed, const UdpTxRule& rule,
                         const std::string& where)
{
    rapidjson::Document l, r;
    l.Parse(reinterpret_cast<const char*>(live.data()), live.size());
    r.Parse(reinterpret_cast<const char*>(replayed.data()), replayed.size());
    ASSERT_FALSE(l.HasParseError()) << where;
    ASSERT_FALSE(r.HasParseError()) << where;
    ASSERT_EQ(r.MemberCount(), l.MemberCount()) << where;
    const std::set<std::string> identity = {"ActorName", "idColorRGB", "SN", "FrameNumber"};
    auto lm = l.MemberBegin();
    auto rm = r.MemberBegin();
    int bonesSeen = 0;
    for (; lm != l.MemberEnd(); ++lm, ++rm) {
        const std::string key = lm->name.GetString();
        ASSERT_EQ(std::string(rm->name.GetString()), key) << where;
        if (identity.count(key))
            continue;
        if (!lm->value.IsObject()) {
            EXPECT_TRUE(rm->value == lm->value) << where << " " << key;
            continue;
        }
        // One bone: the same members, the same values.
        const int bone = bonesSeen++;
        EXPECT_EQ(key, SkeletonBoneCodes53[std::size_t(bone)]) << where;
        ASSERT_TRUE(rm->value.IsObject()) << where << " " << key;
        ASSERT_EQ(rm->value.MemberCount(), lm->value.MemberCount()) << where << " " << key;
        auto lb = lm->value.MemberBegin();
        auto rb = rm->value.MemberBegin();
        for (; lb != lm->value.MemberEnd(); ++lb, ++rb) {
            const std::string member = lb->name.GetString();
            ASSERT_EQ(std::string(rb->name.GetString()), member) << where << " " << key;
            ASSERT_TRUE(lb->value.IsArray() && rb->value.IsArray()) << where << " " << key << "." << member;
            const double step = std::pow(10.0, -jsonPlaces(rule, member));
            std::vector<SentValue> lv, rv;
            for (const auto& x : lb->value.GetArray())
                lv.push_back({x.GetDouble(), step});
            for (const auto& x : rb->value.GetArray())
                rv.push_back({x.GetDouble(), step});
            expectSameValues(lv, rv, bodyBones().count(bone) > 0, where + " " + key + "." + member);
        }
    }
    EXPECT_EQ(bonesSeen, kStreamBoneCount) << where;
}

struct StreamCase
{
    const char* id;    // test name
    const char* name;  // in messages
    int kind;          // 0: the socket's default rule
    bool text;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<StreamCase>& info)
{
    return info.param.id;
}

UdpTxRule everyChannelUserRule(bool text)
{
    UdpTxRule rule = allBinaryUserRule();
    rule.relativeRotation = true;
    rule.binary = !text;
    rule.text = text;
    return rule;
}

// The live frames must move: the right knee's rotation relative to the thigh is sent non-zero.
bool liveKneeBends(const std::vector<Datagram>& frames, const UdpTxRule& rule)
{
    if (rule.text || rule.kind == UdpTxRule::UserDef)
        return true;  // checked under the default rule
    const int knee = rule.kind == UdpTxRule::Unity3DV2 ? segmentBonePosition(Seg::RightLowerLeg) : Seg::RightLowerLeg;
    for (const Datagram& f : frames) {
        const DecodedFrame d = decodeFrame(f, layoutOf(rule), blocksOf(rule));
        if (d.ok && std::fabs(d.bones[std::size_t(knee)].euler[0]) + std::fabs(d.bones[std::size_t(knee)].euler[1]) +
                            std::fabs(d.bones[std::size_t(knee)].euler[2]) > 1.0f)
            return true;
    }
    return false;
}

class ReplayStream : public ::testing::TestWithParam<StreamCase>
{
};

}  // namespace

TEST_P(ReplayStream, EveryReplayedFrameCarriesWhatTheLiveFrameCarried)
{
    const StreamCase& c = GetParam();
    TempSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UdpSocket socket{nullptr, false};
    socket.setAddressList({UdpTarget::fromStrings(QStringLiteral("127.0.0.1"), QStringLiteral("7001"))});
    if (c.kind == UdpTxRule::UserDef) {
        const UdpTxRule rule = everyChannelUserRule(c.text);
        socket.applyTxRule(rule);
    } else if (c.kind != 0) {
        UdpTxRule rule;
        rule.kind = c.kind;
        socket.applyTxRule(rule);
    }
    const UdpTxRule rule = socket.getTxRule();
    if (c.kind == 0) {
        ASSERT_EQ(rule.kind, UdpTxRule::Unity3D);
    }

    const RecordedStream live = recordStreamed(socket, dir.path(), 121);
    ASSERT_FALSE(live.takePath.isEmpty());
    ASSERT_EQ(live.frames.size(), 120u);
    EXPECT_TRUE(liveKneeBends(live.frames, rule));

    const std::vector<Datagram> replayed = replayStreamed(socket, live.takePath);
    ASSERT_EQ(replayed.size(), live.frames.size());
    for (std::size_t i = 0; i < replayed.size(); ++i) {
        const std::string where = std::string(c.name) + " take frame " + std::to_string(i);
        if (rule.kind == UdpTxRule::UserDef && rule.text)
            expectSameJsonFrame(live.frames[i], replayed[i], rule, where);
        else
            expectSameBinaryFrame(live.frames[i], replayed[i], rule, where);
        if (::testing::Test::HasFailure())
            break;  // one frame's differences tell enough
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReplayStream,
    ::testing::Values(StreamCase{"Default1003", "default rule, layout 1003", 0, false},
                      StreamCase{"Template", "template rule", UdpTxRule::Unity3DV2, false},
                      StreamCase{"UserEveryChannel4003", "user rule, every channel, layout 4003", UdpTxRule::UserDef,
                                 false},
                      StreamCase{"UserEveryChannelJson", "user rule, every channel, JSON", UdpTxRule::UserDef, true}),
    caseName);

// A frame whose members are missing or short poses the defaults where they lack, and never
// reads past them.
TEST(TakeFramePose, ShortMembersLeaveTheDefaults)
{
    KeyFrameData k;
    k.pushMember2(0.5f, 0.5f, 0.5f, 0.5f);  // the pelvis only
    k.pushMember14(0.0f, 1.0f, 0.0f, 0.0f);  // sensor 0, on the pelvis
    k.pushMember16(1.0f, 2.0f, 3.0f);
    ActorModelCallback::Outputs out;
    out.leftFingerJoints.resize(40);  // replaced, not appended to
    takeFramePose(k, out);
    ASSERT_EQ(out.bones.size(), std::size_t(SegmentCount));
    EXPECT_EQ(out.bones[0].name, SegmentNames23[0]);
    EXPECT_EQ(out.bones[0].globalRotation, (QuatWXYZ{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(out.bones[0].localRotation, kIdentityQuat);
    EXPECT_EQ(out.bones[0].sensorRotation, (QuatWXYZ{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.bones[0].sensorAccel, (Vec3F{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(out.bones[0].sensorGyro, kZeroVec3);
    EXPECT_EQ(out.bones[1].globalRotation, kIdentityQuat);
    EXPECT_EQ(out.bones[3].sensorRotation, kIdentityQuat);  // T12 carries sensor 1, not stored here
    for (const auto* list : {&out.leftFingerJoints, &out.rightFingerJoints, &out.leftFingerSkeleton,
                             &out.rightFingerSkeleton}) {
        ASSERT_EQ(list->size(), 15u);
        EXPECT_EQ(list->front(), osg::Quat());
    }
    ASSERT_EQ(out.rightFingerPositions.size(), 15u);
    EXPECT_EQ(out.rightFingerPositions.back(), osg::Vec3f());
}

// Local rotations are read in the 53-bone order of member 1, where the finger joints sit between
// the segments; each sensor's values go to the segment it is bound to.
TEST(TakeFramePose, SegmentsTakeTheirLocalRotationsAndSensorsFromTheirPlaces)
{
    KeyFrameData k;
    for (int b = 0; b < SkeletonBoneCount; ++b)
        k.pushMember1(float(b), 0.0f, 0.0f, 1.0f);
    for (int s = 0; s < 17; ++s) {
        k.pushMember14(float(s), 1.0f, 0.0f, 0.0f);
        k.pushMember16(float(s), 0.0f, 0.0f);
        k.pushMember17(0.0f, float(s), 0.0f);
        k.pushMember18(0.0f, 0.0f, float(s));
        k.pushMember19(float(s), float(s), 0.0f);
    }
    ActorModelCallback::Outputs out;
    takeFramePose(k, out);
    EXPECT_EQ(out.bones[10].localRotation[0], 10.0f);   // right hand
    EXPECT_EQ(out.bones[11].localRotation[0], 26.0f);   // left shoulder
    EXPECT_EQ(out.bones[14].localRotation[0], 29.0f);   // left hand
    EXPECT_EQ(out.bones[15].localRotation[0], 45.0f);   // right upper leg
    EXPECT_EQ(out.bones[22].localRotation[0], 52.0f);   // left toe
    for (int s = 0; s < 17; ++s) {
        const boneOutput& b = out.bones[std::size_t(kSensorSegment[s])];
        EXPECT_EQ(b.sensorRotation[0], float(s));
        EXPECT_EQ(b.sensorAccel[0], float(s));
        EXPECT_EQ(b.sensorLinearAccel[1], float(s));
        EXPECT_EQ(b.sensorMag[2], float(s));
        EXPECT_EQ(b.sensorGyro[1], float(s));
    }
    for (int s : {Seg::L5, Seg::L3, Seg::T8, Seg::Neck, Seg::RightToe, Seg::LeftToe})
        EXPECT_EQ(out.bones[std::size_t(s)].sensorRotation, kIdentityQuat) << s;
}
