#include "BvhParser.h"
#include "DriverHarness.h"
#include "TestSupport.h"

#include "export/ExportJoints.h"
#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>

#include <QSemaphore>

namespace {

class DriverTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    SyntheticExportSource source{defaultRestJoints()};
    DriverHarness h;
    void SetUp() override { h.driver->setExportSource(&source); }
};

TEST(ExportJoints, OrderOfTheHeaderCalls)
{
    const auto& order = exportJointOrder();
    ASSERT_EQ(order.size(), 54u);
    EXPECT_EQ(order[0], "Hips");
    EXPECT_EQ(order[1], "Spine");
    EXPECT_EQ(order[11], "RightHand");
    EXPECT_EQ(order[12], "RightHandThumb1");
    EXPECT_EQ(order[26], "RightHandPinky3");
    EXPECT_EQ(order[27], "LeftShoulder");
    EXPECT_EQ(order[31], "LeftHandThumb1");
    EXPECT_EQ(order[46], "RightUpLeg");
    EXPECT_EQ(order[53], "LeftToeBase");
}

TEST(ExportJoints, StepCounts)
{
    struct Case { double begin, end, rate; int steps; };
    const Case cases[] = {
        {0, 1, 24, 26},   // 24 additions of 1/24 stay just below 1: one step beyond the end
        {0, 1, 25, 26},   // lands exactly on 1.0
        {0, 1, 30, 32},
        {2, 2, 60, 1},
        {3, 2, 60, 1},
        {0, 5, 60, 302},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportStepCount(c.begin, c.end, 1.0 / c.rate), c.steps) << c.end << " @ " << c.rate;
}

TEST_F(DriverTest, BvhExportInItsOwnThreadWritesOneLinePerStep)
{
    QThread* stepThread = nullptr;
    source.onStep = [&](double) { stepThread = QThread::currentThread(); };
    for (double rate : {24.0, 25.0}) {
        h.driver->setExportTarget(0, path("take.bvh"));
        const ExportRun r = h.run(0.0, 1.0, rate);
        ASSERT_TRUE(r.started) << r.startError.toStdString();
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(source.stepsSeen(), 26) << rate;
        EXPECT_EQ(stepThread, &h.thread);
        const ParsedBvh bvh = parseBvh(readAll(path("take.bvh")));
        ASSERT_TRUE(bvh.ok) << bvh.error;
        EXPECT_EQ(bvh.declaredFrames, 26);
        EXPECT_EQ(bvh.frames.size(), 26u);
        EXPECT_EQ(bvh.jointNames.size(), 53u);
        for (const auto& frame : bvh.frames)
            ASSERT_EQ(frame.size(), static_cast<size_t>(bvh.channels));
        // The first frame is the rest pose: identity rotations everywhere.
        for (size_t i = 3; i < bvh.frames[0].size(); ++i)
            EXPECT_EQ(bvh.frames[0][i], 0.0);
    }
}

TEST_F(DriverTest, ProgressRisesToHundredOnlyAfterTheFileIsComplete)
{
    struct Case { double begin, end; };
    for (const Case& c : {Case{0.0, 1.0}, Case{2.0, 4.0}, Case{1.5, 1.5}}) {
        h.driver->setExportTarget(1, path("p_biped.bvh"));
        const ExportRun r = h.run(c.begin, c.end, 30.0);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_GE(r.progress.size(), 2u);
        EXPECT_EQ(r.progress.front(), 0);
        EXPECT_EQ(r.progress.back(), 100);
        EXPECT_EQ(std::count(r.progress.begin(), r.progress.end(), 100), 1);
        EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
        const ParsedBvh bvh = parseBvh(readAll(path("p_biped.bvh")));
        ASSERT_TRUE(bvh.ok) << bvh.error;
        EXPECT_EQ(bvh.declaredFrames, exportStepCount(c.begin, c.end, 1.0 / 30.0));
        EXPECT_EQ(bvh.frames.size(), static_cast<size_t>(bvh.declaredFrames));
        for (const auto& frame : bvh.frames)
            ASSERT_EQ(frame.size(), static_cast<size_t>(bvh.channels));
    }
}

TEST_F(DriverTest, CancelFromTheGuiThreadStopsTheLoopAndLeavesNoFile)
{
    QSemaphore reached, proceed;
    int calls = 0;
    source.onStep = [&](double) {
        if (++calls == 10) {
            reached.release();
            proceed.acquire();
        }
    };
    h.driver->setExportTarget(0, path("c.bvh"));
    QString error;
    ExportRun r;
    QEventLoop loop;
    QObject context;
    QObject::connect(h.driver, &exportData::sigExportFinished, &context, [&](bool ok, QString message) {
        r.finished = true;
        r.ok = ok;
        r.message = message;
        loop.quit();
    });
    ASSERT_TRUE(h.driver->startExport(0.0, 1.0, 30.0, &error)) << error.toStdString();
    EXPECT_TRUE(fileExists(path("c.bvh")));
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    EXPECT_TRUE(h.driver->isExporting());
    EXPECT_TRUE(h.driver->cancelExport());
    proceed.release();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_FALSE(fileExists(path("c.bvh")));
    EXPECT_EQ(source.stepsSeen(), 10);
}

TEST_F(DriverTest, CancelWithNoExportRunningKeepsTheLastFile)
{
    h.driver->setExportTarget(0, path("keep.bvh"));
    ASSERT_TRUE(h.run(0.0, 0.5, 30.0).ok);
    EXPECT_FALSE(h.driver->cancelExport());
    EXPECT_TRUE(fileExists(path("keep.bvh")));
}

TEST_F(DriverTest, ExportsThatCannotStartSayWhyAndWriteNothing)
{
    SyntheticExportSource noTake(defaultRestJoints(), false);
    struct Case
    {
        const char* what;
        int type;
        const char* file;
        double rate;
        ExportSource* src;
        const char* needle;
    };
    const Case cases[] = {
        {"no replayed take", 0, "n.bvh", 30, &noTake, "replayed take"},
        {"file cannot be opened", 0, "missing/dir/n.bvh", 30, &source, "cannot open"},
        {"C3D has no writer", 8, "n.c3d", 30, &source, "C3D"},
        {"encrypted FBX", 4, "n.fbx", 30, &source, "encrypted"},
        {"FBX 6.0", 5, "n.fbx", 30, &source, "FBX 6.0"},
        {"zero frame rate", 0, "n.bvh", 0.0, &source, "frame rate"},
        {"FBX into a missing folder", 2, "missing/dir/n.fbx", 30, &source, "folder"},
    };
    for (const Case& c : cases) {
        h.driver->setExportSource(c.src);
        h.driver->setExportTarget(c.type, path(c.file));
        const ExportRun r = h.run(0.0, 1.0, c.rate);
        EXPECT_FALSE(r.started) << c.what;
        EXPECT_TRUE(r.startError.contains(c.needle)) << c.what << ": " << r.startError.toStdString();
        EXPECT_FALSE(fileExists(path(c.file))) << c.what;
        EXPECT_FALSE(h.driver->isExporting()) << c.what;
    }
}

} // namespace
