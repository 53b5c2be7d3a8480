#include "docks/NetCardConfigDlg.h"
#include "docks/repairNetDriver.h"

#include "devices/net/AdapterConfigFile.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QVector<NetAdapterInfo> fakeAdapters(QString*)
{
    NetAdapterInfo wired;
    wired.name = QStringLiteral("kino-test0");
    wired.description = QStringLiteral("test wired adapter");
    wired.type = 6;
    wired.up = true;
    wired.mac = {0x00, 0x1B, 0x21, 0x0A, 0xBC, 0xDE};
    wired.ipv4 = 0xC0A80102;  // 192.168.1.2
    NetAdapterInfo wireless;
    wireless.name = QStringLiteral("kino-wifi0");
    wireless.type = 71;
    return {wired, wireless};
}

QTableWidget* table(QWidget& w, const char* name)
{
    return w.findChild<QTableWidget*>(QString::fromLatin1(name));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void pressOk(NetCardConfigDlg& dlg)
{
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

}  // namespace

TEST(NetCardConfigDlg, ListsAdaptersAndOkWritesTheFileAndReopensTheCards)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    llnetcardmonitor monitor;
    monitor.setAdapterConfigPath(path);
    monitor.loadAdapterConfig();  // missing file: nothing bound
    ASSERT_EQ(monitor.cardCount(), 0);

    QPointer<NetCardConfigDlg> dlg = new NetCardConfigDlg(&monitor, path, fakeAdapters);
    EXPECT_FALSE(dlg->windowIcon().pixmap(16, 16).isNull());
    EXPECT_FALSE(dlg->isReadOnly());
    QTableWidget* rows = table(*dlg, "TW_adapters");
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColName)->text(), QStringLiteral("kino-test0"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColMac)->text(), QStringLiteral("00:1B:21:0A:BC:DE"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColIpv4)->text(), QStringLiteral("192.168.1.2"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColType)->text(), QStringLiteral("有线"));
    EXPECT_EQ(rows->item(1, NetCardConfigDlg::ColType)->text(), QStringLiteral("无线"));
    EXPECT_TRUE(dlg->checkedAdapters().isEmpty());

    ASSERT_TRUE(dlg->setAdapterChecked(QStringLiteral("kino-test0"), true));
    dlg->show();
    pressOk(*dlg);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());  // closed and deleted

    const AdapterConfig written = readAdapterConfig(path);
    EXPECT_TRUE(written.valid);
    EXPECT_EQ(written.names, QStringList{QStringLiteral("kino-test0")});
    // The monitor took the new binding at once (the test adapter cannot open; it stays listed).
    ASSERT_EQ(monitor.cardCount(), 1);
    EXPECT_EQ(monitor.getCardName(0), QStringLiteral("kino-test0"));
}

TEST(NetCardConfigDlg, BrokenFileBindsNothingAndStaysUntilOk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    writeFile(path, "{\"adapters\": [{\"name\": \"kino-test0\"");
    llnetcardmonitor monitor;
    monitor.setAdapterConfigPath(path);
    EXPECT_FALSE(monitor.loadAdapterConfig());
    EXPECT_EQ(monitor.cardCount(), 0);

    NetCardConfigDlg dlg(&monitor, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dlg.checkedAdapters().isEmpty());
    EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("LB_hint"))->text().contains(path));
    dlg.reject();
    EXPECT_EQ(readFile(path), QByteArray("{\"adapters\": [{\"name\": \"kino-test0\""));
}

TEST(NetCardConfigDlg, MissingBoundAdapterStaysListedAndBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    ASSERT_TRUE(writeAdapterConfig(path, {QStringLiteral("kino-test0"), QStringLiteral("kino-gone0")}));
    NetCardConfigDlg dlg(nullptr, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    QTableWidget* rows = table(dlg, "TW_adapters");
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->item(2, NetCardConfigDlg::ColName)->text(), QStringLiteral("kino-gone0"));
    EXPECT_EQ(rows->item(2, NetCardConfigDlg::ColState)->text(), QStringLiteral("缺失"));
    EXPECT_EQ(dlg.checkedAdapters(), (QStringList{QStringLiteral("kino-test0"), QStringLiteral("kino-gone0")}));

    dlg.setAdapterChecked(QStringLiteral("kino-test0"), false);
    dlg.accept();
    EXPECT_EQ(readAdapterConfig(path).names, QStringList{QStringLiteral("kino-gone0")});
}

TEST(NetCardConfigDlg, UnwritableFileKeepsTheDialogOpenWithTheReason)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "a file where a folder should be");
    const QString path = blocker + QStringLiteral("/netcardconfig.json");
    NetCardConfigDlg dlg(nullptr, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    dlg.show();
    dlg.setAdapterChecked(QStringLiteral("kino-wifi0"), true);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("LB_error"))->text().contains(path));
}

TEST(NetCardConfigDlg, SimulatedRunListsItsCardReadOnly)
{
    double now = 0.0;
    llnetcardmonitor monitor;
    monitor.addSource(std::make_shared<SimulatedSource>(SimConfig::suitsFrom(1, 0x140300, false, SimMotion::TPose),
                                                        false, [&now] { return now; }));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    NetCardConfigDlg dlg(&monitor, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dlg.isReadOnly());
    QTableWidget* rows = table(dlg, "TW_adapters");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColName)->text(), monitor.getCardName(0));
    EXPECT_FALSE(rows->item(0, NetCardConfigDlg::ColName)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(dlg.setAdapterChecked(monitor.getCardName(0), false));
    EXPECT_FALSE(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    dlg.accept();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(repairNetDriver, RowsCommandsCopyAndRecheck)
{
    CaptureEnvironmentFacts facts;
    facts.pcapVersion = QStringLiteral("libpcap version 1.10.3");
    facts.executablePath = QCoreApplication::applicationFilePath();
    facts.adapterFile = QStringLiteral("./Resources/netcardconfig.json");
    facts.adapterFileExists = true;
    CaptureEnvironmentFacts::Adapter down;
    down.name = QStringLiteral("eth1");
    down.present = true;
    facts.adapters.push_back(down);

    QPointer<repairNetDriver> dlg = new repairNetDriver([&facts] { return facts; });
    EXPECT_FALSE(dlg->windowIcon().pixmap(16, 16).isNull());
    EXPECT_FALSE(allChecksPass(dlg->rows()));
    QTableWidget* rows = table(*dlg, "TW_checks");
    ASSERT_EQ(rows->rowCount(), 4);
    const QString setcap = QStringLiteral("sudo setcap cap_net_raw+eip ") + QCoreApplication::applicationFilePath();
    EXPECT_EQ(rows->item(1, repairNetDriver::ColCommand)->text(), setcap);
    EXPECT_EQ(rows->item(1, repairNetDriver::ColResult)->text(), QStringLiteral("未通过"));
    EXPECT_EQ(rows->item(3, repairNetDriver::ColCommand)->text(), QStringLiteral("sudo ip link set eth1 up"));

    auto* copy = qobject_cast<QPushButton*>(rows->cellWidget(1, repairNetDriver::ColCopy));
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), setcap);
    EXPECT_EQ(rows->cellWidget(0, repairNetDriver::ColCopy), nullptr);  // a passing row has nothing to copy

    // The user fixed both; the re-check shows it.
    facts.capNetRaw = true;
    facts.adapters[0].up = true;
    facts.adapters[0].openable = true;
    dlg->findChild<QPushButton*>(QStringLiteral("PB_recheck"))->click();
    EXPECT_TRUE(allChecksPass(dlg->rows()));
    for (int row = 0; row < rows->rowCount(); ++row) {
        EXPECT_EQ(rows->item(row, repairNetDriver::ColResult)->text(), QStringLiteral("通过"));
        EXPECT_EQ(rows->cellWidget(row, repairNetDriver::ColCopy), nullptr);
    }

    dlg->show();
    dlg->findChild<QPushButton*>(QStringLiteral("PB_close"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}
