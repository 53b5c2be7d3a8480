// Foot reports, airborne detection, ground contact and support anchors.
#include "solver/BodyPoseSolver.h"

#include "solver/SolverVector.h"

#include <cmath>

using namespace solvervec;

namespace {
// Turns the feet's sensor reports into displacements in the scene and decides from them, frame by
// frame, whether the body is in the air, which feet and hands touch the ground, and where each
// touching limb is pinned. prepareFootReports has to come first, because the other steps read the
// displacements and the contactEnable flag it writes. updateContacts then runs the detection and
// anchoring steps in a fixed order over shared solver state and saves the result as the previous
// frame's contacts. A foot's candidate points are numbered alike everywhere: 0 toe, 1 heel, 2 to 6
// sole.
constexpr int kToe[2] = {Seg::LeftToe, Seg::RightToe};
constexpr int kFoot[2] = {Seg::LeftFoot, Seg::RightFoot};
constexpr int kHand[2] = {Seg::LeftHand, Seg::RightHand};
constexpr int kFootSensor[2] = {13, 16};
constexpr int kHandSensor[2] = {6, 10};
constexpr float kLowBand[5] = {-0.001f, -0.0016f, -0.0018f, -0.0016f, -0.001f};
constexpr float kHighBand[5] = {0.001f, 0.0016f, 0.0018f, 0.0016f, 0.001f};
// Height below which a foot without step reports stands on the floor (m).
constexpr float kOnFloor = 0.005f;
} // namespace

// A step condition of -1 stands for a foot without step reports; contactEnable becomes 1 for
// exactly those feet, and heightOnly reads it back. The previous report is seeded here but not
// advanced.
void BodyPoseSolver::prepareFootReports(const std::vector<SegmentDefinition> &inputs)
{
    for (int f = 0; f < 2; ++f) {
        SegmentState &toe = segments[static_cast<size_t>(kToe[f])];
        toe.contactEnable = toe.footCondition == -1 ? 1 : 0;
        toe.footReport = toe.footReportB;
        const SegmentDefinition &foot = inputs[static_cast<size_t>(kFoot[f])];
        // Takes the raw sensor rotation and the mounting out and puts the calibrated foot
        // orientation in, so that the rotated report lies in scene axes with z up.
        footAlignment[f] = mul(mul(foot.orientation, conj(foot.inverseMounting)), conj(foot.rawOrientation));
        toe.footReport = rotate(footAlignment[f], toe.footReport);
        // An all-zero previous report counts as no report yet. Copying the current one gives a
        // first displacement of zero instead of a jump by the whole vector.
        if (toe.previousFootReport[0] == 0.0f && toe.previousFootReport[1] == 0.0f &&
            toe.previousFootReport[2] == 0.0f)
            toe.previousFootReport = toe.footReport;
        footDisplacement[f] = sub(toe.footReport, toe.previousFootReport);
    }
}

void BodyPoseSolver::integrateFootReports()
{
    for (int f = 0; f < 2; ++f) {
        SegmentState &toe = segments[static_cast<size_t>(kToe[f])];
        // Without step reports the track stands still, so it resumes from its old value once
        // reports return.
        if (toe.contactEnable == 0)
            toe.footTrack = add(toe.footTrack, footDisplacement[f]);
    }
}

// Both feet must have risen by at least 0.004 m over the last five frames for take-off. The flag
// is cleared only in a frame that fails this test while a foot has contact; otherwise it keeps its
// value.
void BodyPoseSolver::detectAirborne()
{
    risingRing[0][risingIndex] = footDisplacement[0][2];
    risingRing[1][risingIndex] = footDisplacement[1][2];
    risingIndex = (risingIndex + 1) % 5;
    int nL = 0;
    int nR = 0;
    for (int f = 0; f < 2; ++f) {
        // Summed afresh from the ring each time, so rounding errors do not pile up as they would
        // in a running total.
        risingSum[f] = 0.0f;
        for (int k = 0; k < 5; ++k)
            risingSum[f] += risingRing[f][k];
    }
    // Strictly greater: a frame rising by exactly 0.001 m does not count (compared at the
    // precision the displacement is held in).
    for (int k = 0; k < 5; ++k) {
        if (risingRing[0][k] > 0.001f)
            ++nL;
        if (risingRing[1][k] > 0.001f)
            ++nR;
    }
    const int nB = nL + nR;
    if (risingSum[1] >= 0.004f && risingSum[0] >= 0.004f && nL >= 3 && nB >= 3)
        airborne = true;
    else if (footContact[0] == 1 || footContact[1] == 1)
        airborne = false;
}

// The order matters: strikes feed detectFootContacts, the history must be shifted before the
// trends read it, and the anchors need this frame's contacts. The previous contacts are
// overwritten last because the foot fallback and the anchor onsets compare against them.
void BodyPoseSolver::updateContacts()
{
    detectFootStrikes();
    shiftVerticalHistory();
    classifyVerticalTrend(0);
    classifyVerticalTrend(1);
    detectHandContacts();
    detectFootContacts();
    anchorHands();
    anchorFeet();
    previousContact[0] = footContact[0];
    previousContact[1] = footContact[1];
    previousContact[2] = handContact[0];
    previousContact[3] = handContact[1];
}

// An event is a rise of the condition over the last valid one. After a 2, the sequence -1, 2, 3
// gives an event only at the 3, since -1 is not stored; a fall to 1 is stored, so a later 2 is an
// event again.
void BodyPoseSolver::detectFootStrikes()
{
    for (int f = 0; f < 2; ++f) {
        const int c = segments[static_cast<size_t>(kToe[f])].footCondition;
        stepEvent[f] = (c > lastCondition[f] && c != -1) ? 1 : 0;
        if (c != -1)
            lastCondition[f] = c;
    }
}

void BodyPoseSolver::shiftVerticalHistory()
{
    for (int f = 0; f < 2; ++f) {
        // Runs from the oldest entry down, so each value is copied before it is overwritten; index
        // 0 is the newest.
        for (int k = 4; k > 0; --k)
            verticalHistory[f][k] = verticalHistory[f][k - 1];
        verticalHistory[f][0] = footDisplacement[f][2];
    }
}

// Sums the vertical displacement from the newest frame backwards and compares each partial sum
// with the band for that many frames. A steady 0.0005 m per frame passes the upper band at the
// fourth frame (0.002 against 0.0016). The trend is 1 for falling, 2 for rising and 0 for
// undecided; when no band is reached it stays as it was.
void BodyPoseSolver::classifyVerticalTrend(int f)
{
    if (segments[static_cast<size_t>(kToe[f])].contactEnable == 1) {
        verticalTrend[f] = 0;
        return;
    }
    bool low = false;
    bool high = false;
    float c = 0.0f;
    for (int k = 0; k < 5; ++k) {
        c += verticalHistory[f][k];
        if (c <= trendLowBand[k])
            low = true;
        if (c >= trendHighBand[k])
            high = true;
    }
    if (verticalTrend[f] == 0) {
        if (low)
            verticalTrend[f] = 1;
        else if (high)
            verticalTrend[f] = 2;
    }
    if (verticalTrend[f] == 2 && low)
        verticalTrend[f] = 1;
    else if (verticalTrend[f] == 1 && high)
        verticalTrend[f] = 2;
}

// Besides clearing the history, this loads the bands that classifyVerticalTrend compares with.
void BodyPoseSolver::resetVerticalTrend()
{
    for (int f = 0; f < 2; ++f) {
        verticalTrend[f] = 0;
        for (float &v : verticalHistory[f])
            v = 0.0f;
    }
    for (int k = 0; k < 5; ++k) {
        trendLowBand[k] = kLowBand[k];
        trendHighBand[k] = kHighBand[k];
    }
}

void BodyPoseSolver::detectHandContacts()
{
    for (int h = 0; h < 2; ++h) {
        const SegmentState &hand = segments[static_cast<size_t>(kHand[h])];
        const float z = hand.worldPosition[2];
        // Below 0.05 m a hand whose contactEnable is not 1 keeps the contact it had; only reaching
        // 0.05 m releases it.
        if (z < 0.05f) {
            if (hand.contactEnable == 1)
                handContact[h] = 1;
        } else {
            handContact[h] = 0;
        }
        handSupport[h] = handContact[h] == 1 ? 1 : 0;
    }
}

// Decides contact first for each foot alone, then for the pair, and derives the support flags
// last. On return at least one foot supports: either one has contact, or the fallback names one,
// and the final step drops a foot only if the other holds. The contact kinds are 2 for a step
// event, 3 for height alone and 4 for the lower foot chosen for want of another.
void BodyPoseSolver::detectFootContacts()
{
    float m[2];
    for (int f = 0; f < 2; ++f) {
        // Saved before the flag is recomputed below; anchorFeet uses it to see a foot begin to
        // bear weight.
        previousSupport[f] = footSupport[f];
        // A contact is held for five frames after the foot's last step event; from then on it is
        // decided again every frame.
        if (footHold[f] < 5)
            ++footHold[f];
        if (footHold[f] == 5) {
            footContact[f] = 0;
            footContactKind[f] = 0;
        }
        float h[7];
        contactCandidateHeights(f, h);
        m[f] = h[lowestIndex(h)];
        if (m[f] < 0.05f && stepEvent[f] == 1) {
            footContact[f] = 1;
            footContactKind[f] = 2;
            footHold[f] = 0;
        }
        if (m[f] < 0.05f && heightOnly(f)) {
            footContact[f] = 1;
            footContactKind[f] = 3;
        }
    }
    // A foot without step reports that is near the floor but not on it (lifting off, or coming
    // down) has contact but holds no weight.
    bool offFloor[2];
    for (int f = 0; f < 2; ++f)
        offFloor[f] = heightOnly(f) && m[f] >= kOnFloor;
    auto bearing = [&](int f) { return footContact[f] == 1 && !offFloor[f]; };
    // With no foot bearing weight, a step event counts at any height, unlike the 0.05 m limit
    // above. Unless airborne, the lower foot is then taken as well; equal heights give the left.
    if (!bearing(0) && !bearing(1)) {
        for (int f = 0; f < 2; ++f) {
            if (stepEvent[f] == 1) {
                footContact[f] = 1;
                footContactKind[f] = 2;
                footHold[f] = 0;
            }
        }
        if (!airborne) {
            const int f = m[0] > m[1] ? 1 : 0;
            footContact[f] = 1;
            footContactKind[f] = 4;
        }
    }
    if (footContact[0] == 1 || footContact[1] == 1) {
        footFallback[0] = 0;
        // Reached only in the air without any contact. The foot that had contact in the last frame
        // is kept as support, else the right one, and the choice stands until a contact returns.
        footFallback[1] = 0;
    } else if (footFallback[0] == 0 && footFallback[1] == 0) {
        if (previousContact[0] == 1)
            footFallback[0] = 1;
        else
            footFallback[1] = 1;
    }
    for (int f = 0; f < 2; ++f)
        footSupport[f] = (footContact[f] == 1 || footFallback[f] == 1) ? 1 : 0;
    // While the other foot holds the body, such a foot hangs from the other foot's chain, as a
    // foot in the air does, until it is on the floor.
    bool holds[2];
    // Both values are taken before any flag is dropped, so the result does not depend on which
    // foot is handled first.
    for (int f = 0; f < 2; ++f)
        holds[f] = footSupport[f] == 1 && !offFloor[f];
    for (int f = 0; f < 2; ++f)
        if (footSupport[f] == 1 && !holds[f] && holds[1 - f])
            footSupport[f] = 0;
}

// The horizontal anchor is taken once, at the start of contact, from the filtered sensor position
// less the hand bone. It then stays fixed, with its height on the floor.
void BodyPoseSolver::anchorHands()
{
    for (int h = 0; h < 2; ++h) {
        const Vec3F &b = segments[static_cast<size_t>(kHand[h])].boneVector;
        const int s = kHandSensor[h];
        const float px = pointFilters[0].position(s);
        const float py = pointFilters[1].position(s);
        if (previousContact[2 + h] == 0 && handContact[h] == 1)
            handAnchor[h] = {px - b[0], py - b[1], 0.0f};
        if (handContact[h] == 1)
            handAnchor[h][2] = 0.0f;
    }
}

void BodyPoseSolver::anchorFeet()
{
    // A foot without step reports anchors only while it holds weight; its anchor is taken when it
    // comes onto the floor.
    bool anchored[2];
    for (int f = 0; f < 2; ++f) {
        anchored[f] = footContact[f] == 1 && (!heightOnly(f) || footSupport[f] == 1);
        if (!anchored[f])
            continue;
        // previousSupport matters here because a foot judged by height can have contact while
        // still above the floor; its anchor must wait until it bears weight.
        const bool onset = previousContact[f] == 0 || (heightOnly(f) && previousSupport[f] == 0);
        const Vec3F &b = segments[static_cast<size_t>(kFoot[f])].boneVector;
        const Vec3F &heel = heelOffset[f];
        const int s = kFootSensor[f];
        const Vec3F sensor{pointFilters[0].position(s), pointFilters[1].position(s), pointFilters[2].position(s)};
        // All seven points get a horizontal position, since any of them may turn out lowest. Their
        // heights are settled below.
        if (onset) {
            auto setXY = [](Vec3F &target, const Vec3F &value) {
                target[0] = value[0];
                target[1] = value[1];
            };
            const Vec3F foot = sub(sensor, b);
            setXY(toeAnchor[f], sensor);
            setXY(heelAnchor[f], add(foot, heel));
            setXY(footAnchor[f], foot);
            for (int i = 0; i < 5; ++i)
                setXY(soleAnchor[f][i], add(foot, soleOffset[f][i]));
        }
        // The lowest point is put on the floor and the foot joint and all other points are rebuilt
        // from it with this frame's offsets. When a foot rolls from heel to toe, the toe thus
        // takes over at the place the last frame gave it, and the anchor does not jump.
        float h[7];
        contactCandidateHeights(f, h);
        const int k = lowestIndex(h);
        if (k == 0) {
            toeAnchor[f][2] = 0.0f;
            footAnchor[f] = sub(toeAnchor[f], b);
        } else if (k == 1) {
            heelAnchor[f][2] = 0.0f;
            footAnchor[f] = sub(heelAnchor[f], heel);
        } else {
            soleAnchor[f][k - 2][2] = 0.0f;
            footAnchor[f] = sub(soleAnchor[f][k - 2], soleOffset[f][k - 2]);
        }
        heelAnchor[f] = add(footAnchor[f], heel);
        toeAnchor[f] = add(footAnchor[f], b);
        for (int i = 0; i < 5; ++i)
            soleAnchor[f][i] = add(footAnchor[f], soleOffset[f][i]);
        // Remembered in every anchored frame as the starting point for the swing that follows.
        contactFootAnchor[f] = footAnchor[f];
        contactReportOffset[f] = sub(segments[static_cast<size_t>(kToe[f])].footReport, b);
    }
    for (int f = 0; f < 2; ++f) {
        if (anchored[f])
            continue;
        const Vec3F &b = segments[static_cast<size_t>(kFoot[f])].boneVector;
        const Vec3F reportOffset = sub(segments[static_cast<size_t>(kToe[f])].footReport, b);
        // A free foot moves from its last anchor by the change in its report offset: an anchor x
        // of 1.0 with an offset that goes from 0.2 to 0.35 gives 1.15. At lift-off the two offsets
        // agree, so there is no step.
        footAnchor[f] = sub(add(contactFootAnchor[f], reportOffset), contactReportOffset[f]);
    }
}

bool BodyPoseSolver::heightOnly(int f) const
{
    return segments[static_cast<size_t>(kToe[f])].contactEnable == 1;
}

// A foot with step reports is judged by its tracked points. A foot without them is judged by where
// this frame's body puts it: while it supports, its tracked points sit on its own anchor and could
// never show it lifting.
void BodyPoseSolver::contactCandidateHeights(int f, float out[7]) const
{
    if (heightOnly(f))
        bodyCandidateHeights(f, out);
    else
        worldCandidateHeights(f, out);
}

void BodyPoseSolver::worldCandidateHeights(int f, float out[7]) const
{
    out[0] = segments[static_cast<size_t>(kToe[f])].worldPosition[2];
    out[1] = heelWorld[f][2];
    for (int k = 0; k < 5; ++k)
        out[2 + k] = soleWorld[f][k][2];
}

void BodyPoseSolver::bodyCandidateHeights(int f, float out[7]) const
{
    out[0] = segments[static_cast<size_t>(kToe[f])].bodyPosition[2];
    out[1] = heelBody[f][2];
    for (int k = 0; k < 5; ++k)
        out[2 + k] = soleBody[f][k][2];
}

// The comparison is strict, so equal heights go to the lower index and a foot lying flat is held
// by its toe.
int BodyPoseSolver::lowestIndex(const float h[7])
{
    int best = 0;
    for (int k = 1; k < 7; ++k)
        if (h[k] < h[best])
            best = k;
    return best;
}

// The indices must match the order of the height functions, because callers pass the result of
// lowestIndex straight in.
Vec3F BodyPoseSolver::candidateOffset(int f, int k) const
{
    if (k == 0)
        return segments[static_cast<size_t>(kFoot[f])].boneVector;
    if (k == 1)
        return heelOffset[f];
    return soleOffset[f][k - 2];
}
