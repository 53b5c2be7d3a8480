// The reference receiver (tools/pose-stream/kinovara_stream.py) against the real sender: frames of
// every rule the settings dialog offers (and those only the settings file reaches) are built by
// ActorPosBuffer, queued on a UdpSocket and taken off its send loop's queue, written to a folder
// with the values handed to the sender, and checked there by receiver_checks.py, which decodes
// them with the receiver's module. The same folder gives the examples of docs/pose-stream.md.

#include "../streaming/streamtestsupport.h"

#include "core/QuatConvert.h"
#include "core/tables/SegmentTables.h"
#include "solver/BoneLengths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

namespace {

const QString kSourceDir = QStringLiteral(KINO_SOURCE_DIR);

QString pythonProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs receiver_checks.py with args; returns its exit code (output in *log).
int runChecks(const QStringList& args, QString* log)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(pythonProgram(), QStringList{kSourceDir + QStringLiteral("/tests/streamreceiver/receiver_checks.py")} + args);
    if (!p.waitForStarted(10000)) {
        *log = QStringLiteral("python3 did not start");
        return -1;
    }
    p.waitForFinished(300000);
    *log = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

#define REQUIRE_PYTHON()                                                                  \
    do {                                                                                  \
        if (pythonProgram().isEmpty())                                                    \
            GTEST_SKIP() << "skipped: no python3 (scripts/setup.sh installs it)";         \
    } while (0)

// ------------------------------------------------------------------------------------------------
// Poses handed to the sender

struct Pose {
    std::vector<boneOutput> bones;  // the solver's 23 segments
    std::vector<osg::Quat> leftLocal, rightLocal, leftGlobal, rightGlobal;
    std::vector<osg::Vec3f> leftPositions, rightPositions;
};

QuatWXYZ randomRotation(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    double q[4];
    double len = 0.0;
    do {
        len = 0.0;
        for (double& c : q) {
            c = n(rng);
            len += c * c;
        }
    } while (len < 1e-6);
    len = std::sqrt(len);
    return {float(q[0] / len), float(q[1] / len), float(q[2] / len), float(q[3] / len)};
}

osg::Quat toQuat(const QuatWXYZ& q)
{
    return osg::Quat(q[1], q[2], q[3], q[0]);
}

// Every value within the range of its field: positions within 3 m, accelerations within 30 g,
// angular rates within 2000, magnetic fields within 2. One position is out of range (above
// 10000 m), which the sender streams as zero.
Pose randomPose(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-3.0f, 3.0f), acc(-30.0f, 30.0f), gyro(-2000.0f, 2000.0f),
        mag(-2.0f, 2.0f);
    Pose p;
    for (size_t i = 0; i < segmentNames23().size(); ++i) {
        boneOutput b(segmentNames23()[i]);
        b.position = {pos(rng), pos(rng), pos(rng)};
        b.globalRotation = randomRotation(rng);
        b.localRotation = randomRotation(rng);
        b.sensorRotation = randomRotation(rng);
        b.sensorAccel = {acc(rng), acc(rng), acc(rng)};
        b.sensorLinearAccel = {acc(rng), acc(rng), acc(rng)};
        b.sensorGyro = {gyro(rng), gyro(rng), gyro(rng)};
        b.sensorMag = {mag(rng), mag(rng), mag(rng)};
        p.bones.push_back(b);
    }
    p.bones[18].position = {0.5f, -1.25f, 10001.0f};  // righttoe
    for (int i = 0; i < 15; ++i) {
        p.leftLocal.push_back(toQuat(randomRotation(rng)));
        p.rightLocal.push_back(toQuat(randomRotation(rng)));
        p.leftGlobal.push_back(toQuat(randomRotation(rng)));
        p.rightGlobal.push_back(toQuat(randomRotation(rng)));
        p.leftPositions.emplace_back(pos(rng), pos(rng), pos(rng));
        p.rightPositions.emplace_back(pos(rng), pos(rng), pos(rng));
    }
    return p;
}

// ------------------------------------------------------------------------------------------------
// The document's example: one posed actor on the default skeleton, in the stream's axes (z up,
// the floor at z = 0, facing -y in the reference pose).

osg::Quat turn(float degrees, float x, float y, float z)
{
    return osg::Quat(double(degrees) * 3.141592653589793 / 180.0, osg::Vec3d(x, y, z));
}

// Parent of each of the 53 bones (-1 for the pelvis) and the rest joint its position is.
struct BoneRig {
    int parent[53];
    int joint[53];
};

const BoneRig& boneRig()
{
    static const BoneRig rig = [] {
        BoneRig r{};
        const int trunk[7][2] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
        for (int b = 0; b < 7; ++b) {
            r.parent[b] = trunk[b][0];
            r.joint[b] = trunk[b][1];
        }
        // Arm: shoulder, upper arm, forearm, hand (bones 7..10 right, 26..29 left), then fingers.
        for (int side = 0; side < 2; ++side) {
            const int arm = side == 0 ? 7 : 26, armJoint = side == 0 ? 12 : 8;
            const int fingers = arm + 4, fingerJoint = side == 0 ? 46 : 26;
            for (int k = 0; k < 4; ++k) {
                r.parent[arm + k] = k == 0 ? 4 : arm + k - 1;
                r.joint[arm + k] = armJoint + k;
            }
            for (int f = 0; f < 5; ++f)
                for (int p = 0; p < 3; ++p) {
                    r.parent[fingers + 3 * f + p] = p == 0 ? arm + 3 : fingers + 3 * f + p - 1;
                    r.joint[fingers + 3 * f + p] = fingerJoint + 4 * f + p;
                }
            const int leg = side == 0 ? 45 : 49, legJoint = side == 0 ? 21 : 16;
            for (int k = 0; k < 4; ++k) {
                r.parent[leg + k] = k == 0 ? 0 : leg + k - 1;
                r.joint[leg + k] = legJoint + k;
            }
        }
        return r;
    }();
    return rig;
}

// Local rotations of the example: turned 10 degrees to its left, leaning forward a little, head
// turned left, left arm lowered and bent forward, right arm lowered with the forearm forward, the
// left leg forward with a bent knee, both feet level, the fingers curled.
std::array<osg::Quat, 53> exampleLocalRotations()
{
    std::array<osg::Quat, 53> local;
    local[0] = turn(3.0f, 1, 0, 0) * turn(10.0f, 0, 0, 1);  // osg: the lean first, then the turn
    for (int b : {1, 2, 3, 4})
        local[size_t(b)] = turn(2.0f, 1, 0, 0);
    local[5] = turn(5.0f, 1, 0, 0);
    local[6] = turn(-8.0f, 1, 0, 0) * turn(15.0f, 0, 0, 1);
    local[27] = turn(60.0f, 0, 1, 0) * turn(-10.0f, 0, 0, 1);
    local[28] = turn(-30.0f, 0, 0, 1);
    local[29] = turn(10.0f, 1, 0, 0);
    local[8] = turn(-65.0f, 0, 1, 0);
    local[9] = turn(40.0f, 0, 0, 1);
    local[49] = turn(-15.0f, 1, 0, 0);
    local[50] = turn(25.0f, 1, 0, 0);
    local[51] = turn(-13.0f, 1, 0, 0);  // flat on the floor
    local[45] = turn(5.0f, 1, 0, 0);
    local[46] = turn(5.0f, 1, 0, 0);
    local[47] = turn(-13.0f, 1, 0, 0);
    for (int p = 0; p < 15; ++p) {
        const float curl = p < 3 ? 10.0f : 15.0f;
        local[size_t(30 + p)] = turn(curl, 0, 1, 0);
        local[size_t(11 + p)] = turn(-curl, 0, 1, 0);
    }
    return local;
}

// The sensor values of a bone turned by global, its sensor sitting as the bone does: gravity and a
// little motion in the sensor's axes, a slow turn, the earth's field.
void exampleSensor(boneOutput& b, const osg::Quat& global, int index)
{
    const osg::Quat toSensor = global.inverse();
    const float f = float(index);
    const osg::Vec3f linear(0.01f * f - 0.05f, 0.02f, -0.01f);
    const osg::Vec3f a = toSensor * (osg::Vec3f(0.0f, 0.0f, 1.0f) + linear);
    const osg::Vec3f la = toSensor * linear;
    const osg::Vec3f m = toSensor * osg::Vec3f(0.25f, 0.0f, -0.4f);
    b.sensorRotation = {float(global.w()), float(global.x()), float(global.y()), float(global.z())};
    b.sensorAccel = {a.x(), a.y(), a.z()};
    b.sensorLinearAccel = {la.x(), la.y(), la.z()};
    b.sensorGyro = {2.5f - 0.5f * f, 1.25f, -0.75f};
    b.sensorMag = {m.x(), m.y(), m.z()};
}

Pose examplePose()
{
    JointPositionTable rest;
    initDefaultJointPositions(rest);
    const BoneRig& rig = boneRig();
    const std::array<osg::Quat, 53> local = exampleLocalRotations();
    std::array<osg::Quat, 53> global;
    std::array<osg::Vec3f, 53> position;
    for (int b = 0; b < 53; ++b) {
        const int parent = rig.parent[b];
        // osg::Quat applies its left operand first: local * parent is parent (x) local.
        global[size_t(b)] = parent < 0 ? local[size_t(b)] : local[size_t(b)] * global[size_t(parent)];
        position[size_t(b)] = parent < 0 ? osg::Vec3f()
                                         : position[size_t(parent)] +
                                               global[size_t(parent)] * (rest[size_t(rig.joint[b])] -
                                                                         rest[size_t(rig.joint[parent])]);
    }
    // Stand at (0.3, -0.2) with the lower ankle at its rest height.
    const float ankle = std::min(position[47].z(), position[51].z());
    const osg::Vec3f shift = osg::Vec3f(0.3f, -0.2f, rest[18].z() - ankle);
    for (osg::Vec3f& p : position)
        p += shift;

    Pose pose;
    const std::vector<int>& bones23 = segmentBoneIndex23();
    const std::vector<int> sensorSegments = {0, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21};
    for (size_t i = 0; i < bones23.size(); ++i) {
        const size_t b = size_t(bones23[i]);
        boneOutput out(segmentNames23()[i]);
        out.position = {position[b].x(), position[b].y(), position[b].z()};
        out.globalRotation = {float(global[b].w()), float(global[b].x()), float(global[b].y()), float(global[b].z())};
        out.localRotation = {float(local[b].w()), float(local[b].x()), float(local[b].y()), float(local[b].z())};
        if (std::find(sensorSegments.begin(), sensorSegments.end(), int(i)) != sensorSegments.end())
            exampleSensor(out, global[b], int(i));
        pose.bones.push_back(out);
    }
    for (int p = 0; p < 15; ++p) {
        pose.leftLocal.push_back(local[size_t(30 + p)]);
        pose.rightLocal.push_back(local[size_t(11 + p)]);
        pose.leftGlobal.push_back(global[size_t(30 + p)]);
        pose.rightGlobal.push_back(global[size_t(11 + p)]);
        pose.leftPositions.push_back(position[size_t(30 + p)]);
        pose.rightPositions.push_back(position[size_t(11 + p)]);
    }
    return pose;
}

QJsonArray jsonQuat(const osg::Quat& q)
{
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

QJsonArray jsonVec(const Vec3F& v)
{
    return {v[0], v[1], v[2]};
}

QJsonArray jsonVec(const osg::Vec3f& v)
{
    return {v.x(), v.y(), v.z()};
}

// The values handed to the sender, by bone name of the 53-bone order.
QJsonObject poseJson(const Pose& p)
{
    QJsonObject bones;
    for (size_t i = 0; i < p.bones.size(); ++i) {
        const boneOutput& b = p.bones[i];
        // The torso sensor, handed over on segment t12, travels on bone T8 (and T12 takes t8's).
        const boneOutput& s = p.bones[i == 3 ? 4 : i == 4 ? 3 : i];
        const std::string& name = SkeletonBoneNames53[size_t(segmentBoneIndex23()[i])];
        bones[QString::fromStdString(name)] = QJsonObject{
            {"position", jsonVec(b.position)},
            {"global", jsonQuat(toQuat(b.globalRotation))},
            {"local", jsonQuat(toQuat(b.localRotation))},
            {"sensorQuaternion", jsonQuat(toQuat(s.sensorRotation))},
            {"acceleration", jsonVec(s.sensorAccel)},
            {"linearAcceleration", jsonVec(s.sensorLinearAccel)},
            {"angularRate", jsonVec(s.sensorGyro)},
            {"magneticField", jsonVec(s.sensorMag)}};
    }
    // Fingers: handed as lists; the sender gives them the identity sensor rotation and zero vectors.
    auto hand = [&](int first, const std::vector<osg::Quat>& local, const std::vector<osg::Quat>& global,
                    const std::vector<osg::Vec3f>& positions) {
        for (int i = 0; i < 15; ++i) {
            const QJsonArray zero{0.0, 0.0, 0.0};
            bones[QString::fromStdString(SkeletonBoneNames53[size_t(first + i)])] = QJsonObject{
                {"position", jsonVec(positions[size_t(i)])},
                {"global", jsonQuat(global[size_t(i)])},
                {"local", jsonQuat(local[size_t(i)])},
                {"sensorQuaternion", QJsonArray{0.0, 0.0, 0.0, 1.0}},
                {"acceleration", zero},
                {"linearAcceleration", zero},
                {"angularRate", zero},
                {"magneticField", zero}};
        }
    };
    hand(11, p.rightLocal, p.rightGlobal, p.rightPositions);
    hand(30, p.leftLocal, p.leftGlobal, p.leftPositions);
    return bones;
}

QJsonObject ruleJson(const UdpTxRule& r)
{
    return QJsonObject{{"kind", r.kind},
                       {"template", r.templateNumber},
                       {"position", r.bonePosition.enabled},
                       {"skeletonQuaternion", r.skeletonQuat.enabled},
                       {"skeletonEuler", r.skeletonEuler.enabled},
                       {"sensorQuaternion", r.sensorQuat.enabled},
                       {"sensorEuler", r.sensorEuler.enabled},
                       {"acceleration", r.sensorAccel.enabled},
                       {"linearAcceleration", r.sensorLinearAccel.enabled},
                       {"angularRate", r.sensorGyro.enabled},
                       {"magneticField", r.sensorMag.enabled},
                       {"binary", r.binary},
                       {"text", r.text},
                       {"local", r.relativeRotation},
                       {"eulerOrder", r.eulerOrder}};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ------------------------------------------------------------------------------------------------
// The sender: a socket without its send thread; the test takes the queue off as the loop would.

struct Sender {
    std::unique_ptr<TempSettings> settings;
    std::unique_ptr<UdpSocket> socket;
    std::vector<QByteArray> sent;

    explicit Sender(std::map<std::string, std::string> keys = {})
        : settings(std::make_unique<TempSettings>(std::move(keys))), socket(std::make_unique<UdpSocket>(nullptr, false))
    {
    }
    // Every queued datagram, as the send loop would write it to the (single, default) target.
    std::vector<QByteArray> take()
    {
        sent.clear();
        socket->sendQueuedPackets([this](const char* data, int length, const UdpTarget&) { sent.emplace_back(data, length); });
        return sent;
    }
};

void sendPose(ActorPosBuffer& buffer, int kind, uint32_t frame, const Pose& p, float legLength, const uint8_t colour[3])
{
    buffer.serializeAndSend(kind, frame, p.bones, p.leftLocal, p.rightLocal, p.leftGlobal, p.rightGlobal,
                            p.leftPositions, p.rightPositions, legLength, colour);
}

struct CaseSpec {
    QString name;
    std::map<std::string, std::string> keys;  // settings file (start-up selection)
    bool applyDialogRule = false;             // else the rule comes from the settings file
    UdpTxRule dialogRule;
    QString actor = QStringLiteral("Actor(Live)");
    uint32_t suit = 0x1234;
    int colorIndex = 5;
};

UdpTxRule dialogUserRule(int skeleton, int sensor, bool vectors, bool position, bool local, bool text, int order)
{
    UdpTxRule r;
    r.kind = UdpTxRule::UserDef;
    r.skeletonQuat.enabled = skeleton == 1;
    r.skeletonEuler.enabled = skeleton == 2;
    r.sensorQuat.enabled = sensor == 1;
    r.sensorEuler.enabled = sensor == 2;
    r.sensorAccel.enabled = vectors;
    r.sensorLinearAccel.enabled = vectors;
    r.sensorGyro.enabled = vectors;
    r.sensorMag.enabled = vectors;
    r.bonePosition.enabled = position;
    r.relativeRotation = local;
    r.binary = !text;
    r.text = text;
    r.eulerOrder = order;
    return r;
}

std::map<std::string, std::string> onlyKey(const std::string& key)
{
    std::map<std::string, std::string> keys{{"PreDefinedUDPTxRule/unity3D", "0"}};
    keys[key] = "1";
    return keys;
}

// Every rule of the settings dialog: the three predefined ones and the user-defined rule with
// each choice of its page (skeleton rotation off/quaternion/Euler, sensor rotation
// off/quaternion/Euler, the four sensor vectors, position, local/global, binary/text, six
// orders); then what only the settings file reaches: the template layout with each template,
// the user-defined rule with both rotation kinds on (the keys' defaults), and the text body.
std::vector<CaseSpec> allCases()
{
    std::vector<CaseSpec> cases;
    for (int kind : {1, 2, 3}) {
        CaseSpec c;
        c.name = QStringLiteral("dialog-kind%1").arg(kind);
        c.applyDialogRule = true;
        c.dialogRule.kind = kind;  // the dialog's record: only the kind counts
        cases.push_back(c);
    }
    for (int skeleton = 0; skeleton < 3; ++skeleton)
        for (int sensor = 0; sensor < 3; ++sensor)
            for (int local = 0; local < 2; ++local)
                for (int text = 0; text < 2; ++text)
                    for (int order = 0; order < 6; ++order) {
                        CaseSpec c;
                        c.name = QStringLiteral("dialog-user-r%1-s%2-%3-%4-o%5")
                                     .arg(skeleton)
                                     .arg(sensor)
                                     .arg(local ? "local" : "global")
                                     .arg(text ? "json" : "binary")
                                     .arg(order);
                        c.applyDialogRule = true;
                        c.dialogRule = dialogUserRule(skeleton, sensor, true, true, local, text, order);
                        cases.push_back(c);
                    }
    for (int text = 0; text < 2; ++text)
        for (int variant = 0; variant < 3; ++variant) {
            CaseSpec c;
            c.name = QStringLiteral("dialog-user-few-%1-%2").arg(variant).arg(text ? "json" : "binary");
            c.applyDialogRule = true;
            // Nothing on; position only; sensor vectors only.
            c.dialogRule = dialogUserRule(0, 0, variant == 2, variant == 1, true, text, 4);
            cases.push_back(c);
        }
    for (int templateNumber : {0, 1, 2, 3, 4, 5, 7}) {
        CaseSpec c;
        c.name = QStringLiteral("settings-template-%1").arg(templateNumber);
        c.keys = onlyKey("PreDefinedUDPTxRule/unity3DV2");
        c.keys["PreDefinedUDPTxRule/unity3DSkeletonTemplate"] = std::to_string(templateNumber);
        c.keys["PreDefinedUDPTxRule/unity3DSkeletonTemplateAposeArmAngle"] = "30";
        cases.push_back(c);
    }
    for (const char* key : {"PreDefinedUDPTxRule/ue4", "PreDefinedUDPTxRule/motionBuilder"}) {
        CaseSpec c;
        c.name = QStringLiteral("settings-%1").arg(QString::fromLatin1(key).section('/', 1));
        c.keys = onlyKey(key);
        cases.push_back(c);
    }
    {
        CaseSpec c;  // no key at all: the unity3D rule
        c.name = QStringLiteral("settings-default");
        cases.push_back(c);
    }
    for (const char* sensors : {"none", "quat", "both", "euler"}) {
        for (const char* type : {"binary", "json", "text"}) {
            CaseSpec c;
            c.name = QStringLiteral("settings-user-bothrot-%1-%2").arg(sensors).arg(type);
            c.keys = onlyKey("PreDefinedUDPTxRule/userDef");  // TransUDP defaults: quaternion and Euler on
            const std::string s = sensors;
            c.keys["TransUDP/rtSensorQuat"] = (s == "quat" || s == "both") ? "1" : "0";
            c.keys["TransUDP/rtSensorEuler"] = (s == "euler" || s == "both") ? "1" : "0";
            for (const char* vector : {"TransUDP/rtSensorAccel", "TransUDP/rtSensorLAccel", "TransUDP/rtSensorGyro",
                                       "TransUDP/rtSensorMag"})
                c.keys[vector] = "1";
            c.keys["TransUDP/TypeBinary"] = std::string(type) == "binary" ? "1" : "0";
            c.keys["TransUDP/TypeString"] = std::string(type) == "json" ? "1" : "0";
            cases.push_back(c);
        }
    }
    // Names: a multi-byte one, and one longer than the 63 bytes of the binary name field.
    cases[0].actor = QStringLiteral("演员一");
    cases[1].actor = QStringLiteral("A-very-long-actor-name-") + QString(20, QChar(0x00E9)) + QStringLiteral("-end");
    cases[5].actor = cases[1].actor;
    cases[6].actor = QStringLiteral("演员一");
    return cases;
}

// Writes one folder: cases.json, one .bin per case, the poses handed to the sender.
void writeCases(const QString& dir, const std::vector<CaseSpec>& specs, const Pose& pose, const QString& poseName,
                uint32_t firstFrame, QJsonArray* casesOut, float legLength, uint32_t frameStep = 7)
{
    const uint8_t colour[3] = {0x11, 0x22, 0x33};
    int index = 0;
    for (const CaseSpec& spec : specs) {
        Sender sender(spec.keys);
        ActorStreamInfo info = liveActorInfo(spec.actor, spec.suit, spec.colorIndex);
        ActorPosBuffer buffer(info, sender.socket.get());
        if (spec.applyDialogRule)
            sender.socket->applyTxRule(spec.dialogRule);
        const uint32_t frame = firstFrame + uint32_t(index) * frameStep;
        sendPose(buffer, 1, frame, pose, legLength, colour);
        const std::vector<QByteArray> sent = sender.take();
        ASSERT_EQ(sent.size(), 1u) << spec.name.toStdString();
        const QString file = spec.name + QStringLiteral(".bin");
        ASSERT_TRUE(writeFile(dir + QLatin1Char('/') + file, sent[0]));
        const UdpTxRule rule = sender.socket->getTxRule();
        QJsonObject c{{"name", spec.name},
                      {"file", file},
                      {"pose", poseName},
                      {"rule", ruleJson(rule)},
                      {"actor", spec.actor},
                      {"suit", qint64(spec.suit)},
                      {"frame", qint64(frame)},
                      {"legLength", legLength},
                      {"colour", QJsonArray{colour[0], colour[1], colour[2]}},
                      {"colorIndex", spec.colorIndex}};
        if (rule.kind == UdpTxRule::Unity3DV2 && rule.templateNumber >= 0 && rule.templateNumber < 6) {
            const PoseTemplateSet templates = buffer.poseTemplates();
            QJsonObject rows;
            for (int b = 0; b < kStreamBoneCount; ++b) {
                const auto& row = templates.bones[size_t(rule.templateNumber)][size_t(b)];
                rows[QString::fromStdString(SkeletonBoneNames53[size_t(b)])] = QJsonArray{row[0], row[1], row[2]};
            }
            c["templateAngles"] = rows;
            const bool aPose = rule.templateNumber == 2 || rule.templateNumber == 3;
            const auto& arm = templates.arm[size_t(rule.templateNumber)];
            c["armAngles"] = aPose ? QJsonArray{arm[0], arm[1], arm[2]} : QJsonArray{0.0, 0.0, 0.0};
        } else if (rule.kind == UdpTxRule::Unity3DV2) {
            c["armAngles"] = QJsonArray{0.0, 0.0, 0.0};
        }
        casesOut->append(c);
        ++index;
    }
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    return writeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

class StreamReceiverTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

// ------------------------------------------------------------------------------------------------

// KINO_STREAM_SAMPLES=<folder> keeps the frames there (bench/pose-stream reads them).
TEST_F(StreamReceiverTest, DecodesEveryRuleOfTheDialogAndTheSettingsFile)
{
    REQUIRE_PYTHON();
    ASSERT_TRUE(dir.isValid());
    const QString samples = qEnvironmentVariable("KINO_STREAM_SAMPLES");
    const QString folder = samples.isEmpty() ? dir.path() : samples;
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<CaseSpec> specs = allCases();
    QJsonArray cases;
    writeCases(folder, specs, randomPose(17), QStringLiteral("random"), 1000, &cases, 0.94f);
    // A second pose, with the frame numbers near the top of the 32-bit range.
    std::vector<CaseSpec> again;
    for (const CaseSpec& s : specs) {
        CaseSpec c = s;
        c.name += QStringLiteral("-b");
        c.suit = 0x00ABCDEF;
        again.push_back(c);
    }
    writeCases(folder, again, randomPose(4242), QStringLiteral("random2"), 0xFFFFF000u, &cases, 1.0625f);
    ASSERT_TRUE(writeJson(folder + QStringLiteral("/cases.json"),
                          QJsonObject{{"cases", cases},
                                      {"poses", QJsonObject{{"random", poseJson(randomPose(17))},
                                                            {"random2", poseJson(randomPose(4242))}}}}));
    QString log;
    EXPECT_EQ(runChecks({QStringLiteral("frames"), folder}, &log), 0) << log.toStdString();
    std::printf("%s", qUtf8Printable(log));
}

TEST_F(StreamReceiverTest, MalformedAndTruncatedDatagramsGiveTheClearError)
{
    REQUIRE_PYTHON();
    ASSERT_TRUE(dir.isValid());
    std::vector<CaseSpec> specs;
    for (const CaseSpec& c : allCases())
        if (c.name.startsWith(QLatin1String("settings-")) || c.name.startsWith(QLatin1String("dialog-kind")) ||
            c.name.endsWith(QLatin1String("-o4")))
            specs.push_back(c);
    QJsonArray cases;
    writeCases(dir.path(), specs, randomPose(99), QStringLiteral("random"), 5, &cases, 0.94f);
    ASSERT_TRUE(writeJson(dir.path() + QStringLiteral("/cases.json"), QJsonObject{{"cases", cases}}));
    QString log;
    EXPECT_EQ(runChecks({QStringLiteral("malformed"), dir.path()}, &log), 0) << log.toStdString();
    std::printf("%s", qUtf8Printable(log));
}

// Two actors on one stream at each rate of the settings dialog: every frame the divider lets
// through arrives, each actor's numbers in order, told apart by name and suit number.
TEST_F(StreamReceiverTest, TwoActorsAtEachRate)
{
    REQUIRE_PYTHON();
    ASSERT_TRUE(dir.isValid());
    QJsonArray runs;
    for (const char* rate : {"100Hz", "50Hz", "25Hz"})
        for (const char* rule : {"unity3D", "userDef"}) {
            std::map<std::string, std::string> keys = onlyKey(std::string("PreDefinedUDPTxRule/") + rule);
            keys["NetUDP/txFrameRate"] = rate;
            Sender sender(keys);
            ActorPosBuffer first(liveActorInfo(QStringLiteral("Actor(Live)"), 0x101, 1), sender.socket.get());
            ActorPosBuffer second(liveActorInfo(QStringLiteral("Actor(Live)2"), 0x102, 2), sender.socket.get());
            const Pose pose = examplePose();
            QJsonArray files;
            for (uint32_t frame = 0; frame < 40; ++frame) {
                sendPose(first, 0, frame, pose, 0.94f, kTestColour());
                sendPose(second, 0, frame, pose, 0.94f, kTestColour());
                for (const QByteArray& d : sender.take()) {
                    const QString file = QStringLiteral("%1-%2-%3.bin").arg(rate, rule).arg(files.size());
                    ASSERT_TRUE(writeFile(dir.path() + QLatin1Char('/') + file, d));
                    files.append(file);
                }
            }
            runs.append(QJsonObject{{"rate", rate}, {"rule", rule}, {"files", files}});
        }
    ASSERT_TRUE(writeJson(dir.path() + QStringLiteral("/paced.json"), QJsonObject{{"runs", runs}}));
    QString log;
    EXPECT_EQ(runChecks({QStringLiteral("paced"), dir.path()}, &log), 0) << log.toStdString();
    std::printf("%s", qUtf8Printable(log));
}

// The examples of docs/pose-stream.md are what the sender writes today.
TEST_F(StreamReceiverTest, DocumentExamplesAreWhatTheSenderWrites)
{
    REQUIRE_PYTHON();
    ASSERT_TRUE(dir.isValid());
    std::vector<CaseSpec> specs;
    auto add = [&](const char* name, std::map<std::string, std::string> keys) {
        CaseSpec c;
        c.name = QString::fromLatin1(name);
        c.keys = std::move(keys);
        c.actor = QStringLiteral("Ann");
        c.suit = 7;
        c.colorIndex = 0;
        specs.push_back(c);
    };
    add("example-1003", {});
    add("example-template", onlyKey("PreDefinedUDPTxRule/unity3DV2"));
    auto user = onlyKey("PreDefinedUDPTxRule/userDef");
    user["TransUDP/SkeletonEuler"] = "0";
    user["TransUDP/QuatRelative"] = "0";
    add("example-4003", user);
    user["TransUDP/TypeBinary"] = "0";
    user["TransUDP/TypeString"] = "1";
    add("example-json", user);
    user["TransUDP/TypeString"] = "0";
    user["TransUDP/rtSensorAccel"] = "1";
    add("example-4003-text", user);
    QJsonArray cases;
    writeCases(dir.path(), specs, examplePose(), QStringLiteral("example"), 42, &cases, 0.94f, 0);
    ASSERT_TRUE(writeJson(dir.path() + QStringLiteral("/cases.json"),
                          QJsonObject{{"cases", cases}, {"poses", QJsonObject{{"example", poseJson(examplePose())}}}}));
    QStringList args{QStringLiteral("doc"), dir.path(), kSourceDir + QStringLiteral("/docs/pose-stream.md")};
    if (qEnvironmentVariableIsSet("KINO_UPDATE_STREAM_DOC"))
        args << QStringLiteral("--update");
    QString log;
    EXPECT_EQ(runChecks(args, &log), 0) << log.toStdString();
    // The examples decode too, to the values handed to the sender.
    EXPECT_EQ(runChecks({QStringLiteral("frames"), dir.path()}, &log), 0) << log.toStdString();
}

// --command sends a datagram that the program's command receiver takes.
TEST_F(StreamReceiverTest, CommandReachesTheCalibrationReceiver)
{
    REQUIRE_PYTHON();
    TempSettings settings;  // command port 0: any free loopback port
    UdpSocket socket(nullptr, false);
    ASSERT_TRUE(socket.isCommandPortBound());
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(pythonProgram(), {kSourceDir + QStringLiteral("/tools/pose-stream/kinovara_stream.py"),
                              QStringLiteral("--command"), QStringLiteral("演员一"), QStringLiteral("--value"),
                              QStringLiteral("0x0FFFFFF3"), QStringLiteral("--port"),
                              QString::number(socket.boundCommandPort())});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    QElapsedTimer timer;
    timer.start();
    while (spy.isEmpty() && timer.elapsed() < 10000)
        spy.wait(100);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("演员一"));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0x0FFFFFF3);
}

}  // namespace
