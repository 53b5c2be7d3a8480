#include "settings/VmcSettingsPage.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "ui_VmcSettingsPage.h"

#include <QSettings>
#include <QStringList>

namespace {
const int kRates[3] = {30, 60, 100};
}

VmcSettingsPage::VmcSettingsPage(VmcSender* sender, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::VmcSettingsPage>()), m_sender(sender)
{
    ui->setupUi(this);
    for (int rate : kRates)
        ui->CBX_vmcRate->addItem(QStringLiteral("%1 Hz").arg(rate), rate);
    connect(&m_statusTimer, &QTimer::timeout, this, &VmcSettingsPage::refreshStatus);
    m_statusTimer.start(1000);
    m_statusClock.start();
    if (m_sender)
        m_lastMessages = m_sender->statistics().messages;
    refreshStatus();
}

VmcSettingsPage::~VmcSettingsPage() = default;

void VmcSettingsPage::load(const QSettings& settings)
{
    const bool enabled = ConfigReadWrite::textToBool(
        ConfigReadWrite::valueText(settings, QStringLiteral("VMC/Enabled"), QStringLiteral("false")));
    ui->CBX_vmcEnabled->setChecked(enabled);
    ui->LE_vmcTargets->setText(ConfigReadWrite::wholeValueText(settings, QStringLiteral("VMC/Targets"),
                                                               QString::fromLatin1(VmcSettings::kDefaultTargets)));
    const int rate = vmcRateFromText(ConfigReadWrite::valueText(settings, QStringLiteral("VMC/Rate"), QStringLiteral("60")));
    const int index = ui->CBX_vmcRate->findData(rate);
    ui->CBX_vmcRate->setCurrentIndex(index >= 0 ? index : ui->CBX_vmcRate->findData(VmcSettings::kDefaultRate));
}

QString VmcSettingsPage::refusalText(const VmcTargetEntry& entry, int place)
{
    switch (entry.error) {
    case VmcTargetError::Empty:
        return tr("VMC 目标列表的第 %1 项为空，请删去多余的分号。").arg(place);
    case VmcTargetError::NoPort:
        return tr("VMC 目标“%1”无效：应写作 主机:端口。").arg(entry.text);
    case VmcTargetError::BadPort:
        return tr("VMC 目标“%1”的端口不是整数。").arg(entry.text);
    case VmcTargetError::PortOutOfRange:
        return tr("VMC 目标“%1”的端口须为 1~65535。").arg(entry.text);
    case VmcTargetError::Unresolved:
        return tr("VMC 目标“%1”的主机名无法解析。").arg(entry.text);
    case VmcTargetError::NoIpv4:
        return tr("VMC 目标“%1”的主机没有 IPv4 地址。").arg(entry.text);
    case VmcTargetError::None:
        break;
    }
    return QString();
}

QString VmcSettingsPage::check(const VmcResolver& resolver)
{
    VmcSettings settings;
    settings.enabled = ui->CBX_vmcEnabled->isChecked();
    settings.rate = ui->CBX_vmcRate->currentData().toInt();
    const QString typed = ui->LE_vmcTargets->text().trimmed();
    const std::vector<VmcTargetEntry> written = parseVmcTargets(typed, resolver);
    QStringList accepted, refused;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i].valid()) {
            accepted << written[i].text;
            settings.targets.push_back(written[i]);
        } else {
            refused << refusalText(written[i], int(i) + 1);
        }
    }
    settings.targetsText = refused.isEmpty() ? typed : accepted.join(QLatin1Char(';'));
    m_checked = settings;
    if (refused.isEmpty())
        return QString();
    ui->LE_vmcTargets->setText(settings.targetsText);
    refused << tr("这些目标未保存；其余 VMC 设置已保存（目标：%1）。")
                   .arg(accepted.isEmpty() ? tr("无") : settings.targetsText);
    return refused.join(QLatin1Char('\n'));
}

void VmcSettingsPage::write(ConfigWriteSession& session) const
{
    session.setValue("VMC/Enabled", m_checked.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    session.setValue("VMC/Targets", m_checked.targetsText);
    session.setValue("VMC/Rate", m_checked.rate);
}

void VmcSettingsPage::refreshStatus()
{
    if (!m_sender) {
        ui->LBL_vmcStatus->setText(tr("姿态数据流未运行，设置仅会保存。"));
        return;
    }
    const VmcSender::Statistics s = m_sender->statistics();
    const qint64 ms = m_statusClock.restart();
    const double perSecond = ms > 0 ? double(s.messages - m_lastMessages) * 1000.0 / double(ms) : 0.0;
    m_lastMessages = s.messages;
    if (!m_sender->settings().enabled) {
        ui->LBL_vmcStatus->setText(tr("VMC 未发送。"));
        return;
    }
    ui->LBL_vmcStatus->setText(tr("正在发送：%1 个演员，每秒 %2 条消息。").arg(s.actors).arg(qRound(perSecond)));
}
