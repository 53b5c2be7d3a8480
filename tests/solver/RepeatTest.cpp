// The solver's results are a fixed function of its input: a scripted session (walking with and
// without step reports, arm swings with sensor accelerations, limb calibration, stored-support
// re-runs, origin requests, a reset, broken samples) gives, bit for bit, the outputs and the
// stored state recorded when the script was written. Recorded takes and their exports depend on
// this; any change of operations or their order in the solver shows up here.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace solvertest;
using namespace solvervec;

namespace {

// FNV-1a over the bytes of the values fed to it.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <class T> void value(const T &v) { bytes(&v, sizeof v); }
};

void digestOutput(Digest &d, const boneOutput &o)
{
    d.value(o.length);
    for (const Vec3F *v : {&o.position, &o.localBoneOffset, &o.boneVector, &o.sensorAccel, &o.sensorLinearAccel,
                           &o.sensorMag, &o.sensorGyro, &o.endPosition, &o.leftHip, &o.rightHip, &o.eulerAngles,
                           &o.vectorD, &o.vectorE, &o.leftFootFilter, &o.rightFootFilter})
        d.value(*v);
    for (const QuatWXYZ *q : {&o.globalRotation, &o.localRotation, &o.sensorRotation})
        d.value(*q);
    d.value(o.footCondition);
    d.value(o.footPhase);
    d.value(o.twoWords);
    d.value(o.contactFlag);
    d.value(o.threshold);
    d.value(o.footPoints);
}

// Frame f of the script: a walk whose steps last `stepFrames`, arms swinging, every sensor at rest
// except for a swaying acceleration.
std::vector<SegmentDefinition> scriptFrame(const Body &body, int f, int stepFrames, int16_t condition[2],
                                           bool stepReports)
{
    std::vector<SegmentDefinition> in = body.defs;
    const Vec3F x{1.0f, 0.0f, 0.0f};
    const Vec3F y{0.0f, 1.0f, 0.0f};
    const Vec3F z{0.0f, 0.0f, 1.0f};
    setAll(in, axisAngle(z, 0.2f + 0.001f * static_cast<float>(f)));
    const float s = static_cast<float>(f % stepFrames) / static_cast<float>(stepFrames);
    const int stance = (f / stepFrames) % 2;
    const float a = 0.3f * (2.0f * s - 1.0f);
    auto orient = [&](int seg, const QuatWXYZ &q) { setOrientation(in[static_cast<size_t>(seg)], q); };
    orient(stance ? Seg::RightUpperLeg : Seg::LeftUpperLeg, axisAngle(x, a));
    orient(stance ? Seg::LeftUpperLeg : Seg::RightUpperLeg, axisAngle(x, -a - 0.35f));
    orient(stance ? Seg::LeftLowerLeg : Seg::RightLowerLeg, axisAngle(x, -a + 0.4f));
    orient(Seg::LeftUpperArm, mul(axisAngle(y, 1.5f), axisAngle(x, 0.5f * a)));
    orient(Seg::LeftForeArm, mul(axisAngle(y, 1.4f), axisAngle(x, 0.7f * a)));
    orient(Seg::RightUpperArm, mul(axisAngle(y, -1.5f), axisAngle(x, -0.5f * a)));
    orient(Seg::RightForeArm, mul(axisAngle(y, -1.4f), axisAngle(x, -0.7f * a)));
    orient(Seg::Head, axisAngle(y, 0.1f * a));
    for (size_t i = 0; i < in.size(); ++i) {
        SegmentDefinition &d = in[i];
        const float sway = 0.05f * std::sin(0.13f * static_cast<float>(f) + static_cast<float>(i));
        d.accel = add(d.accel, {sway, -0.5f * sway, 0.25f * sway});
        d.gyro = {sway, 0.0f, -sway};
        d.inverseMounting = axisAngle(z, 0.01f * static_cast<float>(i));
    }
    if (stepReports && f % stepFrames == 0)
        ++condition[stance];
    in[Seg::LeftToe].footCondition = stepReports ? condition[0] : int16_t(-1);
    in[Seg::RightToe].footCondition = stepReports ? condition[1] : int16_t(-1);
    in[Seg::LeftToe].footReport = {0.0f, 0.02f * s, 0.0f};
    in[Seg::RightToe].footReport = {0.0f, 0.02f * (1.0f - s), 0.0f};
    return in;
}

} // namespace

TEST(SolverRepeat, ScriptedSessionGivesTheRecordedBits)
{
    const Body body = defaultBody();
    BodyPoseSolver solver;
    configure(solver, body);
    CaliPoseQuats poseA;
    CaliPoseQuats poseB;
    for (int k = 1; k <= 4; ++k)
        poseA.quats[static_cast<size_t>(k)] = axisAngle({1, 0, 0}, -0.3f);
    poseB.quats[1] = axisAngle({0, 1, 0}, 1.2f);
    poseB.quats[2] = axisAngle({0, 1, 0}, 1.2f);
    poseB.quats[3] = axisAngle({0, 1, 0}, -1.2f);
    poseB.quats[4] = axisAngle({0, 1, 0}, -1.1f);

    Digest d;
    std::vector<boneOutput> out;
    int16_t condition[2] = {0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int f = 0; f < 900; ++f) {
        const bool stepReports = f < 300 || f >= 500;
        std::vector<SegmentDefinition> in = scriptFrame(body, f, f < 600 ? 40 : 25, condition, stepReports);
        if (f == 150)
            solver.calibrateLimbAxes(true, poseA, poseB);
        if (f == 200)
            solver.requestBackToOrigin();
        if (f == 250)
            solver.setCaptureMode(1);
        if (f == 350)
            solver.setCaptureMode(0);
        if (f == 420)
            solver.setOriginOffset(0.5f, -0.25f, 0.0f);
        if (f == 640)
            solver.requestReset();
        if (f == 700)
            solver.requestBoneLengthUpdate();
        if (f % 97 == 5) {  // broken samples: held at the last good values
            in[Seg::LeftForeArm].orientation = {nan, 0.0f, 0.0f, 0.0f};
            in[Seg::T8].accel = {nan, 1.0f, 0.0f};
            in[Seg::Head].length = nan;
        }
        if (f >= 760 && f < 800) {  // re-run of stored frames on the flags they name
            ifDerivation stored;
            stored.leftSupport = (f / 10) % 2 == 0;
            stored.rightSupport = !stored.leftSupport;
            stored.useStoredSupport = true;
            solver.calculateWithDerivation(stored, in, out);
            d.value(stored.leftSupport);
            d.value(stored.rightSupport);
        } else {
            solver.calculate(in, out);
        }
        ASSERT_EQ(out.size(), 23u);
        for (const boneOutput &o : out)
            digestOutput(d, o);
    }
    const uint64_t outputs = d.h;

    std::vector<float> floats;
    std::vector<bool> bools;
    solver.saveBasicDataLatest(floats, bools);
    Digest state;
    state.bytes(floats.data(), floats.size() * sizeof(float));
    for (bool b : bools)
        state.value(b);

    char text[64];
    std::snprintf(text, sizeof text, "%016" PRIx64 " %016" PRIx64, outputs, state.h);
    EXPECT_STREQ(text, "ce60609fb2845ea3 4ac7312c025b1571");
}
