#include "plots/core/ReplayFill.h"

#include "core/QuatConvert.h"
#include "plots/core/LiveSamples.h"
#include "plots/core/PlotLayouts.h"
#include "plots/core/PlotRequests.h"

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlotFill, "kino.plots.fill", QtWarningMsg)

namespace {

// (a, b, c, d) per joint: first vector P[a] - P[b], second P[d] - P[c] (end joints: see below).
constexpr int kJointAngleVectors[22][4] = {
    {0, 1, 1, 2},   {1, 2, 2, 3},    {2, 3, 3, 4},    {3, 4, 4, 5},    {4, 5, 5, 6},
    {5, 6, 6, 0},   {4, 7, 7, 8},    {7, 8, 8, 9},    {8, 9, 9, 10},   {9, 10, 10, 0},
    {4, 11, 11, 12}, {11, 12, 12, 13}, {12, 13, 13, 14}, {13, 14, 14, 0}, {0, 1, 15, 16},
    {15, 16, 16, 17}, {16, 17, 17, 18}, {17, 18, 18, 0}, {0, 1, 19, 20}, {19, 20, 20, 21},
    {20, 21, 21, 22}, {21, 22, 22, 0}};

bool has(const std::vector<float>& m, std::size_t count) { return m.size() >= count; }

// Quaternion k of a member holding (w, x, y, z) groups; false when it is short.
bool quatAt(const std::vector<float>& m, int k, float q[4])
{
    if (k < 0 || !has(m, std::size_t(4 * k + 4)))
        return false;
    std::copy_n(m.begin() + 4 * k, 4, q);
    return true;
}

float mod3(const double v[3])
{
    const float a = float(v[0]), b = float(v[1]), c = float(v[2]);
    return std::sqrt(a * a + b * b + c * c);
}

}  // namespace

bool replayFillUsesRecomputed(int plotType)
{
    return plotType >= 46 && plotType <= 55 && plotType != 54;
}

bool replayJointAngle(const KeyFrameData& frame, int joint, float& angle)
{
    if (joint < 0 || joint >= 22)
        return false;
    const int* v = kJointAngleVectors[joint];
    const std::vector<float>& p = frame.member4;
    const auto pos = [&p](int s, float out[3]) {
        if (!has(p, std::size_t(3 * s + 3)))
            return false;
        std::copy_n(p.begin() + 3 * s, 3, out);
        return true;
    };
    float pa[3], pb[3], pc[3], pd[3];
    if (!pos(v[0], pa) || !pos(v[1], pb) || !pos(v[2], pc))
        return false;
    const float u[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    float w[3];
    if (joint == 5 || joint == 9 || joint == 13 || joint == 17 || joint == 21) {
        float offset[3] = {0, 0, 0};
        switch (joint) {
        case 5: offset[2] = 0.1f; break;
        case 9: offset[0] = -0.1f; break;
        case 13: offset[0] = 0.1f; break;
        default: offset[1] = -0.1f; break;
        }
        float q[4];
        if (!quatAt(frame.member2, v[2], q))
            return false;
        float e[3];
        rotateAndTranslate(q, pc, offset, e);
        for (int k = 0; k < 3; ++k)
            w[k] = e[k] - pc[k];
    } else {
        if (!pos(v[3], pd))
            return false;
        for (int k = 0; k < 3; ++k)
            w[k] = pd[k] - pc[k];
    }
    angle = vectorAngleDegrees(u, w);
    return true;
}

namespace {

// What one replay series reads of each frame, and the values it keeps between frames (a frame
// sets only the graphs of its series).
struct SeriesReader {
    const ReplayFillInput& in;
    int item;  // sensor, tracker, segment or joint index (tracker 0xFF read as 0)
    int side;  // foot series: 0 left (item 13), 1 right (item 16)
    double v[6] = {};

    // Euler angles of (w, x, y, z) in the request's order, and their modulus.
    void euler(const float q[4])
    {
        const osg::Vec3f e = QuatConvert::quatToEuler(osg::Quat(q[1], q[2], q[3], q[0]), unsigned(in.axisOrder));
        v[0] = e.x(); v[1] = e.y(); v[2] = e.z();
        v[3] = mod3(v);
    }
    bool copy3(const std::vector<float>& m, std::size_t at, bool withMod)
    {
        if (!has(m, at + 3))
            return false;
        for (int k = 0; k < 3; ++k)
            v[k] = m[at + k];
        if (withMod)
            v[3] = mod3(v);
        return true;
    }
    // Foot condition and phase of the reader's side into v[at], v[at + 1].
    bool footState(const KeyFrameData& f, int at)
    {
        if (!(f.member8.size() > std::size_t(side) && f.member9.size() > std::size_t(side)))
            return false;
        v[at] = f.member8[side];
        v[at + 1] = f.member9[side];
        return true;
    }
};

// Foot phase series (31 to 35): condition and phase, velocity, distance, and the two combined.
bool readFoot(SeriesReader& r, const KeyFrameData& f)
{
    const int type = r.in.plotType;
    if (type == 31)
        return r.footState(f, 0);
    const std::vector<float>& m = (type == 32 || type == 34) ? f.member10 : f.member11;
    bool ok = r.copy3(m, std::size_t(3 * r.side), true);
    if (ok && type >= 34)
        ok = r.footState(f, 4);
    return ok;
}

// Sensor series (38 to 43: acceleration, linear acceleration, angular rate, magnetic field,
// orientation) and tracker series (44 orientation, 45 position).
bool readSensor(SeriesReader& r, const KeyFrameData& f, int frameNumber)
{
    const int i = r.item;
    float q[4];
    switch (r.in.plotType) {
    case 38: return r.copy3(f.member16, std::size_t(3 * i), true);
    case 39: return r.copy3(f.member17, std::size_t(3 * i), true);
    case 41: return r.copy3(f.member18, std::size_t(3 * i), true);
    case 40: {
        const bool ok = r.copy3(f.member19, std::size_t(3 * i), false);
        if (ok)
            qCDebug(lcPlotFill, "[%d][%f]%f %f %f", frameNumber, f.time, r.v[0], r.v[1], r.v[2]);
        return ok;
    }
    case 42: {
        const bool ok = quatAt(f.member14, i, q);
        if (ok) for (int k = 0; k < 4; ++k) r.v[k] = q[k];
        return ok;
    }
    case 43: {
        const bool ok = quatAt(f.member14, i, q);
        if (ok) r.euler(q);
        return ok;
    }
    case 44: {
        const bool ok = has(f.member29, std::size_t(7 * i + 7));
        if (ok) { std::copy_n(f.member29.begin() + 7 * i + 3, 4, q); r.euler(q); }
        return ok;
    }
    case 45: return r.copy3(f.member29, std::size_t(7 * i), true) && has(f.member29, std::size_t(7 * i + 7));
    default: return false;
    }
}

// Rotation series: segments and finger bones (46 to 48), joints and finger joints (49 to 51), the
// back relative to the pelvis (55).
bool readRotation(SeriesReader& r, const KeyFrameData& f)
{
    const int i = r.item;
    const ReplayFillInput& in = r.in;
    float q[4];
    bool ok = false;
    switch (in.plotType) {
    case 46:
        if (i == 14 && in.leftGlove) ok = quatAt(f.member30, 0, q);
        else if (i == 10 && in.rightGlove) ok = quatAt(f.member30, 16, q);
        else ok = quatAt(f.member2, i, q);
        break;
    case 47: ok = quatAt(f.member31, 1 + i, q); break;
    case 48: ok = quatAt(f.member31, 17 + i, q); break;
    case 50: ok = quatAt(f.member30, 1 + i, q); break;
    case 51: ok = quatAt(f.member30, 17 + i, q); break;
    case 49: {
        const JointSegments js = jointSegments(i);
        float parent[4], child[4];
        ok = quatAt(f.member2, js.parent, parent);
        if (ok) {
            if (i == 13 && in.leftGlove) ok = quatAt(f.member30, 0, child);
            else if (i == 9 && in.rightGlove) ok = quatAt(f.member30, 16, child);
            else ok = quatAt(f.member2, js.child, child);
        }
        if (ok)
            relativeRotation(parent, child, q);
        break;
    }
    case 55: {
        float pelvis[4], back[4];
        ok = quatAt(f.member2, 0, pelvis) && quatAt(f.member2, 3, back);
        if (ok)
            relativeRotation(pelvis, back, q);
        break;
    }
    default: return false;
    }
    if (ok)
        r.euler(q);
    return ok;
}

// One frame's values of the series; false ends the series there.
bool readFrame(SeriesReader& r, const KeyFrameData& f, int frameNumber)
{
    const int type = r.in.plotType;
    if (type >= 31 && type <= 35)
        return readFoot(r, f);
    if (type >= 38 && type <= 45)
        return readSensor(r, f, frameNumber);
    switch (type) {
    case 52: {  // the angle between the two bones at a joint
        float a = 0.0f;
        const bool ok = replayJointAngle(f, r.item, a);
        r.v[0] = a;
        return ok;
    }
    case 53: return r.copy3(f.member4, std::size_t(3 * r.item), false);  // segment position
    case 54: return r.copy3(f.member28, 0, false);                        // centre of mass
    default: return readRotation(r, f);
    }
}

}  // namespace

PlotSeries fillReplaySeries(const ReplayFillInput& in, const std::vector<KeyFrameData>& frames)
{
    PlotSeries out;
    const PlotLayoutSpec* spec = plotLayoutSpec(plotLayoutForType(in.plotType));
    if (!spec || !isReplayPlotType(in.plotType))
        return out;
    const std::size_t graphs = spec->graphs.size();
    out.values.resize(graphs);
    if (!plotItemInRange(in.plotType, in.itemIndex))
        return out;
    // Tracker 0xFF is the actor's bound tracker, the first one recorded.
    const bool tracker = in.plotType == 44 || in.plotType == 45;
    const int i = tracker && in.itemIndex == 0xFF ? 0 : in.itemIndex;
    const int side = i == 13 ? 0 : i == 16 ? 1 : -1;
    const bool footType = in.plotType >= 31 && in.plotType <= 35;
    if (footType && side < 0)
        return out;
    out.keys.reserve(frames.size());
    for (auto& g : out.values)
        g.reserve(frames.size());

    SeriesReader reader{in, i, side};
    int frameNumber = 0;
    for (const KeyFrameData& f : frames) {
        if (!readFrame(reader, f, frameNumber))
            break;
        out.keys.push_back(f.time);
        for (std::size_t g = 0; g < graphs; ++g)
            out.values[g].push_back(reader.v[g]);
        ++frameNumber;
    }
    return out;
}
