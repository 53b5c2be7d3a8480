/*
 * Shows a wireless device's settings in form controls and writes back an edited copy. onRead
 * fetches the configuration by device id, spreads it over the controls and keeps the whole
 * structure in m_read; onWrite starts from that copy and replaces the serial number, the channel
 * and four data-type bits. A read has to succeed first: it sets m_haveRead and enables the write
 * button. Both reach the device through m_access, whose empty entries are filled once in the
 * constructor.
 */
#include "docks/UsbDeviceDialogs.h"

#include "ui_KD3430ConfigDlg.h"

#include "core/tables/ResourcePaths.h"
#include "platform/UsbDeviceText.h"

#include <QIcon>
#include <QRegularExpressionValidator>

#include <cstdio>

namespace {

// format must hold exactly one integer conversion, since value is the sole argument. The flush
// brings the line out at once even when stdout is a buffered pipe or file.
void debugLine(const char* format, unsigned value)
{
    std::printf(format, value);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
}

}  // namespace

KD3430ConfigDlg::KD3430ConfigDlg(QWidget* parent, UsbDialogAccess access)
    : QWidget(parent), ui(std::make_unique<Ui::KD3430ConfigDlg>()), m_access(access.resolved())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QString colon = tr("：");
    ui->LBL_SN->setText(tr("序列号") + colon);
    ui->LBL_BodyPart->setText(tr("身体部位") + colon);
    ui->LBL_proto->setText(tr("协议") + colon);
    ui->LBL_FR->setText(tr("帧率") + colon);
    ui->LBL_channel->setText(tr("信道") + colon);
    ui->LBL_PWD->setText(tr("密码") + colon);
    ui->LBL_PWDMODE->setText(tr("模式") + colon);
    ui->LBL_Port->setText(tr("端口") + colon);
    ui->TBX_setting->setItemText(0, tr("基本设置"));
    ui->TBX_setting->setItemText(1, tr("高级设置"));
    ui->TBX_setting->setCurrentIndex(0);
    // Row i stands for serial 0x1403003E + 256 * i, so row 2 shows 1403023E and row 254, the last,
    // 1403FE3E. onRead searches for this upper-case hex text and onWrite recomputes the number
    // from the row, so all three must change together.
    for (int i = 0; i < SerialCount; ++i)
        ui->CBX_SN->addItem(QString::number(SerialBase + 256u * std::uint32_t(i), 16).toUpper());
    ui->CBX_SN->setCurrentIndex(0);
    const QRegularExpression digits(QStringLiteral("[0-9]+$"));
    for (QLineEdit* e : {ui->LE_IP1, ui->LE_IP2, ui->LE_IP3, ui->LE_IP4, ui->LE_Port})
        e->setValidator(new QRegularExpressionValidator(digits, e));
    ui->LBL_Status->clear();
    ui->PB_ReadConfig->hide();
    ui->PB_WriteConfig->setEnabled(false);
    connect(ui->PB_ReadConfig, &QPushButton::clicked, this, &KD3430ConfigDlg::onRead);
    connect(ui->PB_WriteConfig, &QPushButton::clicked, this, &KD3430ConfigDlg::onWrite);
    connect(ui->PB_cancel, &QPushButton::clicked, this, &KD3430ConfigDlg::onCancel);
    connect(ui->TBX_setting, &QToolBox::currentChanged, this, &KD3430ConfigDlg::onCurrentChanged);
}

KD3430ConfigDlg::~KD3430ConfigDlg() = default;

void KD3430ConfigDlg::setStatus(const QString& outcome, bool ok)
{
    ui->LBL_Status->setStyleSheet(ok ? QStringLiteral("color: rgb(0, 255, 0)") : QStringLiteral("color: rgb(255, 0, 0)"));
    ui->LBL_Status->setText(tr("状态") + tr("：") + QLatin1Char(' ') + outcome);
}

void KD3430ConfigDlg::onRead()
{
    KD3430Config c;
    if (!m_access.usb || !m_access.usb->kd3410_getKD3430Config(m_deviceId, &c))
        return;
    // The password is not written out.
    debugLine("UploadFreq:%d", c.uploadFreq);
    debugLine("SerialNum:0x%08x", c.serialNum);
    debugLine("Channel:%d", c.channel);
    debugLine("connectMode:%d", c.connectMode);
    std::printf("ssid:%s\r\n", usbtext::read(c.ssid.data(), int(c.ssid.size())).toUtf8().constData());
    debugLine("cyptMode:%d", c.cyptMode);
    debugLine("remoteAddr:0x%08x", c.remoteAddr);
    debugLine("remotePort:%d", c.remotePort);

    ui->CBX_UploadFreq->setCurrentIndex(ui->CBX_UploadFreq->findText(QString::number(c.uploadFreq), Qt::MatchExactly));
    // The low byte of a serial is the body part, while the listed serials all end in 3E. Read
    // 0x14030205: the suit becomes 0x1403023E, found in row 2, and the part is 5. findText gives
    // -1 for a serial not listed, which clears the selection and makes onWrite refuse.
    const std::uint32_t suitSerial = (c.serialNum & ~0xFFu) | 0x3Eu;
    ui->CBX_SN->setCurrentIndex(ui->CBX_SN->findText(QString::number(suitSerial, 16).toUpper(), Qt::MatchExactly));
    const int part = int(c.serialNum & 0xFFu);
    ui->CBX_Part->setCurrentIndex(part < ui->CBX_Part->count() ? part : -1);
    const bool channelOk = c.channel >= 1 && c.channel <= 13;
    ui->CBX_Channel->setCurrentIndex(channelOk ? c.channel - 1 : -1);
    ui->CB_Quat->setChecked(c.dataTypes & 0x01u);
    ui->CB_Euler->setChecked(false);
    ui->CB_Accel->setChecked(c.dataTypes & 0x04u);
    ui->CB_Gyro->setChecked(c.dataTypes & 0x08u);
    ui->CB_Mag->setChecked(c.dataTypes & 0x10u);
    // With a channel outside 1..13 the values stay shown and writing is enabled, but onWrite
    // refuses until a channel is picked.
    setStatus(channelOk ? tr("获取参数成功") : tr("获取参数失败"), channelOk);
    ui->LE_SSID->setText(usbtext::read(c.ssid.data(), int(c.ssid.size())));
    ui->LE_PWD->setText(usbtext::read(c.pwd.data(), int(c.pwd.size())));
    ui->CBX_Procotol->setCurrentIndex(c.connectMode < ui->CBX_Procotol->count() ? c.connectMode : -1);
    ui->CBX_CYPT->setCurrentIndex(c.cyptMode < ui->CBX_CYPT->count() ? c.cyptMode : -1);
    QLineEdit* octets[] = {ui->LE_IP1, ui->LE_IP2, ui->LE_IP3, ui->LE_IP4};
    // Highest byte first: 0x01020304 fills the boxes with 1, 2, 3 and 4. onWrite does not look at
    // these boxes; it sends the address held in m_read.
    for (int i = 0; i < 4; ++i)
        octets[i]->setText(QString::number((c.remoteAddr >> (24 - 8 * i)) & 0xFFu));
    ui->LE_Port->setText(QString::number(c.remotePort));
    m_read = c;
    m_haveRead = true;
    ui->PB_WriteConfig->setEnabled(true);
}

void KD3430ConfigDlg::onWrite()
{
    if (!m_haveRead || !m_access.usb)
        return;
    // A list of a field written without a selection holds a value read that it cannot show:
    // nothing is guessed. The frame rate is written back as read, whatever its list shows.
    if (ui->CBX_SN->currentIndex() < 0 || ui->CBX_Part->currentIndex() < 0 || ui->CBX_Channel->currentIndex() < 0) {
        setStatus(tr("请选择序列号、身体部位和信道"), false);
        return;
    }
    KD3430Config c = m_read;
    const std::uint32_t serial = SerialBase + 256u * std::uint32_t(ui->CBX_SN->currentIndex());
    c.serialNum = (serial & ~0xFFu) | std::uint32_t(ui->CBX_Part->currentIndex());
    c.channel = std::uint8_t(ui->CBX_Channel->currentText().toUInt());
    // Quaternion, acceleration, angular rate and magnetic field as chosen; every other bit as read.
    std::uint16_t types = std::uint16_t(m_read.dataTypes & ~0x1Du);
    // 0x1D is the sum of the four bits set below. Read 0x23 with only acceleration ticked:
    // clearing leaves 0x22, and 0x04 makes it 0x26. The Euler box plays no part, and bit 0x02 goes
    // back as read.
    types |= ui->CB_Quat->isChecked() ? 0x01u : 0u;
    types |= ui->CB_Accel->isChecked() ? 0x04u : 0u;
    types |= ui->CB_Gyro->isChecked() ? 0x08u : 0u;
    types |= ui->CB_Mag->isChecked() ? 0x10u : 0u;
    c.dataTypes = types;
    const bool ok = m_access.usb->kd3410_setKD3430Config(m_deviceId, c);
    setStatus(ok ? tr("配置成功") : tr("配置失败"), ok);
}

void KD3430ConfigDlg::onCancel() { close(); }

// Changes just the minimum height: a smaller window grows to it, but returning to the first page
// does not shrink the window.
void KD3430ConfigDlg::onCurrentChanged(int index)
{
    if (index == 0)
        setMinimumHeight(200);
    else if (index == 1)
        setMinimumHeight(550);
}
