#include "core/ConfigReadWrite.h"
#include "core/SettingsFileCheck.h"
#include "core/StartupSettings.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"
#include "devices/net/EnvironmentCheck.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TerminationSignals.h"
#include "scene/OpenGLSetup.h"
#include "shell/MotionSimple.h"
#include "shell/ShellOptions.h"
#include "shell/StartupLocale.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Refuses a second copy: the lock is held for the whole life of the process. -1 when this copy
// may run, otherwise its exit code: 0 when another copy runs (it ends silently), 1 when the lock
// cannot be taken at all (said on the error stream).
int checkSingleInstance(SingleInstanceLock& lock)
{
    QString reason;
    switch (lock.acquire(&reason)) {
    case SingleInstanceLock::Result::Acquired:
        return -1;
    case SingleInstanceLock::Result::HeldElsewhere:
        return 0;
    case SingleInstanceLock::Result::Unavailable:
        break;
    }
    std::fprintf(stderr, "Kinovara: cannot start: the instance lock file %s cannot be created: %s\n",
                 qPrintable(lock.lockFilePath()), qPrintable(reason));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Beside the program (a build or unpacked folder) or installed: decides where every file is.
    runfolders::useProgramFolder(runfolders::programFolder());
    // The capture environment check runs beside a running copy and opens no window; it speaks the
    // window's language ("PASS"/"FAIL" and the commands stay as they are).
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-environment") == 0) {
            QCoreApplication app(argc, argv);
            QTranslator translator;
            installLanguage(app, translator, readLanguageSetting());
            const CaptureEnvironmentFacts facts = gatherCaptureEnvironment(
                resourcePath(QStringLiteral("/Resources/netcardconfig.json")), QCoreApplication::applicationFilePath());
            return printEnvironmentReport(evaluateCaptureEnvironment(facts), stdout);
        }
        // Judges a node firmware image as an update would, and says why it is refused.
        if (std::strcmp(argv[i], "--check-firmware") == 0) {
            QCoreApplication app(argc, argv);
            if (i + 1 >= argc) {
                std::fprintf(stderr, "--check-firmware takes a file\n");
                return 2;
            }
            return nodefw::printImageVerdict(QString::fromLocal8Bit(argv[i + 1]), stdout);
        }
    }

    SingleInstanceLock instanceLock(QString::fromStdWString(InstanceMutexName));
    if (const int refused = checkSingleInstance(instanceLock); refused >= 0)
        return refused;

    prepareOpenGLForViews();
    QApplication app(argc, argv);
    // Every dialog opens on the screen of its window, whole, with its title bar in view.
    placement::installDialogPlacement(&app);

    QString folderError;
    if (!runfolders::prepareUserFolders(&folderError)) {
        std::fprintf(stderr, "Kinovara: cannot start: %s\n", qPrintable(folderError));
        return 1;
    }
    // Garbage and impossible values are mended before anything reads the settings; the window
    // lists what was refused.
    setSettingsCheckAtStart(checkSettingsFile(ConfigReadWrite::settingsFilePath()));
    if (!loadTakeFolder())
        showNoticeBox(QCoreApplication::translate("main", "录制文件夹无效，请更换！"));

    ShellOptions options;
    QString error;
    if (!parseShellOptions(app.arguments().mid(1), options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }

    QSplashScreen splash(QPixmap(resourcePath(QStringLiteral("/Resources/Images/KinovaraSplash.png"))));
    splash.show();

    // Application font: the shipped font file when present, else the installed CJK font.
    applyApplicationFont(resourcePath(FontFilePath));

    const int language = readLanguageSetting();
    QTranslator qtTranslator, translator;
    installQtLanguage(app, qtTranslator, language);
    installLanguage(app, translator, language);

    auto window = std::make_unique<MotionSimple>(options);
    // --quit-after-ms: the time to the first show, then the time the normal quit takes.
    QElapsedTimer quitTimer;
    if (options.quitAfterMs >= 0) {
        QObject::connect(window.get(), &MotionSimple::firstShown, window.get(),
                         [&sinceStart, &quitTimer, &window, &options] {
                             std::printf("shown-after-ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
                             std::fflush(stdout);
                             QTimer::singleShot(options.quitAfterMs, window.get(), [&quitTimer, &window] {
                                 quitTimer.start();
                                 window->close();
                             });
                         });
    }
    // A logout, kill or Ctrl+C closes the window: the same ordered quit as the close button.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, window.get(), &QWidget::close);
    fitIntoScreen(window.get());
    window->show();
    // The splash waits for the window to be exposed and runs events meanwhile: a quit can complete
    // in there (a very short --quit-after-ms, an early close), before the event loop that its exit
    // request is meant for exists. Then there is no loop to enter.
    splash.finish(window.get());

    const int rc = window->isQuitting() ? 0 : app.exec();
    window.reset();
    if (quitTimer.isValid()) {
        std::printf("quit-done-ms %lld\n", static_cast<long long>(quitTimer.elapsed()));
        std::fflush(stdout);
    }
    return rc;
}
