// Start-up pieces: the network services register themselves, run and stop; the simulator program
// writes a capture file the program can read.
#include "devices/net/NetworkServices.h"
#include "devices/net/w9SuitMgr.h"
#include "devices/net/PcapSources.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"
#include "devices/net/w9msghandle.h"

#include "core/GlobalContext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

TEST(NetworkServices, RegisterRunAndStop)
{
    // The settings file and the simulated source must both be in place before the services are
    // built, since the constructor reads the file. Suit 7 appears only in that file and suit
    // 0x140300 only in the simulation, so each check below points to one origin.
    NetworkServices::Options options;
    options.useAdapterFile = false;
    options.sources.push_back(std::make_shared<SimulatedSource>(SimConfig::suitsFrom(1, 0x140300, false, SimMotion::TPose)));
    QTemporaryDir dir;
    options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    QFile settings(options.suitSettingsFile);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("{\"version\": 1, \"suits\": [{\"suitNumber\": 7, \"colorIndex\": 3}]}");
    // Closing flushes QFile's buffer, so the constructor below finds the whole text on disk.
    settings.close();
    {
        NetworkServices services(options);
        EXPECT_TRUE(services.suitManager()->hasSuit(7));  // the settings file is read at start-up
        GlobalContext* context = GlobalContext::instance();
        EXPECT_EQ(context->getLlnet(), services.receiver());
        EXPECT_EQ(context->getLlnetcardmonitor(), services.cardMonitor());
        EXPECT_EQ(context->getW9SuitMgr(), services.suitManager());
        services.start();
        QElapsedTimer t;
        t.start();
        // The suit turns up some time after start(), so this polls every 5 ms and gives up after 5
        // seconds. Running out of time does not fail here; the check after the loop does that.
        while (!services.receiver()->findSuit(0x140300) && t.elapsed() < 5000)
            QThread::msleep(5);
        EXPECT_NE(services.receiver()->findSuit(0x140300), nullptr);
    }
    // The block above has destroyed the services by now. Their three context entries must be null
    // again, or later users of the context would follow pointers to dead objects.
    GlobalContext* context = GlobalContext::instance();
    EXPECT_EQ(context->getLlnet(), nullptr);
    EXPECT_EQ(context->getLlnetcardmonitor(), nullptr);
    EXPECT_EQ(context->getW9SuitMgr(), nullptr);
    GlobalContext::release();
}

namespace {

// The path is relative, so the result depends on the working directory; the test skips itself when
// the program is not there.
QString simProgram()
{
    return QStringLiteral("./kinovara-router-sim");
}

}  // namespace

TEST(RouterSimProgram, WritesACaptureFileAndRefusesBadOptions)
{
    if (!QFileInfo::exists(simProgram()))
        GTEST_SKIP() << "kinovara-router-sim is not built in the working directory";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.pcap"));
    QProcess p;
    // One suit plus one gloves-only suit for one second gives two suit numbers in the capture,
    // 0x140300 and 0x140301.
    p.start(simProgram(), {QStringLiteral("--suits"), QStringLiteral("1"), QStringLiteral("--gloves-only"),
                           QStringLiteral("1"), QStringLiteral("--duration"), QStringLiteral("1"),
                           QStringLiteral("--write"), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    PcapFileSource file(path, false);
    QString error;
    ASSERT_TRUE(file.open(error)) << error.toStdString();
    struct Count : FrameSink
    {
        w9msghandle decoder;
        w9msghandle::Output out;
        int announces = 0;
        int firstKind = -1;
        std::map<std::uint32_t, int> records;
        // Adds up records rather than frames, so the totals do not depend on how a suit's records
        // are split over frames. A suit's first record creates its map entry at zero.
        void onFrame(const std::uint8_t* d, std::size_t n, double) override
        {
            const auto r = decoder.decodeFrame(d, n, 0, 0.0, out);
            if (firstKind < 0)
                firstKind = out.kind;
            if (r == w9msghandle::RouterInfo)
                ++announces;
            if (r == w9msghandle::SensorRecords)
                records[out.suit] += static_cast<int>(out.frames.size());
        }
    } count;
    // The body is empty because onFrame does the counting; a negative return ends the loop.
    while (file.readAvailable(count, 100) >= 0) {
    }
    EXPECT_EQ(count.firstKind, routerproto::KindAnnounce);
    EXPECT_EQ(count.announces, 2);  // one per suit, at the start of the second
    EXPECT_EQ(count.records[0x140300], 100 * 17);
    EXPECT_EQ(count.records[0x140301], 100 * 32);

    QProcess bad;
    bad.start(simProgram(), {QStringLiteral("--suits"), QStringLiteral("0"), QStringLiteral("--write"), path});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    QProcess neither;
    // A valid suit count alone is refused as well, with the same exit code 2 as zero suits.
    neither.start(simProgram(), {QStringLiteral("--suits"), QStringLiteral("2")});
    ASSERT_TRUE(neither.waitForFinished(30000));
    EXPECT_EQ(neither.exitCode(), 2);
}
