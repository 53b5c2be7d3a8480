// Export ranges are exact: every range [A, B] gives the rest pose and one step for every whole step
// up to B, 1 + (B - A) x rate frames, in every written type, read back from the files.
#include "BvhParser.h"
#include "ScratchExport.h"

#include "export/ExportJoints.h"
#include "platform/fbx/fbxio.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>

namespace {

// A range in whole milliseconds (so that the expected count is exact integer arithmetic) and a
// rate in whole frames per second.
struct Range
{
    int fromMs, toMs, rate;
    double from() const { return fromMs / 1000.0; }
    double to() const { return toMs / 1000.0; }
    int frames() const { return 1 + (toMs - fromMs) * rate / 1000; }
};

std::string nameOf(const Range& r)
{
    return std::to_string(r.fromMs) + "-" + std::to_string(r.toMs) + " ms at " + std::to_string(r.rate);
}

// The ranges that gave one step too many, at the takes' own rate, and others.
const Range kRanges[] = {
    {5000, 6000, 100}, {10000, 11000, 100}, {0, 10000, 100}, {3000, 3300, 100}, {0, 20000, 120},
    {1000, 2000, 100}, {3000, 3300, 24},    {1000, 2000, 30}, {0, 1000, 24},      {700, 2300, 60},
};

TEST(ExportRanges, StepCountsAndTimes)
{
    const int rates[] = {24, 25, 30, 50, 60, 100, 120, 240};
    const std::pair<int, int> spans[] = {{5000, 6000}, {10000, 11000}, {0, 10000}, {3000, 3300}, {0, 20000},
                                         {1000, 2000}, {100, 110},     {333, 667}, {599990, 600000}};
    for (int rate : rates) {
        for (const auto& span : spans) {
            const Range r{span.first, span.second, rate};
            const double step = 1.0 / rate;
            const int n = exportStepCount(r.from(), r.to(), step);
            ASSERT_EQ(n, r.frames()) << nameOf(r);
            // Every step time grows by one step from the start; the last is at or before the end.
            EXPECT_EQ(exportStepTime(r.from(), r.to(), step, 0), r.from()) << nameOf(r);
            const double last = exportStepTime(r.from(), r.to(), step, n - 1);
            EXPECT_LE(last, r.to()) << nameOf(r);
            EXPECT_NEAR(last, r.from() + (n - 1) / double(rate), 1e-9) << nameOf(r);
            if ((r.toMs - r.fromMs) * rate % 1000 == 0) {
                EXPECT_NEAR(last, r.to(), 1e-9) << nameOf(r);
            }
        }
    }
    EXPECT_EQ(exportStepCount(2.0, 2.0, 0.01), 1);
    EXPECT_EQ(exportStepCount(3.0, 2.0, 0.01), 1);
    EXPECT_EQ(exportStepCount(0.0, 1.0, 0.0), 1);
}

// How many frames a file holds and the time of its last one (seconds after the first), read back;
// a test failure when it cannot be read.
struct ReadBack
{
    int frames = -1;
    double lastTime = -1.0;
    double timeTolerance = 1e-5;   // seconds
};

ReadBack framesOfBvh(const std::string& file)
{
    const ParsedBvh bvh = parseBvh(readAll(file));
    EXPECT_TRUE(bvh.ok) << bvh.error;
    EXPECT_EQ(bvh.declaredFrames, int(bvh.frames.size()));
    ReadBack b;
    b.frames = int(bvh.frames.size());
    b.lastTime = (b.frames - 1) * bvh.frameTime;
    b.timeTolerance += b.frames * 5e-7;   // the frame time has six decimals
    return b;
}

ReadBack framesOfFbx(const std::string& file)
{
    fbx::Scene scene;
    std::string error;
    ReadBack b;
    EXPECT_TRUE(fbx::read(file, &scene, &error)) << error;
    const fbx::Node* spine = scene.findNode("Spine");
    if (!spine || scene.animStackCount() == 0)
        return b;
    const fbx::AnimCurve* curve = spine->findCurve(scene.animStack(0)->layer(0), "Lcl Rotation", "X");
    if (!curve)
        return b;
    b.frames = curve->keyCount();
    b.lastTime = fbx::timeToSeconds(curve->keyTime(b.frames - 1) - curve->keyTime(0));
    return b;
}

ReadBack framesOfGltf(const std::string& file, bool binary)
{
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    const bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, file)
                           : loader.LoadASCIIFromFile(&model, &error, &warning, file);
    EXPECT_TRUE(ok) << error;
    ReadBack b;
    if (!ok || model.animations.empty())
        return b;
    const tinygltf::Accessor& times = model.accessors[size_t(model.animations[0].samplers[0].input)];
    b.frames = int(times.count);
    b.lastTime = times.maxValues.empty() ? -1.0 : times.maxValues[0] - times.minValues[0];
    return b;
}

ReadBack framesOfC3d(const std::string& file)
{
    const std::string bytes = readAll(file);
    ReadBack b;
    if (bytes.size() < 1024)
        return b;
    auto u16 = [&](size_t at) { return int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8; };
    float rate = 0.f;
    std::memcpy(&rate, bytes.data() + 20, 4);
    const size_t data = size_t(u16(16) - 1) * 512;
    const size_t frameBytes = size_t(u16(2)) * 16;   // X, Y, Z, residual as floats per point
    EXPECT_EQ(u16(8) - u16(6) + 1, int((bytes.size() - data) / frameBytes)) << "header and data disagree";
    b.frames = int((bytes.size() - data) / frameBytes);
    b.lastTime = (b.frames - 1) / double(rate);
    return b;
}

class ExportRangesTest : public ScratchExportTest
{
};

TEST_F(ExportRangesTest, EveryTypeWritesOneFramePerStepUpToTheEnd)
{
    const struct
    {
        int type;
        const char* file;
    } types[] = {{0, "r.bvh"}, {1, "r_biped.bvh"}, {2, "r.fbx"}, {3, "r_ascii.fbx"}, {5, "r6.fbx"},
                 {6, "r6_ascii.fbx"}, {8, "r.c3d"}, {9, "r.glb"}, {10, "r.gltf"}};
    for (const auto& t : types) {
        for (const Range& r : kRanges) {
            SCOPED_TRACE(std::string(t.file) + " " + nameOf(r));
            const std::string file = exportTake(t.type, t.file, ExportOptions(), r.from(), r.to(), r.rate);
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(h.driver->frameCount(), r.frames());
            const ReadBack b = t.type <= 1 ? framesOfBvh(file)
                               : t.type <= 7 ? framesOfFbx(file)
                               : t.type == 8 ? framesOfC3d(file)
                                             : framesOfGltf(file, t.type == 9);
            EXPECT_EQ(b.frames, r.frames());
            // The last frame stands one step per frame after the first, never past the end.
            EXPECT_NEAR(b.lastTime, (r.frames() - 1) / double(r.rate), b.timeTolerance);
            EXPECT_LE(b.lastTime, r.to() - r.from() + b.timeTolerance);
        }
    }
}

}  // namespace
