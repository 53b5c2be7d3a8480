// Opening the settings dialog as the options command does: the form built, every page loaded from
// a settings file holding every key, and deleted again. Target: under 200 ms.
#include "core/ConfigReadWrite.h"
#include "settings/ConfigureDialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

// The application is made on the first call and never deleted. argc and argv are static because
// QApplication keeps references to them for as long as it lives.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_settings";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

void BM_SettingsDialogOpen(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no settings file");
        return;
    }
    file.write("[NetUDP]\nAddressList=\"127.0.0.1:5001;10.0.0.2:6000;\"\nCalibrateCMDPort=6001\n"
               "[PreDefinedUDPTxRule]\nuserDef=true\n[TransUDP]\nTypeString=true\nAxisOrder=YXZ\n"
               "[ExportRawBasic]\nAxisOrder=XZY\nRawAttitude=Quat\n[File]\n0=Ctrl+K\n[ActorConfig]\nWaitTime=4\n");
    // Closing flushes QFile's buffer, so the whole text is on disk before a dialog is built.
    file.close();
    ConfigReadWrite::setSettingsFilePath(path);
    ConfigureDialog::setSteamProbe([] { return SteamInstallState{}; });
    QMenuBar bar;
    // Six menus of eight commands give the dialog a menu bar with 48 actions.
    for (int m = 0; m < 6; ++m) {
        QMenu* menu = bar.addMenu(QStringLiteral("menu"));
        for (int a = 0; a < 8; ++a)
            menu->addAction(QStringLiteral("command %1").arg(a));
    }
    SettingsTargets targets;
    targets.menuBar = &bar;
    for (auto _ : state) {
        auto* dialog = new ConfigureDialog(nullptr, targets);
        benchmark::DoNotOptimize(dialog);
        delete dialog;
    }
    // The probe and the path are set through static calls and would outlast this function, while
    // dir deletes its folder on return, so both are replaced here.
    ConfigureDialog::setSteamProbe({});
    ConfigReadWrite::setSettingsFilePath(QString());
}
BENCHMARK(BM_SettingsDialogOpen)->Unit(benchmark::kMillisecond);

}  // namespace
