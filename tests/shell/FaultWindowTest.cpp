// Runtime faults reach the window: the take folder filling up while recording, and ports another
// program holds at start, are shown by the status bar's indicator and listed with their reasons;
// the takes cut short are listed in the take manager, marked, and open for replay and export.
#include "ShellFixture.h"

#include "ui_MotionSimple.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/DebugOutputLog.h"
#include "core/FaultLog.h"
#include "core/SettingsFileCheck.h"
#include "core/tables/RunFolders.h"
#include "docks/ActorListDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/TimeLineDock.h"
#include "export/ExportData.h"
#include "takes/AnimationReplay.h"
#include "takes/TakeFileWriter.h"
#include "widgets/FaultIndicator.h"
#include "widgets/FaultListDialog.h"

#include <QElapsedTimer>
#include <QLCDNumber>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUdpSocket>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The take folder's device is full: every write fails as write(2) does there.
long fullDeviceWrite(int, const void*, unsigned long)
{
    errno = ENOSPC;
    return -1;
}

// Puts the ordinary writes back however the test ends.
struct WriteCallReset
{
    ~WriteCallReset() { setTakeWriteCallForTesting(nullptr); }
};

QStringList recordedTakes(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.RAW")}, QDir::Files))
        paths << folder + name;
    return paths;
}

osg::Vec3f livePelvis(ActorModel* actor)
{
    // The outputs come as a copy: keep it while reading from it.
    const auto outputs = actor->getCallback()->getBoneOutputs();
    const auto& p = outputs.at(0).position;
    return osg::Vec3f(p[0], p[1], p[2]);
}

// The faults of takes (a loaded machine may also list a suit that paused).
std::vector<FaultReport> takeFaults(const FaultLog& log)
{
    std::vector<FaultReport> takes;
    for (const FaultReport& fault : log.faults())
        if (fault.key.startsWith(QStringLiteral("take:")))
            takes.push_back(fault);
    return takes;
}

QTreeWidgetItem* takeRow(AnimationManagerDock* dock, const QString& path)
{
    auto* tree = dock->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == QFileInfo(path).completeBaseName())
            return tree->topLevelItem(i);
    return nullptr;
}

}  // namespace

using FaultWindow = ShellFixture;

TEST_F(FaultWindow, FullTakeFolderWhileRecordingIsShownAndThePartialTakesAreListed)
{
    WriteCallReset reset;
    MotionSimple& w = build(2);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 2; }));
    FaultIndicator* indicator = w.faultIndicator();
    ASSERT_NE(indicator, nullptr);
    w.faultLog()->acknowledge();  // what the start may have listed (ports other programs hold)
    EXPECT_FALSE(indicator->isLit());

    ASSERT_TRUE(w.form()->RecordMotionAct->isEnabled());
    w.form()->RecordMotionAct->trigger();
    ASSERT_TRUE(waitFor([&] { return recordedTakes(takeFolder).size() == 2; }));
    auto* clock = w.timeLineDock()->findChild<QLCDNumber*>(QStringLiteral("recordTimeShower"));
    ASSERT_TRUE(clock && waitFor([clock] { return clock->intValue() >= 1; }));
    const QStringList takes = recordedTakes(takeFolder);

    setTakeWriteCallForTesting(&fullDeviceWrite);
    ASSERT_TRUE(waitFor([&] { return takeFaults(*w.faultLog()).size() == 2; }, 10000)) << "the window says nothing";
    EXPECT_TRUE(indicator->isLit());
    EXPECT_EQ(indicator->text(), QString::number(w.faultLog()->faults().size()));
    // The message is whole, or shortened at its end: the take's name stays.
    const QString message = w.form()->statusBar->currentMessage();
    const QString shown = message.endsWith(QChar(0x2026)) ? message.chopped(1) : message;
    bool fromAFault = false;
    for (const FaultReport& fault : takeFaults(*w.faultLog())) {
        EXPECT_EQ(fault.reason, QStringLiteral("No space left on device"));
        const QString whole = QStringLiteral("故障：%1（%2）").arg(fault.subject, fault.reason);
        fromAFault = fromAFault || (whole.startsWith(shown) && shown.contains(fault.subject.left(8)));
    }
    EXPECT_TRUE(fromAFault) << message.toStdString();
    ASSERT_TRUE(waitFor([&] { return w.form()->RecordMotionAct->isEnabled(); })) << "the recording goes on";
    setTakeWriteCallForTesting(nullptr);

    // The live view goes on.
    ActorModel* actor = w.actorListDock()->liveActor(w.actorListDock()->liveSuits().front());
    const osg::Vec3f before = livePelvis(actor);
    EXPECT_TRUE(waitFor([&] { return (livePelvis(actor) - before).length() > 0.01f; }));

    // The list: time, what, the system's reason, what still works, what to do.
    indicator->click();
    FaultListDialog* list = indicator->listDialog();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(indicator->isLit());  // seen
    ASSERT_EQ(list->tree()->topLevelItemCount(), int(w.faultLog()->faults().size()));
    QString row;
    for (int i = 0; i < list->tree()->topLevelItemCount(); ++i)
        if (w.faultLog()->faults()[std::size_t(i)].key.startsWith(QStringLiteral("take:")))
            row = list->rowText(i);
    EXPECT_TRUE(row.contains(QFileInfo(takes.value(0)).fileName()) || row.contains(QFileInfo(takes.value(1)).fileName()))
        << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("No space left on device"))) << row.toStdString();
    EXPECT_EQ(row.split(QStringLiteral(" | ")).size(), 5);

    // Both takes are listed as partial and open for replay and export.
    AnimationManagerDock* dock = w.animationManagerDock();
    ASSERT_TRUE(waitFor([&] { return takeRow(dock, takes[0]) && takeRow(dock, takes[1]); }))
        << "the partial takes are not listed";
    for (const QString& take : takes)
        EXPECT_EQ(takeRow(dock, take)->text(0), QStringLiteral("不完整"));
    dock->onOpenAction(takes[0]);
    ASSERT_EQ(dock->playList(), std::vector<QString>{QFileInfo(takes[0]).completeBaseName()});
    w.replay()->setCurrentAnimation(takes[0].toStdString());
    exportData* exporter = w.exporter();
    // The export worker signals the end; the result is handed to this thread by the event loop.
    QObject receiver;
    std::vector<std::pair<bool, QString>> finished;
    QObject::connect(
        exporter, &exportData::sigExportFinished, &receiver,
        [&finished](bool ok, QString message) { finished.emplace_back(ok, message); }, Qt::QueuedConnection);
    const QString out = dir.filePath(QStringLiteral("partial.bvh"));
    exporter->setExportSource(&w.replay()->exportSource());
    exporter->setExportTarget(0, out.toStdString());
    QString error;
    ASSERT_TRUE(exporter->startExport(0.0, 0.5, 100.0, &error)) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished.at(0).first) << finished.at(0).second.toStdString();
    EXPECT_GT(QFileInfo(out).size(), 0);
}

// Ports another program holds when the window starts: the command port and the tracker port are
// named in the list, each once.
TEST_F(FaultWindow, PortsTakenAtStartAreNamed)
{
    QUdpSocket command;
    QUdpSocket tracker;
    ASSERT_TRUE(command.bind(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(tracker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QString commandPort = QString::number(command.localPort());
    const QString trackerPort = QString::number(tracker.localPort());
    writeIni(QStringLiteral("[NetUDP]\nCalibrateCMDPort=%1\nlocationRxIPPort=%2\n")
                 .arg(commandPort, trackerPort)
                 .toUtf8());
    ShellOptions options;
    options.simulatedSuits = 1;
    options.trackerSource = QStringLiteral("network");
    MotionSimple& w = build(options);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.faultLog()->faults().size() >= 2; })) << "the window says nothing";
    QStringList subjects;
    for (const FaultReport& fault : w.faultLog()->faults()) {
        subjects << fault.subject;
        EXPECT_FALSE(fault.reason.isEmpty()) << fault.subject.toStdString();
        EXPECT_FALSE(fault.action.isEmpty()) << fault.subject.toStdString();
    }
    EXPECT_EQ(subjects.filter(commandPort).size(), 1) << subjects.join('\n').toStdString();
    EXPECT_EQ(subjects.filter(trackerPort).size(), 1) << subjects.join('\n').toStdString();
    EXPECT_TRUE(w.faultIndicator()->isLit());
}

// After a run whose command port another program held, the next start keeps that run's log (as
// run.1.log) and it names the port.
TEST_F(FaultWindow, TheLogOfARunWithAHeldPortOutlivesTheNextStart)
{
    QUdpSocket command;
    ASSERT_TRUE(command.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QString commandPort = QString::number(command.localPort());
    writeIni(QStringLiteral("[NetUDP]\nCalibrateCMDPort=%1\n").arg(commandPort).toUtf8());
    MotionSimple& w = build(1);
    ASSERT_TRUE(waitFor([&] { return !w.faultLog()->faults().empty(); })) << "the window says nothing";
    window.reset();
    const QString folder = runfolders::logFolder(TakeFolder());
    DebugOutputLog next(folder, nullptr);
    QFile earlier(DebugOutputLog::earlierRunPath(folder, 1));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly)) << earlier.fileName().toStdString();
    const QByteArray text = earlier.readAll();
    bool named = false;
    for (const QByteArray& line : text.split('\n'))
        named = named || (line.contains(" fault: ") && line.contains(commandPort.toUtf8()));
    EXPECT_TRUE(named) << text.toStdString();
}

// A settings file of garbage bytes: the window lists the fault, naming the file and the copy of
// the old file; the file read by the run holds no garbage.
TEST_F(FaultWindow, AGarbageSettingsFileIsNamed)
{
    static const char garbage[] = "\x7f" "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\n\x01\x02garbage\n";
    writeIni(QByteArray(garbage, int(sizeof garbage) - 1));
    setSettingsCheckAtStart(checkSettingsFile(iniPath));  // as main() does before the window
    MotionSimple& w = build(1);
    ASSERT_TRUE(waitFor([&] { return !w.faultLog()->faults().empty(); })) << "the window says nothing";
    const FaultReport& fault = w.faultLog()->faults().front();
    EXPECT_TRUE(fault.subject.contains(iniPath)) << fault.subject.toStdString();
    EXPECT_TRUE(fault.action.contains(iniPath + ".bak")) << fault.action.toStdString();
    EXPECT_TRUE(w.faultIndicator()->isLit());
    setSettingsCheckAtStart(SettingsFileCheck());
    EXPECT_FALSE(readIni().contains("garbage"));
}

// A FIFO named run.log in the log folder (nobody writing into it) does not keep the window from
// opening: the run goes without a log and the FIFO stays as it was.
TEST_F(FaultWindow, AFifoNamedRunLogDoesNotKeepTheWindowFromOpening)
{
    const QString folder = runfolders::logFolder(TakeFolder());
    QDir().mkpath(folder);
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/run.log"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    // Were the window to wait for a writer, this one lets it go on after the limit (and fails).
    std::atomic<bool> shown{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !shown.load(); ++i)
            ::usleep(100 * 1000);
        if (!shown.load()) {
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    });
    QElapsedTimer opening;
    opening.start();
    MotionSimple& w = build(1);
    w.show();
    shown.store(true);
    watchdog.join();
    EXPECT_LT(opening.elapsed(), 20000);
    EXPECT_TRUE(w.isVisible());
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ::unlink(fifo.constData());
}
