// The window's first showing: the update check started and released, the question about the
// take file handler (asked before the command line's take is opened) and its answer, then the
// take named on the command line copied into the take folder, or reported when it cannot be read
// (also when it bears the name of a recorded take, which it then never replaces).
#include "DamagedTakes.h"
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"
#include "TakeFolderFixture.h"

#include "docks/ActorListDock.h"
#include "docks/AnimationManagerDock.h"
#include "platform/FileAssociation.h"
#include "scene/MainView.h"
#include "takes/AnimationReplay.h"
#include "widgets/deviceTreeModel.h"
#include "widgets/ModalRunner.h"

#include "docks/SameFileCopyToTipsDlg.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The association goes to XDG folders inside the test's own folder.
struct XdgFolders
{
    explicit XdgFolders(const QString& root)
        : oldData(qgetenv("XDG_DATA_HOME")), oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    }
    ~XdgFolders()
    {
        restore("XDG_DATA_HOME", oldData);
        restore("XDG_CONFIG_HOME", oldConfig);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray oldData, oldConfig;
};

QStringList takesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.RAW")}, QDir::Files);
}

}  // namespace

class FirstShow : public ShellFixture
{
protected:
    /// The window shown, with `takePath` on its command line, before its first showing's step,
    /// once its simulated suit is listed: a suit added switches the view to live mode, so it comes
    /// before any take the test opens.
    MotionSimple& showWithTake(const QString& takePath)
    {
        ShellOptions options;
        options.simulatedSuits = 1;
        options.takePath = takePath;
        MotionSimple& w = build(options);
        w.show();
        w.firstShowTimer().stop();  // the test runs the first showing's step itself
        EXPECT_TRUE(waitFor([&] { return w.actorListDock()->model()->countLiveSuits() == 1; }))
            << "the simulated suit was not found";
        return w;
    }
};

TEST_F(FirstShow, AsksForTheHandlerThenOpensTheCommandLinesTake)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QTemporaryDir xdgRoot;
        XdgFolders xdg(xdgRoot.path());
        useFreshIni();
        writeIni("[SoftSetting]\nSuffixCheck=true\nAutoUpdateSoft=true\n");
        const QString outside = dir.filePath(QStringLiteral("outside/"));
        QDir().mkpath(outside);
        QFile::remove(outside + QStringLiteral("Walk.RAW"));  // the take writer never overwrites
        ASSERT_TRUE(writeSampleTake(outside + QStringLiteral("Walk.RAW"), 40));
        for (const QString& name : takesIn(takeFolder))
            QFile::remove(takeFolder + name);

        ShellOptions options;
        options.simulatedSuits = 1;
        options.takePath = outside + QStringLiteral("Walk.RAW");
        answer = yes;
        questions.clear();
        QStringList takesWhenAsked{QStringLiteral("<not asked>")};
        bool checkRunningWhenAsked = false;
        setQuestionHook([&](const QString&, const QString& text) {
            questions.push_back(text);
            takesWhenAsked = takesIn(takeFolder);
            checkRunningWhenAsked = window && window->runningUpdateCheck() != nullptr;
            return answer;
        });
        MotionSimple& w = build(options);
        w.show();
        ASSERT_TRUE(w.firstShowTimer().isActive());
        EXPECT_TRUE(takesIn(takeFolder).isEmpty());
        // The first showing's step, now rather than after its half second.
        w.firstShowTimer().start(0);
        ASSERT_TRUE(waitFor([&] { return !w.firstShowTimer().isActive() && !questions.empty(); }));
        EXPECT_FALSE(w.firstShowTimer().isActive()) << "runs once";

        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], QStringLiteral("发现系统默认（.RAW）文件打开方式不是本程序，是否设为默认？"));
        EXPECT_TRUE(takesWhenAsked.isEmpty()) << "the question comes before the take";
        const AssociationPlaces places = AssociationPlaces::fromEnvironment();
        EXPECT_EQ(FileAssociation::isAssociated(QCoreApplication::applicationFilePath(), places), yes);

        ASSERT_TRUE(waitFor([&] { return takesIn(takeFolder).contains(QStringLiteral("Walk.RAW")); }))
            << takesIn(takeFolder).join(',').toStdString();
        EXPECT_EQ(fileBytes(takeFolder + QStringLiteral("Walk.RAW")), fileBytes(options.takePath));

        // The update check (no download page configured) finishes, is released and offers nothing.
        EXPECT_TRUE(checkRunningWhenAsked);
        ASSERT_TRUE(waitFor([&] { return w.runningUpdateCheck() == nullptr; }));
        for (const CaughtDialog& d : dialogs)
            EXPECT_NE(d.className, QStringLiteral("CheckUpdateVersion"));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Without the two settings the first showing asks nothing and starts no check.
TEST_F(FirstShow, WithoutTheSettingsNothingIsAskedOrChecked)
{
    MotionSimple& w = build(1);
    w.show();
    w.firstShowTimer().start(0);
    ASSERT_TRUE(waitFor([&] { return !w.firstShowTimer().isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(w.runningUpdateCheck(), nullptr);
}

// A take named on the command line that cannot be read, whether outside the take folder (copied
// in to be opened) or inside it: the window says so in one box naming the file, keeps its live
// view, lists no replayed actor, and the take folder and the take are as they were. A good take
// opened afterwards plays.
TEST_F(FirstShow, ACommandLineTakeThatCannotBeReadIsReportedAndChangesNothing)
{
    struct RunnerReset
    {
        ~RunnerReset() { ModalRunner::setDialogRunner({}); }
    } runnerReset;
    QStringList boxes;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        boxes << (box ? box->text() : dialog.windowTitle());
        return int(QDialog::Rejected);
    });
    // The take folder's files less the run log, which the window writes from its start.
    auto takeFolderFiles = [this] {
        std::map<QString, QByteArray> files = snapshotFiles(takeFolder);
        files.erase(QStringLiteral("run.log"));
        return files;
    };
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    QDir().mkpath(outside);
    ASSERT_TRUE(writeSolvableTake(outside + QStringLiteral("Good.RAW"), 20));
    for (const bool inTakeFolder : {false, true}) {
        for (const TakeDamage& damage : takedamage::all()) {
            SCOPED_TRACE(std::string(damage.name) + (inTakeFolder ? ", in the take folder" : ", outside"));
            for (const QString& name : QDir(takeFolder).entryList(QDir::Files))
                QFile::remove(takeFolder + name);
            const QString bad = (inTakeFolder ? takeFolder : outside) + QStringLiteral("Bad.RAW");
            QFile::remove(bad);
            ASSERT_TRUE(writeDamagedTake(bad, damage));
            const QByteArray badBytes = fileBytes(bad);
            const std::map<QString, QByteArray> before = takeFolderFiles();
            boxes.clear();

            MotionSimple& w = showWithTake(bad);
            auto* view = qobject_cast<MainView*>(w.centralView());
            ASSERT_NE(view, nullptr);
            w.firstShowTimer().start(0);
            ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); })) << "no message";
            QCoreApplication::processEvents();

            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(bad))) << boxes[0].toStdString();
            EXPECT_EQ(w.replay()->lastLoadFailure().fault.kind, damage.fault);
            EXPECT_TRUE(w.replay()->loadedTakes().isEmpty());
            EXPECT_TRUE(w.animationManagerDock()->playList().empty());
            EXPECT_EQ(view->getMode(), 0);
            EXPECT_EQ(w.actorListDock()->model()->countReplaySuits(), 0);
            EXPECT_TRUE(takeFolderFiles() == before);
            EXPECT_EQ(fileBytes(bad), badBytes);

            w.animationManagerDock()->onOpenAction(outside + QStringLiteral("Good.RAW"));
            EXPECT_EQ(boxes.size(), 1);
            EXPECT_EQ(w.replay()->loadedTakes(), QStringList{takeFolder + QStringLiteral("Good.RAW")});
            EXPECT_EQ(view->getMode(), 1);
            EXPECT_EQ(w.actorListDock()->model()->countReplaySuits(), 1);
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A take named on the command line that cannot be read, bearing the name of a recorded take that
// plays, and overwriting it at the clash dialog's default (OK untouched): it is reported in one box
// naming the file, and the recorded take stays as it was, its companions too (frame amendments,
// CSV data, video), and keeps playing, its video not released.
TEST_F(FirstShow, ADamagedNamesakeOnTheCommandLineLeavesTheRecordedTake)
{
    struct RunnerReset
    {
        ~RunnerReset() { ModalRunner::setDialogRunner({}); }
    } runnerReset;
    QStringList boxes, clashes;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        if (auto* ask = qobject_cast<SameFileCopyToTipsDlg*>(&dialog)) {
            clashes << ask->findChild<QLabel*>(QStringLiteral("label_title"))->text();
            ask->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
            return ask->result();
        }
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        boxes << (box ? box->text() : dialog.windowTitle());
        return int(QDialog::Rejected);
    });
    auto takeFolderFiles = [this] {
        std::map<QString, QByteArray> files = snapshotFiles(takeFolder);
        files.erase(QStringLiteral("run.log"));  // the window's own log
        return files;
    };
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    for (const TakeDamage& damage : takedamage::all()) {
        SCOPED_TRACE(damage.name);
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        for (const QString& name : QDir(takeFolder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(takeFolder + name);
        const QString recorded = takeFolder + QStringLiteral("Walk.RAW");
        ASSERT_TRUE(writeSolvableTake(recorded, 20));
        ASSERT_TRUE(writeText(takeFolder + QStringLiteral("Walk.csv"), "recorded csv"));
        ASSERT_TRUE(writeText(takeFolder + QStringLiteral("Walk.avi"), "recorded avi"));
        const QString bad = outside + QStringLiteral("Walk.RAW");
        ASSERT_TRUE(writeDamagedTake(bad, damage));
        ASSERT_TRUE(writeText(outside + QStringLiteral("Walk.TRE"), "damaged take's tre"));
        ASSERT_TRUE(writeText(outside + QStringLiteral("Walk.csv"), "damaged take's csv"));
        ASSERT_TRUE(writeText(outside + QStringLiteral("Walk.avi"), "damaged take's avi"));

        MotionSimple& w = showWithTake(bad);
        auto* view = qobject_cast<MainView*>(w.centralView());
        ASSERT_NE(view, nullptr);
        AnimationManagerDock* takes = w.animationManagerDock();
        takes->onOpenAction(recorded);  // the recorded take plays (its load writes its TRE)
        ASSERT_EQ(takes->playList(), std::vector<QString>{QStringLiteral("Walk")});
        ASSERT_TRUE(QFile::exists(takeFolder + QStringLiteral("Walk.TRE")));
        const std::map<QString, QByteArray> before = takeFolderFiles();
        ASSERT_EQ(before.size(), 4u);
        const QStringList loaded = w.replay()->loadedTakes();
        QSignalSpy released(takes, &AnimationManagerDock::releaseMovie);
        boxes.clear();
        clashes.clear();

        w.firstShowTimer().start(0);
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); })) << "no message";
        QCoreApplication::processEvents();

        EXPECT_EQ(clashes, QStringList{QStringLiteral("同名文件：Walk.RAW")});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(bad))) << boxes[0].toStdString();
        EXPECT_EQ(w.replay()->lastLoadFailure().fault.kind, damage.fault);
        EXPECT_TRUE(takeFolderFiles() == before);
        EXPECT_EQ(w.replay()->loadedTakes(), loaded);
        EXPECT_EQ(takes->playList(), std::vector<QString>{QStringLiteral("Walk")});
        EXPECT_EQ(view->getMode(), 1);
        EXPECT_EQ(released.size(), 0);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
