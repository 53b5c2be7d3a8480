// The solver's state as a float vector and a bool vector, as takes carry it (layouts 9 and 10).
#include "solver/BodyPoseSolver.h"

#include <cmath>

namespace {

constexpr int kLimbGroupFloats = 7;
constexpr size_t kBoolCount = 61;

int storedInt(float v)
{
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        return 0;
    return static_cast<int>(v);  // truncation toward zero
}

struct Writer {
    std::vector<float> &floats;
    std::vector<bool> &bools;
    static constexpr bool loading = false;
    void f(float &v) { floats.push_back(v); }
    void i(int &v) { floats.push_back(static_cast<float>(v)); }
    void flag(bool &v) { floats.push_back(v ? 1.0f : 0.0f); }
    void byte(uint8_t &v) { floats.push_back(static_cast<float>(v)); }
    void v(Vec3F &x) { floats.insert(floats.end(), x.begin(), x.end()); }
    void q(QuatWXYZ &x) { floats.insert(floats.end(), x.begin(), x.end()); }
    void componentMajor(Vec3F *x, int n)
    {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < n; ++k)
                floats.push_back(x[k][static_cast<size_t>(c)]);
    }
    void b(bool &v) { bools.push_back(v); }
    void bank(PointFilterBank &bank) { bank.saveState(floats, bools); }
};

// Reads in the writer's order. The caller has checked that both sequences hold the whole layout.
struct Reader {
    const std::vector<float> &floats;
    const std::vector<bool> &bools;
    size_t fc = 0;
    size_t bc = 0;
    static constexpr bool loading = true;
    void f(float &v) { v = floats[fc++]; }
    void i(int &v) { v = storedInt(floats[fc++]); }
    void flag(bool &v) { v = storedInt(floats[fc++]) != 0; }
    void byte(uint8_t &v) { v = static_cast<uint8_t>(storedInt(floats[fc++]) != 0 ? 1 : 0); }
    void v(Vec3F &x)
    {
        for (float &c : x)
            c = floats[fc++];
    }
    void q(QuatWXYZ &x)
    {
        for (float &c : x)
            c = floats[fc++];
    }
    void componentMajor(Vec3F *x, int n)
    {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < n; ++k)
                x[k][static_cast<size_t>(c)] = floats[fc++];
    }
    void b(bool &v) { v = bools[bc++]; }
    void bank(PointFilterBank &bank) { bank.loadState(floats, fc, bools, bc); }
};

} // namespace

template <class IO>
void visitSolverState(BodyPoseSolver &s, IO &io, bool withPlacement)
{
    // Leading bools first: the limb flags decide which limb groups the floats hold.
    bool captureOn = s.captureMode != 0;
    io.b(s.resetRequested);
    io.b(s.boneLengthUpdateRequested);
    for (bool &c : s.limbCalibrated)
        io.b(c);
    io.b(s.backToOriginRequested);
    io.b(captureOn);
    if (IO::loading)
        s.captureMode = captureOn ? 1 : 0;

    for (SegmentState &seg : s.segments) {
        io.v(seg.referenceBone);
        io.v(seg.previousFootTrack);
        io.v(seg.previousFootReport);
        io.v(seg.footTrack);
        io.v(seg.previousBodyPosition);
        io.v(seg.bodyPosition);
    }
    for (int f = 0; f < 2; ++f)
        io.v(s.referenceHeel[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.previousHeelBody[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.heelBody[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.toeTipCheck[f]);
    for (int k = 0; k < 4; ++k) {
        if (!s.limbCalibrated[k])
            continue;
        float *c = s.limbCalibration[static_cast<size_t>(k)].values;
        for (int index : {0, 2, 1, 3, 4, 5, 6})
            io.f(c[index]);
    }
    io.f(s.backToOriginReference[0]);
    io.f(s.backToOriginReference[1]);
    io.v(s.inPlaceReference);
    io.v(s.originOffset);
    io.flag(s.leftGrounded);
    io.flag(s.rightGrounded);
    io.i(s.lastCondition[0]);
    io.i(s.lastCondition[1]);
    io.i(s.stepEvent[0]);
    io.i(s.stepEvent[1]);
    io.byte(s.segments[Seg::LeftFoot].contactEnable);
    io.byte(s.segments[Seg::RightFoot].contactEnable);
    io.i(s.footHold[0]);
    io.i(s.footHold[1]);
    io.i(s.sensorLayoutValid);
    for (PointFilterBank &bank : s.pointFilters)
        io.bank(bank);
    for (int f = 0; f < 2; ++f)
        io.v(s.footAnchor[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.contactFootAnchor[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.contactReportOffset[f]);
    for (int &c : s.previousContact)
        io.i(c);
    io.i(s.footContact[0]);
    io.i(s.footContact[1]);
    io.i(s.footContactKind[0]);
    io.i(s.footContactKind[1]);
    io.i(s.footFallback[0]);
    io.i(s.footFallback[1]);
    for (int f = 0; f < 2; ++f)
        io.v(s.toeAnchor[f]);
    for (int f = 0; f < 2; ++f)
        io.v(s.heelAnchor[f]);
    io.i(s.footSupport[0]);
    io.i(s.footSupport[1]);
    for (int f = 0; f < 2; ++f)
        io.v(s.heelWorld[f]);
    io.i(s.verticalTrend[0]);
    io.i(s.verticalTrend[1]);
    for (int f = 0; f < 2; ++f)
        for (float &h : s.verticalHistory[f])
            io.f(h);
    for (float &v : s.trendLowBand)
        io.f(v);
    for (float &v : s.trendHighBand)
        io.f(v);
    io.componentMajor(s.soleAnchor[0], 5);
    io.componentMajor(s.soleAnchor[1], 5);
    for (int h = 0; h < 2; ++h)
        io.v(s.handAnchor[h]);
    for (int h = 0; h < 2; ++h)
        io.v(s.spareHandAnchor[h]);
    io.i(s.handContact[0]);
    io.i(s.handContact[1]);
    io.i(s.handSupport[0]);
    io.i(s.handSupport[1]);
    io.i(s.handAnchorState[0]);
    io.i(s.handAnchorState[1]);
    {
        Vec3F ten[10];
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 5; ++k)
                ten[f * 5 + k] = s.soleWorld[f][k];
        io.componentMajor(ten, 10);
        if (IO::loading)
            for (int f = 0; f < 2; ++f)
                for (int k = 0; k < 5; ++k)
                    s.soleWorld[f][k] = ten[f * 5 + k];
    }
    io.v(s.segments[Seg::LeftToe].worldPosition);
    io.v(s.segments[Seg::RightToe].worldPosition);
    io.q(s.lastInverseMounting);
    for (int f = 0; f < 2; ++f)
        for (int a = 0; a < 3; ++a) {
            io.f(s.footTrail[f][a][0]);
            io.f(s.footTrail[f][a][1]);
        }
    for (int f = 0; f < 2; ++f)
        io.v(s.footFallVelocity[f]);
    io.componentMajor(s.soleBody[0], 5);
    io.componentMajor(s.soleBody[1], 5);
    if (withPlacement)
        for (float &v : s.sensorPlacement)
            io.f(v);
    io.b(s.contactMarks[0]);
    io.b(s.contactMarks[1]);
}

int BodyPoseSolver::layoutForFloatCount(size_t n)
{
    switch (n) {
    case 454: return 1;
    case 1266: return 2;
    case 1284: return 3;
    case 1374: return 4;
    case 25915: return 5;
    default: break;
    }
    struct Range {
        size_t base;
        int version;
    };
    const Range ranges[] = {{4272, 7}, {5043, 8}, {987, 9}, {1010, 10}};
    for (const Range &r : ranges)
        if (n >= r.base && n <= r.base + 4 * kLimbGroupFloats && (n - r.base) % kLimbGroupFloats == 0)
            return r.version;
    return 0;
}

void BodyPoseSolver::saveBasicData(std::vector<float> &floats, std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    if (layoutVersion == 9 || layoutVersion == 10) {
        Writer w{floats, bools};
        visitSolverState(*this, w, layoutVersion == 10);
    }
}

void BodyPoseSolver::saveBasicDataLatest(std::vector<float> &floats, std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    Writer w{floats, bools};
    visitSolverState(*this, w, true);
}

bool BodyPoseSolver::loadBasicData(const std::vector<float> &floats, const std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    const int chosen = layoutForFloatCount(floats.size());
    if (chosen != 0)
        layoutVersion = chosen;
    if (layoutVersion != 9 && layoutVersion != 10)
        return false;  // the older layouts are not read here
    // The state must hold exactly what its own limb flags announce; anything else is refused and
    // the solver keeps its state.
    if (bools.size() < kBoolCount)
        return false;
    size_t limbs = 0;
    for (size_t k = 2; k <= 5; ++k)
        limbs += bools[k] ? 1 : 0;
    const size_t base = layoutVersion == 10 ? 1010 : 987;
    if (floats.size() != base + limbs * kLimbGroupFloats)
        return false;
    Reader r{floats, bools};
    visitSolverState(*this, r, layoutVersion == 10);
    return true;
}
