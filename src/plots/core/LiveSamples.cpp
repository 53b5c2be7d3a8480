/*
 * Turns live data into graph values in two steps. First a sensor frame, a suit or a published pose
 * is reduced to a few raw floats for the plot type; later liveGraphValues turns those floats into
 * the values drawn, adding magnitudes, Euler angles or joint angles. Both steps return how many
 * values they wrote, with 0 meaning nothing to plot, and they must agree for each plot type on the
 * number and order of the raw floats. Quaternions travel between them with w first.
 */
#include "plots/core/LiveSamples.h"

#include "core/QuatConvert.h"
#include "core/tables/Vocabularies.h"
#include "plots/core/PlotRequests.h"
#include "solver/CenterOfMass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by joint. The second segment of each pair is the joint's index plus one, the same bone
// that plot type 22 reads for its local rotation. Segments 1 and 4 each start three chains, so the
// first number can't be derived from the index.
constexpr JointSegments kJointVectorPairs[22] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6},
    {4, 7}, {7, 8}, {8, 9}, {9, 10},
    {4, 11}, {11, 12}, {12, 13}, {13, 14},
    {1, 15}, {15, 16}, {16, 17}, {17, 18},
    {1, 19}, {19, 20}, {20, 21}, {21, 22}};

// Writes w first, while osg::Quat itself keeps x, y, z, w; eulerOf undoes this order.
int putQuat(const osg::Quat& q, float* out)
{
    out[0] = float(q.w()); out[1] = float(q.x()); out[2] = float(q.y()); out[3] = float(q.z());
    return 4;
}

int putArray4(const std::array<float, 4>& q, float* out)
{
    std::copy(q.begin(), q.end(), out);
    return 4;
}

float norm3(const double v[3])
{
    const float a = float(v[0]), b = float(v[1]), c = float(v[2]);
    return std::sqrt(a * a + b * b + c * c);
}

// The osg constructor takes x, y, z, w, hence the shuffled indices. It fills four values, the last
// being the magnitude of the three angles, so out needs room for four even where the caller uses
// three.
void eulerOf(const float q[4], int order, double out[4])
{
    const osg::Vec3f e = QuatConvert::quatToEuler(osg::Quat(q[1], q[2], q[3], q[0]), unsigned(order));
    out[0] = e.x(); out[1] = e.y(); out[2] = e.z();
    out[3] = norm3(out);
}

}  // namespace

JointSegments jointSegments(int joint)
{
    if (joint < 0 || joint >= 22)
        return {-1, -1};
    return kJointVectorPairs[joint];
}

float vectorAngleDegrees(const float a[3], const float b[3])
{
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // Written as a negated comparison so that a NaN length is caught along with a zero one; both
    // give 0 degrees instead of a division that yields NaN.
    if (!(la > 0.0f) || !(lb > 0.0f))
        return 0.0f;
    float c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
    c = std::max(-1.0f, std::min(1.0f, c));
    return float(std::acos(c) * 180.0f / M_PI);
}

// Computes the inverse of p times c, the rotation that leads from p to c. Dividing the conjugate
// by the squared length makes it a true inverse even when p isn't of unit length: p = c = (2, 0,
// 0, 0) gives s = 0.25, iw = 0.5 and the result (1, 0, 0, 0). A zero p gives a zero quaternion.
void relativeRotation(const float p[4], const float c[4], float out[4])
{
    const float n = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
    const float s = n > 0.0f ? 1.0f / n : 0.0f;
    const float iw = p[0] * s, ix = -p[1] * s, iy = -p[2] * s, iz = -p[3] * s;
    out[0] = iw * c[0] - ix * c[1] - iy * c[2] - iz * c[3];
    out[1] = iw * c[1] + ix * c[0] + iy * c[3] - iz * c[2];
    out[2] = iw * c[2] - ix * c[3] + iy * c[0] + iz * c[1];
    out[3] = iw * c[3] + ix * c[2] - iy * c[1] + iz * c[0];
}

int liveFramePosition(int plotType, int itemIndex)
{
    // These two types read one fixed position whatever item was requested.
    if (plotType == 17 || plotType == 18)
        return 47;
    if ((plotType >= 2 && plotType <= 6) || (plotType >= 9 && plotType <= 16))
        return plotItemInRange(plotType, itemIndex) ? itemIndex : -1;
    return -1;
}

int sensorSampleValues(int plotType, const SensorFrame& f, float out[kMaxRawSampleValues])
{
    switch (plotType) {
    case 2: case 5: f.getFootVectorA(out); break;
    case 3: case 6: f.getFootVectorB(out); break;
    case 4:
        out[0] = f.getFootCondition();
        out[1] = f.getFootPhase();
        return 2;
    case 9: {
        std::uint32_t v[5];
        f.getFingerValues(v);
        for (int k = 0; k < 5; ++k)
            out[k] = float(v[k]);
        return 5;
    }
    case 10: f.getAccel(out); return 3;
    case 11: f.getLinearAccel(out); return 3;
    case 12: f.getGyro(out); return 3;
    case 13: f.getMag(out); return 3;
    case 14: case 15: case 17: f.getQuaternionWxyz(out); return 4;
    default: return 0;  // no frame field carries the air pressure (see suitSampleValues) or a tracker position
    }
    // Only the foot vector types 2, 3, 5 and 6 break out of the switch to reach this point. Types
    // 5 and 6 append condition and phase after the vector, an order liveGraphValues relies on.
    if (plotType == 5 || plotType == 6) {
        out[3] = f.getFootCondition();
        out[4] = f.getFootPhase();
        return 5;
    }
    return 3;
}

int suitSampleValues(int plotType, const MotionCaptureSuit& suit, int position, float out[kMaxRawSampleValues])
{
    // The range is checked before the narrowing below, since a position of 256 would otherwise
    // wrap to 0 and read another sensor.
    if (plotType != 16 || position < 0 || position >= MotionCaptureSuit::SensorPositionCount)
        return 0;
    const auto index = std::uint8_t(position);
    if (!suit.hasLastBaroByIndexInSuit(index))
        return 0;
    const float pascal = suit.getLastBaroByIndexInSuit(index);
    if (!std::isfinite(pascal))
        return 0;
    out[0] = pascal;
    return 1;
}

QByteArray accelDebugLine(const double a[3])
{
    if (!(a[0] > 16.0 || a[1] > 16.0 || a[2] > 16.0))
        return {};
    char line[256];  // three floats in %f take at most 3 x 47 characters
    // snprintf returns the length the full text would have had, so the count is capped at 255 to
    // keep the copy inside the buffer.
    const int n = std::snprintf(line, sizeof line, "Accel:%f %f %f\r\n", a[0], a[1], a[2]);
    return QByteArray(line, std::min(n, int(sizeof line) - 1));
}

// Every index is checked against the size of its list first, so a pose with fewer bones or no
// finger data yields 0 values.
int poseSampleValues(int plotType, int item, const ActorModelCallback::PosePublished& pose,
                     float out[kMaxRawSampleValues])
{
    const std::vector<boneOutput>& bones = pose.bones;
    const auto bone = [&bones](int s) { return s >= 0 && std::size_t(s) < bones.size(); };
    const auto finger = [item](const std::vector<osg::Quat>& l) { return item >= 0 && std::size_t(item) < l.size(); };
    switch (plotType) {
    case 19: return bone(item) ? putArray4(bones[item].globalRotation, out) : 0;
    case 20: return finger(pose.leftFingerSkeleton) ? putQuat(pose.leftFingerSkeleton[item], out) : 0;
    case 21: return finger(pose.rightFingerSkeleton) ? putQuat(pose.rightFingerSkeleton[item], out) : 0;
    case 22: return item < 22 && bone(item + 1) ? putArray4(bones[item + 1].localRotation, out) : 0;
    case 23: return finger(pose.leftFingerJoints) ? putQuat(pose.leftFingerJoints[item], out) : 0;
    case 24: return finger(pose.rightFingerJoints) ? putQuat(pose.rightFingerJoints[item], out) : 0;
    case 25: {
        // An item outside the table comes back as -1, -1, which the bone check then rejects.
        const JointSegments js = jointSegments(item);
        if (!bone(js.parent) || !bone(js.child))
            return 0;
        // The parent bone taken from the joint back (the hips take both bones as they point).
        const float sign = (item == 14 || item == 18) ? 1.0f : -1.0f;
        // With the parent reversed, a straight limb reads 180 degrees: bones (0, 1, 0) and (0, 1,
        // 0) become (0, -1, 0) and (0, 1, 0). For items 14 and 18 equal directions read 0.
        for (int k = 0; k < 3; ++k)
            out[k] = sign * bones[js.parent].boneVector[k];
        std::copy_n(bones[js.child].boneVector.begin(), 3, out + 3);
        return 6;
    }
    case 26:
        if (!bone(item))
            return 0;
        std::copy_n(bones[item].position.begin(), 3, out);
        return 3;
    case 27: {
        if (bones.size() < 23)
            return 0;
        CenterOfMass com;
        const std::array<float, 3> c = com.calculate(bones);
        std::copy(c.begin(), c.end(), out);
        return 3;
    }
    case 28:
        // Having bone 3 implies having bone 0, so one check covers both reads.
        if (!bone(3))
            return 0;
        putArray4(bones[0].globalRotation, out);
        putArray4(bones[3].globalRotation, out + 4);
        return 8;
    default: return 0;
    }
}

// Each case first checks that enough raw floats arrived and otherwise returns 0, so a short sample
// is never read past its end. The order argument affects only the quaternion types shown as Euler
// angles.
int liveGraphValues(int plotType, const float* raw, int n, int order, double out[kMaxLiveGraphs])
{
    switch (plotType) {
    case 2: case 3:
        if (n < 3) return 0;
        for (int k = 0; k < 3; ++k) out[k] = raw[k];
        out[3] = norm3(out);
        return 4;
    case 5: case 6:
        if (n < 5) return 0;
        for (int k = 0; k < 3; ++k) out[k] = raw[k];
        // The magnitude takes slot 3 and moves condition and phase up by one: raw 3, 4, 0, c, p
        // becomes 3, 4, 0, 5, c, p.
        out[3] = norm3(out);
        out[4] = raw[3];
        out[5] = raw[4];
        return 6;
    case 4:
        if (n < 2) return 0;
        out[0] = raw[0]; out[1] = raw[1];
        return 2;
    case 9:
        if (n < 5) return 0;
        for (int k = 0; k < 5; ++k) out[k] = raw[k];
        return 5;
    case 10: case 11: case 13:
        if (n < 3) return 0;
        for (int k = 0; k < 3; ++k) out[k] = raw[k];
        out[3] = norm3(out);
        return 4;
    case 12: case 26: case 27:
        if (n < 3) return 0;
        for (int k = 0; k < 3; ++k) out[k] = raw[k];
        return 3;
    case 14:
        if (n < 4) return 0;
        for (int k = 0; k < 4; ++k) out[k] = raw[k];
        return 4;
    case 15: case 17: case 19: case 20: case 21: case 22: case 23: case 24:
        if (n < 4) return 0;
        eulerOf(raw, order, out);
        return 4;
    case 16:
        if (n < 1) return 0;
        out[0] = raw[0];
        return 1;
    case 25:
        if (n < 6) return 0;
        out[0] = vectorAngleDegrees(raw, raw + 3);
        return 1;
    case 28: {
        if (n < 8) return 0;
        float q[4];
        relativeRotation(raw, raw + 4, q);
        // The fourth value eulerOf writes, the magnitude, is left out of the count returned.
        eulerOf(q, 0, out);  // this plot always uses XYZ
        return 3;
    }
    default: return 0;
    }
}

// Picks the label by layout, not by plot type, and the number format with it. The graph order must
// match what liveGraphValues writes, or values appear under the wrong names.
QString liveLegendName(int layout, int graph, double value)
{
    static const char* const padded[] = {"  X ", "  Y ", "  Z ", "MOD "};
    static const char* const xyz[] = {"X ", "Y ", "Z "};
    static const char* const foot[] = {"X ", "Y ", "Z ", "MOD", "状态", "相位"};
    static const char* const quat[] = {"W ", "X ", "Y ", "Z "};
    static const char* const euler[] = {"横滚 ", "俯仰 ", "航向 ", "MOD "};
    static const char* const spine[] = {"前屈后伸", "左右侧屈 ", "旋转"};
    const char* label = nullptr;
    PlotValueForm form = PlotValueForm::Signed3;
    switch (layout) {
    case 0: case 1: case 4: if (graph < 4) label = padded[graph]; break;
    case 2: case 8: case 9: if (graph < 3) label = xyz[graph]; break;
    case 3: if (graph < 4) label = quat[graph]; form = PlotValueForm::Signed4; break;
    case 5: if (graph < 4) label = euler[graph]; break;
    case 7: if (graph == 0) label = "角度 "; break;
    case 11: if (graph == 0) label = " "; form = PlotValueForm::Pressure4; break;
    // The foot table is shared: this layout uses only its last two names, so graph 1 reads entry
    // 5, while 16 and 17 stop after the magnitude and 18 and 19 use all six.
    case 13: if (graph < 2) label = foot[4 + graph]; break;
    case 16: case 17: if (graph < 4) label = foot[graph]; break;
    case 18: case 19: if (graph < 6) label = foot[graph]; break;
    case 20: if (graph < 3) label = spine[graph]; break;
    default: break;
    }
    if (!label)
        return {};
    return plotLegendText(plotText(label).toStdString(), value, form);
}
