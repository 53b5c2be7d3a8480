/*
 * Converts between a short list of body measures and a table of rest-pose joint positions, in both
 * directions. Building stacks joints up from the floor at z = 0, places the left side at positive
 * x and mirrors it; measuring reads the same joints back, so the indexes of both directions must
 * stay matched. Check a list before building from it: too short a hand yields NaN finger
 * positions, which the table check then refuses.
 */
#include "solver/BoneLengths.h"

#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const float kDefaultLengths[kBoneLengthCount] = {0.1963f, 0.0956f, 0.5424f, 0.19f,  0.4434f, 0.3674f,
                                        0.105f,  0.2499f, 0.315f,  0.3132f, 0.2266f, 0.185f};

float dist(const osg::Vec3f& a, const osg::Vec3f& b) { return (a - b).length(); }

}  // namespace

void getDefaultBoneLengths(BoneLengthList& out)
{
    out.assign(std::begin(kDefaultLengths), std::end(kDefaultLengths));
}

// Sums the entries that buildJointPositions stacks below j[0]; the defaults give 0.4434 + 0.3674 +
// 0.105 = 0.9158. A short list gives 0.
float hipHeight(const BoneLengthList& lengths)
{
    if (lengths.size() < static_cast<std::size_t>(kBoneLengthCount))
        return 0.0f;
    return lengths[4] + lengths[5] + lengths[6];
}

void buildJointPositions(const BoneLengthList& lengths, JointPositionTable& out)
{
    // Entries beyond index 11 are ignored; a short list is completed with zeros (such a list
    // fails checkBoneLengths and gives no usable skeleton, but no out-of-range read).
    BoneLengthList L(lengths.begin(), lengths.begin() + std::min<std::size_t>(lengths.size(), kBoneLengthCount));
    L.resize(kBoneLengthCount, 0.0f);
    out.assign(kRestJointCount, osg::Vec3f(0.0f, 0.0f, 0.0f));
    auto& j = out;
    const double H = static_cast<double>(L[6]) + L[5] + L[4];
    // Four equal steps share what L[2] leaves above the fixed 0.1, so j[5] ends L[2] above j[0];
    // by default (0.5424 - 0.1) / 4 = 0.1106.
    const double s = (static_cast<double>(L[2]) - 0.1) * 0.25;
    // The factors of M and P must sum to 1: j[37] then lies L[11] from the wrist, the span
    // computeBoneLengths measures on its mirror, j[57].
    const double M = 0.47 * L[11];
    const double P = 0.53 * L[11];
    auto f = [](double v) { return static_cast<float>(v); };

    j[0].set(0, 0, f(H));
    j[1].set(0, 0, f(j[0].z() + 0.1));
    j[2].set(0, 0, f(j[1].z() + s));
    j[3].set(0, 0, f(j[2].z() + s));
    j[4].set(0, 0, f(j[3].z() + s));
    j[5].set(0, 0, f(j[4].z() + s));
    j[6].set(0, 0, f(static_cast<double>(j[5].z()) + L[1]));
    j[7].set(0, 0, f(static_cast<double>(j[6].z()) + L[0]));
    // Left arm, then its mirror.
    j[8].set(0.03f, 0, f(j[5].z() - static_cast<double>(0.03f)));
    // The 0.03 of j[8] cancels out, leaving j[9] at half of L[8] from the midline, 0.1575 by
    // default.
    j[9].set(f(j[8].x() + 0.5 * L[8] - static_cast<double>(0.03f)), 0, j[8].z());
    j[10].set(f(static_cast<double>(j[9].x()) + L[9]), 0, j[8].z());
    j[11].set(f(static_cast<double>(j[10].x()) + L[10]), 0, j[8].z());
    for (int k = 12; k <= 15; ++k)
        j[k].set(-j[k - 4].x(), j[k - 4].y(), j[k - 4].z());
    // Left leg, then its mirror.
    const float hx = f(0.5 * L[3]);
    j[16].set(hx, 0, f(H));
    j[17].set(hx, 0, f(static_cast<double>(L[6]) + L[5]));
    j[18].set(hx, 0, L[6]);
    j[19].set(hx, f(-0.75 * L[7]), 0);
    j[20].set(hx, -L[7], 0);
    for (int k = 21; k <= 25; ++k)
        j[k].set(-j[k - 5].x(), j[k - 5].y(), j[k - 5].z());
    // Left hand: finger bases around the wrist, then the phalanges along +x.
    const osg::Vec3f w = j[11];
    auto base = [&](int k, double dx, double dy) {
        j[k].set(f(w.x() + dx), f(w.y() + dy), w.z());
    };
    base(26, 0.02, -0.02);
    // Taking the squared sideways offset (0.02 here, 0.04 for joint 42) out under the root keeps
    // the base at distance M from the wrist.
    base(30, std::sqrt(M * M - 0.0004), -0.02);
    base(34, M, 0.0);
    base(38, std::sqrt(M * M - 0.0004), 0.02);
    base(42, std::sqrt(M * M - 0.0016), 0.04);
    auto along = [&](int k, double dx) { j[k].set(f(j[k - 1].x() + dx), j[k - 1].y(), j[k - 1].z()); };
    for (int b : {26, 30, 34, 38}) {
        along(b + 1, 0.5 * P);
        along(b + 2, 0.3 * P);
        along(b + 3, 0.2 * P);
    }
    along(43, 0.35 * P);
    along(44, 0.21 * P);
    along(45, 0.14 * P);
    for (int k = 46; k <= 65; ++k)
        j[k].set(-j[k - 20].x(), j[k - 20].y(), j[k - 20].z());
}

void initDefaultJointPositions(JointPositionTable& out)
{
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    buildJointPositions(lengths, out);
}

void computeBoneLengths(const JointPositionTable& j, BoneLengthList& out)
{
    out.assign(kBoneLengthCount, 0.0f);
    // A short table leaves all zeros, which checkBoneLengths turns down.
    if (static_cast<int>(j.size()) < kRestJointCount)
        return;
    out[0] = dist(j[7], j[6]);
    out[1] = dist(j[6], j[5]);
    out[2] = dist(j[5], j[0]);
    out[3] = 2.0f * dist(j[16], j[0]);
    out[4] = dist(j[16], j[17]);
    out[5] = dist(j[17], j[18]);
    out[6] = j[18].z();
    out[7] = std::fabs(j[20].y());
    // Adds back the 0.03 from midline to j[12] before doubling: (0.1275 + 0.03) * 2 = 0.315 by
    // default.
    out[8] = (dist(j[13], j[12]) + 0.03f) * 2.0f;
    out[9] = dist(j[14], j[13]);
    out[10] = dist(j[15], j[14]);
    out[11] = dist(j[57], j[15]);
}

bool checkBoneLengths(const BoneLengthList& lengths, QString* error)
{
    if (lengths.size() < static_cast<std::size_t>(kBoneLengthCount)) {
        if (error)
            *error = QStringLiteral("fewer than %1 bone lengths").arg(kBoneLengthCount);
        return false;
    }
    for (int i = 0; i < kBoneLengthCount; ++i) {
        const float v = lengths[static_cast<std::size_t>(i)];
        // The sign test alone would let NaN and positive infinity through.
        if (!std::isfinite(v) || v <= 0.0f) {
            if (error)
                *error = QStringLiteral("bone length %1 is not a positive number").arg(i);
            return false;
        }
    }
    // Same M as in buildJointPositions; it must reach the largest sideways offset, 0.04, so the
    // hand entry needs at least about 0.0851.
    const double M = 0.47 * lengths[11];
    if (M * M - 0.0016 < 0.0) {
        if (error)
            *error = QStringLiteral("hand length too short for the finger bases");
        return false;
    }
    return true;
}

bool isValidJointTable(const JointPositionTable& joints)
{
    if (static_cast<int>(joints.size()) != kRestJointCount)
        return false;
    for (const auto& v : joints) {
        if (!v.valid())
            return false;
    }
    return true;
}

void setRestMeasures(BodyPoseSolver& solver, const JointPositionTable& joints)
{
    // A refused table leaves the solver's present measures in place.
    if (!isValidJointTable(joints))
        return;
    // The default skeleton gives 0.1 + 0.1106 = 0.2106 and (0.03, 0, -0.03).
    solver.setRestMeasures(dist(joints[0], joints[2]), toVec3F(joints[8] - joints[5]));
}
