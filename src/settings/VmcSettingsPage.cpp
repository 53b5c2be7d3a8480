/*
 * Edits the VMC settings and shows the sender's live rate. load() fills the widgets from the
 * stored values, check() reads the widgets into m_checked, and write() stores m_checked, so
 * check() has to run before write() or values() for them to carry the current input. Independently
 * of that, a one-second timer polls the sender's message count for the status line.
 */
#include "settings/VmcSettingsPage.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "ui_VmcSettingsPage.h"

#include <QSettings>
#include <QStringList>

namespace {
// The rates offered. Each number is also its item's data, through which load() and check() find
// and read it, whatever the item's text or index.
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
    // Starts from the sender's present total, so the first rate leaves out messages sent before
    // the page was opened.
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
    // A rate that is not in the box selects the default; index -1 would leave nothing selected,
    // and check() would then read a rate of 0.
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
    case VmcTargetError::Pending:
        break;
    }
    return QString();
}

QString VmcSettingsPage::check(const VmcResolver& resolver)
{
    VmcSettings settings;
    settings.enabled = ui->CBX_vmcEnabled->isChecked();
    settings.rate = ui->CBX_vmcRate->currentData().toInt();
    // The targets are kept as typed, every entry in its place: a refused entry only leaves its
    // actor without a receiver, never moves the next actor onto it.
    settings.targetsText = ui->LE_vmcTargets->text().trimmed();
    settings.targets = parseVmcTargets(settings.targetsText, resolver);
    QStringList refused;
    // Places count from 1, so a refused entry at index 1 is reported as item 2.
    for (size_t i = 0; i < settings.targets.size(); ++i)
        if (!settings.targets[i].valid() && settings.targets[i].error != VmcTargetError::Pending)
            refused << refusalText(settings.targets[i], int(i) + 1);
    // Kept even when entries were refused: the message's last line tells the user that the rest is
    // saved, so a returned message is no reason to skip write().
    m_checked = settings;
    markRefused(!refused.isEmpty());
    if (refused.isEmpty())
        return QString();
    refused << tr("这些目标按原样保存在原位，改正前不向其发送；其余目标和 VMC 设置已保存。");
    return refused.join(QLatin1Char('\n'));
}

void VmcSettingsPage::markRefused(bool refused)
{
    ui->LE_vmcTargets->setStyleSheet(refused ? QStringLiteral("QLineEdit{background:#fbe3e0;}") : QString());
    ui->LE_vmcTargets->setToolTip(refused ? tr("有目标无效：改正前不向其发送") : QString());
}

void VmcSettingsPage::write(ConfigWriteSession& session) const
{
    session.setValue("VMC/Enabled", m_checked.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    // The typed text, not the parsed targets, so refused entries are still there to correct after
    // the next load.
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
    // For example, 2850 messages before and 3000 now, 1003 ms apart, give 149.6, shown as 150. A
    // second call within the same millisecond gives 0 instead of dividing by zero.
    const double perSecond = ms > 0 ? double(s.messages - m_lastMessages) * 1000.0 / double(ms) : 0.0;
    m_lastMessages = s.messages;
    if (!m_sender->settings().enabled) {
        ui->LBL_vmcStatus->setText(tr("VMC 未发送。"));
        return;
    }
    ui->LBL_vmcStatus->setText(tr("正在发送：%1 个演员，每秒 %2 条消息。").arg(s.actors).arg(qRound(perSecond)));
}
