// Takes handed over by later starts to a running window, through a real door (InstanceChannel):
// refused with the reason while counting down or recording, and the recording goes on in live
// mode; a damaged, missing or already open take refused with its reason, listed once in the fault
// list; a question raised by a taken take answered after the later start has ended leaves the
// window running and the take opened.
#include "DamagedTakes.h"
#include "HandOverClient.h"
#include "ShellFixture.h"
#include "SolvableTake.h"

#include "core/FaultLog.h"
#include "docks/AnimationManagerDock.h"
#include "docks/SameFileCopyToTipsDlg.h"
#include "scene/MainView.h"
#include "shell/HandedOverTakes.h"
#include "shell/RemoteRecording.h"
#include "takes/AnimationRecordManage.h"
#include "ui_MotionSimple.h"
#include "widgets/ModalRunner.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

class HandOverWindow : public ShellFixture
{
protected:
    QTemporaryDir doorFolder;
    std::unique_ptr<InstanceChannel> door;

    MotionSimple& buildWithDoor(int simulatedSuits = 1)
    {
        MotionSimple& w = build(simulatedSuits);
        door = std::make_unique<InstanceChannel>(QStringLiteral("{test-door}"), doorFolder.path());
        new HandedOverTakes(w, *door);
        EXPECT_TRUE(door->listen());
        w.show();
        return w;
    }
    void TearDown() override
    {
        window.reset();
        door.reset();
        ModalRunner::setDialogRunner({});
        ShellFixture::TearDown();
    }
    bool handOver(const QString& take, QString* error) { return handOverServed(door->socketPath(), take, 10000, error); }
    // The fault list's entries about handed-over takes.
    std::vector<FaultReport> handOverFaults() const
    {
        std::vector<FaultReport> found;
        for (const FaultReport& fault : window->faultLog()->faults())
            if (fault.key.startsWith(QLatin1String("handover:")))
                found.push_back(fault);
        return found;
    }
};

qint64 takeBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& take : QDir(folder).entryInfoList({QStringLiteral("*.RAW")}, QDir::Files))
        bytes += take.size();
    return bytes;
}

TEST_F(HandOverWindow, WhileCountingDownOrRecordingATakeIsRefusedAndTheRecordingGoesOn)
{
    writeIni("[Remote]\nCountDown=2\n");
    MotionSimple& w = buildWithDoor();
    ASSERT_TRUE(waitFor([&] { return w.form()->RecordMotionAct->isEnabled() && w.recorder()->hasReadyActor(); }));
    auto* view = qobject_cast<MainView*>(w.centralView());
    ASSERT_NE(view, nullptr);
    const QString take = dir.filePath(QStringLiteral("Handed.RAW"));
    ASSERT_TRUE(writeSolvableTake(take, 50));

    w.form()->RecordMotionAct->trigger();
    ASSERT_TRUE(w.remoteRecording()->countDown().isRunning());
    QString error;
    EXPECT_FALSE(handOver(take, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("倒计时"))) << error.toStdString();
    EXPECT_TRUE(w.remoteRecording()->countDown().isRunning());

    for (int i = 0; i < 2; ++i)
        w.remoteRecording()->countDown().tick();
    ASSERT_TRUE(w.recorder()->isRecording());
    ASSERT_TRUE(waitFor([&] { return takeBytes(takeFolder) > 0; }));
    EXPECT_FALSE(handOver(take, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("录制进行中"))) << error.toStdString();
    QCoreApplication::processEvents();

    // The recording goes on, live, and the window says what became of the take.
    EXPECT_TRUE(w.recorder()->isRecording());
    const qint64 bytes = takeBytes(takeFolder);
    EXPECT_TRUE(waitFor([&] { return takeBytes(takeFolder) > bytes + 1000; })) << "the take does not grow";
    EXPECT_EQ(view->getMode(), 0);
    EXPECT_TRUE(w.animationManagerDock()->playList().empty());
    ASSERT_TRUE(waitFor([&] { return handOverFaults().size() == 1; }));
    const FaultReport fault = handOverFaults().front();
    EXPECT_TRUE(fault.subject.contains(QDir::toNativeSeparators(take))) << fault.subject.toStdString();
    EXPECT_EQ(fault.repeats, 1);  // refused twice: once counting down, once recording
    EXPECT_FALSE(fault.reason.isEmpty());
    w.form()->EndRecordAct->trigger();
    EXPECT_FALSE(w.recorder()->isRecording());

    // Afterwards it is taken and opened.
    EXPECT_TRUE(handOver(take, &error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return !w.animationManagerDock()->playList().empty(); }));
}

TEST_F(HandOverWindow, ADamagedMissingOrAlreadyOpenTakeIsRefusedWithItsReason)
{
    MotionSimple& w = buildWithDoor();
    QStringList boxes;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        boxes << dialog.metaObject()->className();
        return int(QDialog::Rejected);
    });
    const QString damaged = dir.filePath(QStringLiteral("Cut.RAW"));
    const TakeDamage& cutHeader = takedamage::all()[2];
    ASSERT_EQ(cutHeader.fault, TakeReadFault::Header);
    ASSERT_TRUE(writeDamagedTake(damaged, cutHeader));
    QString error;
    EXPECT_FALSE(handOver(damaged, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("损坏")) && error.contains(damaged)) << error.toStdString();
    EXPECT_FALSE(handOver(damaged, &error));  // again: still one entry in the list
    ASSERT_TRUE(waitFor([&] { return !handOverFaults().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(handOverFaults().size(), 1u);

    const QString missing = dir.filePath(QStringLiteral("Gone.RAW"));
    EXPECT_FALSE(handOver(missing, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();

    // The same take file twice: opened the first time, refused as open the second.
    const QString recorded = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSolvableTake(recorded, 30));
    EXPECT_TRUE(handOver(recorded, &error)) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return w.animationManagerDock()->isPlayedFile(recorded); }));
    EXPECT_FALSE(handOver(recorded, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("已经打开"))) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return handOverFaults().size() == 3; }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(' ')).toStdString();
}

// A take of the same name in the take folder: the window asks whether to overwrite it. The later
// start has its answer before; the question, answered once it has ended (and its connection is
// gone), opens the take; another take handed over meanwhile is refused with the reason.
TEST_F(HandOverWindow, AQuestionAnsweredAfterTheLaterStartEndedLeavesTheWindowRunning)
{
    MotionSimple& w = buildWithDoor();
    ASSERT_TRUE(writeSolvableTake(takeFolder + QStringLiteral("Walk.RAW"), 20));
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    QDir().mkpath(outside);
    ASSERT_TRUE(writeSolvableTake(outside + QStringLiteral("Walk.RAW"), 40));
    ASSERT_TRUE(writeSolvableTake(outside + QStringLiteral("Other.RAW"), 40));

    QString error, meanwhile;
    std::future<bool> laterStart;
    bool laterStartEndedFirst = false, otherTaken = true;
    int questions = 0;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        auto* ask = qobject_cast<SameFileCopyToTipsDlg*>(&dialog);
        if (!ask)
            return int(QDialog::Rejected);
        ++questions;
        // The later start has its answer while the question waits (before, it had none until the
        // question was answered).
        laterStartEndedFirst = waitFor(
            [&] { return laterStart.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 5000);
        // The user takes a while: the connection is closed and deleted meanwhile.
        waitFor([] { return false; }, 300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        otherTaken = handOverServed(door->socketPath(), outside + QStringLiteral("Other.RAW"), 10000, &meanwhile);
        ask->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();  // overwrite
        return ask->result();
    });
    laterStart = startHandOver(door->socketPath(), outside + QStringLiteral("Walk.RAW"), 10000, &error);
    ASSERT_TRUE(waitFor([&] { return questions == 1 && w.animationManagerDock()->isPlayedFile(takeFolder + QStringLiteral("Walk.RAW")); }));
    EXPECT_TRUE(laterStartEndedFirst);
    EXPECT_TRUE(laterStart.get()) << error.toStdString();
    EXPECT_FALSE(otherTaken);
    EXPECT_TRUE(meanwhile.contains(QStringLiteral("尚未打开完毕"))) << meanwhile.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QFileInfo(takeFolder + QStringLiteral("Walk.RAW")).size(), QFileInfo(outside + QStringLiteral("Walk.RAW")).size());

    // Once it is open, the next one is taken.
    EXPECT_TRUE(handOver(outside + QStringLiteral("Other.RAW"), &error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return w.animationManagerDock()->isPlayedFile(takeFolder + QStringLiteral("Other.RAW")); }));
}

}  // namespace
