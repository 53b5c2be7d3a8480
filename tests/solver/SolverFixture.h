#pragma once
// Test inputs for the body solver: the 23 segment definitions of the default body, built from
// the default bone lengths the way the actor builds them from its rest joint table.

#include "solver/BodyPoseSolver.h"
#include "solver/SolverVector.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace solvertest {

inline const std::array<std::string, 23> kNames = {
    "pelvis", "L5", "L3", "T12", "T8", "neck", "head", "rightshoulder", "rightupperarm", "rightforearm",
    "righthand", "leftshoulder", "leftupperarm", "leftforearm", "lefthand", "rightupperleg",
    "rightlowerleg", "rightfoot", "righttoe", "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"};

struct Body {
    std::array<Vec3F, 66> joints{};
    std::vector<SegmentDefinition> defs;
    float lowerSpineLength = 0.0f;
    Vec3F shoulderOffset{};
};

inline Body defaultBody()
{
    const float L[12] = {0.1963f, 0.0956f, 0.5424f, 0.19f, 0.4434f, 0.3674f,
                         0.105f, 0.2499f, 0.315f, 0.3132f, 0.2266f, 0.185f};
    Body b;
    auto &j = b.joints;
    const float H = L[6] + L[5] + L[4];
    const double s = (L[2] - 0.1) * 0.25;
    const double M = 0.47 * L[11];
    j[0] = {0, 0, H};
    j[1] = {0, 0, static_cast<float>(j[0][2] + 0.1)};
    for (int k = 2; k <= 5; ++k)
        j[k] = {0, 0, static_cast<float>(j[k - 1][2] + s)};
    j[6] = {0, 0, j[5][2] + L[1]};
    j[7] = {0, 0, j[6][2] + L[0]};
    j[8] = {0.03f, 0, static_cast<float>(j[5][2] - 0.03f)};
    j[9] = {static_cast<float>(j[8][0] + 0.5 * L[8] - 0.03f), 0, j[8][2]};
    j[10] = {j[9][0] + L[9], 0, j[8][2]};
    j[11] = {j[10][0] + L[10], 0, j[8][2]};
    for (int k = 12; k <= 15; ++k)
        j[k] = {-j[k - 4][0], j[k - 4][1], j[k - 4][2]};
    j[16] = {0.5f * L[3], 0, H};
    j[17] = {0.5f * L[3], 0, L[6] + L[5]};
    j[18] = {0.5f * L[3], 0, L[6]};
    j[19] = {0.5f * L[3], -0.75f * L[7], 0};
    j[20] = {0.5f * L[3], -L[7], 0};
    for (int k = 21; k <= 25; ++k)
        j[k] = {-j[k - 5][0], j[k - 5][1], j[k - 5][2]};
    j[34] = {static_cast<float>(j[11][0] + M), j[11][1], j[11][2]};
    j[54] = {-j[34][0], j[34][1], j[34][2]};

    const int from[23] = {0, 1, 2, 3, 4, 5, 6, 5, 13, 14, 15, 5, 9, 10, 11, 21, 22, 23, 24, 16, 17, 18, 19};
    const int to[23] = {21, 2, 3, 4, 5, 6, 7, 13, 14, 15, 54, 9, 10, 11, 34, 22, 23, 24, 25, 17, 18, 19, 20};
    for (int i = 0; i < 23; ++i) {
        SegmentDefinition d;
        d.name = kNames[static_cast<size_t>(i)];
        d.offset = solvervec::sub(j[static_cast<size_t>(to[i])], j[static_cast<size_t>(from[i])]);
        d.length = i == 0 ? solvervec::norm(solvervec::sub(j[21], j[16])) : solvervec::norm(d.offset);
        b.defs.push_back(d);
    }
    b.lowerSpineLength = solvervec::norm(solvervec::sub(j[0], j[2]));
    b.shoulderOffset = solvervec::sub(j[8], j[5]);
    return b;
}

inline void configure(BodyPoseSolver &solver, const Body &b)
{
    solver.lowerSpineLength = b.lowerSpineLength;
    solver.shoulderOffset = b.shoulderOffset;
}

// Gives segment i the orientation q, with its sensor at rest (gravity in the accelerations).
inline void setOrientation(SegmentDefinition &d, const QuatWXYZ &q)
{
    d.orientation = q;
    d.rawOrientation = q;
    d.accel = solvervec::rotateInverse(q, {0.0f, 0.0f, 1.0f});
}

inline void setAll(std::vector<SegmentDefinition> &defs, const QuatWXYZ &q)
{
    for (auto &d : defs)
        setOrientation(d, q);
}

inline float quatDistance(const QuatWXYZ &a, const QuatWXYZ &b)
{
    float d = 0.0f;
    for (int k = 0; k < 4; ++k)
        d = std::max(d, std::fabs(a[static_cast<size_t>(k)] - b[static_cast<size_t>(k)]));
    return d;
}

// A solver on the default body standing in the reference pose after its reset frame.
struct Standing {
    Body body = defaultBody();
    BodyPoseSolver solver;
    std::vector<SegmentDefinition> in;
    std::vector<boneOutput> out;
    Standing()
    {
        configure(solver, body);
        in = body.defs;
        setAll(in, kIdentityQuat);
        solver.calculate(in, out);
    }
};

// Lowest foot point of an output frame: the toe joints and the heel and sole points of both feet
// (tracking frame; the toe records' positions carry the origin offset, zero in these tests).
inline float lowestFootPoint(const std::vector<boneOutput> &out)
{
    float m = std::min(out[Seg::LeftToe].position[2], out[Seg::RightToe].position[2]);
    // Points 12 to 23: the five sole points and the heel of the left, then of the right foot.
    for (size_t k = 12; k < 24; ++k)
        m = std::min(m, out[Seg::Pelvis].footPoints[k][2]);
    return m;
}

} // namespace solvertest
