// The VMC page of the settings dialog: shown from the plug-in menu beside the forwarding rules,
// loaded from and stored to [VMC], handed to the running sender on Apply, bad targets refused.

#include "SettingsDialogFixture.h"

#include "settings/VmcSettingsPage.h"
#include "streaming/udpsocket.h"
#include "ui_VmcSettingsPage.h"

#include "core/FaultLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

bool processEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace

class VmcPageTest : public SettingsDialogTest
{
protected:
    // The command port the socket binds and the dialog keeps: a free one, as the dialog refuses 0
    // and a test running beside this one may hold the default.
    const quint16 commandPort = freeUdpPort();
    QByteArray commandPortIni() const
    {
        return QStringLiteral("[NetUDP]\nCalibrateCMDPort=%1\n").arg(commandPort).toLatin1();
    }

    ::ConfigureDialog* openOn(UdpSocket& socket)
    {
        SettingsTargets targets = baseTargets();
        targets.socket = &socket;
        return open(std::move(targets));
    }
};

TEST_F(VmcPageTest, PageSitsBesideTheRulesAndShowsTheStoredValues)
{
    writeIni("[VMC]\nEnabled=true\nTargets=\"10.0.0.5:39539;127.0.0.1:39540\"\nRate=100\n" + commandPortIni());
    UdpSocket socket(nullptr, false);
    ::ConfigureDialog* d = openOn(socket);
    QTreeWidgetItem* plugins = d->form()->menuTree->topLevelItem(1);
    ASSERT_NE(plugins, nullptr);
    ASSERT_GE(plugins->childCount(), 3);
    QTreeWidgetItem* item = plugins->child(2);
    EXPECT_EQ(item->text(0), ::ConfigureDialog::tr("VMC 输出"));
    d->onItemClicked(item, 0);
    EXPECT_EQ(d->form()->optionTabWidget->currentWidget(), d->vmcPage());
    const Ui::VmcSettingsPage& u = *d->vmcPage()->form();
    EXPECT_TRUE(u.CBX_vmcEnabled->isChecked());
    EXPECT_EQ(u.LE_vmcTargets->text(), QStringLiteral("10.0.0.5:39539;127.0.0.1:39540"));
    EXPECT_EQ(u.CBX_vmcRate->currentData().toInt(), 100);
}

TEST_F(VmcPageTest, ApplyStoresTheKeysAndTheSenderTakesThemAtOnce)
{
    writeIni(commandPortIni());
    UdpSocket socket(nullptr, false);
    ASSERT_EQ(socket.boundCommandPort(), commandPort);
    EXPECT_FALSE(socket.vmcSender().settings().enabled);
    ::ConfigureDialog* d = openOn(socket);
    Ui::VmcSettingsPage& u = *d->vmcPage()->form();
    EXPECT_FALSE(u.CBX_vmcEnabled->isChecked());
    EXPECT_EQ(u.LE_vmcTargets->text(), QStringLiteral("127.0.0.1:39539"));
    EXPECT_EQ(u.CBX_vmcRate->currentData().toInt(), 60);
    u.CBX_vmcEnabled->setChecked(true);
    u.LE_vmcTargets->setText(QStringLiteral("127.0.0.1:40001; localhost:40002"));
    u.CBX_vmcRate->setCurrentIndex(u.CBX_vmcRate->findData(30));
    EXPECT_TRUE(d->apply()) << messages.join('\n').toStdString();
    ASSERT_TRUE(processEventsUntil([&socket] { return socket.vmcHostLookup().pendingCount() == 0; }));
    EXPECT_EQ(stored("VMC/Enabled"), QStringLiteral("true"));
    EXPECT_EQ(stored("VMC/Rate"), QStringLiteral("30"));
    QSettings ini(iniPath, QSettings::IniFormat);
    EXPECT_EQ(ConfigReadWrite::wholeValueText(ini, QStringLiteral("VMC/Targets"), QString()),
              QStringLiteral("127.0.0.1:40001; localhost:40002"));
    const VmcSettings s = socket.vmcSender().settings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.rate, 30);
    ASSERT_EQ(s.targets.size(), 2u);
    EXPECT_EQ(s.targets[1].target.address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(s.targets[1].target.port, 40002);
    d->vmcPage()->refreshStatus();
    EXPECT_TRUE(u.LBL_vmcStatus->text().contains(QStringLiteral("0"))) << u.LBL_vmcStatus->text().toStdString();
    // The file read at the next start gives the same.
    UdpSocket next(nullptr, false);
    EXPECT_EQ(next.vmcSender().settings().targets.size(), 2u);
    EXPECT_EQ(next.vmcSender().settings().rate, 30);
}

// A refused entry is named, marked and kept in its place as typed: the tick, the rate and every
// entry are stored and handed over, an entry after a refused one keeps its actor. The dialog stays
// open on the page.
TEST_F(VmcPageTest, BadTargetsAreNamedAndKeptInTheirPlaces)
{
    struct Case {
        const char* targets;
        const char* message;
        int refusedPlace;  // 0-based place of the refused entry
        int validPlace;    // 0-based place of a good entry after it (-1: none)
    };
    const Case cases[] = {
        {"127.0.0.1:70000", "1~65535", 0, -1},
        {"127.0.0.1:0;127.0.0.1:40002", "1~65535", 0, 1},
        {"127.0.0.1:40001;127.0.0.1:port", "127.0.0.1:port", 1, 0},
        {"127.0.0.1", "主机:端口", 0, -1},
        {"127.0.0.1:39539;;127.0.0.1:39540", "第 2 项", 1, 2},
    };
    const QByteArray ini = "[VMC]\nEnabled=false\nRate=60\n" + commandPortIni();
    writeIni(ini);
    UdpSocket socket(nullptr, false);
    ASSERT_EQ(socket.boundCommandPort(), commandPort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        writeIni(ini);
        socket.vmcSender().loadSettings();
        messages.clear();
        ::ConfigureDialog* d = openOn(socket);
        Ui::VmcSettingsPage& u = *d->vmcPage()->form();
        u.CBX_vmcEnabled->setChecked(true);
        u.CBX_vmcRate->setCurrentIndex(u.CBX_vmcRate->findData(100));
        u.LE_vmcTargets->setText(QString::fromUtf8(c.targets));
        EXPECT_FALSE(d->apply());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.message))) << messages[0].toStdString();
        EXPECT_EQ(d->form()->optionTabWidget->currentWidget(), d->vmcPage());
        EXPECT_EQ(stored("VMC/Enabled"), QStringLiteral("true"));
        EXPECT_EQ(stored("VMC/Rate"), QStringLiteral("100"));
        QSettings ini(iniPath, QSettings::IniFormat);
        EXPECT_EQ(ConfigReadWrite::wholeValueText(ini, QStringLiteral("VMC/Targets"), QStringLiteral("absent")),
                  QString::fromUtf8(c.targets));
        EXPECT_EQ(u.LE_vmcTargets->text(), QString::fromUtf8(c.targets));
        EXPECT_FALSE(u.LE_vmcTargets->styleSheet().isEmpty());  // marked
        const VmcSettings s = socket.vmcSender().settings();
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.rate, 100);
        EXPECT_EQ(s.targetsText, QString::fromUtf8(c.targets));
        ASSERT_GT(s.targets.size(), std::size_t(c.refusedPlace));
        EXPECT_FALSE(s.targets[std::size_t(c.refusedPlace)].valid());
        if (c.validPlace >= 0) {
            ASSERT_GT(s.targets.size(), std::size_t(c.validPlace));
            EXPECT_TRUE(s.targets[std::size_t(c.validPlace)].valid());
        }
    }
}

// Three targets, the middle one a host name that does not resolve: OK keeps all three in the file
// in their order without waiting for the lookup; the lookup, done afterwards away from the window,
// leaves the middle actor without a receiver (a fault says so) and the third actor on the third
// target.
TEST_F(VmcPageTest, AnUnresolvableHostNameStaysInItsPlace)
{
    writeIni("[VMC]\nEnabled=true\nRate=60\n" + commandPortIni());
    UdpSocket socket(nullptr, false);
    ::ConfigureDialog* d = openOn(socket);
    Ui::VmcSettingsPage& u = *d->vmcPage()->form();
    const QString typed = QStringLiteral("127.0.0.1:40001;no-such-host.invalid:40002;127.0.0.1:40003");
    u.LE_vmcTargets->setText(typed);
    EXPECT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    QSettings ini(iniPath, QSettings::IniFormat);
    EXPECT_EQ(ConfigReadWrite::wholeValueText(ini, QStringLiteral("VMC/Targets"), QString()), typed);
    // Handed over at once, the name waiting for its lookup.
    VmcSettings s = socket.vmcSender().settings();
    ASSERT_EQ(s.targets.size(), 3u);
    EXPECT_TRUE(s.targets[0].valid());
    EXPECT_EQ(s.targets[1].error, VmcTargetError::Pending);
    EXPECT_TRUE(s.targets[2].valid());
    FaultLog faults;
    ASSERT_TRUE(processEventsUntil([&socket] { return socket.vmcHostLookup().pendingCount() == 0; }));
    s = socket.vmcSender().settings();
    ASSERT_EQ(s.targets.size(), 3u);
    EXPECT_EQ(s.targets[1].error, VmcTargetError::Unresolved);
    EXPECT_EQ(s.targets[2].target.port, 40003);
    EXPECT_EQ(s.targetsText, typed);
    ASSERT_TRUE(processEventsUntil([&faults] { return !faults.faults().empty(); }));
    EXPECT_TRUE(faults.faults()[0].subject.contains(QStringLiteral("no-such-host.invalid")));
    // The file still holds the three, and the next start reads them in their places.
    UdpSocket next(nullptr, false);
    EXPECT_EQ(next.vmcSender().settings().targets.size(), 3u);
    EXPECT_EQ(next.vmcSender().settings().targetsText, typed);
}
