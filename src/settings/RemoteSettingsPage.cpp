/*
 * Moves the remote-control settings between a RemoteSettings value and the page's widgets. load
 * fills the widgets and values reads them back; check and the inline write both start from values,
 * so what is tested is also what gets stored. A new field has to be added to load and values
 * alike.
 */
#include "settings/RemoteSettingsPage.h"

#include "streaming/udptxrule.h"
#include "ui_RemoteSettingsPage.h"

#include <QStringList>

RemoteSettingsPage::RemoteSettingsPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RemoteSettingsPage>())
{
    ui->setupUi(this);
}

RemoteSettingsPage::~RemoteSettingsPage() = default;

void RemoteSettingsPage::load(const QSettings& settings)
{
    const RemoteSettings s = RemoteSettings::load(settings);
    ui->CBX_remoteEnabled->setChecked(s.enabled);
    ui->SB_remotePort->setValue(s.port);
    ui->CBX_remoteListenAll->setChecked(s.listenAll);
    ui->SB_triggerPort->setValue(s.triggerPort);
    ui->LE_triggerTargets->setText(s.triggerTargets);
    ui->SB_countDown->setValue(s.countDownSeconds);
}

RemoteSettings RemoteSettingsPage::values() const
{
    RemoteSettings s;
    s.enabled = ui->CBX_remoteEnabled->isChecked();
    s.port = ui->SB_remotePort->value();
    s.listenAll = ui->CBX_remoteListenAll->isChecked();
    s.triggerPort = ui->SB_triggerPort->value();
    s.triggerTargets = ui->LE_triggerTargets->text().trimmed();
    s.countDownSeconds = ui->SB_countDown->value();
    return s;
}

QString RemoteSettingsPage::check() const
{
    // Only the refused entries matter here, so the targets themselves are dropped. An empty result
    // means no objection.
    QStringList skipped;
    values().targets(&skipped);
    if (skipped.isEmpty())
        return QString();
    return tr("XML 触发目标“%1”无效：应写作 IPv4 地址:端口。").arg(skipped.join(QStringLiteral("; ")));
}
