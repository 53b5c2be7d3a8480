// A take of an actor standing away from the origin, exported: every format's rest frame stands
// where the actor stood when the recording began, next to its first recorded frame.
#include "LiveActorHarness.h"

#include "../export/BvhParser.h"
#include "../export/DriverHarness.h"
#include "../export/TestSupport.h"

#include "solver/BodyPoseSolver.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeExportSource.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

namespace {

// Copies the bytes instead of casting the pointer, since an offset into a string need not be
// aligned for a float. The caller must already have checked that four bytes exist at that offset.
float floatAt(const std::string& b, std::size_t at)
{
    float f = 0.0f;
    std::memcpy(&f, b.data() + at, sizeof f);
    return f;
}

double rootGap(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The root's first two positions (the rest frame, then the first recorded frame) of an export, in
// metres.
bool rootOfFirstTwoFrames(int type, const std::string& file, double rest[3], double first[3])
{
    if (type == 0) {
        const ParsedBvh bvh = parseBvh(readAll(file));
        // Two rows are the minimum, the rest frame and one recorded frame. The first three values
        // of a row are read as the root position.
        if (!bvh.ok || bvh.frames.size() < 2)
            return false;
        for (int i = 0; i < 3; ++i) {
            rest[i] = bvh.frames[0][std::size_t(i)] / 100.0;  // centimetres
            first[i] = bvh.frames[1][std::size_t(i)] / 100.0;
        }
        return true;
    }
    if (type == 8) {
        const std::string b = readAll(file);
        if (b.size() < 1024)
            return false;
        // A C3D header stores the number of the first data block at byte 16. Blocks are 512 bytes
        // and count from one, so block 5 starts at 4 * 512 = 2048. A point takes four floats, 16
        // bytes, which makes a frame of 53 points 848 bytes; with that start the file needs at
        // least 2048 + 2 * 848 = 3744 bytes.
        std::uint16_t dataBlock = 0;
        std::memcpy(&dataBlock, b.data() + 16, 2);
        const std::size_t frame0 = (std::size_t(dataBlock) - 1) * 512, frameBytes = 53 * 16;  // 53 points
        if (b.size() < frame0 + 2 * frameBytes)
            return false;
        for (int i = 0; i < 3; ++i) {
            // The root is read as the first point of each frame, so its three coordinates sit at
            // the very start of the frame.
            rest[i] = floatAt(b, frame0 + 4 * std::size_t(i)) / 1000.0;  // millimetres
            first[i] = floatAt(b, frame0 + frameBytes + 4 * std::size_t(i)) / 1000.0;
        }
        return true;
    }
    tinygltf::Model m;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    if (!loader.LoadBinaryFromFile(&m, &error, &warning, file) || m.animations.empty())
        return false;
    // The first channel moves the root.
    const tinygltf::Accessor& a = m.accessors[std::size_t(m.animations[0].samplers[0].output)];
    const tinygltf::BufferView& v = m.bufferViews[std::size_t(a.bufferView)];
    if (a.count < 2)
        return false;
    // Two positions of three floats are read as one packed run: the rest frame in p[0] to p[2],
    // the first recorded frame in p[3] to p[5]. The start is the buffer view's offset plus the
    // accessor's own, and glTF lengths are already metres, so nothing is scaled.
    float p[6];
    std::memcpy(p, m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset, sizeof p);
    for (int i = 0; i < 3; ++i) {
        rest[i] = p[i];
        first[i] = p[3 + i];
    }
    return true;
}

}  // namespace

TEST(TakeRestFrame, EveryExportOfATakeAwayFromTheOriginBeginsWhereTheActorStood)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second actor of a demonstration run: 2 m to the left of the first.
    LiveActor actor(42u);
    // Set before any tick, so the actor already stands there when the recording begins.
    actor.actor->getBodySolver()->setOriginOffset(-2.0f, 0.0f, 0.0f);
    AnimationRecordManage recorder;
    recorder.setTakeFolder(dir.path());
    recorder.setNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)); });
    recorder.addModelConnections(actor.connection);
    for (int i = 0; i < 20; ++i)
        actor.tick();
    const float standX = actor.callback()->getBoneOutputs().front().position[0];
    // Guards the rest of the test: with an actor at the origin, a rest frame wrongly left at the
    // origin would pass too.
    ASSERT_NEAR(standX, -2.0f, 0.5f);
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    for (int i = 0; i < 60; ++i)
        actor.tick();
    recorder.getRecordToRaw()->drainNow();
    QString path;
    // Context object for the connection below. It is declared after path and so destroyed first,
    // which ends the connection before the captured reference dangles.
    QObject receiver;
    // Connected before stopRecording because the take's path is expected to have arrived by the
    // time that call returns.
    QObject::connect(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName, &receiver,
                     [&path](QString take, double) { path = take; });
    recorder.stopRecording();
    ASSERT_FALSE(path.isEmpty());

    // The stored reference is where the actor stood, not the origin.
    TakeContents take;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, take));
    ASSERT_FALSE(take.frames.empty());
    const std::array<float, 3> reference = take.header.segmentTable.rootReference();
    const std::vector<float>& firstRoot = take.frames.front().member4;
    ASSERT_GE(firstRoot.size(), 3u);
    const double ref[3] = {reference[0], reference[1], reference[2]};
    const double root[3] = {firstRoot[0], firstRoot[1], firstRoot[2]};
    EXPECT_LT(rootGap(ref, root), 0.1);
    // Row 24, column 3 holds the reference's distance from the origin; a reference of (-2, 0, 1)
    // would give about 2.236.
    EXPECT_NEAR(take.header.segmentTable.at(24, 3), std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]), 1e-4);

    // The driver is handed this object's address, so it is declared before the harness and
    // outlives it.
    TakeExportSource source;
    double duration = 0.0;
    AnimationReplay::LoadFailure failure;
    ASSERT_TRUE(AnimationReplay::prepareExport(path, source, duration, failure)) << failure.error.toStdString();
    DriverHarness h;
    h.driver->setExportSource(&source);
    // The type numbers must match the branches of rootOfFirstTwoFrames, where anything other than
    // 0 or 8 is read as binary glTF.
    const struct
    {
        int type;
        const char* file;
    } formats[] = {{0, "take.bvh"}, {8, "take.c3d"}, {9, "take.glb"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        const std::string file = dir.filePath(f.file).toStdString();
        h.driver->setExportTarget(f.type, file);
        const ExportRun run = h.run(0.0, duration, 100.0);
        ASSERT_TRUE(run.started && run.ok) << run.startError.toStdString() << run.message.toStdString();
        double rest[3], first[3];
        ASSERT_TRUE(rootOfFirstTwoFrames(f.type, file, rest, first));
        // A rest frame left at the origin would miss by about two metres, far beyond this tenth of
        // a metre.
        EXPECT_LT(rootGap(rest, first), 0.1) << "rest " << rest[0] << " " << rest[1] << " " << rest[2] << ", first "
                                              << first[0] << " " << first[1] << " " << first[2];
        // Two metres from the origin, whatever the file's axes.
        EXPECT_NEAR(std::hypot(std::hypot(first[0], first[1]), first[2]), std::hypot(2.0, double(ref[2])), 0.3);
    }
}
