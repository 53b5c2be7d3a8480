/*
 * Runs whole exports through the driver, with a synthetic source supplying the motion and a
 * harness supplying the thread and collecting the outcome. A test sets the source and the target
 * (a type number and a path) and then starts a run; errors found at the start come back at once,
 * later ones through sigExportFinished. The source's onStep hook is called from the export's
 * thread, which lets tests observe or cancel a run in the middle. The file checks rest on one
 * rule: output grows in a .part file, and the target's earlier content survives unless the export
 * completes.
 */
#include "BvhParser.h"
#include "DriverHarness.h"
#include "TestSupport.h"

#include "core/GlobalContext.h"
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>

#include <cmath>
#include <limits>

namespace {

// Member order matters: members are destroyed in reverse, so the harness with its driver goes
// before the source that the driver points to.
class DriverTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    SyntheticExportSource source{defaultRestJoints()};
    DriverHarness h;
    void SetUp() override { h.driver->setExportSource(&source); }
};

// The driver registers its FBX exporter in the application context while it lives, and never
// creates the context itself.
TEST(ExportDriverContext, RegistersItsFbxExporterWhileItLives)
{
    // This test needs a process in which no earlier test has left a context behind, and it
    // releases its own at the end for the same reason.
    ASSERT_EQ(GlobalContext::existingInstance(), nullptr);
    {
        // Built with no context present, so this covers a driver that has nowhere to register and
        // must not create a place.
        exportData alone;
        EXPECT_EQ(GlobalContext::existingInstance(), nullptr);
    }
    GlobalContext* context = GlobalContext::instance();
    {
        exportData driver;
        EXPECT_EQ(context->getExportFileToFbx(), &driver.fbxExport());
        {
            exportData other;  // a second driver takes the entry, and leaves it when it goes
            EXPECT_EQ(context->getExportFileToFbx(), &other.fbxExport());
        }
        // The first driver is still alive here, but its entry does not come back: the second one
        // replaced it and cleared the entry on leaving.
        EXPECT_EQ(context->getExportFileToFbx(), nullptr);
    }
    EXPECT_EQ(context->getExportFileToFbx(), nullptr);
    GlobalContext::release();
}

TEST(ExportJoints, OrderOfTheHeaderCalls)
{
    const auto& order = exportJointOrder();
    // One more than the 53 joints of a BVH file, since Spine gets a header call but no joint. Each
    // hand is followed by five fingers of three joints, which is why the right hand fills 12 to 26
    // and LeftShoulder follows at 27.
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
    // The rest pose and one step per whole step up to the end (more in test_ranges.cpp).
    const Case cases[] = {
        {0, 1, 24, 25},
        {0, 1, 25, 26},
        {0, 1, 30, 31},
        {2, 2, 60, 1},
        {3, 2, 60, 1},
        {0, 5, 60, 301},
    };
    // The interval is passed as 1/rate, which a double often holds only approximately, so a count
    // must not lose a step when the division lands just under a whole number.
    for (const Case& c : cases)
        EXPECT_EQ(exportStepCount(c.begin, c.end, 1.0 / c.rate), c.steps) << c.end << " @ " << c.rate;
}

TEST_F(DriverTest, BvhExportInItsOwnThreadWritesOneLinePerStep)
{
    QThread* stepThread = nullptr;
    // Only records the thread; the comparison happens after the run has finished.
    source.onStep = [&](double) { stepThread = QThread::currentThread(); };
    for (double rate : {24.0, 25.0}) {
        h.driver->setExportTarget(0, path("take.bvh"));
        const ExportRun r = h.run(0.0, 1.0, rate);
        ASSERT_TRUE(r.started) << r.startError.toStdString();
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        // 24 gives 25 lines and 25 gives 26. The same path is used for both rates, so the second
        // run must also replace a finished file.
        const int steps = int(rate) + 1;
        EXPECT_EQ(source.stepsSeen(), steps) << rate;
        EXPECT_EQ(stepThread, &h.thread);
        const ParsedBvh bvh = parseBvh(readAll(path("take.bvh")));
        ASSERT_TRUE(bvh.ok) << bvh.error;
        EXPECT_EQ(bvh.declaredFrames, steps);
        EXPECT_EQ(bvh.frames.size(), size_t(steps));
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
    // The second range starts away from zero, so progress has to be measured from the start time.
    // The third holds only the rest pose and must still report both 0 and 100.
    for (const Case& c : {Case{0.0, 1.0}, Case{2.0, 4.0}, Case{1.5, 1.5}}) {
        h.driver->setExportTarget(1, path("p_biped.bvh"));
        const ExportRun r = h.run(c.begin, c.end, 30.0);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_GE(r.progress.size(), 2u);
        EXPECT_EQ(r.progress.front(), 0);
        EXPECT_EQ(r.progress.back(), 100);
        // Exactly one 100 means a value close to the end may not be rounded up to it early.
        // Repeats of lower values are allowed, as is_sorted accepts them.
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

TEST_F(DriverTest, CancelFromTheGuiThreadStopsTheLoopAndKeepsTheEarlierFile)
{
    {
        // The scope closes the file, and so flushes its text, before the export begins.
        QFile earlier(dir.filePath("c.bvh"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("EARLIER EXPORT");
    }
    // The two semaphores fix the timing: the export thread stops inside step 10 and signals
    // reached, this thread cancels, and only then does proceed let the step return. Without them
    // the export could finish before the cancel.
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
    // Connected by hand because this thread must act while the export runs. The context object
    // lives in this thread, so the slot is queued here; a finish before loop.exec() is still
    // delivered, and r is touched by one thread only.
    QObject::connect(h.driver, &exportData::sigExportFinished, &context, [&](bool ok, QString message) {
        r.finished = true;
        r.ok = ok;
        r.message = message;
        loop.quit();
    });
    ASSERT_TRUE(h.driver->startExport(0.0, 1.0, 30.0, &error)) << error.toStdString();
    EXPECT_TRUE(fileExists(path("c.bvh.part")));  // written beside the target
    // The time limits here and on the event loop turn a hang into a failed test.
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    EXPECT_TRUE(h.driver->isExporting());
    EXPECT_TRUE(h.driver->cancelExport());
    proceed.release();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(readAll(path("c.bvh")), "EARLIER EXPORT");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"c.bvh"});  // no part file left
    // The cancel arrived during step 10, so no eleventh step may be taken.
    EXPECT_EQ(source.stepsSeen(), 10);

    // Without an earlier file a cancel leaves nothing.
    QFile::remove(dir.filePath("c.bvh"));
    calls = 0;
    h.driver->setExportTarget(0, path("c.bvh"));
    // This time the cancel comes from the export's own thread, inside step 3, so no handshake is
    // needed and h.run() can do the waiting.
    source.onStep = [&](double) {
        if (++calls == 3)
            h.driver->cancelExport();
    };
    const ExportRun second = h.run(0.0, 1.0, 30.0);
    EXPECT_TRUE(second.finished);
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A take that ends early fails the BVH export; the earlier file of the name stays.
TEST_F(DriverTest, FailedBvhExportKeepsTheEarlierFile)
{
    {
        QFile earlier(dir.filePath("f.bvh"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("EARLIER EXPORT");
    }
    // A take that runs out after five frames.
    struct ShortTake : SyntheticExportSource
    {
        using SyntheticExportSource::SyntheticExportSource;
        int frames = 5;
        int served = 0;
        bool exportAnimationData(double begin, double end, int frameCount, ExportSink& sink) override
        {
            // Each export gets the full allowance again, even when the same source is reused.
            served = 0;
            return SyntheticExportSource::exportAnimationData(begin, end, frameCount, sink);
        }
        void exportFrameAtTime(double t, bool first, ExportSink& sink) override
        {
            if (frames < 0 || served++ < frames)
                SyntheticExportSource::exportFrameAtTime(t, first, sink);
        }
    } shortTake(defaultRestJoints());
    h.driver->setExportSource(&shortTake);
    h.driver->setExportTarget(0, path("f.bvh"));
    const ExportRun r = h.run(0.0, 1.0, 30.0);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("帧")) << r.message.toStdString();
    EXPECT_EQ(readAll(path("f.bvh")), "EARLIER EXPORT");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.bvh"});

    shortTake.frames = -1;  // the same export complete replaces it
    const ExportRun ok = h.run(0.0, 1.0, 30.0);
    EXPECT_TRUE(ok.ok) << ok.message.toStdString();
    EXPECT_EQ(readAll(path("f.bvh")).substr(0, 9), "HIERARCHY");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.bvh"});
}

TEST_F(DriverTest, CancelWithNoExportRunningKeepsTheLastFile)
{
    h.driver->setExportTarget(0, path("keep.bvh"));
    ASSERT_TRUE(h.run(0.0, 0.5, 30.0).ok);
    // False means there was nothing to cancel, and the file already completed must not be treated
    // as unfinished output.
    EXPECT_FALSE(h.driver->cancelExport());
    EXPECT_TRUE(fileExists(path("keep.bvh")));
}

TEST_F(DriverTest, ExportsThatCannotStartSayWhyAndWriteNothing)
{
    SyntheticExportSource noTake(defaultRestJoints(), false);
    // Targets that exist and may not be written: a folder, a file without write permission.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.fbx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.bvh"));
    {
        // Closed by the end of the scope, before the permissions change below.
        QFile readOnly(dir.filePath("readonly.fbx"));
        ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
        readOnly.write("KEEP");
    }
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("readonly.fbx"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // NaN makes every ordering comparison false, so a check for an end before the start cannot
    // catch it, and minus infinity lies before any end. Both need the separate check whose message
    // the table expects.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        int type;
        const char* file;
        double begin, end, rate;
        ExportSource* src;
        const char* needle;
        bool fileStays;  // the target existed before and must be untouched
    };
    // Each needle is a fragment of the start error that tells the causes apart. For the type
    // without a writer it is the type number itself, so the message has to name it.
    const Case cases[] = {
        {"no replayed take", 0, "n.bvh", 0, 1, 30, &noTake, "回放录制文件", false},
        {"file cannot be opened", 0, "missing/dir/n.bvh", 0, 1, 30, &source, "无法打开", false},
        {"type without a writer", 11, "n.xyz", 0, 1, 30, &source, "11", false},
        {"C3D into a missing folder", 8, "missing/dir/n.c3d", 0, 1, 30, &source, "无法打开", false},
        {"glTF into a missing folder", 9, "missing/dir/n.glb", 0, 1, 30, &source, "导出文件夹", false},
        {"end before the start, glTF", 10, "n.gltf", 1.0, 0.5, 30, &source, "结束早于开始", false},
        {"encrypted FBX", 4, "n.fbx", 0, 1, 30, &source, "FBX 加密", false},
        {"encrypted FBX 6.0", 7, "n.fbx", 0, 1, 30, &source, "FBX 6.0 加密", false},
        {"zero frame rate", 0, "n.bvh", 0, 1, 0.0, &source, "帧率", false},
        {"FBX into a missing folder", 2, "missing/dir/n.fbx", 0, 1, 30, &source, "导出文件夹", false},
        {"end before the start", 0, "n.bvh", 1.0, 0.5, 30, &source, "结束早于开始", false},
        {"end before the start, FBX", 2, "n.fbx", 1.0, 0.5, 30, &source, "结束早于开始", false},
        {"start not a number", 0, "n.bvh", nan, 1.0, 30, &source, "不是数值", false},
        {"start infinite", 2, "n.fbx", -inf, 1.0, 30, &source, "不是数值", false},
        {"end not a number", 0, "n.bvh", 0.0, nan, 30, &source, "不是数值", false},
        {"FBX target is a folder", 2, "folder.fbx", 0, 1, 30, &source, "无法写入", true},
        {"BVH target is a folder", 0, "folder.bvh", 0, 1, 30, &source, "无法写入", true},
        {"FBX target is read-only", 3, "readonly.fbx", 0, 1, 30, &source, "无法写入", true},
    };
    for (const Case& c : cases) {
        // Set again for every row, because the first one uses the source without a take.
        h.driver->setExportSource(c.src);
        h.driver->setExportTarget(c.type, path(c.file));
        const ExportRun r = h.run(c.begin, c.end, c.rate);
        EXPECT_FALSE(r.started) << c.what;
        EXPECT_TRUE(r.startError.contains(c.needle)) << c.what << ": " << r.startError.toStdString();
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path(c.file))), c.fileStays) << c.what;
        EXPECT_FALSE(h.driver->isExporting()) << c.what;
    }
    EXPECT_EQ(readAll(path("readonly.fbx")), "KEEP");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.fbx")).isDir());
    // Nothing was left beside the targets either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"folder.bvh", "folder.fbx", "readonly.fbx"}));
}

} // namespace
