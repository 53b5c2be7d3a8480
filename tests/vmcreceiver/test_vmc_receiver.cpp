// The program with its simulated actors, as a game engine or VTuber program receives it: VMC on
// the loopback, read by tools/vmc/vmc_receiver.py (written from the public protocol alone) and
// compared with the program's own JSON pose stream by vmc_checks.py.

#include "../app/AppRun.h"

#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

const QString kSourceDir = QStringLiteral(KINO_SOURCE_DIR);

quint16 freePort()
{
    QUdpSocket socket;
    return socket.bind(QHostAddress(QHostAddress::LocalHost), 0) ? socket.localPort() : quint16(0);
}

struct AppCase {
    const char* name;
    const char* enabled;
    QString targets;  // {A}, {B}: the two receiving ports
    const char* expect;
};

// Starts the receiver on two ports (each also receives the JSON stream), then the program with
// two simulated actors; returns the checks' exit code (or -4 if they passed but the program did not
// end cleanly), their report in *log.
int runOnce(const AppCase& r, QString* log)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const quint16 a = freePort();
    const quint16 b = freePort();
    AppRun run;
    QFile config(run.dir.filePath(QStringLiteral("Resources/config.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    const QString ports = QStringLiteral("127.0.0.1:%1;127.0.0.1:%2").arg(a).arg(b);
    config.write(QStringLiteral("[VMC]\nEnabled=%1\nTargets=\"%2\"\nRate=60\n"
                                "[NetUDP]\nAddressList=\"%3\"\ntxFrameRate=100Hz\nCalibrateCMDPort=0\n"
                                "[PreDefinedUDPTxRule]\nunity3D=0\nuserDef=1\n"
                                "[TransUDP]\nTypeString=1\nTypeBinary=0\nBonePos=1\nSkeletonQuat=1\n"
                                "SkeletonEuler=0\nQuatRelative=1\n")
                     .arg(QString::fromLatin1(r.enabled), QString(r.targets).replace(QLatin1String("{A}"), QString::number(a)).replace(QLatin1String("{B}"), QString::number(b)), ports)
                     .toUtf8());
    config.close();
    const int quitAfterMs = 10000;
    QProcess checks;
    checks.setProcessChannelMode(QProcess::MergedChannels);
    checks.start(python, {kSourceDir + QStringLiteral("/tests/vmcreceiver/vmc_checks.py"), QStringLiteral("record"),
                          QStringLiteral("%1,%2").arg(a).arg(b), QString::number(quitAfterMs / 1000 + 4),
                          run.dir.filePath(QStringLiteral("report.json")), QString::fromLatin1(r.expect)});
    if (!checks.waitForReadyRead(20000))
        return -2;
    QProcess app;
    run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QString::number(quitAfterMs)});
    const bool appDone = app.waitForFinished(120000);
    checks.waitForFinished(120000);
    *log = QString::fromUtf8(checks.readAll());
    if (!appDone || app.exitCode() != 0)
        *log += QStringLiteral("\nprogram: ") + QString::fromUtf8(app.readAllStandardError().right(3000));
    if (!appDone)
        app.kill();
    if (checks.exitStatus() != QProcess::NormalExit)
        return -3;
    // A program that ended badly (a sanitizer's report ends it with its own exit code) fails the run
    // even when the receiver saw everything it expected.
    return checks.exitCode() != 0 ? checks.exitCode() : (appDone && app.exitCode() == 0 ? 0 : -4);
}

}  // namespace

TEST(VmcReceiver, ReceiverRebuildsEverySimulatedActor)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "skipped: no python3 (scripts/setup.sh installs it)";
    const AppCase runs[] = {
        {"enabled: each actor to its port", "true", QStringLiteral("127.0.0.1:{A};127.0.0.1:{B}"), "1,1"},
        {"disabled: nothing sent", "false", QStringLiteral("127.0.0.1:{A};127.0.0.1:{B}"), "0,0"},
        {"malformed first target: the second actor and the stream still go",
         "true", QStringLiteral("127.0.0.1:99999;127.0.0.1:{B}"), "0,1"},
    };
    for (const AppCase& r : runs) {
        QString log;
        EXPECT_EQ(runOnce(r, &log), 0) << r.name << "\n" << log.toStdString();
        std::printf("%s\n%s\n", r.name, qUtf8Printable(log));
    }
}
