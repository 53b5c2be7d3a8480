#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "core/StartupSettings.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/NetLog.h"
#include "devices/net/NetworkServices.h"
#include "devices/net/PcapSources.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"
#include "platform/SingleInstanceLock.h"
#include "scene/OpenGLSetup.h"
#include "widgets/MessageBoxes.h"
#include "trackers/TrackerServices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Title shown until the main window exists.
const char* const kSoftwareTitle = "Daktilune 2.0.0";

// Refuses a second copy: the lock is held for the whole life of the process.
bool checkSingleInstance(SingleInstanceLock& lock)
{
    return lock.tryAcquire();
}

// Where the network suits come from: the adapters of Resources/netcardconfig.json, the simulated
// router (no hardware, no privileges) or a capture file replayed at its own pace.
struct NetworkSourceOptions
{
    int simulatedSuits = 0;
    QString captureFile;
};

// Creates, registers and starts the network services, and lets the actors find their suits and
// trackers through them. The returned object stops them when it goes.
std::unique_ptr<NetworkServices> startNetwork(const NetworkSourceOptions& options)
{
    NetworkServices::Options net;
    if (options.simulatedSuits > 0) {
        SimConfig config = SimConfig::suitsFrom(options.simulatedSuits, 0x140300, true, SimMotion::Walk);
        net.sources.push_back(std::make_shared<SimulatedSource>(config));
        net.useAdapterFile = false;
    }
    if (!options.captureFile.isEmpty()) {
        net.sources.push_back(std::make_shared<PcapFileSource>(options.captureFile, true));
        net.useAdapterFile = false;
    }
    auto services = std::make_unique<NetworkServices>(net);
    llnet* receiver = services->receiver();
    ActorModel::setSuitFinder([receiver](std::uint32_t suit) { return receiver->findSuit(suit); });
    ActorModelCallback::setTrackerLocator([receiver](std::uint32_t suit, float position[3], float orientation[4]) {
        return receiver->getSuitTrackerPose(suit, position, orientation);
    });
    services->start();
    return services;
}

void stopNetwork(std::unique_ptr<NetworkServices>& services)
{
    ActorModelCallback::setTrackerLocator({});
    ActorModel::setSuitFinder({});
    services.reset();
}

// Until the main window exists: the routers found, frames per second and lost frames.
QString networkSummary(const NetworkServices& services)
{
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    services.cardMonitor()->getSearchedRouters(routers);
    QString text = QStringLiteral("Routers: %1\n").arg(routers.size());
    for (const auto& [suit, group] : routers)
        text += QStringLiteral("  suit %1 on card %2, channel %3\n")
                    .arg(suit, 8, 16, QLatin1Char('0'))
                    .arg(group.cardIndex)
                    .arg(group.childs.empty() ? 0u : group.childs.front().wifiChannel);
    text += QStringLiteral("Frames/s: %1\nLost: %2 %").arg(services.receiver()->framesPerSecond(), 0, 'f', 0)
                .arg(services.receiver()->lostPercent(), 0, 'f', 2);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    SingleInstanceLock instanceLock(QString::fromStdWString(InstanceMutexName));
    if (!checkSingleInstance(instanceLock))
        return 0;

    prepareOpenGLForViews();
    QApplication app(argc, argv);

    if (!loadTakeFolder())
        showNoticeBox(QCoreApplication::translate("main", "录制文件夹无效，请更换！"));

    // Application font: the first family of the shipped font file, 10 points; unchanged without it.
    const int fontId = QFontDatabase::addApplicationFont(resourcePath(FontFilePath));
    const QStringList families = fontId >= 0 ? QFontDatabase::applicationFontFamilies(fontId) : QStringList();
    if (!families.isEmpty()) {
        QFont font;
        font.setFamily(families.first());
        font.setPointSize(10);
        QApplication::setFont(font);
    }

    QTranslator translator;
    const int language = readLanguageSetting();
    const QString qmFile = translationFileForLanguage(language);
    if (!qmFile.isEmpty()) {
        translator.load(qmFile);
        app.installTranslator(&translator);
    }

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption simulateOpt(QStringLiteral("simulate"),
                                         QStringLiteral("Use a simulated router with two walking suits."));
    const QCommandLineOption simulateSuitsOpt(QStringLiteral("simulate-suits"),
                                              QStringLiteral("Use a simulated router with N suits (1..64)."),
                                              QStringLiteral("N"));
    const QCommandLineOption replayOpt(QStringLiteral("replay-capture"),
                                       QStringLiteral("Replay router traffic from a capture file."), QStringLiteral("FILE"));
    const QCommandLineOption trackerSourceOpt(
        QStringLiteral("tracker-source"),
        QStringLiteral("Where VR trackers come from: network (tracker datagrams) or simulated "
                       "(default: simulated with a simulated router, else network)."),
        QStringLiteral("SOURCE"));
    parser.addOptions({simulateOpt, simulateSuitsOpt, replayOpt, trackerSourceOpt});
    parser.addPositionalArgument(QStringLiteral("take"), QStringLiteral("A take file to open."));
    parser.process(app);

    NetworkSourceOptions networkOptions;
    if (parser.isSet(simulateOpt))
        networkOptions.simulatedSuits = 2;
    if (parser.isSet(simulateSuitsOpt)) {
        bool ok = false;
        networkOptions.simulatedSuits = parser.value(simulateSuitsOpt).toInt(&ok);
        if (!ok || networkOptions.simulatedSuits < 1 || networkOptions.simulatedSuits > 64) {
            std::fprintf(stderr, "--simulate-suits takes a number from 1 to 64\n");
            return 2;
        }
    }
    networkOptions.captureFile = parser.value(replayOpt);

    TrackerServices::Options trackerOptions;
    trackerOptions.source = networkOptions.simulatedSuits > 0 ? TrackerSource::Simulated : TrackerSource::Network;
    if (networkOptions.simulatedSuits > 0)
        trackerOptions.simulatedTrackers = networkOptions.simulatedSuits;
    if (parser.isSet(trackerSourceOpt) && !parseTrackerSource(parser.value(trackerSourceOpt), trackerOptions.source)) {
        std::fprintf(stderr, "--tracker-source takes network or simulated\n");
        return 2;
    }

    // Optional take to open: the first argument, unless it is "SimpleExe".
    QString takePath;
    if (!parser.positionalArguments().isEmpty()) {
        takePath = parser.positionalArguments().first();
        if (takePath == "SimpleExe")
            takePath.clear();
    }

    GlobalContext* context = GlobalContext::instance();
    context->setLanguage(language);
    // The run log lives in the take folder for the whole run.
    DebugOutputLog runLog;
    context->setDebugOutputLog(&runLog);
    netLog().setRunLogWriter([&runLog](const QString& line) { runLog.appendLine(line); });

    std::unique_ptr<NetworkServices> network = startNetwork(networkOptions);
    auto trackers = std::make_unique<TrackerServices>(network->receiver(), network->suitManager(), trackerOptions);
    trackers->start();

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(kSoftwareTitle));
    auto* label = new QLabel(takePath, &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    QTimer summaryTimer;
    QObject::connect(&summaryTimer, &QTimer::timeout, label, [label, &network, takePath] {
        const QString summary = networkSummary(*network);
        label->setText(takePath.isEmpty() ? summary : takePath + QStringLiteral("\n\n") + summary);
    });
    summaryTimer.start(500);
    window.resize(1086, 949);
    window.show();

    const int rc = app.exec();
    summaryTimer.stop();
    trackers.reset();  // the tracker thread stops before the network it serves
    stopNetwork(network);
    netLog().setRunLogWriter({});
    context->setDebugOutputLog(nullptr);
    GlobalContext::release();
    return rc;
}
