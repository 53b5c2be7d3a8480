/*
 * Exchanges a 64-byte parameter record with the device and maps it to the dialog's fields. A read
 * fills the fields and keeps the raw record in m_read; a write starts from that copy and replaces
 * only what was chosen, so it needs a successful read first. m_nameChosen, set when the serial
 * list changes and cleared by a read, decides whether the name is rebuilt or sent back as its raw
 * bytes.
 */
#include "widgets/RouterParaPage.h"

#include "ui_UpdateNodeDialog.h"

#include "platform/UsbDeviceText.h"

#include <QSignalBlocker>

namespace {

// Offsets in the 64-byte record; bytes 3-54 are the payload.
constexpr int NameAt = 3;
// Each field starts where the one before it ends: 3 + 20 = 23, 23 + 13 = 36, then four address
// bytes, one channel byte and six MAC bytes up to 47. Changing a size moves all later offsets.
constexpr int NameSize = 20;
constexpr int PasswordAt = 23;
constexpr int PasswordSize = 13;
constexpr int AddressAt = 36;
constexpr int ChannelAt = 40;
constexpr int MacAt = 41;
constexpr int ZerosFrom = 47;

QString hexByte(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

}  // namespace

RouterParaPage::RouterParaPage(zkusb* usb, Ui::UpdateNodeDialog* form, Access access, QObject* parent)
    : QObject(parent), m_usb(usb), ui(form), m_access(std::move(access))
{
    ui->PB_writeConfig->setEnabled(false);
    connect(ui->PB_readConfig, &QPushButton::clicked, this, &RouterParaPage::read);
    connect(ui->PB_writeConfig, &QPushButton::clicked, this, &RouterParaPage::write);
    connect(ui->CBX_SN, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RouterParaPage::onSerialChanged);
}

void RouterParaPage::shown()
{
    if (!(m_firmwareRead && m_parametersRead))
        read();
}

void RouterParaPage::setTips(const QString& text, bool ok)
{
    ui->label_tips->setStyleSheet(ok ? QStringLiteral("color: rgb(0, 255, 0)") : QStringLiteral("color: rgb(255, 0, 0)"));
    ui->label_tips->setText(text);
}

void RouterParaPage::onSerialChanged(int)
{
    ui->LE_SSID->setText(QStringLiteral("MRTKDPU-293r4686") + ui->CBX_SN->currentText() + QStringLiteral("3E"));
    m_nameChosen = true;
}

void RouterParaPage::read()
{
    if (!m_usb)
        return;
    std::uint32_t firmware = 0;
    std::uint16_t cpu = 0;
    std::uint32_t other = 0;
    // This request reports success as true, the parameter request below as 0. A failure here shows
    // no message, but m_firmwareRead stays false, so shown() reads again.
    if (m_usb->kd3420_reqFw(&firmware, &cpu, &other)) {
        ui->LBL_CPUHz->setText(QString::number(cpu) + QStringLiteral("MHz"));
        // One byte per part: 0x010203 shows as 1.2.3; the top byte is dropped.
        ui->LBL_Fwv->setText(QStringLiteral("%1.%2.%3")
                                 .arg((firmware >> 16) & 0xFFu)
                                 .arg((firmware >> 8) & 0xFFu)
                                 .arg(firmware & 0xFFu));
        m_firmwareRead = true;
    }
    m_access.sleep(100);
    RouterParaRecord r{};
    int length = 0;
    if (m_usb->kd3420_reqRouterPara(r.data(), &length) != 0) {
        setTips(QStringLiteral("Read Failed."), false);
        return;
    }
    setTips(QStringLiteral("Read Success."), true);
    m_parametersRead = true;
    m_read = r;
    m_nameChosen = false;

    // Selecting the read byte below would otherwise run onSerialChanged, which would overwrite the
    // name just read and mark it as chosen.
    const QSignalBlocker keepName(ui->CBX_SN);
    ui->LE_SSID->setText(usbtext::read(&r[NameAt], NameSize));
    ui->LE_PWD->setText(usbtext::read(&r[PasswordAt], PasswordSize));
    QLineEdit* octets[] = {ui->LE_IP1, ui->LE_IP2, ui->LE_IP3, ui->LE_IP4};
    for (int i = 0; i < 4; ++i)
        octets[i]->setText(QString::number(r[std::size_t(AddressAt + i)]));
    QLineEdit* mac[] = {ui->LE_MAC1, ui->LE_MAC2, ui->LE_MAC3, ui->LE_MAC4};
    for (int i = 0; i < 4; ++i)
        mac[i]->setText(hexByte(r[std::size_t(MacAt + i)]));
    ui->CBX_SN->setCurrentIndex(ui->CBX_SN->findText(hexByte(r[MacAt + 4]), Qt::MatchExactly));
    ui->LE_MAC6->setText(hexByte(r[MacAt + 5]));
    const int channel = r[ChannelAt];
    // Channels 1 to 13 map to entries 0 to 12, so channel 6 selects entry 5.
    ui->CBX_Channel->setCurrentIndex(channel >= 1 && channel <= 13 ? channel - 1 : -1);
    ui->PB_writeConfig->setEnabled(true);
}

void RouterParaPage::write()
{
    if (!m_usb || !m_parametersRead)
        return;
    // A channel or MAC byte the lists cannot show is never replaced by a guess.
    if (ui->CBX_Channel->currentIndex() < 0 || ui->CBX_SN->currentIndex() < 0) {
        setTips(tr("请选择信道和MAC地址。"), false);
        return;
    }
    RouterParaRecord r{};
    r[1] = 52;
    std::copy(m_read.begin() + NameAt, m_read.begin() + ZerosFrom, r.begin() + NameAt);
    if (m_nameChosen) {
        const QByteArray name = usbtext::field(ui->LE_SSID->text(), NameSize);
        // The copy is as long as the encoded name, which must not exceed NameSize or it would run
        // into the password at byte 23.
        std::copy(name.begin(), name.end(), r.begin() + NameAt);
    }
    r[ChannelAt] = std::uint8_t(ui->CBX_Channel->currentText().toUInt());
    // The entry's index is sent, while read() selects by hex text, so entry 10 must read "0a".
    r[MacAt + 4] = std::uint8_t(ui->CBX_SN->currentIndex());
    if (m_usb->kd3420_writeRouterPara(r.data(), int(r.size())) == 0)
        m_access.info(QStringLiteral("Config Success.\r\nWait Router Rebooting..."));
    else
        setTips(QStringLiteral("Write Failed."), false);
}
