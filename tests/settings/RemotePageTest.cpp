// The remote-control page of the settings dialog: shown from the plug-in menu after the command
// port, loaded from and stored to [Remote], handed to the window on Apply, bad targets refused.

#include "SettingsDialogFixture.h"

#include "core/ConfigWriteSession.h"
#include "settings/RemoteSettingsPage.h"
#include "ui_RemoteSettingsPage.h"

// Adds a recorder for what Apply hands to the window, so a test can see both the values and
// whether a hand-over took place.
class RemotePageTest : public SettingsDialogTest
{
protected:
    // Chosen once per test, so the ini text and the dialog agree on the port.
    const quint16 commandPort = freeUdpPort();
    std::vector<RemoteSettings> handed;

    ::ConfigureDialog* openPage()
    {
        SettingsTargets targets = baseTargets();
        targets.applyRemote = [this](const RemoteSettings& s) {
            handed.push_back(s);
            return QString();
        };
        return open(std::move(targets));
    }
    // Appended to the ini text of both tests, giving the command port a free number.
    QByteArray commandPortIni() const
    {
        return QStringLiteral("[NetUDP]\nCalibrateCMDPort=%1\n").arg(commandPort).toLatin1();
    }
};

TEST_F(RemotePageTest, ShowsTheStoredValuesAndApplyStoresAndHandsThemOver)
{
    writeIni("[Remote]\nEnabled=true\nPort=9100\nCountDown=4\n" + commandPortIni());
    ::ConfigureDialog* d = openPage();
    // The fifth entry under the plug-in group, directly after the command port's.
    QTreeWidgetItem* item = d->form()->menuTree->topLevelItem(1)->child(4);
    EXPECT_EQ(item->text(0), ::ConfigureDialog::tr("远程控制"));
    d->onItemClicked(item, 0);
    EXPECT_EQ(d->form()->optionTabWidget->currentWidget(), d->remotePage());
    Ui::RemoteSettingsPage& u = *d->remotePage()->form();
    EXPECT_TRUE(u.CBX_remoteEnabled->isChecked());
    EXPECT_EQ(u.SB_remotePort->value(), 9100);
    EXPECT_EQ(u.SB_countDown->value(), 4);
    EXPECT_FALSE(u.CBX_remoteListenAll->isChecked());

    u.CBX_remoteListenAll->setChecked(true);
    u.SB_triggerPort->setValue(7061);
    u.LE_triggerTargets->setText(QStringLiteral("127.0.0.1:7062"));
    ASSERT_TRUE(d->apply());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(handed[0].enabled && handed[0].listenAll);
    EXPECT_EQ(handed[0].triggerPort, 7061);
    EXPECT_EQ(handed[0].countDownSeconds, 4);
    // Loaded afresh from the file, so this checks what was stored and not the copy handed over.
    const RemoteSettings stored = RemoteSettings::load(*ConfigWriteSession::openForReading());
    EXPECT_TRUE(stored.listenAll);
    EXPECT_EQ(stored.triggerTargets, QStringLiteral("127.0.0.1:7062"));
}

TEST_F(RemotePageTest, ATargetThatIsNoAddressAndPortIsRefused)
{
    writeIni(commandPortIni());
    ::ConfigureDialog* d = openPage();
    // The first target is valid and the second has no port: one bad entry refuses the whole list.
    d->remotePage()->form()->LE_triggerTargets->setText(QStringLiteral("127.0.0.1:7062;studio"));
    EXPECT_FALSE(d->apply());
    EXPECT_TRUE(handed.empty());
    // The refusal brings the page with the bad field to the front.
    EXPECT_EQ(d->form()->optionTabWidget->currentWidget(), d->remotePage());
    // Nothing reaches the file either, so the targets are checked before anything of this page is
    // stored.
    EXPECT_FALSE(readIni().contains("[Remote]"));
}
