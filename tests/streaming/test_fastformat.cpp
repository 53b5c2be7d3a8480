// The fast number paths of the frame writers against the paths they replace, on large seeded
// sets of values: identical text or bytes are required, not just close values.
#include "core/QuatConvert.h"
#include "streaming/frameeuler.h"
#include "streaming/jsonnumber.h"

#include "framedecoder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// RapidJSON's own text of value with maxDecimalPlaces.
struct WriterText {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer{text};

    std::string operator()(double value, int places)
    {
        text.Clear();
        writer.Reset(text);
        writer.SetMaxDecimalPlaces(places);
        if (!writer.Double(value))
            return "<rejected>";
        return std::string(text.GetString(), text.GetSize());
    }
};

float floatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Values as they reach the JSON writer (double of a float), from the ranges that occur in frames
// and from every float bit pattern, plus the edges of the fast path.
std::vector<double> jsonTestValues()
{
    std::mt19937_64 random(20261213);
    std::vector<double> values;
    const float ranges[] = {1.0f, 180.0f, 3.0f, 10000.0f, 200.0f, 2000.0f, 5.0f, 0.01f};
    for (float range : ranges) {
        std::uniform_real_distribution<float> uniform(-range, range);
        for (int i = 0; i < 150000; ++i)
            values.push_back(double(uniform(random)));
    }
    for (int i = 0; i < 300000; ++i)  // every exponent, including tiny, huge and non-finite
        values.push_back(double(floatFromBits(uint32_t(random()))));
    // Exact decimals, halves at the last place and their float neighbours.
    for (int places = 1; places <= 8; ++places) {
        const double step = std::pow(10.0, -places);
        std::uniform_int_distribution<int> k(-200000, 200000);
        for (int i = 0; i < 4000; ++i) {
            for (double d : {k(random) * step, (k(random) + 0.5) * step}) {
                const float f = float(d);
                for (float g : {f, std::nextafter(f, 1e30f), std::nextafter(f, -1e30f)})
                    values.push_back(double(g));
            }
        }
    }
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 100.0f, 1e-5f, -1e-5f, 9.99999e-6f, 1e-30f,
                           std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                           1e9f, 999999936.0f, 1e20f, std::numeric_limits<float>::max(), 16777216.0f,
                           16777215.0f, 0.1f, 0.3f, 2.675f, 1.0005f, -1.0005f, 123.456789f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float e : edges)
        values.push_back(double(e));
    // Doubles that are not floats (the writer's path must hold for any double).
    std::uniform_real_distribution<double> wide(-1000.0, 1000.0);
    for (int i = 0; i < 100000; ++i)
        values.push_back(wide(random));
    // Doubles nearest to short decimals: just below or above a cut, where the shortest digits
    // and the exact value part.
    for (int i = 0; i < 100000; ++i)
        values.push_back(std::round(wide(random) * 1000.0) / 1000.0);
    for (int i = -100000; i <= 100000; ++i)  // integers
        values.push_back(double(i));
    std::uniform_int_distribution<int> bigInteger(-999999999, 999999999);
    for (int i = 0; i < 50000; ++i)
        values.push_back(double(bigInteger(random)));
    values.push_back(0.29999999999999998890);
    values.push_back(2.9999999999999996);
    return values;
}

TEST(FastFormat, JsonNumberMatchesRapidJsonWriter)
{
    const std::vector<double> values = jsonTestValues();
    ASSERT_GT(values.size(), 1500000u);
    WriterText reference;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyPlaces(1, 17);
    size_t fast = 0, compared = 0, mismatches = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // Every value at the common precision 4 and at one drawn from 1..17.
        for (int places : {4, anyPlaces(random)}) {
            char out[jsonnumber::kMaxTextBytes];
            const char* end = jsonnumber::writeDecimal(out, v, places);
            ++compared;
            if (!end) {
                EXPECT_FALSE(std::isfinite(v) && v == 0.0) << "zero must take the fast path";
                continue;
            }
            ++fast;
            const std::string got(out, size_t(end - out));
            const std::string want = reference(v, places);
            if (got != want && ++mismatches <= 20)
                ADD_FAILURE() << "value " << v << " places " << places << ": fast \"" << got << "\" writer \""
                              << want << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The fast path must carry nearly all values, or the comparison would prove little.
    EXPECT_GT(double(fast) / double(compared), 0.75) << fast << " of " << compared;
}

TEST(FastFormat, JsonNumberDeclinesNonFiniteAndOutOfRange)
{
    char out[jsonnumber::kMaxTextBytes];
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e20, 1e9, 1e-7, 9.999e-6, 0.29999999999999998890})
        EXPECT_EQ(jsonnumber::writeDecimal(out, v, 4), nullptr) << v;
    EXPECT_EQ(jsonnumber::writeDecimal(out, 0.5, 0), nullptr);
    EXPECT_EQ(jsonnumber::writeDecimal(out, 0.5, 18), nullptr);
}

// Quaternions as they reach the Euler conversion: unit ones from floats, unnormalised ones,
// rotations at and near gimbal lock of every order, identity, zero, signed zeros, non-finite.
std::vector<osg::Quat> eulerTestQuats()
{
    std::mt19937_64 random(31337);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<double> scale(0.5, 2.0);
    std::vector<osg::Quat> quats;
    for (int i = 0; i < 900000; ++i) {
        float q[4] = {normal(random), normal(random), normal(random), normal(random)};
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& c : q)
            c /= n;
        if (i % 8 == 0)  // not unit length
            quats.emplace_back(q[0] * scale(random), q[1] * scale(random), q[2] * scale(random), q[3] * scale(random));
        else
            quats.emplace_back(q[0], q[1], q[2], q[3]);
    }
    // Middle angle at and near +-90 degrees for every order; first and third angles random.
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    const float nearOffsets[] = {0.0f, 1e-7f, -1e-7f, 1e-5f, -1e-4f, 3e-3f};
    for (unsigned order = 0; order < 6; ++order)
        for (float middle : {90.0f, -90.0f})
            for (float offset : nearOffsets)
                for (int i = 0; i < 2000; ++i) {
                    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                    float e[3];
                    e[kAxes[order][0]] = i % 3 == 0 ? 0.0f : angle(random);
                    e[kAxes[order][1]] = middle + offset;
                    e[kAxes[order][2]] = i % 5 == 0 ? 0.0f : angle(random);
                    quats.push_back(QuatConvert::toQuat(QuatConvert::eulerToQuat(e[0], e[1], e[2], order)));
                }
    // Axis rotations by multiples of 45 degrees (exact zeros in the matrix).
    const double h = std::sqrt(0.5);
    for (double a : {0.0, h, -h, 1.0, -1.0, 0.5, -0.5})
        for (double b : {0.0, h, -h, 1.0, 0.5, -0.0})
            for (int axis = 0; axis < 3; ++axis) {
                double v[3] = {0.0, 0.0, 0.0};
                v[axis] = a;
                quats.emplace_back(v[0], v[1], v[2], b);
                quats.emplace_back(b, v[0], v[2], a);
            }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const osg::Quat& q : {osg::Quat(0, 0, 0, 1), osg::Quat(-0.0, 0, 0, 1), osg::Quat(0, 0, 0, -1),
                               osg::Quat(0, 0, 0, 0), osg::Quat(1e-300, 0, 0, 0), osg::Quat(1e300, 1e300, 0, 0),
                               osg::Quat(nan, 0, 0, 1), osg::Quat(0, inf, 0, 1), osg::Quat(0, 0, -inf, inf)})
        quats.push_back(q);
    return quats;
}

TEST(FastFormat, FrameEulerMatchesQuatConvertBitForBit)
{
    const std::vector<osg::Quat> quats = eulerTestQuats();
    std::mt19937 random(11);
    std::uniform_int_distribution<unsigned> anyOrder(0, 6);
    size_t mismatches = 0;
    auto check = [&](const osg::Quat& q, unsigned order) {
        const osg::Vec3f want = QuatConvert::quatToEuler(q, order);
        const osg::Vec3f got = frameEuler(q, order);
        if (std::memcmp(want.ptr(), got.ptr(), 3 * sizeof(float)) != 0 && ++mismatches <= 20)
            ADD_FAILURE() << "quat (" << q.x() << ", " << q.y() << ", " << q.z() << ", " << q.w() << ") order "
                          << order << ": got " << got.x() << " " << got.y() << " " << got.z() << ", want "
                          << want.x() << " " << want.y() << " " << want.z();
    };
    for (size_t i = 0; i < quats.size(); ++i) {
        if (i < 900000) {
            check(quats[i], anyOrder(random));
        } else {
            for (unsigned order = 0; order < 7; ++order)
                check(quats[i], order);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Frames after rotations changed (some bones, the Euler order, local/global) equal the frames
// of a fresh buffer given the same tables: the remembered Euler angles never go stale.
TEST(FastFormat, RememberedEulerAnglesFollowChangedRotations)
{
    ActorPosBuffer reused(liveActorInfo(), nullptr);
    auto frames = [](ActorPosBuffer& buffer, const UdpTxRule& binary) {
        UdpTxRule json = binary;
        json.binary = false;
        json.text = true;
        const quint16 b = buffer.serializeFrame(binary, 0.94f, kTestColour());
        std::string out(buffer.outputData(), b);
        const quint16 j = buffer.serializeFrame(json, 0.94f, kTestColour());
        out += "|" + std::string(buffer.outputData(), j);
        for (int kind : {1, 5}) {  // the version-1003 and template layouts
            UdpTxRule layout = predefinedRule(kind);
            layout.relativeRotation = binary.relativeRotation;
            layout.eulerOrder = binary.eulerOrder;
            const quint16 n = buffer.serializeFrame(layout, 0.94f, kTestColour());
            out += "|" + std::string(buffer.outputData(), n);
        }
        return out;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    for (int step = 0; step < 12; ++step) {
        UdpTxRule rule = allBinaryUserRule();
        rule.kind = 4;
        rule.eulerOrder = (step / 4) % 7;  // kept for several frames, so remembered angles are used
        rule.relativeRotation = (step / 2) % 2 == 1;
        for (UdpTxChannel* c : {&rule.skeletonEuler, &rule.sensorEuler})
            c->precision = 4;
        if (step == 0)
            fillFixedPose(reused, false);
        PoseTables& t = reused.tables();
        for (int s = step % 3; s < kStreamBoneCount; s += 3 + step % 4) {  // a few bones turn
            const osg::Quat turn(angle(random), osg::Vec3d(angle(random), 1.0, angle(random)));
            t.globalRotation[size_t(s)] = turn * t.globalRotation[size_t(s)];
            t.localRotation[size_t(s)] = turn * t.localRotation[size_t(s)];
            t.sensorRotation[size_t(s)] = turn * t.sensorRotation[size_t(s)];
        }
        const std::string got = frames(reused, rule);
        ActorPosBuffer fresh(liveActorInfo(), nullptr);
        fresh.tables() = t;
        EXPECT_EQ(got, frames(fresh, rule)) << "step " << step;
    }
}

}  // namespace

// The frame's shared conversions: many slots, duplicates within a frame (bitwise, -0.0 apart
// from 0.0), more distinct rotations than the cache holds, orders changing between frames.
TEST(FastFormat, FrameCacheAnswersOnlyTheSameRotationOfTheSameFrame)
{
    std::vector<osg::Quat> quats = eulerTestQuats();
    quats.resize(3000);
    std::mt19937 random(23);
    std::uniform_int_distribution<size_t> pick(0, quats.size() - 1);
    FrameEulerCache cache;
    std::array<FrameEulerMemo, 8> memos;
    size_t mismatches = 0;
    for (int frame = 0; frame < 200; ++frame) {
        cache.nextFrame();
        const unsigned order = unsigned(frame / 10) % 7;
        // A frame of 300 conversions drawn from a pool small enough to repeat within it.
        const size_t first = pick(random) % (quats.size() - 40);
        for (int i = 0; i < 300; ++i) {
            osg::Quat q = quats[first + size_t(random() % 40)];
            if (i % 7 == 0)
                q.x() = -q.x();  // also turns 0.0 into -0.0
            const osg::Vec3f want = QuatConvert::quatToEuler(q, order);
            const osg::Vec3f got = i % 2 ? cache(q, order) : memos[size_t(i) % memos.size()](q, order, cache);
            if (std::memcmp(want.ptr(), got.ptr(), sizeof(float) * 3) != 0)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// The binary writer's blocks (three or four values scaled and truncated at once) against the
// value-by-value rule: single-precision product, truncated, the lowest 32-bit integer when out of
// range, 16-bit fields keeping the low half; non-finite values 0 and counted.
TEST(FastFormat, BinaryBlocksMatchTheValueByValueRule)
{
    ActorPosBuffer buffer(liveActorInfo(), nullptr);
    fillFixedPose(buffer, false);
    const UdpTxRule rule = allBinaryUserRule();
    std::mt19937 random(29);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 40);
    const float specials[] = {2147483648.0f / 1024.0f, -2147483648.0f / 1024.0f, 2097151.9f, -2097152.1f,
                              32.0f,   -0.0f, 1e30f, -1e30f, 65536.0f, 32767.99f, 4.0f, -4.0f};
    auto value = [&](int i) {
        if (i % 11 == 0)
            return specials[size_t(i / 11) % (sizeof specials / sizeof *specials)];
        return unit(random) * std::ldexp(1.0f, exponent(random));
    };
    auto scaled = [](double v, float factor) -> int32_t {
        const float f = float(v);
        if (!std::isfinite(f))
            return 0;
        const double p = double(f * factor);
        return p > -2147483649.0 && p < 2147483648.0 ? int32_t(p) : std::numeric_limits<int32_t>::min();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    int n = 0;
    quint64 nonFinite = 0;
    for (int frame = 0; frame < 60; ++frame) {
        PoseTables& t = buffer.tables();
        for (int s = 0; s < kStreamBoneCount; ++s) {
            auto vec = [&] {
                osg::Vec3f v(value(n), value(n + 1), value(n + 2));
                n += 3;
                return v;
            };
            t.position[size_t(s)] = osg::Vec3f(unit(random) * 10000.0f, unit(random) * 100.0f, unit(random));
            t.sensorAccel[size_t(s)] = vec();
            t.sensorLinearAccel[size_t(s)] = vec();
            t.sensorGyro[size_t(s)] = vec();
            t.sensorMag[size_t(s)] = vec();
            t.sensorRotation[size_t(s)].set(value(n), value(n + 1), unit(random), 1e4 * unit(random));
            n += 2;
        }
        if (frame % 3 == 0) {  // a non-finite value in some blocks
            t.sensorAccel[size_t(frame % kStreamBoneCount)][frame % 3] = nan;
            t.sensorGyro[size_t((frame + 7) % kStreamBoneCount)][(frame + 1) % 3] = -inf;
            t.position[size_t((frame + 9) % kStreamBoneCount)][2] = nan;
            t.sensorRotation[size_t((frame + 3) % kStreamBoneCount)].x() = 1e39;  // infinite as float
            nonFinite += 4;
        }
        const std::vector<uint8_t> f = frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour()));
        ASSERT_EQ(f.size(), 3838u);
        for (int s = 0; s < kStreamBoneCount; ++s) {
            LeReader r{f, 128 + 70 * size_t(s)};
            auto expect3 = [&](const osg::Vec3f& v, float factor, bool wide, const char* what) {
                for (int k = 0; k < 3; ++k) {
                    const int32_t want = wide ? scaled(v[k], factor) : int16_t(uint16_t(uint32_t(scaled(v[k], factor))));
                    EXPECT_EQ(wide ? r.s32() : r.s16(), want) << what << " bone " << s << " frame " << frame;
                }
            };
            expect3(t.position[size_t(s)], 65536.0f, true, "position");
            r.pos += 8 + 6;
            const osg::Quat& q = t.sensorRotation[size_t(s)];
            for (double c : {q.x(), q.y(), q.z(), q.w()})
                EXPECT_EQ(r.s16(), int16_t(uint16_t(uint32_t(scaled(c, 8192.0f))))) << "sensor quat bone " << s;
            r.pos += 6;
            expect3(t.sensorAccel[size_t(s)], 1024.0f, false, "accel");
            expect3(t.sensorLinearAccel[size_t(s)], 1024.0f, false, "linear accel");
            expect3(t.sensorGyro[size_t(s)], 1024.0f, true, "gyro");
            expect3(t.sensorMag[size_t(s)], 1024.0f, false, "mag");
        }
    }
    EXPECT_EQ(buffer.nonFiniteValueCount(), nonFinite);
}
