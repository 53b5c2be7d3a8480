// Writes a take as recording writes one, with a known motion: the knees and elbows bend and
// stretch, every other bone sways a little, the pelvis walks forward.
//   export_sample_take <take path> [seconds] [first frame's instant, ms since 1970 UTC; 0: none]
//                      [where the actor stands: x in metres]
#include "../../takes/SampleFrames.h"

#include "solver/BoneLengths.h"
#include "takes/TakeAnimation.h"
#include "takes/TakeFileWriter.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kRightLeg = 46, kLeftLeg = 50, kRightForeArm = 9, kLeftForeArm = 28;

osg::Quat localAt(int bone, double t)
{
    // The factor 0.5 - 0.5 * cos runs from 0 to 1, so the knee turns between 0 and 1.2 rad (about
    // 69 degrees) and never backwards. Adding the bone index shifts the phase, so the two legs are
    // out of step.
    if (bone == kRightLeg || bone == kLeftLeg)
        return osg::Quat(1.2 * (0.5 - 0.5 * std::cos(2.0 * t + bone)), osg::Vec3d(1, 0, 0));
    // Opposite signs turn the two forearms in opposite directions about z.
    if (bone == kRightForeArm || bone == kLeftForeArm)
        return osg::Quat((bone == kRightForeArm ? 1.0 : -1.0) * 1.4 * (0.5 - 0.5 * std::cos(1.5 * t + bone)),
                         osg::Vec3d(0, 0, 1));
    // The constant 0.4 keeps the axis from having zero length before it is normalized.
    osg::Vec3d axis(std::sin(bone * 1.3), std::cos(bone * 0.7), 0.4);
    axis.normalize();
    return osg::Quat(0.15 * std::sin(1.1 * t + 0.3 * bone), axis);
}

KeyFrameData frameAt(int i, float hipHeightM, float x)
{
    const double t = 0.01 * i;
    KeyFrameData k = makeSampleFrame(t, uint32_t(i + 1));
    const auto& parents = takeanimation::boneParents();
    std::array<osg::Quat, takeanimation::kBoneCount> global;
    // Drops the rotations the sample frame may already hold, so only the ones pushed below remain,
    // one per bone.
    k.member22.clear();
    for (int b = 0; b < takeanimation::kBoneCount; ++b) {
        const int p = parents[size_t(b)];
        // OSG applies the left factor first: the bone's own turn, then its parent's global one.
        // The parent must come earlier in the table, or its global would still be identity here.
        global[size_t(b)] = p < 0 ? localAt(b, t) : localAt(b, t) * global[size_t(p)];
        const osg::Quat& g = global[size_t(b)];
        k.pushMember22(float(g.w()), float(g.x()), float(g.y()), float(g.z()));
    }
    // At t = 0 the sines vanish, so the first frame stands at (x, 0, hip), the same position main
    // puts in the header's segment table.
    k.member4[0] = x + float(0.05 * std::sin(t));
    k.member4[1] = float(-0.3 * t);
    k.member4[2] = hipHeightM + float(0.03 * std::sin(2.0 * t));
    return k;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_sample_take <take path> [seconds] [start ms] [x]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
    TakeFileHeader h;
    h.softwareTitle = "Kinovara 1.0.0";
    h.suitProductName = "Sample suit";
    h.recordStartUtcMs = argc > 3 ? std::atoll(argv[3]) : 1760000000000LL;
    const float x = argc > 4 ? float(std::atof(argv[4])) : 0.0f;
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    for (int i = 0; i < kBoneLengthCount; ++i)
        h.boneLengths[size_t(i)] = lengths[size_t(i)];
    const float hip = hipHeight(lengths);
    h.segmentTable.values[96] = x;
    h.segmentTable.values[97] = 0.0f;
    h.segmentTable.values[98] = hip;
    TakeFileWriter w;
    if (!w.open(QString::fromLocal8Bit(argv[1]), h))
        return 1;
    // 100 frames per second, matching the 0.01 s step in frameAt, plus one so both ends are
    // included: 4 seconds give 401 frames.
    const int frames = int(std::lround(seconds * 100.0)) + 1;
    for (int i = 0; i < frames; ++i)
        if (!w.appendFrame(frameAt(i, hip, x)))
            return 1;
    // Exits with 0 when the take is complete, 1 when opening, appending or finishing fails, 2 when
    // no path is given.
    return w.finish() ? 0 : 1;
}
