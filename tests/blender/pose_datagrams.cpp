// Writes the datagrams the Blender add-on's test replays: two actors moving through a known motion
// (knees and elbows bending, the body turning and walking), serialised by the real pose buffer in
// every layout a user can choose. The poses are built by forward kinematics on a fixed skeleton,
// so positions agree with rotations as the solver's do.
//
//   blender_pose_datagrams <folder>
//
// Writes <folder>/<layout>.datagrams (each datagram as a little-endian uint32 length and its
// bytes, in sending order) and <folder>/expected.json: per layout and suit number, the actor's
// name and per frame number the bends in degrees of the right knee, left knee, right elbow and
// left elbow (angle between the upper and the lower bone).

#include "solver/SegmentRecords.h"
#include "streaming/actorposbuffer.h"
#include "streaming/udptxrule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <array>
#include <memory>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrames = 40;

using Quat = std::array<double, 4>;  // w, x, y, z
using Vec = std::array<double, 3>;

Quat mul(const Quat& a, const Quat& b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

Quat axisAngle(double degrees, double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    const double h = degrees * kPi / 360.0;
    const double s = std::sin(h) / n;
    return {std::cos(h), x * s, y * s, z * s};
}

Vec rotate(const Quat& q, const Vec& v)
{
    const Quat p = mul(mul(q, {0.0, v[0], v[1], v[2]}), {q[0], -q[1], -q[2], -q[3]});
    return {p[1], p[2], p[3]};
}

Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The skeleton: bones of the 53-bone order, their parent and their head's offset from the parent's
// head in the reference pose (metres; Z up, the actor's left at +X, its front at -Y; T-pose).
struct Bone {
    std::string name;
    int parent;
    Vec offset;
};

std::vector<Bone> skeleton()
{
    std::vector<Bone> bones = {
        {"Pelvis", -1, {0.0, 0.0, 0.95}}, {"L5", 0, {0.0, 0.0, 0.1}}, {"L3", 1, {0.0, 0.0, 0.1}},
        {"T12", 2, {0.0, 0.0, 0.1}},      {"T8", 3, {0.0, 0.0, 0.12}}, {"Neck", 4, {0.0, 0.0, 0.2}},
        {"Head", 5, {0.0, 0.0, 0.1}},
    };
    const char* fingers[5] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
    const Vec firstJoint[5] = {{0.025, -0.03, -0.01}, {0.09, -0.025, 0.0}, {0.095, -0.005, 0.0},
                               {0.09, 0.015, 0.0}, {0.08, 0.035, 0.0}};
    const double phalanx[5] = {0.035, 0.04, 0.045, 0.04, 0.03};
    for (int side = 0; side < 2; ++side) {  // 0 right (-X), 1 left (+X)
        const double s = side == 0 ? -1.0 : 1.0;
        const std::string prefix = side == 0 ? "Right" : "Left";
        const int shoulder = int(bones.size());
        bones.push_back({prefix + "Shoulder", 4, {s * 0.03, 0.0, 0.15}});
        bones.push_back({prefix + "UpperArm", shoulder, {s * 0.15, 0.0, 0.0}});
        bones.push_back({prefix + "ForeArm", shoulder + 1, {s * 0.28, 0.0, 0.0}});
        const int hand = int(bones.size());
        bones.push_back({prefix + "Hand", shoulder + 2, {s * 0.25, 0.0, 0.0}});
        for (int f = 0; f < 5; ++f)
            for (int k = 1; k <= 3; ++k) {
                const Vec offset = k == 1 ? Vec{s * firstJoint[f][0], firstJoint[f][1], firstJoint[f][2]}
                                          : Vec{s * phalanx[f], 0.0, 0.0};
                bones.push_back({prefix + "Hand" + fingers[f] + std::to_string(k), k == 1 ? hand : int(bones.size()) - 1, offset});
            }
    }
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? -1.0 : 1.0;
        const std::string prefix = side == 0 ? "Right" : "Left";
        const int upper = int(bones.size());
        bones.push_back({prefix + "UpperLeg", 0, {s * 0.09, 0.0, 0.0}});
        bones.push_back({prefix + "LowerLeg", upper, {0.0, 0.0, -0.43}});
        bones.push_back({prefix + "Foot", upper + 1, {0.0, 0.0, -0.42}});
        bones.push_back({prefix + "Toe", upper + 2, {0.0, -0.13, -0.08}});
    }
    return bones;
}

int indexOf(const std::vector<Bone>& bones, const std::string& name)
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (name == bones[i].name)
            return int(i);
    return -1;
}

struct Bends {
    double rightKnee, leftKnee, rightElbow, leftElbow;
};

// Local rotation of every bone at phase t (0..1) of the motion; actor 0 or 1 moves differently.
std::vector<Quat> localPose(const std::vector<Bone>& bones, double t, int actor, Bends& bends)
{
    const double w = 2.0 * kPi * t;
    const double a = actor == 0 ? 1.0 : -0.7;
    std::vector<Quat> local(bones.size(), Quat{1.0, 0.0, 0.0, 0.0});
    auto set = [&](const char* name, const Quat& q) { local[size_t(indexOf(bones, name))] = q; };
    set("Pelvis", mul(axisAngle(35.0 * std::sin(w) * a + (actor ? 180.0 : 0.0), 0, 0, 1), axisAngle(8.0 * std::cos(w), 1, 0, 0)));
    set("L5", axisAngle(6.0 * std::sin(w), 1, 0, 0));
    set("L3", axisAngle(5.0 * std::cos(w), 0, 1, 0));
    set("T8", axisAngle(-10.0 * std::sin(w) * a, 0, 0, 1));
    set("Head", axisAngle(20.0 * std::sin(2 * w), 0, 0, 1));
    bends.rightKnee = 5.0 + 70.0 * (0.5 - 0.5 * std::cos(w));
    bends.leftKnee = 40.0 + 35.0 * std::sin(w) * a;
    bends.rightElbow = 10.0 + 100.0 * (0.5 - 0.5 * std::cos(w + 1.0));
    bends.leftElbow = 60.0 - 45.0 * std::sin(w) * a;
    // Knees bend about X (the foot goes back), elbows about Z (the hand comes forward).
    set("RightUpperLeg", mul(axisAngle(-35.0 * std::sin(w), 1, 0, 0), axisAngle(-6.0, 0, 1, 0)));
    set("RightLowerLeg", axisAngle(bends.rightKnee, 1, 0, 0));
    set("RightFoot", axisAngle(-15.0 * std::cos(w), 1, 0, 0));
    set("LeftUpperLeg", mul(axisAngle(30.0 * std::sin(w) * a, 1, 0, 0), axisAngle(8.0, 0, 1, 0)));
    set("LeftLowerLeg", axisAngle(bends.leftKnee, 1, 0, 0));
    set("LeftToe", axisAngle(20.0 * std::sin(w), 1, 0, 0));
    set("RightShoulder", axisAngle(10.0 * std::sin(w), 0, 1, 0));
    set("RightUpperArm", mul(axisAngle(60.0, 0, 1, 0), axisAngle(30.0 * std::sin(w), 0, 0, 1)));
    set("RightForeArm", axisAngle(bends.rightElbow, 0, 0, 1));
    set("RightHand", axisAngle(25.0 * std::sin(w), 0, 1, 0));
    set("LeftUpperArm", mul(axisAngle(-55.0, 0, 1, 0), axisAngle(-20.0 * std::cos(w) * a, 0, 0, 1)));
    set("LeftForeArm", axisAngle(-bends.leftElbow, 0, 0, 1));
    for (size_t i = 0; i < bones.size(); ++i) {
        const std::string name = bones[i].name;
        if (name.find("Hand") != std::string::npos && name != "RightHand" && name != "LeftHand") {
            const double curl = 30.0 * (0.5 - 0.5 * std::cos(w + double(i) * 0.1));
            local[i] = axisAngle(name.rfind("Left", 0) == 0 ? curl : -curl, 0, 1, 0);
        }
    }
    return local;
}

struct Pose {
    std::vector<boneOutput> body;  // the 23 segments
    std::vector<osg::Quat> leftLocal, rightLocal, leftGlobal, rightGlobal;
    std::vector<osg::Vec3f> leftPositions, rightPositions;
};

QuatWXYZ toWxyz(const Quat& q) { return {float(q[0]), float(q[1]), float(q[2]), float(q[3])}; }
osg::Quat toOsg(const Quat& q) { return osg::Quat(q[1], q[2], q[3], q[0]); }

Pose pose(const std::vector<Bone>& bones, double t, int actor, Bends& bends)
{
    const std::vector<Quat> local = localPose(bones, t, actor, bends);
    std::vector<Quat> global(bones.size());
    std::vector<Vec> position(bones.size());
    const Vec walk = actor == 0 ? Vec{-0.6, 0.4 * t, 0.0} : Vec{0.7, -0.3 * t, -0.03 * std::sin(2 * kPi * t)};
    for (size_t i = 0; i < bones.size(); ++i) {
        const int p = bones[i].parent;
        if (p < 0) {
            global[i] = local[i];
            position[i] = add(bones[i].offset, walk);
        } else {
            global[i] = mul(global[size_t(p)], local[i]);
            position[i] = add(position[size_t(p)], rotate(global[size_t(p)], bones[i].offset));
        }
    }
    Pose out;
    for (size_t i = 0; i < bones.size(); ++i) {
        const std::string name = bones[i].name;
        const bool finger = name.find("Hand") != std::string::npos && name != "RightHand" && name != "LeftHand";
        const osg::Vec3f at(float(position[i][0]), float(position[i][1]), float(position[i][2]));
        if (finger) {
            const bool left = name.rfind("Left", 0) == 0;
            (left ? out.leftLocal : out.rightLocal).push_back(toOsg(local[i]));
            (left ? out.leftGlobal : out.rightGlobal).push_back(toOsg(global[i]));
            (left ? out.leftPositions : out.rightPositions).push_back(at);
            continue;
        }
        boneOutput b(name);  // the pose buffer matches names without regard to case
        b.position = {at.x(), at.y(), at.z()};
        b.globalRotation = toWxyz(global[i]);
        b.localRotation = toWxyz(local[i]);
        b.sensorRotation = b.globalRotation;
        out.body.push_back(b);
    }
    return out;
}

struct Layout {
    const char* name;
    UdpTxRule rule;
};

std::vector<Layout> layouts()
{
    std::vector<Layout> list;
    UdpTxRule predefined;  // what the three predefined rules of the 1003 layout and unity3DV2 set
    predefined.skeletonEuler.enabled = true;
    predefined.relativeRotation = true;
    predefined.bonePosition.enabled = true;
    predefined.binary = true;
    predefined.eulerOrder = 4;
    UdpTxRule rule = predefined;
    rule.kind = UdpTxRule::Unity3D;
    list.push_back({"unity3D", rule});
    rule.kind = UdpTxRule::MotionBuilder;
    rule.skeletonEuler.enabled = false;
    rule.skeletonQuat.enabled = true;
    list.push_back({"motionBuilder", rule});
    rule = predefined;
    rule.kind = UdpTxRule::Unity3DV2;
    rule.templateNumber = 0;
    list.push_back({"unity3DV2", rule});
    // The user-defined rule: binary with global quaternions and positions, every sensor channel.
    rule = UdpTxRule();
    for (UdpTxChannel* c : {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler, &rule.sensorQuat,
                            &rule.sensorAccel, &rule.sensorGyro})
        c->enabled = true;
    rule.binary = true;
    list.push_back({"userBinaryGlobal", rule});
    // Euler angles alone, global, another order.
    rule = UdpTxRule();
    rule.skeletonEuler.enabled = true;
    rule.bonePosition.enabled = true;
    rule.binary = true;
    rule.eulerOrder = 0;
    list.push_back({"userBinaryEulerXYZ", rule});
    // Rotations without positions: the receiver falls back on its default skeleton.
    rule = UdpTxRule();
    rule.skeletonQuat.enabled = true;
    rule.binary = true;
    list.push_back({"userBinaryRotationsOnly", rule});
    // JSON text with local quaternions.
    rule = UdpTxRule();
    rule.bonePosition.enabled = true;
    rule.skeletonQuat.enabled = true;
    rule.skeletonEuler.enabled = true;
    rule.relativeRotation = true;
    rule.text = true;
    list.push_back({"json", rule});
    // JSON text with every channel on (the largest frames a user can choose), global rotations.
    rule = UdpTxRule();
    for (UdpTxChannel* c : {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler, &rule.sensorQuat,
                            &rule.sensorEuler, &rule.sensorAccel, &rule.sensorLinearAccel, &rule.sensorGyro,
                            &rule.sensorMag})
        c->enabled = true;
    rule.text = true;
    list.push_back({"jsonAll", rule});
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::vector<Bone> bones = skeleton();
    const QString names[2] = {QStringLiteral("Anna"), QString::fromUtf8("\xE6\xBC\x94\xE5\x91\x98 B")};
    const uint8_t colour[3] = {200, 40, 40};
    std::string expected = "{";
    for (const Layout& layout : layouts()) {
        std::unique_ptr<ActorPosBuffer> buffers[2];
        for (int actor = 0; actor < 2; ++actor) {
            ActorStreamInfo info;
            info.suitNumber = 0x0101u * uint32_t(actor + 1);
            info.actorName = names[actor];
            info.colorIndex = actor;
            buffers[actor] = std::make_unique<ActorPosBuffer>(info, nullptr);
        }
        QFile file(folder + "/" + layout.name + ".datagrams");
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        std::string bends[2];
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int actor = 0; actor < 2; ++actor) {
                Bends b{};
                const Pose p = pose(bones, double(frame) / kFrames, actor, b);
                const uint32_t number = uint32_t(1000 + frame);
                ActorPosBuffer& buffer = *buffers[actor];
                // Without a socket the buffer serialises by the default rule and sends nothing
                // (send kind 2); the frame is then written again by the layout's rule.
                buffer.serializeAndSend(2, number, p.body, p.leftLocal, p.rightLocal, p.leftGlobal, p.rightGlobal,
                                        p.leftPositions, p.rightPositions, 0.94f, colour);
                buffer.fillFingers(p.leftLocal, p.rightLocal, p.leftGlobal, p.rightGlobal, p.leftPositions,
                                   p.rightPositions, layout.rule.relativeRotation);
                const quint16 length = buffer.serializeFrame(layout.rule, 0.94f, colour);
                if (length == 0) {
                    std::fprintf(stderr, "%s: frame dropped\n", layout.name);
                    return 1;
                }
                const char size[4] = {char(length & 0xFF), char(length >> 8), 0, 0};
                file.write(size, 4);
                file.write(buffer.outputData(), length);
                char line[160];
                std::snprintf(line, sizeof line, "%s\"%u\": [%.4f, %.4f, %.4f, %.4f]", bends[actor].empty() ? "" : ", ",
                              number, b.rightKnee, b.leftKnee, b.rightElbow, b.leftElbow);
                bends[actor] += line;
            }
        }
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        expected += std::string(expected.size() > 1 ? ",\n" : "\n") + " \"" + layout.name + "\": {\n";
        for (int actor = 0; actor < 2; ++actor)
            expected += "  \"" + std::to_string(buffers[actor]->streamInfo().suitNumber) + "\": {\"name\": \"" +
                        names[actor].toStdString() + "\", \"bends\": {" + bends[actor] + (actor ? "}}\n" : "}},\n");
        expected += " }";
    }
    expected += "\n}\n";
    QFile file(folder + "/expected.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(expected.c_str()) != qint64(expected.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    return 0;
}
