/*
 * Lets the user tick the network adapters used for capture and stores the ticked names in the
 * adapter file. The table joins two sources, the names bound in the file and the adapters the
 * lister finds, and the check boxes in its name column hold the choice until it is confirmed.
 * Confirming writes the file first, then has the monitor reload it, then closes. When the monitor
 * does not use the adapter file, the table shows the monitor's own cards and nothing can be
 * changed.
 */
#include "docks/NetCardConfigDlg.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/AdapterConfigFile.h"
#include "devices/net/NetLog.h"
#include "devices/net/llnetcardmonitor.h"

#include "ui_NetCardConfigDlg.h"

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {

// Two upper-case hex digits per byte, zero-padded: 10 becomes "0A".
QString macText(const std::array<std::uint8_t, 6>& mac)
{
    QStringList parts;
    for (std::uint8_t b : mac)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

// The highest byte of the number is printed first, so the value must be in host order.
QString ipv4Text(std::uint32_t ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

QString typeText(int type)
{
    return type == 71 ? NetCardConfigDlg::tr("无线") : NetCardConfigDlg::tr("有线");
}

llnetcardmonitor* programMonitor()
{
    return GlobalContext::instance()->getLlnetcardmonitor();
}

}  // namespace

// Takes the path from the program's monitor when there is one, so that accept() sees the same file
// on both sides and reloads it; otherwise falls back to the default resource path.
NetCardConfigDlg::NetCardConfigDlg(QWidget* parent)
    : NetCardConfigDlg(programMonitor(),
                       programMonitor() ? programMonitor()->adapterConfigPath()
                                        : resourcePath(QStringLiteral("/Resources/netcardconfig.json")),
                       [](QString* error) { return listNetAdapters(error); }, parent)
{
}

// Monitor, file and lister are passed in, so the dialog can work without the global ones. Closing
// deletes the dialog, so it must be created with new and not be used after it has closed.
NetCardConfigDlg::NetCardConfigDlg(llnetcardmonitor* monitor, const QString& adapterFile, AdapterLister lister,
                                   QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::NetCardConfigDlg>()), m_monitor(monitor), m_adapterFile(adapterFile),
      m_lister(std::move(lister))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->TW_adapters->setColumnCount(ColumnCount);
    ui->TW_adapters->setHorizontalHeaderLabels(
        {tr("网卡"), tr("描述"), tr("类型"), tr("MAC"), tr("IPv4"), tr("状态")});
    ui->TW_adapters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &NetCardConfigDlg::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &NetCardConfigDlg::reject);
    // Must be set before populate(), which chooses its source by it, as addRow() does the item
    // flags. True implies a non-null monitor, so populate() uses m_monitor unchecked in that mode.
    m_readOnly = m_monitor && !m_monitor->usesAdapterFile();
    populate();
}

NetCardConfigDlg::~NetCardConfigDlg() = default;

void NetCardConfigDlg::populate()
{
    ui->TW_adapters->setRowCount(0);
    if (m_readOnly) {
        ui->LB_hint->setText(tr("本次运行不使用网卡（模拟路由器或抓包文件），以下数据源只读。"));
        for (int i = 0; i < m_monitor->cardCount(); ++i) {
            NetAdapterInfo card;
            card.name = m_monitor->getCardName(i);
            // There is no adapter description in this mode; the column tells whether the card is
            // open.
            card.description = m_monitor->isCardOpen(i) ? tr("已打开") : tr("未打开");
            card.type = m_monitor->getCardType(i);
            card.up = m_monitor->isCardOpen(i);
            addRow(card, true, true);
        }
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        return;
    }

    QStringList bound;
    const AdapterConfig config = readAdapterConfig(m_adapterFile);
    if (config.exists && !config.valid)
        ui->LB_hint->setText(tr("网卡配置文件 %1 无法读取（%2），当前未绑定任何网卡。").arg(m_adapterFile, config.error));
    else
        ui->LB_hint->setText(tr("勾选用于接收动捕数据的网卡，确定后立即生效。"));
    // An absent or unreadable file leaves the list empty, so no adapter starts out ticked.
    if (config.valid)
        bound = config.names;

    QString error;
    // Without a lister, or when it returns nothing, the bound names all end up as missing rows
    // below.
    const QVector<NetAdapterInfo> adapters = m_lister ? m_lister(&error) : QVector<NetAdapterInfo>();
    if (!error.isEmpty())
        ui->LB_error->setText(tr("无法列出网卡：%1").arg(error));
    for (const NetAdapterInfo& a : adapters)
        addRow(a, true, bound.contains(a.name));
    // Bound adapters that are gone stay listed, so the binding is not dropped unseen.
    for (const QString& name : bound) {
        bool present = false;
        for (const NetAdapterInfo& a : adapters)
            present = present || a.name == name;
        if (!present) {
            // Only the name is known. With A and B bound and only A found, B gets a ticked row in
            // the missing state; unticking it and confirming drops the binding.
            NetAdapterInfo missing;
            missing.name = name;
            addRow(missing, false, true);
        }
    }
}

void NetCardConfigDlg::addRow(const NetAdapterInfo& adapter, bool present, bool checked)
{
    const int row = ui->TW_adapters->rowCount();
    ui->TW_adapters->insertRow(row);
    auto* name = new QTableWidgetItem(adapter.name);
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!m_readOnly)
        flags |= Qt::ItemIsUserCheckable;
    // The name cell alone carries the check box and, in read-only mode, cannot be toggled. No cell
    // is editable, which matters because checkedAdapters() takes the names from the cell text.
    name->setFlags(flags);
    name->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    ui->TW_adapters->setItem(row, ColName, name);
    auto cell = [this, row](int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        ui->TW_adapters->setItem(row, column, item);
    };
    cell(ColDescription, adapter.description);
    cell(ColType, present ? typeText(adapter.type) : QString());
    // An all-zero MAC, like an IPv4 value of 0 below, counts as unknown and leaves the cell blank.
    cell(ColMac, present && adapter.mac != std::array<std::uint8_t, 6>{} ? macText(adapter.mac) : QString());
    cell(ColIpv4, adapter.ipv4 ? ipv4Text(adapter.ipv4) : QString());
    cell(ColState, !present ? tr("缺失") : adapter.up ? tr("已启用") : tr("未启用"));
}

// Names come in row order, found adapters first and missing ones last, and that is the order
// written to the file.
QStringList NetCardConfigDlg::checkedAdapters() const
{
    QStringList names;
    for (int row = 0; row < ui->TW_adapters->rowCount(); ++row) {
        const QTableWidgetItem* item = ui->TW_adapters->item(row, ColName);
        if (item && item->checkState() == Qt::Checked)
            names << item->text();
    }
    return names;
}

// Changes the tick only; the file is untouched until accept(). False means read-only mode or no
// row with that name.
bool NetCardConfigDlg::setAdapterChecked(const QString& name, bool checked)
{
    if (m_readOnly)
        return false;
    for (int row = 0; row < ui->TW_adapters->rowCount(); ++row) {
        QTableWidgetItem* item = ui->TW_adapters->item(row, ColName);
        if (item && item->text() == name) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void NetCardConfigDlg::accept()
{
    // The OK button is disabled in this mode, but accept() can still be called directly; it then
    // closes without writing.
    if (m_readOnly) {
        QDialog::reject();
        return;
    }
    QString error;
    // On failure the dialog stays open with its ticks, so the user can try again or cancel.
    if (!writeAdapterConfig(m_adapterFile, checkedAdapters(), &error)) {
        ui->LB_error->setText(tr("无法写入 %1：%2").arg(m_adapterFile, error));
        netLog().append(2, QStringLiteral("adapter file %1 not written: %2").arg(m_adapterFile, error));
        return;
    }
    netLog().append(1, QStringLiteral("adapter file %1 written: %2")
                           .arg(m_adapterFile, checkedAdapters().join(QStringLiteral(", "))));
    // A monitor that reads another file is left alone, as this write did not change its binding.
    if (m_monitor && m_monitor->adapterConfigPath() == m_adapterFile)
        m_monitor->loadAdapterConfig();  // the cards change now, not at the next file check
    QDialog::accept();
}
