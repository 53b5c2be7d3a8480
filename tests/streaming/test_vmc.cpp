// The VMC output: OSC bundles any OSC reader takes, the humanoid they describe, the targets and
// rate of the settings, pacing, and what is (not) sent.

#include "vmctestsupport.h"

#include "actor/ActorModel.h"
#include "streaming/actorstreamsink.h"
#include "streaming/oscwriter.h"
#include "streaming/vmcsender.h"

#include <QFile>

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>
#include <QtGlobal>

#include <limits>
#include <set>

using namespace vmctest;

namespace {

std::vector<OscMessage> encodeAndRead(const Actor& actor, const VmcActorState& state = {}, float seconds = 1.5f,
                                      int* bundles = nullptr)
{
    VmcHumanoidPose pose{};
    vmcHumanoidPose(actor.frame, pose);
    OscBundleWriter writer;
    vmcEncodeFrame(pose, state, seconds, writer);
    std::vector<OscMessage> messages;
    for (int i = 0; i < writer.bundleCount(); ++i) {
        EXPECT_LE(writer.bundleSize(i), 1500u);
        const QByteArray bytes(writer.bundleData(i), int(writer.bundleSize(i)));
        EXPECT_TRUE(readBundle(bytes, &messages)) << "bundle " << i;
    }
    if (bundles)
        *bundles = writer.bundleCount();
    return messages;
}

double maxJointError(const Actor& actor, const Rebuilt& r)
{
    double worst = 0.0;
    for (const HumanoidBone& h : HumanoidBones) {
        const VmcVec expected = vmcToEngine(actor.frame.position[size_t(h.firstBone)]);
        worst = std::max(worst, distance(expected, r.joint.at(h.name)));
    }
    return worst;
}

void sendFrame(PoseFrameSink& sink, int mode, uint32_t frame, const Actor& actor)
{
    const SinkFrame f = sinkFrame(actor);
    sink.sendPoseFrame(mode, frame, f.bones, f.leftLocal, f.rightLocal, f.leftGlobal, f.rightGlobal,
                       f.leftPositions, f.rightPositions, 0.94f, kTestColour());
}

struct Captured {
    QByteArray data;
    UdpTarget target;
    bool vmc() const { return data.startsWith(QByteArray("#bundle", 8)); }
};

std::vector<Captured> takeQueue(UdpSocket& socket)
{
    std::vector<Captured> out;
    socket.sendQueuedPackets([&out](const char* data, int length, const UdpTarget& target) {
        out.push_back({QByteArray(data, length), target});
    });
    return out;
}

QHostAddress fakeResolver(const QString& host, VmcTargetError* error)
{
    if (host == QLatin1String("studio-pc"))
        return QHostAddress(QStringLiteral("192.168.1.20"));
    if (host == QLatin1String("v6only"))
        return *error = VmcTargetError::NoIpv4, QHostAddress();
    return vmcResolveHost(host == QLatin1String("no-such-host") ? QStringLiteral("no-such-host.invalid") : host, error);
}

}  // namespace

// The axes of the engine: a vector and a rotation turned the same way there as here.
TEST(VmcHumanoid, EngineAxesKeepEveryTurn)
{
    EXPECT_NEAR(vmcToEngine(VmcVec{1, 2, 3}).x, -1.0, 1e-12);
    EXPECT_NEAR(vmcToEngine(VmcVec{1, 2, 3}).y, 3.0, 1e-12);
    EXPECT_NEAR(vmcToEngine(VmcVec{1, 2, 3}).z, -2.0, 1e-12);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        const VmcQuat q = axisAngle(180.0 * u(rng), u(rng), u(rng), u(rng) + 1e-3);
        const VmcVec v{u(rng), u(rng), u(rng)};
        EXPECT_LT(distance(vmcToEngine(vmcRotate(q, v)), vmcRotate(vmcToEngine(q), vmcToEngine(v))), 1e-12);
    }
    // The actor's left (+x here) is the avatar's left (-X), its up (+z) the engine's up (+Y), its
    // front (-y) the avatar's front (+Z).
    EXPECT_LT(vmcToEngine(VmcVec{1, 0, 0}).x, 0.0);
    EXPECT_GT(vmcToEngine(VmcVec{0, 0, 1}).y, 0.0);
    EXPECT_GT(vmcToEngine(VmcVec{0, -1, 0}).z, 0.0);
}

// Every message of a frame is a well-formed OSC message in a bundle of at most 1,500 bytes, in
// the order and with the types of the protocol, and every humanoid bone is named once.
TEST(VmcEncoding, FrameIsBundlesOfProtocolMessages)
{
    int bundles = 0;
    const std::vector<OscMessage> m = encodeAndRead(posedActor(1, 40.0), {0, 0, 0}, 2.25f, &bundles);
    EXPECT_GE(bundles, 3);
    ASSERT_EQ(m.size(), size_t(3 + HumanoidBoneCount));
    EXPECT_EQ(m[0].address, "/VMC/Ext/OK");
    ASSERT_EQ(m[0].args.size(), 4u);
    EXPECT_EQ(m[0].args[0].integer, 1);
    EXPECT_EQ(m[0].args[1].integer, 0);
    EXPECT_EQ(m[1].address, "/VMC/Ext/T");
    ASSERT_EQ(m[1].args.size(), 1u);
    EXPECT_EQ(m[1].args[0].type, 'f');
    EXPECT_FLOAT_EQ(m[1].args[0].real, 2.25f);
    EXPECT_EQ(m[2].address, "/VMC/Ext/Root/Pos");
    EXPECT_EQ(m[2].args[0].text, "root");
    std::set<std::string> names;
    for (size_t i = 3; i < m.size(); ++i) {
        EXPECT_EQ(m[i].address, "/VMC/Ext/Bone/Pos");
        ASSERT_EQ(m[i].args.size(), 8u);
        EXPECT_EQ(m[i].args[0].type, 's');
        for (size_t k = 1; k < 8; ++k)
            EXPECT_EQ(m[i].args[k].type, 'f');
        names.insert(m[i].args[0].text);
    }
    EXPECT_EQ(names.size(), size_t(HumanoidBoneCount));
    for (const char* name : {"Hips", "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftToes", "RightLittleDistal",
                             "LeftThumbProximal"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(VmcEncoding, MessagesNeverCrossABundleAndOversizedOnesAreRefused)
{
    OscBundleWriter writer(128);
    const float values[7] = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(writer.addStringFloats("/VMC/Ext/Bone/Pos", "Hips", values, 7));
    EXPECT_EQ(writer.bundleCount(), 10);  // 16 + 4 + 64 bytes each: one per 128-byte bundle
    for (int i = 0; i < writer.bundleCount(); ++i) {
        std::vector<OscMessage> m;
        EXPECT_TRUE(readBundle(QByteArray(writer.bundleData(i), int(writer.bundleSize(i))), &m));
        EXPECT_EQ(m.size(), 1u);
    }
    EXPECT_FALSE(writer.addStringFloats("/VMC/Ext/Bone/Pos", std::string(200, 'x').c_str(), values, 7));
    const OscBundleWriter::Arg wrong[1] = {{'f', nullptr, 0, 1.0f}};
    EXPECT_FALSE(writer.addMessage("/a", "i", wrong, 1));
    EXPECT_EQ(writer.messageCount(), 10);
}

// The humanoid rebuilt from the messages alone (rest offsets, local rotations, the root) puts
// every joint where the actor's joints are, in the engine's axes.
TEST(VmcHumanoid, RebuiltJointsLandOnTheActorsJoints)
{
    struct Case {
        const char* name;
        Actor actor;
    };
    const Case cases[] = {
        {"T-pose", posedActor(0, 0.0, {0, 0, 0.95}, 0.0)},
        {"turned", posedActor(2, 0.0, {1.5, 2.0, 0.9}, 135.0)},
        {"random 30", posedActor(3, 30.0)},
        {"random 90", posedActor(4, 90.0, {-2.0, 0.5, 1.0}, -70.0)},
        {"random 179", posedActor(5, 179.0)},
        {"spine bent 35", posedActor(6, 20.0, {0, 0, 0.9}, 10.0, 0.0, 35.0)},
        {"spine bent -60", posedActor(7, 10.0, {0, 0, 0.9}, 10.0, 0.0, -60.0)},
        {"tracked joints off the chain", posedActor(8, 45.0, {0.2, 0.2, 0.9}, 0.0, 0.03)},
        {"small actor", posedActor(9, 45.0, {0.2, 0.2, 0.7}, 0.0, 0.0, 10.0, 0.75)},
    };
    for (const Case& c : cases) {
        const Rebuilt r = rebuild(encodeAndRead(c.actor));
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_LT(maxJointError(c.actor, r), 0.001) << c.name;
    }
}

// On a rigid chain each local position is the bone's rest offset from the actor's proportions:
// the same whatever the pose; the Chest's lies along the rest L5->T12 vector.
TEST(VmcHumanoid, LocalPositionsAreTheRestOffsets)
{
    const std::array<VmcVec, 53> rest = restJoints();
    const Rebuilt tpose = rebuild(encodeAndRead(posedActor(0, 0.0, {0, 0, 0.95}, 0.0)));
    ASSERT_TRUE(tpose.ok);
    for (unsigned seed : {11u, 12u, 13u}) {
        const Rebuilt posed = rebuild(encodeAndRead(posedActor(seed, 80.0, {1, 1, 0.9}, 50.0, 0.0, 25.0)));
        ASSERT_TRUE(posed.ok);
        for (const HumanoidBone& h : HumanoidBones) {
            if (h.parent < 0)
                continue;
            const VmcVec expected =
                vmcToEngine(rest[size_t(h.firstBone)] - rest[size_t(HumanoidBones[size_t(h.parent)].firstBone)]);
            EXPECT_LT(distance(tpose.local.at(h.name), expected), 1e-5) << h.name;
            if (std::string(h.name) == "Chest") {
                const VmcVec got = posed.local.at(h.name);
                const double dotted = (got.x * expected.x + got.y * expected.y + got.z * expected.z) /
                                      (distance(got, {}) * distance(expected, {}));
                EXPECT_NEAR(dotted, 1.0, 1e-6);
            } else {
                EXPECT_LT(distance(posed.local.at(h.name), expected), 1e-5) << h.name << " seed " << seed;
            }
        }
    }
}

// The composed Spine keeps the twist of the composed L5 and L3: a pure twist of L3 about the
// spine axis reaches the Spine unchanged.
TEST(VmcHumanoid, SpineTakesTheComposedTwist)
{
    Actor a = posedActor(0, 0.0, {0, 0, 0.95}, 0.0);
    const VmcQuat twist = axisAngle(30.0, 0, 0, 1);
    for (int b = 2; b < 53; ++b)
        if (b == 2 || b == 3 || b == 4 || b == 5 || b == 6)
            a.frame.rotation[size_t(b)] = twist;
    const VmcQuat spine = vmcHumanoidGlobal(a.frame, 1);
    // Rest chord L5->T12 is not exactly vertical; the swing that remains is tiny.
    EXPECT_NEAR(std::fabs(spine.w), std::cos(15.0 * 3.141592653589793 / 180.0), 2e-3);
    EXPECT_NEAR(std::fabs(spine.z), std::sin(15.0 * 3.141592653589793 / 180.0), 2e-3);
}

TEST(VmcHumanoid, NonFiniteValuesAreSentAsZeroAndCounted)
{
    Actor a = posedActor(1, 10.0);
    a.frame.position[47].x = std::numeric_limits<double>::quiet_NaN();
    a.frame.rotation[9].w = std::numeric_limits<double>::infinity();
    VmcHumanoidPose pose{};
    vmcHumanoidPose(a.frame, pose);
    EXPECT_GT(pose.nonFinite, 0);
    for (const VmcBonePose& b : pose.bones) {
        for (float v : b.position)
            EXPECT_TRUE(std::isfinite(v));
        for (float v : b.rotation)
            EXPECT_TRUE(std::isfinite(v));
    }
}

// ---- targets and settings ----

TEST(VmcTargets, EveryEntryIsCheckedOnItsOwn)
{
    struct Case {
        const char* text;
        std::vector<VmcTargetError> errors;
    };
    const Case cases[] = {
        {"127.0.0.1:39539", {VmcTargetError::None}},
        {" 127.0.0.1:39539 ; studio-pc:39540 ", {VmcTargetError::None, VmcTargetError::None}},
        {"", {}},
        {"127.0.0.1", {VmcTargetError::NoPort}},
        {":39539", {VmcTargetError::NoPort}},
        {"127.0.0.1:", {VmcTargetError::BadPort}},
        {"127.0.0.1:abc", {VmcTargetError::BadPort}},
        {"127.0.0.1:+5", {VmcTargetError::BadPort}},
        {"127.0.0.1:0", {VmcTargetError::PortOutOfRange}},
        {"127.0.0.1:65536", {VmcTargetError::PortOutOfRange}},
        {"127.0.0.1:99999999999", {VmcTargetError::PortOutOfRange}},
        {"::1:5000", {VmcTargetError::NoPort}},
        {"v6only:5000", {VmcTargetError::NoIpv4}},
        {"no-such-host:5000", {VmcTargetError::Unresolved}},
        {"127.0.0.1:1;;127.0.0.1:2", {VmcTargetError::None, VmcTargetError::Empty, VmcTargetError::None}},
        {"garbage;127.0.0.1:65535", {VmcTargetError::NoPort, VmcTargetError::None}},
    };
    for (const Case& c : cases) {
        const std::vector<VmcTargetEntry> entries = parseVmcTargets(QString::fromUtf8(c.text), fakeResolver);
        ASSERT_EQ(entries.size(), c.errors.size()) << c.text;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(int(entries[i].error), int(c.errors[i])) << c.text << " entry " << i;
    }
    const std::vector<VmcTargetEntry> ok = parseVmcTargets(QStringLiteral("studio-pc:39540"), fakeResolver);
    EXPECT_EQ(ok[0].target.address, QHostAddress(QStringLiteral("192.168.1.20")));
    EXPECT_EQ(ok[0].target.port, 39540);
}

namespace {
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedLog() << text;
}
}  // namespace

TEST(VmcSettingsFile, DefaultsWhenAbsent)
{
    TempSettings settings;
    UdpSocket socket{nullptr, false};
    const VmcSettings s = socket.vmcSender().settings();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.rate, 60);
    ASSERT_EQ(s.targets.size(), 1u);
    EXPECT_EQ(s.targets[0].target.address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(s.targets[0].target.port, 39539);
}

// Refused entries and rates are named in the log; the good entries keep their places.
TEST(VmcSettingsFile, RefusedEntriesAreLoggedAndSkipped)
{
    TempSettings settings({{"VMC/Enabled", "true"},
                           {"VMC/Targets", "127.0.0.1:70000;127.0.0.1:40002;no-port"},
                           {"VMC/Rate", "45"}});
    capturedLog().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    UdpSocket socket{nullptr, false};
    qInstallMessageHandler(previous);
    const VmcSettings s = socket.vmcSender().settings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.rate, 60);
    ASSERT_EQ(s.targets.size(), 3u);
    EXPECT_FALSE(s.targets[0].valid());
    EXPECT_TRUE(s.targets[1].valid());
    EXPECT_FALSE(s.targets[2].valid());
    const QString log = capturedLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QLatin1String("target 1 \"127.0.0.1:70000\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("outside 1..65535"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("target 3 \"no-port\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Rate \"45\" refused"))) << log.toStdString();
}

// ---- what is sent ----

// The sender's clock is injected: frames are made every 10 ms of it and a clock pass follows each.
class VmcSendTest : public ::testing::Test
{
protected:
    std::unique_ptr<TempSettings> settings;
    std::unique_ptr<UdpSocket> socket;
    double nowS = 100.0;
    bool replayShown = false;

    void start(std::map<std::string, std::string> keys)
    {
        keys["NetUDP/AddressList"] = "127.0.0.1:5001";
        socket.reset();
        settings.reset();  // its destructor forgets the settings file
        settings = std::make_unique<TempSettings>(std::move(keys));
        socket = std::make_unique<UdpSocket>(nullptr, false);
        socket->vmcSender().setClock([this] { return nowS; });
        socket->vmcSender().setReplayShownSource([this] { return replayShown; });
    }
    std::shared_ptr<ActorStreamSink> sink(const QString& name, uint32_t suit)
    {
        return std::make_shared<ActorStreamSink>(std::make_unique<ActorPosBuffer>(liveActorInfo(name, suit), socket.get()));
    }
    // 10 ms of the clock, then a clock pass.
    void step(double seconds = 0.01)
    {
        nowS += seconds;
        socket->vmcSender().runClockPass();
    }
};

// The frames of every VMC datagram sent, by target port: (T, first messages).
struct SentVmc {
    std::map<int, std::vector<float>> times;  // /VMC/Ext/T of every frame (bundle starting with OK + T + Root)
    std::map<int, std::vector<std::vector<int32_t>>> states;  // /VMC/Ext/OK arguments of state-only bundles
    int stream = 0;
};

void collect(UdpSocket& socket, SentVmc& out)
{
    for (const Captured& c : takeQueue(socket)) {
        if (!c.vmc()) {
            ++out.stream;
            continue;
        }
        std::vector<OscMessage> m;
        ASSERT_TRUE(readBundle(c.data, &m));
        if (m.size() >= 2 && m[0].address == "/VMC/Ext/OK" && m[1].address == "/VMC/Ext/T") {
            if (m.size() == 2) {
                std::vector<int32_t> args;
                for (const OscArg& a : m[0].args)
                    args.push_back(a.integer);
                out.states[c.target.port].push_back(args);
            } else {
                out.times[c.target.port].push_back(m[1].args.at(0).real);
            }
        }
    }
}

TEST_F(VmcSendTest, DisabledSendsNothing)
{
    start({{"VMC/Enabled", "false"}, {"VMC/Targets", "127.0.0.1:40001"}});
    auto a = sink(QStringLiteral("A"), 1);
    for (uint32_t f = 0; f < 20; ++f) {
        sendFrame(*a, 0, f, posedActor(f, 30.0));
        step();
    }
    const std::vector<Captured> sent = takeQueue(*socket);
    EXPECT_EQ(sent.size(), 20u);
    for (const Captured& c : sent) {
        EXPECT_FALSE(c.vmc());
        EXPECT_EQ(c.target.port, 5001);
    }
    EXPECT_EQ(socket->vmcSender().statistics().messages, 0u);
}

// The n-th actor goes to the n-th target, at the VMC rate on an even grid of instants, besides the
// pose stream.
TEST_F(VmcSendTest, EachActorToItsTargetAtTheRateEvenlySpaced)
{
    for (int rate : {30, 60, 100}) {
        start({{"VMC/Enabled", "1"},
               {"VMC/Targets", "127.0.0.1:40001;127.0.0.1:40002"},
               {"VMC/Rate", std::to_string(rate)}});
        auto a = sink(QStringLiteral("A"), 1);
        auto b = sink(QStringLiteral("B"), 2);
        SentVmc sent;
        for (uint32_t f = 0; f < 200; ++f) {
            sendFrame(*a, 0, f, posedActor(f, 30.0));
            sendFrame(*b, 0, f, posedActor(f + 1000, 30.0));
            step();
            collect(*socket, sent);
        }
        EXPECT_EQ(sent.stream, 400) << rate;
        for (int port : {40001, 40002}) {
            const std::vector<float>& t = sent.times[port];
            EXPECT_GE(int(t.size()), 2 * rate - 2) << rate;
            EXPECT_LE(int(t.size()), 2 * rate) << rate;
            for (std::size_t i = 1; i < t.size(); ++i)
                EXPECT_NEAR(double(t[i] - t[i - 1]), 1.0 / rate, 1e-4) << rate << " frame " << i;
        }
        const VmcSender::Statistics s = socket->vmcSender().statistics();
        EXPECT_EQ(s.actors, 2);
        EXPECT_EQ(s.frames, uint64_t(sent.times[40001].size() + sent.times[40002].size()));
        EXPECT_EQ(s.messages, s.frames * uint64_t(3 + HumanoidBoneCount));
    }
}

void sendTimedFrame(PoseFrameSink& sink, uint32_t frame, double instantS, const Actor& actor)
{
    const SinkFrame f = sinkFrame(actor);
    sink.sendTimedPoseFrame(0, frame, instantS, f.bones, f.leftLocal, f.rightLocal, f.leftGlobal, f.rightGlobal,
                            f.leftPositions, f.rightPositions, 0.94f, kTestColour());
}

// The hips' x of every VMC frame sent, by its /VMC/Ext/T.
std::vector<std::pair<float, float>> sentHips(UdpSocket& socket)
{
    std::vector<std::pair<float, float>> sent;
    for (const Captured& c : takeQueue(socket)) {
        if (!c.vmc())
            continue;
        std::vector<OscMessage> m;
        EXPECT_TRUE(readBundle(c.data, &m));
        float t = -1.0f;
        for (const OscMessage& msg : m) {
            if (msg.address == "/VMC/Ext/T")
                t = msg.args.at(0).real;
            if (msg.address == "/VMC/Ext/Bone/Pos" && msg.args.at(0).text == "Hips")
                sent.push_back({t, msg.args.at(1).real});
        }
    }
    return sent;
}

// A pose moving 1 m/s to the side: at instant s its hips stand at x = s (engine x is mirrored).
Actor movingPose(double instantS)
{
    Actor pose = posedActor(7, 20.0);
    for (VmcVec& p : pose.frame.position)
        p.x += instantS - 100.0;
    return pose;
}

// The pose sent for an instant between two solved frames lies between them, in proportion.
TEST_F(VmcSendTest, PoseIsSampledAtTheInstant)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "60"}});
    auto a = sink(QStringLiteral("A"), 1);
    std::vector<std::pair<double, double>> made;  // (time, hips x)
    std::vector<std::pair<float, float>> sent;  // (T, hips x)
    for (uint32_t f = 0; f < 30; ++f) {
        Actor pose = posedActor(7, 20.0);
        for (VmcVec& p : pose.frame.position)
            p.x += 0.01 * f;  // 1 m/s to the side
        sendFrame(*a, 0, f, pose);
        made.push_back({nowS, -pose.frame.position[0].x});
        step();
        const auto got = sentHips(*socket);
        sent.insert(sent.end(), got.begin(), got.end());
    }
    ASSERT_GE(sent.size(), 15u);
    for (const auto& s : sent) {
        // The made frames move linearly: the hips at instant T are where the line puts them.
        const double expected = made[0].second - (double(s.first) - made[0].first) * 1.0;
        EXPECT_NEAR(double(s.second), expected, 2e-3) << "T " << s.first;
    }
}

// Frames handed over late and in bunches (a busy producer) keep their instants: every instant of
// the grid goes out, late, with the pose of that instant, none dropped, none twice.
TEST_F(VmcSendTest, LateFramesAreSentLateWithThePoseOfTheirInstant)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "100"}});
    auto a = sink(QStringLiteral("A"), 1);
    const double first = nowS;
    std::vector<std::pair<float, float>> sent;
    uint32_t frame = 0;
    for (int round = 0; round < 20; ++round) {
        for (int pass = 0; pass < 8; ++pass)
            step(0.005);  // 40 ms of passes without a frame
        for (int k = 0; k < 4; ++k, ++frame) {  // then the four frames of those 40 ms at once
            const double instant = first + 0.01 * frame;
            sendTimedFrame(*a, frame, instant, movingPose(instant));
        }
        step(0.0);
        const auto got = sentHips(*socket);
        sent.insert(sent.end(), got.begin(), got.end());
    }
    ASSERT_GE(sent.size(), 70u);
    const double hipsAt100 = -double(movingPose(100.0).frame.position[0].x);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (i > 0) {
            EXPECT_NEAR(double(sent[i].first - sent[i - 1].first), 0.01, 1e-4) << i;
        }
        EXPECT_NEAR(double(sent[i].second), hipsAt100 - (double(sent[i].first) - 100.0), 2e-3) << "T " << sent[i].first;
    }
}

// A frame whose instant is its grid instant but for the clocks' rounding goes out as soon as it is
// made, with its own pose, instead of waiting a period for the next frame.
TEST_F(VmcSendTest, FrameOnTheGridInstantGoesOutWhenMade)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "100"}});
    auto a = sink(QStringLiteral("A"), 1);
    for (int k = 1; k <= 5; ++k) {
        const double instant = 100.0 + 0.01 * k - 1e-7;  // the step's instant, a hair before the grid's
        step(0.0);
        nowS = instant + 0.003;                         // the frame is made 3 ms after its instant
        sendTimedFrame(*a, uint32_t(k), instant, movingPose(instant));
        step(0.0);
        const auto got = sentHips(*socket);
        ASSERT_EQ(got.size(), 1u) << k;
        EXPECT_NEAR(double(got[0].first), 100.0 + 0.01 * k, 1e-4) << k;
        EXPECT_NEAR(double(got[0].second), -double(movingPose(instant).frame.position[0].x), 1e-3) << k;
    }
}

// The sender's clock starts on the pose timer's grid: every pose step's instant is one of its own.
TEST(VmcSender, PoseTimerInstantsLieOnTheGrid)
{
    for (double ahead : {0.0, 0.3037, 12.5}) {
        VmcSender sender;
        const double before = sender.nowS();
        const double first = (std::floor((monotonicSeconds() + ahead) / 0.01) + 1.0) * 0.01;
        for (int k = 0; k < 5; ++k) {
            const double tk = sender.fromMonotonic(first + 0.01 * k) * 100.0;
            EXPECT_NEAR(tk, std::round(tk), 1e-6) << ahead << " step " << k;
        }
        EXPECT_GE(sender.nowS(), before);
        EXPECT_LT(before, VmcSender::kGridS + 0.1) << "the clock starts at most a grid step before now";
    }
}

// After a stall of the sender longer than its catch-up bound it goes on from the newest instant: one
// frame, not a burst of the old ones.
TEST_F(VmcSendTest, AfterAStallTheNewestInstantGoesOutNotABurst)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "60"}});
    auto a = sink(QStringLiteral("A"), 1);
    uint32_t frame = 0;
    auto produce = [&](int frames, bool passes) {
        for (int k = 0; k < frames; ++k, ++frame) {
            nowS += 0.01;
            sendTimedFrame(*a, frame, nowS, movingPose(nowS));
            if (passes)
                socket->vmcSender().runClockPass();
        }
    };
    produce(20, true);
    EXPECT_GE(sentHips(*socket).size(), 10u);
    produce(50, false);  // half a second without a pass
    socket->vmcSender().runClockPass();
    const auto afterStall = sentHips(*socket);
    ASSERT_EQ(afterStall.size(), 1u);
    EXPECT_NEAR(double(afterStall[0].first), std::floor(nowS * 60.0) / 60.0, 1e-3);
    produce(20, true);
    const auto after = sentHips(*socket);
    ASSERT_GE(after.size(), 10u);
    EXPECT_NEAR(double(after[0].first - afterStall[0].first), 1.0 / 60.0, 1e-3);
}

// The clock sleeps until woken while VMC is off, and a short while at a time while it sends.
TEST_F(VmcSendTest, TheClockSleepsWhileOff)
{
    start({{"VMC/Enabled", "0"}, {"VMC/Rate", "60"}});
    auto a = sink(QStringLiteral("A"), 1);
    sendFrame(*a, 0, 0, posedActor(1, 10.0));
    step();
    EXPECT_LT(socket->vmcSender().passSleepS(), 0.0);
    VmcSettings s = socket->vmcSender().settings();
    s.enabled = true;
    s.targets = parseVmcTargets(QStringLiteral("127.0.0.1:40001"));
    socket->vmcSender().apply(s);
    for (uint32_t f = 1; f < 5; ++f) {
        sendFrame(*a, 0, f, posedActor(1, 10.0));
        step();
    }
    // Until the next instant, or while its frame is awaited until a frame comes or it is given up.
    EXPECT_GE(socket->vmcSender().passSleepS(), 0.0);
    EXPECT_LE(socket->vmcSender().passSleepS(), VmcSender::kCatchUpS + 1e-9);
}

// A refused entry sends nothing; the actor after it and the pose stream carry on.
TEST_F(VmcSendTest, MalformedEntryLeavesTheOthersWorking)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Targets", "127.0.0.1:0;127.0.0.1:40002"}});
    auto a = sink(QStringLiteral("A"), 1);
    auto b = sink(QStringLiteral("B"), 2);
    auto c = sink(QStringLiteral("C"), 3);  // no third target: not sent
    SentVmc sent;
    for (uint32_t f = 0; f < 10; ++f) {
        sendFrame(*a, 0, f, posedActor(1, 10.0));
        sendFrame(*b, 0, f, posedActor(2, 10.0));
        sendFrame(*c, 0, f, posedActor(3, 10.0));
        step();
        collect(*socket, sent);
    }
    EXPECT_EQ(sent.stream, 30);
    ASSERT_EQ(sent.times.size(), 1u);
    EXPECT_GT(sent.times[40002].size(), 0u);
}

// Settings applied while running take effect with the next pass; an actor that leaves gives its
// place (and target) to the next one.
TEST_F(VmcSendTest, ApplyAndLeavingActorsTakeEffectAtOnce)
{
    start({{"VMC/Enabled", "0"}, {"VMC/Rate", "100"}});
    auto a = sink(QStringLiteral("A"), 1);
    auto b = sink(QStringLiteral("B"), 2);
    sendFrame(*a, 0, 0, posedActor(1, 10.0));
    step();
    EXPECT_TRUE(takeQueue(*socket).size() == 1u);
    VmcSettings s = socket->vmcSender().settings();
    s.enabled = true;
    s.targets = parseVmcTargets(QStringLiteral("127.0.0.1:40001;127.0.0.1:40002"));
    socket->vmcSender().apply(s);
    SentVmc sent;
    for (uint32_t f = 1; f < 4; ++f) {
        sendFrame(*b, 0, f, posedActor(2, 10.0));
        step();
    }
    collect(*socket, sent);
    EXPECT_GT(sent.times[40002].size(), 0u);
    a.reset();
    sent = SentVmc();
    for (uint32_t f = 4; f < 7; ++f) {
        sendFrame(*b, 0, f, posedActor(2, 10.0));
        step();
    }
    collect(*socket, sent);
    EXPECT_GT(sent.times[40001].size(), 0u);
    EXPECT_EQ(sent.times.count(40002), 0u);
}

// A replayed take sends too, with the state of a calibrated actor, while replays are shown, and
// takes the first target though a live actor joined before it.
TEST_F(VmcSendTest, ReplayedActorsTakeTheTargetsFromTheFirstWhenShown)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "60"}});
    auto live = sink(QStringLiteral("Live"), 1);
    ActorCreateInfo info;
    info.name = QStringLiteral("take-01");
    info.policy = SuitPolicyReplay;
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    const std::shared_ptr<ActorStreamSink> s = attachActorStream(*actor, socket.get());
    const Actor pose = posedActor(21, 40.0);
    const Actor livePose = posedActor(5, 10.0);
    const SinkFrame f = sinkFrame(pose);
    auto replayFor = [&](int ticks) {
        int frames = 0;
        for (int t = 0; t < ticks; ++t) {
            streamReplayedPose(*actor, uint32_t(t), 3, nowS, f.bones, f.leftLocal, f.rightLocal, f.leftGlobal, f.rightGlobal,
                               f.leftPositions, f.rightPositions, 0.94f, 1, 2, 3);
            sendFrame(*live, 0, uint32_t(t), livePose);
            step();
            std::vector<OscMessage> messages;  // at most one frame (four bundles) a step
            for (const Captured& c : takeQueue(*socket)) {
                if (!c.vmc())
                    continue;
                EXPECT_EQ(c.target.port, 39539);
                EXPECT_TRUE(readBundle(c.data, &messages));
            }
            if (messages.size() > 3) {
                ++frames;
                const Rebuilt r = rebuild(messages);
                EXPECT_TRUE(r.ok);
                EXPECT_LT(maxJointError(replayShown ? pose : livePose, r), 0.001);
                EXPECT_EQ(r.okArgs, (std::vector<int32_t>{1, 3, 0, 1}));
            }
        }
        return frames;
    };
    // Live mode: the live actor has the only target.
    EXPECT_NEAR(replayFor(100), 60, 1);
    // Replay mode: the replayed actor, after the live one in the list, takes the first target.
    replayShown = true;
    EXPECT_NEAR(replayFor(100), 60, 1);
    actor->setPoseFrameSink(nullptr);
}

// /VMC/Ext/OK carries the actor's own state.
TEST_F(VmcSendTest, OkCarriesTheActorsState)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "100"}});
    auto a = sink(QStringLiteral("A"), 1);
    a->setVmcStateSource([] { return VmcActorState{0, 0, 0}; });
    sendFrame(*a, 0, 0, posedActor(1, 10.0));
    step();
    std::vector<OscMessage> m;
    for (const Captured& c : takeQueue(*socket))
        if (c.vmc()) {
            ASSERT_TRUE(readBundle(c.data, &m));
        }
    const Rebuilt r = rebuild(m);
    EXPECT_EQ(r.okArgs, (std::vector<int32_t>{1, 0, 0, 0}));
}

// While an actor is calibrated its pose stops; its receiver hears /VMC/Ext/OK at least once a
// second with the calibration state 2, and 3 once the frames resume.
TEST_F(VmcSendTest, CalibrationKeepsTheReceiverInformed)
{
    start({{"VMC/Enabled", "1"}, {"VMC/Rate", "60"}});
    ActorCreateInfo info;
    info.name = QStringLiteral("Suit 1");
    info.suitNumber = 1;
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    const std::shared_ptr<ActorStreamSink> s = attachActorStream(*actor, socket.get());
    actor->setCalibrated();
    actor->beginCalibration();
    std::vector<double> okTimes;
    SentVmc sent;
    for (int t = 0; t < 1600; ++t) {  // 16 s without a frame
        step();
        const std::size_t before = sent.states[39539].size();
        collect(*socket, sent);
        for (std::size_t i = before; i < sent.states[39539].size(); ++i) {
            okTimes.push_back(nowS);
            EXPECT_EQ(sent.states[39539][i], (std::vector<int32_t>{1, 2, 0, 0}));
        }
    }
    EXPECT_TRUE(sent.times.empty());
    ASSERT_GE(okTimes.size(), 16u);
    EXPECT_LE(okTimes.front() - 100.0, 1.0);
    for (std::size_t i = 1; i < okTimes.size(); ++i)
        EXPECT_LE(okTimes[i] - okTimes[i - 1], 1.0);
    // The end of the calibration: frames again, calibrated and tracking.
    actor->setupSensorChannels({});
    const Actor pose = posedActor(3, 10.0);
    sendFrame(*s, 0, 0, pose);
    step();
    std::vector<OscMessage> m;
    for (const Captured& c : takeQueue(*socket))
        if (c.vmc()) {
            ASSERT_TRUE(readBundle(c.data, &m));
        }
    EXPECT_EQ(rebuild(m).okArgs, (std::vector<int32_t>{1, 3, 0, 1}));
    actor->setPoseFrameSink(nullptr);
}

// ---- a standard OSC reader ----

namespace {

// One line of oscdump: "<time> <address> <types> <args...>"; strings quoted.
struct DumpLine {
    std::string address, types;
    std::vector<std::string> args;
};

bool parseDumpLine(const QByteArray& line, DumpLine* out)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 3)
        return false;
    out->address = parts[1].toStdString();
    out->types = parts[2].toStdString();
    for (int i = 3; i < parts.size(); ++i)
        out->args.push_back(parts[i].toStdString());
    return true;
}

}  // namespace

// liblo's oscdump, a reader that shares nothing with ours, reads every message of every bundle
// with the values we wrote.
TEST(VmcEncoding, StandardOscReaderReadsEveryMessage)
{
    const QString dump = QStandardPaths::findExecutable(QStringLiteral("oscdump"));
    if (dump.isEmpty())
        GTEST_SKIP() << "skipped: no oscdump (scripts/setup.sh installs liblo-tools)";
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    QProcess reader;
    reader.start(dump, {QStringLiteral("-L"), QString::number(port)});
    ASSERT_TRUE(reader.waitForStarted(10000));
    QUdpSocket out;
    QByteArray text;
    // Wait until the reader listens: a probe message comes back on its output.
    const QByteArray hello = QByteArray("/probe\0\0,\0\0\0", 12);
    for (int i = 0; i < 100 && !text.contains("/probe"); ++i) {
        out.writeDatagram(hello, QHostAddress::LocalHost, port);
        reader.waitForReadyRead(100);
        text += reader.readAllStandardOutput();
    }
    ASSERT_TRUE(text.contains("/probe")) << "oscdump did not start listening";
    std::vector<OscMessage> expected;
    for (unsigned seed : {31u, 32u, 33u}) {
        VmcHumanoidPose pose{};
        vmcHumanoidPose(posedActor(seed, 120.0).frame, pose);
        OscBundleWriter writer;
        vmcEncodeFrame(pose, {3, 0, 1}, 12.5f + float(seed), writer);
        for (int i = 0; i < writer.bundleCount(); ++i) {
            const QByteArray bytes(writer.bundleData(i), int(writer.bundleSize(i)));
            ASSERT_TRUE(readBundle(bytes, &expected));
            out.writeDatagram(bytes, QHostAddress::LocalHost, port);
            QThread::msleep(2);
        }
    }
    std::vector<DumpLine> lines;
    for (int i = 0; i < 200 && lines.size() < expected.size(); ++i) {
        reader.waitForReadyRead(50);
        text += reader.readAllStandardOutput();
        lines.clear();
        for (const QByteArray& line : text.split('\n')) {
            DumpLine d;
            if (parseDumpLine(line, &d) && d.address != "/probe")
                lines.push_back(d);
        }
    }
    reader.kill();
    reader.waitForFinished(5000);
    ASSERT_EQ(lines.size(), expected.size()) << text.toStdString();
    for (size_t i = 0; i < lines.size(); ++i) {
        const OscMessage& m = expected[i];
        EXPECT_EQ(lines[i].address, m.address);
        std::string types;
        for (const OscArg& a : m.args)
            types += a.type;
        EXPECT_EQ(lines[i].types, types);
        ASSERT_EQ(lines[i].args.size(), m.args.size()) << m.address;
        for (size_t k = 0; k < m.args.size(); ++k) {
            const OscArg& a = m.args[k];
            const std::string& got = lines[i].args[k];
            if (a.type == 's')
                EXPECT_EQ(got, "\"" + a.text + "\"");
            else if (a.type == 'i')
                EXPECT_EQ(std::stoi(got), a.integer);
            else
                EXPECT_NEAR(std::stod(got), double(a.real), 1e-6) << m.address << " " << k;
        }
    }
}

// ---- the document ----

namespace {

QString humanoidTable()
{
    QString text = QStringLiteral("| # | Humanoid bone | Parent | Our bones |\n|---|---|---|---|\n");
    for (int h = 0; h < HumanoidBoneCount; ++h) {
        const HumanoidBone& b = HumanoidBones[size_t(h)];
        QStringList ours;
        for (int bone = b.firstBone; bone <= b.lastBone; ++bone)
            ours << QString::fromStdString(SkeletonBoneNames53[size_t(bone)]);
        text += QStringLiteral("| %1 | `%2` | %3 | %4 |\n")
                    .arg(h)
                    .arg(QString::fromLatin1(b.name),
                         b.parent < 0 ? QStringLiteral("root")
                                      : QStringLiteral("`%1`").arg(QString::fromLatin1(HumanoidBones[size_t(b.parent)].name)),
                         ours.join(QStringLiteral(" + ")));
    }
    return text;
}

}  // namespace

// docs/vmc.md's bone table is the sender's table (KINO_UPDATE_VMC_DOC=1 writes it).
TEST(VmcDocument, BoneTableIsTheSendersTable)
{
    const QString path = QStringLiteral(KINO_SOURCE_DIR "/docs/vmc.md");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString doc = QString::fromUtf8(file.readAll());
    file.close();
    const QString open = QStringLiteral("<!-- humanoid-table -->\n");
    const QString close = QStringLiteral("<!-- /humanoid-table -->");
    const int from = doc.indexOf(open);
    const int to = doc.indexOf(close);
    ASSERT_TRUE(from >= 0 && to > from);
    const QString table = humanoidTable();
    if (qEnvironmentVariableIsSet("KINO_UPDATE_VMC_DOC")) {
        doc.replace(from + open.size(), to - from - open.size(), table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(doc.toUtf8());
        return;
    }
    EXPECT_EQ(doc.mid(from + open.size(), to - from - open.size()).toStdString(), table.toStdString());
}
