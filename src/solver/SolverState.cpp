// The solver's state as a float vector and a bool vector, as takes carry it, in the nine stored
// layouts (1 to 5, 7 to 10). One visitor walks the members in layout order for the three jobs:
// writing, checking a block's shape without touching the solver, and reading a checked block.
#include "solver/BodyPoseSolver.h"

#include <cmath>
#include <cstdio>

namespace {

// Size of one limb group in the floats. The limb loop in visitSolverState stores seven values for
// a limb whose flag is set, and layoutForFloatCount steps by this number, so the two must change
// together.
constexpr size_t kLimbGroupFloats = 7;

// Turns a stored float back into an int. Casting NaN or a value outside the int range is
// undefined, so such values become 0 first; the bound 2.0e9 lies just below the int maximum of
// 2147483647. For example 3.0e9 gives 0 and -1.7 gives -1.
int storedInt(float v)
{
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        return 0;
    return static_cast<int>(v);  // truncation toward zero
}

bool knownLayout(int v) { return (v >= 1 && v <= 5) || (v >= 7 && v <= 10); }

// Appends to the two vectors and clears neither, so a block starts wherever the caller's vectors
// end. The method names and signatures must match those of Checker and Reader, because the visitor
// templates call all three the same way.
struct Writer {
    std::vector<float> &floats;
    std::vector<bool> &bools;
    static constexpr bool reads = false;   // takes values from the block
    static constexpr bool assigns = false; // changes the solver
    void lead(bool &v) { bools.push_back(v); }
    void f(float &v) { floats.push_back(v); }
    // A float holds whole numbers exactly only up to 16777216 in size; a larger int may come back
    // rounded.
    void i(int &v) { floats.push_back(static_cast<float>(v)); }
    void flag(bool &v) { floats.push_back(v ? 1.0f : 0.0f); }
    void byte(uint8_t &v) { floats.push_back(static_cast<float>(v)); }
    void v(Vec3F &x) { floats.insert(floats.end(), x.begin(), x.end()); }
    void q(QuatWXYZ &x) { floats.insert(floats.end(), x.begin(), x.end()); }
    // Stores all x, then all y, then all z, so component c of point k lands at offset c * n + k.
    // With five points, y of point 2 is at 1 * 5 + 2 = 7.
    void componentMajor(Vec3F *x, int n)
    {
        for (size_t c = 0; c < 3; ++c)
            for (int k = 0; k < n; ++k)
                floats.push_back(x[k][c]);
    }
    void b(bool &v) { bools.push_back(v); }
    // Filters store themselves and may add to both vectors, so the amounts Checker counts for them
    // have to agree with what they write here.
    void bank(PointFilterBank &bank) { bank.saveState(floats, bools); }
    void kf14(KalmanFilter14 &k) { k.saveState(floats); }
    void kf34(KalmanFilter34 &k, bool formB)
    {
        if (formB)
            k.saveStateV8(floats, bools);
        else
            k.saveStateV7(floats);
    }
};

// Walks a block without changing the solver: every step checks that the block still holds it,
// so nothing is ever read past the end. Only the leading bools are taken (the limb flags decide
// which limb groups follow).
struct Checker {
    const std::vector<float> &floats;
    const std::vector<bool> &bools;
    // Cursors into the floats and bools. They move only past values known to be present, so they
    // never exceed the vector sizes.
    size_t fc = 0;
    size_t bc = 0;
    bool ok = true;
    const char *problem = nullptr;
    static constexpr bool reads = true;
    static constexpr bool assigns = false;

    // Keeps the first problem only. Once ok is false the later steps take nothing, so the message
    // names the place where the block first stopped fitting.
    void fail(const char *what)
    {
        if (ok)
            problem = what;
        ok = false;
    }
    void takeFloats(size_t n)
    {
        if (!ok)
            return;
        // Subtracting the cursor from the size cannot wrap, because the cursor never passes the
        // end; it also avoids a sum that could overflow.
        if (floats.size() - fc < n) {
            fail("the floats end inside the layout");
            return;
        }
        fc += n;
    }
    void takeBools(size_t n)
    {
        if (!ok)
            return;
        if (bools.size() - bc < n) {
            fail("the bools end inside the layout");
            return;
        }
        bc += n;
    }
    // Writes the flag into the caller's variable, so it must be given a local copy and not a
    // solver member, or the check would change the solver. When the bools have run out, v keeps
    // its old value and takeBools records the failure.
    void lead(bool &v)
    {
        if (ok && bc < bools.size())
            v = bools[bc];
        takeBools(1);
    }
    void f(float &) { takeFloats(1); }
    void i(int &) { takeFloats(1); }
    void flag(bool &) { takeFloats(1); }
    void byte(uint8_t &) { takeFloats(1); }
    void v(Vec3F &) { takeFloats(3); }
    void q(QuatWXYZ &) { takeFloats(4); }
    void componentMajor(Vec3F *, int n) { takeFloats(3 * static_cast<size_t>(n)); }
    void b(bool &) { takeBools(1); }
    void bank(PointFilterBank &)
    {
        takeFloats(PointFilterBank::kStoredFloats);
        takeBools(PointFilterBank::kStoredBools);
    }
    void kf14(KalmanFilter14 &)
    {
        if (!ok)
            return;
        // These records vary in length, so the filter works out the size from the list counts
        // stored at the cursor. Zero means the record does not fit; any other result is added
        // without a further bounds check.
        const size_t n = KalmanFilter14::storedFloats(floats, fc);
        if (n == 0)
            fail("a filter record's list counts do not fit the floats");
        else
            fc += n;
    }
    void kf34(KalmanFilter34 &, bool formB)
    {
        // The V8 form has its own float count and one bool more than V7, which is part of what
        // tells layouts 7 and 8 apart.
        takeFloats(formB ? KalmanFilter34::kStoredFloatsV8 : KalmanFilter34::kStoredFloatsV7);
        if (formB)
            takeBools(1);
    }
};

// Reads a block that the checker has passed for the same layout.
struct Reader {
    const std::vector<float> &floats;
    const std::vector<bool> &bools;
    // Cursors without bounds checks. They stay in range because Checker has walked the same
    // vectors with the same version, and both take the same number of values at each step.
    size_t fc = 0;
    size_t bc = 0;
    static constexpr bool reads = true;
    static constexpr bool assigns = true;
    void lead(bool &v) { v = bools[bc++]; }
    void f(float &v) { v = floats[fc++]; }
    void i(int &v) { v = storedInt(floats[fc++]); }
    // The value is truncated before the test, so a stored 0.5 reads as false and 1.0 as true.
    void flag(bool &v) { v = storedInt(floats[fc++]) != 0; }
    // Any value that does not truncate to zero becomes 1, so the member ends up as 0 or 1 whatever
    // number the block holds.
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
        for (size_t c = 0; c < 3; ++c)
            for (int k = 0; k < n; ++k)
                x[k][c] = floats[fc++];
    }
    void b(bool &v) { v = bools[bc++]; }
    // The cursors are handed over and not advanced here, so the filter has to move them by exactly
    // what Checker counted; otherwise everything after it is read from the wrong place.
    void bank(PointFilterBank &bank) { bank.loadState(floats, fc, bools, bc); }
    void kf14(KalmanFilter14 &k) { k.loadState(floats, fc); }
    void kf34(KalmanFilter34 &k, bool formB)
    {
        if (formB)
            k.loadStateV8(floats, fc, bools, bc);
        else
            k.loadStateV7(floats, fc);
    }
};

// Foot anchors, contact flags and kinds, toe and heel anchors, supports and world heels: the
// opening of every contact part.
template <class IO>
void visitFootContacts(BodyPoseSolver &s, IO &io)
{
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
}

// The vertical trend of each foot with its history and bands.
template <class IO>
void visitVerticalTrend(BodyPoseSolver &s, IO &io)
{
    io.i(s.verticalTrend[0]);
    io.i(s.verticalTrend[1]);
    for (int f = 0; f < 2; ++f)
        for (float &h : s.verticalHistory[f])
            io.f(h);
    for (float &v : s.trendLowBand)
        io.f(v);
    for (float &v : s.trendHighBand)
        io.f(v);
}

// The contact part of layouts 2 to 5: anchors, flags, kinds, origins, states, filtered toe tips
// and the two auxiliary points, ring cursors and rings; layouts 4 and 5 add the sole anchors and
// the filtered sole points, left five then right five, each half component-major.
template <class IO>
void visitContactPartV2(BodyPoseSolver &s, IO &io, bool withSoles)
{
    // The order of the calls is the stored order. Compared with visitContactPartV10, the auxiliary
    // points sit between the foot contacts and the vertical trend, and no hand values follow.
    visitFootContacts(s, io);
    for (int f = 0; f < 2; ++f)
        io.v(s.filteredAuxPoints[f]);
    visitVerticalTrend(s, io);
    if (withSoles) {
        io.componentMajor(s.soleAnchor[0], 5);
        io.componentMajor(s.soleAnchor[1], 5);
        // Each foot is a component-major block of its own here: 15 floats for the left, then 15
        // for the right. The first x of the right foot is thus at offset 15.
        io.componentMajor(s.soleWorld[0], 5);
        io.componentMajor(s.soleWorld[1], 5);
    }
}

// The contact part of layouts 7 to 10 (indexes 781 to 934 of layout 10).
template <class IO>
void visitContactPartV10(BodyPoseSolver &s, IO &io)
{
    visitFootContacts(s, io);
    visitVerticalTrend(s, io);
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
        // Here the ten sole points form one component-major block, all ten x first, so the first x
        // of the right foot is at offset 5 and not 15. The solver keeps the points per foot, hence
        // the joined copy: filled before the call for Writer, copied back after it for Reader.
        Vec3F ten[10];
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 5; ++k)
                ten[f * 5 + k] = s.soleWorld[f][k];
        io.componentMajor(ten, 10);
        // Only Reader has new values in the copy. Writer and Checker skip this so that saving and
        // checking leave the solver alone.
        if (IO::assigns)
            for (int f = 0; f < 2; ++f)
                for (int k = 0; k < 5; ++k)
                    s.soleWorld[f][k] = ten[f * 5 + k];
    }
    io.v(s.segments[Seg::LeftToe].worldPosition);
    io.v(s.segments[Seg::RightToe].worldPosition);
}

} // namespace

// Walks the layout `version` (1 to 5, 7 to 10; 5 has the shape of 4). See the index table in the
// header for layout 10 and for how the older layouts differ.
template <class IO>
void visitSolverState(BodyPoseSolver &s, IO &io, int version)
{
    // Leading bools first: the limb flags decide which limb groups the floats hold.
    bool lead[8] = {s.resetRequested, s.boneLengthUpdateRequested, s.limbCalibrated[0], s.limbCalibrated[1],
                    s.limbCalibrated[2], s.limbCalibrated[3], s.backToOriginRequested, s.captureMode != 0};
    for (bool &b : lead)
        io.lead(b);
    // Reader has filled the local flags from the block by now. Captured modes other than 0 were
    // stored as true, so captureMode comes back as 1 for them.
    if (IO::assigns) {
        s.resetRequested = lead[0];
        s.boneLengthUpdateRequested = lead[1];
        for (int k = 0; k < 4; ++k)
            s.limbCalibrated[k] = lead[2 + k];
        s.backToOriginRequested = lead[6];
        s.captureMode = lead[7] ? 1 : 0;
    }

    // Head.
    for (SegmentState &seg : s.segments) {
        // Six vectors make 18 floats per segment. The 454 floats of layout 1 without limb groups
        // are 23 segments, 414 floats, plus the 40 fixed floats of the rest of the head.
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
        // The test uses the local flags and not s.limbCalibrated, because Checker must follow the
        // block's flags while the solver still holds its own. A limb without a group keeps its
        // present calibration values when a block is read.
        if (!lead[2 + k])
            continue;
        float *c = s.limbCalibration[static_cast<size_t>(k)].values;
        // The second and third stored floats are swapped against the array: the second goes with
        // values[2] and the third with values[1]. The same list serves writing and reading, so the
        // swap undoes itself.
        for (int index : {0, 2, 1, 3, 4, 5, 6})
            io.f(c[index]);
    }
    io.f(s.backToOriginReference[0]);
    io.f(s.backToOriginReference[1]);
    io.v(s.inPlaceReference);
    // Layouts before 8 do not hold this vector, and reading one of them leaves the solver's
    // current value in place.
    if (version >= 8)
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
    // Layout 1 is the head alone, with the eight leading bools. Reading it leaves the filters,
    // contacts and tail members as they were.
    if (version == 1)
        return;

    // Filter part and contact part.
    if (version <= 5) {
        // The filter families live in separate members, so reading a layout fills only the family
        // it stores. These records have variable length, which is why the float totals of layouts
        // 2 to 5 are not fixed.
        for (KalmanFilter14 &k : s.storedFilters14)
            io.kf14(k);
        visitContactPartV2(s, io, version >= 4);
    } else if (version <= 8) {
        for (KalmanFilter34 &k : s.storedFilters34)
            io.kf34(k, version == 8);
        visitContactPartV10(s, io);
    } else {
        for (PointFilterBank &bank : s.pointFilters)
            io.bank(bank);
        visitContactPartV10(s, io);
    }

    // Tail.
    io.q(s.lastInverseMounting);
    // Twelve trail floats and six velocity floats make the 18 by which layout 3 (1284) exceeds
    // layout 2 (1266).
    if (version >= 3) {
        for (int f = 0; f < 2; ++f)
            for (int a = 0; a < 3; ++a) {
                io.f(s.footTrail[f][a][0]);
                io.f(s.footTrail[f][a][1]);
            }
        for (int f = 0; f < 2; ++f)
            io.v(s.footFallVelocity[f]);
    }
    // These 30 floats and the 60 of the sole part in visitContactPartV2 make the 90 between layout
    // 3 (1284) and layout 4 (1374).
    if (version >= 4) {
        io.componentMajor(s.soleBody[0], 5);
        io.componentMajor(s.soleBody[1], 5);
    }
    // Last among the floats, and the sole difference between layouts 9 and 10: 1010 - 987 = 23
    // values.
    if (version == 10)
        for (float &v : s.sensorPlacement)
            io.f(v);
    // These two bools come after any the filters stored. Layouts 1 to 5 therefore have 8 bools and
    // layout 7 has 10, while 8 to 10 add those of their filters.
    if (version >= 7) {
        io.b(s.contactMarks[0]);
        io.b(s.contactMarks[1]);
    }
}

// Gives a first guess from the float count alone, or 0 when no row matches. It does not see the
// limb flags, so fitsLayout still has to confirm the shape.
int BodyPoseSolver::layoutForFloatCount(size_t n)
{
    switch (n) {
    // Layouts 1 to 5 match on one exact count. A layout 1 block with one limb group has 461
    // floats, gets 0 here and is found by the trial loop in loadBasicData.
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
    // Base counts without limb groups; up to four groups of seven may be added. 994 is 987 + 7, so
    // layout 9 with one group. 1010 is 23 above 987, no multiple of 7, so it falls through to
    // layout 10.
    const Range ranges[] = {{4272, 7}, {5043, 8}, {987, 9}, {1010, 10}};
    for (const Range &r : ranges)
        if (n >= r.base && n <= r.base + 4 * kLimbGroupFloats && (n - r.base) % kLimbGroupFloats == 0)
            return r.version;
    return 0;
}

// Takes no lock; the public save methods hold it around the call. An unknown version adds nothing
// to the vectors.
void BodyPoseSolver::saveLayout(int version, std::vector<float> &floats, std::vector<bool> &bools)
{
    if (!knownLayout(version))
        return;
    Writer w{floats, bools};
    visitSolverState(*this, w, version);
}

// Changes nothing in the solver and takes no lock. The block must be used up exactly, in floats
// and in bools. The reason goes to why, which may be null, and why is left untouched on success.
bool BodyPoseSolver::fitsLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools,
                                std::string *why)
{
    if (!knownLayout(version)) {
        if (why)
            *why = "no such layout";
        return false;
    }
    Checker c{floats, bools};
    visitSolverState(*this, c, version);
    // Surplus values are refused as well as missing ones, because a longer layout can begin just
    // like a shorter one.
    if (c.ok && c.fc != floats.size())
        c.fail("the floats go on past the layout's end");
    if (c.ok && c.bc != bools.size())
        c.fail("the bool count is not the layout's");
    // Layouts 4 and 5 share one shape; the float count tells them apart.
    if (c.ok && (version == 4 || version == 5) && (floats.size() == 25915) != (version == 5))
        c.fail("layouts 4 and 5 are told apart by the float count 25915");
    if (!c.ok && why)
        *why = c.problem;
    return c.ok;
}

// Call only after fitsLayout has accepted the same version and vectors, with the lock still held;
// nothing here checks bounds.
void BodyPoseSolver::readLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools)
{
    Reader r{floats, bools};
    visitSolverState(*this, r, version);
}

// Loads as one given layout without trying others. The check runs in full before the first
// assignment, so a refused block changes only the error text. layoutVersion stays as it is, unlike
// in loadBasicData.
bool BodyPoseSolver::loadLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    std::string why;
    if (!fitsLayout(version, floats, bools, &why)) {
        m_loadError = "solver state does not fit layout " + std::to_string(version) + ": " + why;
        return false;
    }
    readLayout(version, floats, bools);
    m_loadError.clear();
    return true;
}

void BodyPoseSolver::saveBasicData(std::vector<float> &floats, std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    saveLayout(layoutVersion, floats, bools);
}

void BodyPoseSolver::saveBasicDataLatest(std::vector<float> &floats, std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    saveLayout(10, floats, bools);
}

bool BodyPoseSolver::loadBasicData(const std::vector<float> &floats, const std::vector<bool> &bools)
{
    Lock lock(m_mutex);
    // Comes before the shape search, so a NaN or infinity is refused with its index and no member
    // is altered.
    for (size_t k = 0; k < floats.size(); ++k) {
        if (!std::isfinite(floats[k])) {
            m_loadError = "solver state refused: float " + std::to_string(k) + " is not a finite number";
            std::fprintf(stderr, "%s\r\n", m_loadError.c_str());
            return false;
        }
    }
    // The float count names the layout; when the block does not have that layout's shape (another
    // layout shares the count, or the lists of the stored filters hold other totals) every other
    // layout is tried. At most one shape fits a block: the shapes differ in their bool counts or,
    // for layouts 2 to 5, in where the list totals put the end.
    const int named = layoutForFloatCount(floats.size());
    std::string why = "the float count is in no row of the layout table and no layout has its shape";
    int found = 0;
    // The guess goes first, then the layout in use, then the rest. A guess of 0 is skipped by
    // knownLayout, and a repeated candidate merely fails again.
    for (int candidate : {named, layoutVersion, 10, 9, 8, 7, 4, 5, 3, 2, 1}) {
        if (!knownLayout(candidate))
            continue;
        std::string reason;
        if (fitsLayout(candidate, floats, bools, &reason)) {
            found = candidate;
            break;
        }
        // The reason is kept only for the layout the float count pointed to; the failures of the
        // other trials would tell the caller little.
        if (candidate == named)
            why = "layout " + std::to_string(named) + ": " + reason;
    }
    if (found == 0) {
        m_loadError = "solver state of " + std::to_string(floats.size()) + " floats and " +
                      std::to_string(bools.size()) + " bools refused (" + why + ")";
        std::fprintf(stderr, "%s\r\n", m_loadError.c_str());
        return false;
    }
    // Remembered so that the next saveBasicData writes the same layout that was loaded.
    layoutVersion = found;
    readLayout(found, floats, bools);
    m_loadError.clear();
    return true;
}

// Returns a copy made under the lock, so a later load cannot change the text the caller holds. It
// is empty after a successful load.
std::string BodyPoseSolver::loadError() const
{
    Lock lock(m_mutex);
    return m_loadError;
}

// The numbered methods write a fixed layout whatever layoutVersion says, and do not change it.
void BodyPoseSolver::saveBasicDataV1(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(1, f, b); }
void BodyPoseSolver::saveBasicDataV2(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(2, f, b); }
void BodyPoseSolver::saveBasicDataV3(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(3, f, b); }
void BodyPoseSolver::saveBasicDataV4(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(4, f, b); }
void BodyPoseSolver::saveBasicDataV5(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(5, f, b); }
void BodyPoseSolver::saveBasicDataV7(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(7, f, b); }
void BodyPoseSolver::saveBasicDataV8(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(8, f, b); }
void BodyPoseSolver::saveBasicDataV9(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(9, f, b); }
void BodyPoseSolver::saveBasicDataV10(std::vector<float> &f, std::vector<bool> &b) { Lock l(m_mutex); saveLayout(10, f, b); }

// The numbered loads accept their own layout only and report a mismatch through the return value
// and loadError, without printing it.
bool BodyPoseSolver::loadBasicDataV1(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(1, f, b); }
bool BodyPoseSolver::loadBasicDataV2(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(2, f, b); }
bool BodyPoseSolver::loadBasicDataV3(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(3, f, b); }
bool BodyPoseSolver::loadBasicDataV4(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(4, f, b); }
bool BodyPoseSolver::loadBasicDataV5(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(5, f, b); }
bool BodyPoseSolver::loadBasicDataV7(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(7, f, b); }
bool BodyPoseSolver::loadBasicDataV8(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(8, f, b); }
bool BodyPoseSolver::loadBasicDataV9(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(9, f, b); }
bool BodyPoseSolver::loadBasicDataV10(const std::vector<float> &f, const std::vector<bool> &b) { return loadLayout(10, f, b); }
