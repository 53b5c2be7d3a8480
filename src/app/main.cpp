#include "core/ConfigReadWrite.h"
#include "core/DebugOutputLog.h"
#include "core/SettingsFileCheck.h"
#include "scene/SceneColors.h"
#include "core/StartupSettings.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"
#include "devices/net/EnvironmentCheck.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "core/SoftwareVersion.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TerminationSignals.h"
#include "scene/OpenGLSetup.h"
#include "shell/HandedOverTakes.h"
#include "shell/MotionSimple.h"
#include "shell/ShellOptions.h"
#include "shell/StartupLocale.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// How long a later start tries to hand its take to the running copy (which may still be starting).
constexpr int kHandOverMs = 20000;

// Why a later start does not hand `take` over at all (empty when it may): the running copy is not
// asked about a file this start can tell is missing or unreadable.
QString takeNotHandedOver(const QString& take)
{
    const QFileInfo info(take);
    if (!info.exists())
        return QStringLiteral("it does not exist");
    if (info.isDir())
        return QStringLiteral("it is a folder, not a take file");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    QFile file(take);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    return QString();
}

// Refuses a second copy: the lock is held for the whole life of the process. -1 when this copy
// may run, otherwise its exit code: 0 when another copy runs and took the take (or was asked to
// come to the front), 1 when it did not take the take or the lock cannot be taken at all (said on
// the error stream).
int checkSingleInstance(SingleInstanceLock& lock, const InstanceChannel& channel, const QString& take, int argc,
                        char** argv)
{
    QString reason;
    switch (lock.acquire(&reason)) {
    case SingleInstanceLock::Result::Acquired:
        return -1;
    case SingleInstanceLock::Result::HeldElsewhere: {
        QCoreApplication app(argc, argv);
        if (!take.isEmpty())
            reason = takeNotHandedOver(take);
        if (reason.isEmpty() && InstanceChannel::handOver(channel.socketPath(), take, kHandOverMs, &reason))
            return 0;
        if (take.isEmpty())
            return 0;
        std::fprintf(stderr, "Kinovara: another copy runs and did not take %s: %s\n", qPrintable(take),
                     qPrintable(reason));
        return 1;
    }
    case SingleInstanceLock::Result::Unavailable:
        break;
    }
    std::fprintf(stderr, "Kinovara: cannot start: the instance lock file %s cannot be created: %s\n",
                 qPrintable(lock.lockFilePath()), qPrintable(reason));
    return 1;
}

// The options Qt reads itself (-platform offscreen, --style fusion...): left to Qt, not ours to judge.
QStringList programArguments(int argc, char** argv)
{
    static const QStringList withValue = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                          "style", "stylesheet", "session", "name", "title", "geometry",
                                          "qwindowgeometry", "qwindowtitle", "qwindowicon", "qmljsdebugger"};
    static const QStringList alone = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString bare = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
        if (arg.startsWith(QLatin1Char('-')) && withValue.contains(bare.section(QLatin1Char('='), 0, 0))) {
            if (!bare.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) && alone.contains(bare))
            continue;
        out << arg;
    }
    return out;
}

// Qt ends the process with an abort when its windowing system cannot be reached. A missing display
// is said plainly before, and a display that does not answer ends with exit code 1 instead.
bool displayMissing(int argc, char** argv)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.startsWith("xcb") ? x11 : platform.startsWith("wayland") ? wayland : platform.isEmpty() ? x11 || wayland : true)
        return false;
    std::fprintf(stderr, "Kinovara: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY names one. Start "
                         "it in a graphical session (or set DISPLAY).\n");
    return true;
}

void endOnPlatformFailure(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr, "Kinovara: cannot open the display named by DISPLAY or WAYLAND_DISPLAY.\n");
        std::fflush(stderr);
        ::_exit(1);
    }
    if (type == QtFatalMsg)
        std::abort();
}

}  // namespace

// The checks that run beside a running copy and open no window: their exit status, or -1 when
// the command line asks for none of them.
static int runWindowlessCheck(int argc, char** argv)
{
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
    return -1;
}

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Beside the program (a build or unpacked folder) or installed: decides where every file is.
    runfolders::useProgramFolder(runfolders::programFolder());
    if (const int checked = runWindowlessCheck(argc, argv); checked >= 0)
        return checked;

    ShellOptions options;
    QString error;
    if (!parseShellOptions(programArguments(argc, argv), options, &error)) {
        std::fprintf(stderr, "kinovara: %s\n%s\nTry 'kinovara --help' for more.\n", qPrintable(error),
                     qPrintable(shellUsageLine()));
        return 2;
    }
    if (options.showHelp || options.showVersion) {
        std::printf("%s", qPrintable(options.showHelp ? shellUsage() : QString::fromStdString(getSoftwareTitle()) + '\n'));
        return 0;
    }
    if (displayMissing(argc, argv))
        return 1;

    // The lock and the door for later starts lie in a folder only this user can enter; a place
    // another user made first is not used.
    const QString runtimeFolder = SingleInstanceLock::runtimeFolder(&error);
    if (runtimeFolder.isEmpty()) {
        std::fprintf(stderr, "Kinovara: cannot start: %s\n", qPrintable(error));
        return 1;
    }
    SingleInstanceLock instanceLock(QString::fromStdWString(InstanceMutexName), runtimeFolder);
    InstanceChannel channel(QString::fromStdWString(InstanceMutexName), runtimeFolder);
    if (const int refused = checkSingleInstance(instanceLock, channel, options.takePath, argc, argv); refused >= 0)
        return refused;

    prepareOpenGLForViews();
    // Icons are drawn at the screen's pixel density (sharp at 150 % and 200 %), not enlarged from
    // their 100 % pixels.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    const QtMessageHandler previousHandler = qInstallMessageHandler(endOnPlatformFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    // Every dialog opens on the screen of its window, whole, with its title bar in view.
    placement::installDialogPlacement(&app);

    QString folderError;
    if (!runfolders::prepareUserFolders(&folderError)) {
        std::fprintf(stderr, "Kinovara: cannot start: %s\n", qPrintable(folderError));
        return 1;
    }
    // Garbage and impossible values are mended before anything reads the settings; the window
    // lists what was refused.
    addSettingsCheckAtStart(checkSettingsFile(ConfigReadWrite::settingsFilePath()));
    addSettingsCheckAtStart(checkSettingsFile(SceneColors::filePath()));
    if (!loadTakeFolder())
        showNoticeBox(QCoreApplication::translate("main", "录制文件夹无效，请更换！"));

    QSplashScreen splash(QPixmap(resourcePath(QStringLiteral("/Resources/Images/KinovaraSplash.png"))));
    splash.show();

    // The first start follows the user's locale; a language chosen in the menu wins afterwards.
    const int language = settleStartLanguage();
    applyApplicationFont(language);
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
    QObject::connect(&terminationSignals, &TerminationSignals::received, window.get(), [](int signalNumber) {
        // The run log says what ended the program.
        const char* name = signalNumber == SIGTERM ? "SIGTERM" : signalNumber == SIGINT ? "SIGINT"
                         : signalNumber == SIGHUP                               ? "SIGHUP"
                                                                                : "a signal";
        writeRunLogLine(QStringLiteral("Quit: %1 (%2) received; the program ends the ordered way")
                            .arg(QLatin1String(name))
                            .arg(signalNumber));
    });
    QObject::connect(&terminationSignals, &TerminationSignals::received, window.get(), &QWidget::close);
    // Later starts hand their take to this window.
    new HandedOverTakes(*window, channel);
    if (!channel.listen(&error))
        std::fprintf(stderr, "Kinovara: later starts cannot hand over takes (%s): %s\n",
                     qPrintable(channel.socketPath()), qPrintable(error));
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
