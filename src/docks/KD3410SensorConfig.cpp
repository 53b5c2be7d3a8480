/*
 * Reads, edits and writes the mixing configuration of sensor nodes, with one panel per node and a
 * window that drives a panel for each body node. A read blanks the suit's stored record, requests
 * it and polls until one with a sensor id turns up, then decodes it into the widgets. A write
 * encodes the widgets once, sends the record and reads it back to compare, repeating while the
 * outcome is a failure. The suit is found from the sensor id, which has to be set first, and is
 * looked up again after each sleep.
 */
#include "docks/KD3410SensorConfig.h"

#include "ui_KD3410SensorConfig.h"
#include "ui_KD3410SensorMultiConfig.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SensorTables.h"
#include "platform/LittleEndian.h"
#include "platform/zkusb.h"

#include <QDateTime>
#include <QIcon>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const char* const Red = "color: rgb(255, 0, 0)";
const char* const Green = "color: rgb(0, 255, 0)";
const char* const Orange = "color: rgb(255, 140, 0)";

void debugLine(const QString& text)
{
    std::printf("%s\r\n", text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

namespace mixcfg {

// The byte offsets must stay in step with parse() and readBackMatches(). Multi-byte fields are
// little-endian: sensor id 0x0305 puts 05 03 00 00 in bytes 1 to 4, rate 100 puts 64 00 in bytes 6
// and 7.
SensorMixAlgConfig_KD3410_PC2ND_TypeDef build(std::uint32_t sensorId, const Values& v)
{
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef r;
    le::storeU32(&r.b[1], sensorId);
    r.b[5] = 1;
    le::storeU16(&r.b[6], v.rate);
    r.b[8] = 1;
    // Bits 0x01 and 0x04 are set whatever the values say; gyro adds 0x08 and mag 0x10. Both on
    // gives 0x1D, gyro alone 0x0D, neither 0x05.
    le::storeU16(&r.b[9], std::uint16_t(0x05u | (v.gyro ? 0x08u : 0u) | (v.mag ? 0x10u : 0u)));
    r.b[11] = 1;
    r.b[12] = v.magInFusion ? 1 : 0;
    le::storeU16(&r.b[14], v.threshold);
    r.b[16] = 1;
    le::storeU16(&r.b[17], v.combineRate);
    return r;
}

// Reverses build() for the fields of Values. It does not check the record, so call it only after
// present() has accepted it.
Values parse(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& r)
{
    Values v;
    v.rate = le::loadU16(&r.b[6]);
    const std::uint16_t flags = le::loadU16(&r.b[9]);
    v.gyro = (flags & 0x08u) != 0;
    v.mag = (flags & 0x10u) != 0;
    // Exactly 1 counts as on; another value reads as off.
    v.magInFusion = r.b[12] == 1;
    v.threshold = le::loadU16(&r.b[14]);
    v.combineRate = le::loadU16(&r.b[17]);
    return v;
}

// Relies on readMixAlgConfig() blanking the stored record before it asks: a non-zero id has then
// arrived since.
bool present(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& r)
{
    return le::loadU32(&r.b[1]) != 0;
}

bool readBackMatches(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& read,
                     const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& written)
{
    // Offset and length of the compared fields: rate, flags, magInFusion, threshold, combineRate.
    // The sensor id and the bytes build() sets to 1 are left out, so a difference there does not
    // cause another write. A field added to build() needs an entry here, or a mismatch in it would
    // go unnoticed.
    static const struct
    {
        int offset;
        int size;
    } fields[] = {{6, 2}, {9, 2}, {12, 1}, {14, 2}, {17, 2}};
    for (const auto& f : fields)
        for (int i = 0; i < f.size; ++i)
            if (read.b[f.offset + i] != written.b[f.offset + i])
                return false;
    return true;
}

}  // namespace mixcfg

KD3410SensorConfig::KD3410SensorConfig(QWidget* parent, UsbDialogAccess access)
    : QWidget(parent), ui(std::make_unique<Ui::KD3410SensorConfig>()), m_access(access.resolved())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowPictureIconPath)));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    ui->CBX_UploadFreq->setCurrentIndex(0);
    ui->GBX_CombineParam->hide();
    connect(ui->PB_Write, &QPushButton::clicked, this, &KD3410SensorConfig::onWrite);
    connect(ui->PB_Read, &QPushButton::clicked, this, &KD3410SensorConfig::onRead);
    connect(ui->PB_defaultConfig, &QPushButton::clicked, this, &KD3410SensorConfig::onDefaultConfig);
    connect(ui->RB_MagEn, &QRadioButton::clicked, this, &KD3410SensorConfig::onRadioBtnClicked);
    connect(ui->RB_MagDisEn, &QRadioButton::clicked, this, &KD3410SensorConfig::onRadioBtnClicked);
    connect(ui->HS_MagDisturb, &QSlider::valueChanged, this, &KD3410SensorConfig::onSetValue);
}

KD3410SensorConfig::~KD3410SensorConfig() = default;

void KD3410SensorConfig::setSensorId(std::uint32_t id)
{
    m_sensorId = id;
    ui->GBX_Header->setTitle(
        QString::fromStdString(sensorPositionName(nodeIndex(), GlobalContext::instance()->getLanguage())));
}

// The suit number is the id above its low byte: id 0x0305 is suit 3, node 5. A non-null result
// also means that m_access.usb is set, which the read and write loops rely on.
MotionCaptureSuit* KD3410SensorConfig::suit() const
{
    return m_access.usb ? m_access.usb->getMotionCaptureSuit(m_sensorId >> 8) : nullptr;
}

// A null colour clears the style sheet, so progress text drops the colour of an earlier result.
void KD3410SensorConfig::setStatus(const QString& text, const char* color)
{
    ui->LBL_Status->setStyleSheet(color ? QString::fromLatin1(color) : QString());
    ui->LBL_Status->setText(text);
}

// Returns true only with a newly fetched record in m_readBack. An online node that stays silent
// blocks the caller for 20 tries of 100 ms, about 2 seconds; a missing suit, a bad index or an
// offline node returns at once.
bool KD3410SensorConfig::readMixAlgConfig()
{
    MotionCaptureSuit* s = suit();
    if (!s)
        return false;
    const int index = nodeIndex();
    if (index > mixcfg::MaxNodeIndex) {
        setStatus(tr("状态：传感器编号无效。"), Red);
        return false;
    }
    if (!s->getOnlineStatusByIndexInSuit(index)) {
        debugLine(QString::asprintf("Sensor:0x%08x offline.", unsigned(m_sensorId)));
        setStatus(tr("状态：未连接。"), Red);
        return false;
    }
    setStatus(tr("Status：Reading..."), nullptr);
    bool got = false;
    for (int attempt = 0; attempt < mixcfg::ReadTries && !got; ++attempt) {
        // Blank the stored record first; otherwise the answer to an earlier read would pass
        // present() and be taken for a new one.
        s->setSensorMixAlgConfigByIndexInSuit(SensorMixAlgConfig_KD3410_PC2ND_TypeDef{}, index);
        m_readBack = SensorMixAlgConfig_KD3410_PC2ND_TypeDef{};
        m_access.usb->reqSensorMixAlgConfig(m_sensorId);
        m_access.sleepMs(100);
        // The suit may have gone while the GUI thread slept.
        if (!(s = suit()))
            break;
        m_readBack = s->getSensorMixAlgConfigByIndexInSuit(index);
        got = mixcfg::present(m_readBack);
        const qint64 tick = QDateTime::currentMSecsSinceEpoch();
        debugLine(got ? QString::asprintf("[%lld]get", tick) : QString::asprintf("[%lld]get nothing", tick));
    }
    setStatus(got ? tr("状态：读取成功。") : tr("状态：读取失败。"), got ? Green : Red);
    return got;
}

void KD3410SensorConfig::onRead()
{
    if (readMixAlgConfig())
        showMixAlgConfig();
}

void KD3410SensorConfig::showMixAlgConfig()
{
    const mixcfg::Values v = mixcfg::parse(m_readBack);
    // findText gives -1 for a rate the list lacks, which leaves the box without a selection;
    // buildMixAlgConfig() then refuses until a rate is picked.
    ui->CBX_UploadFreq->setCurrentIndex(ui->CBX_UploadFreq->findText(QString::number(v.rate), Qt::MatchExactly));
    (v.magInFusion ? ui->RB_MagEn : ui->RB_MagDisEn)->setChecked(true);
    ui->CB_Gyro->setChecked(v.gyro);
    ui->CB_Mag->setChecked(v.mag);
    ui->HS_MagDisturb->setValue(v.threshold);
    ui->LE_combineRatio->setText(QString::number(v.combineRate));
}

bool KD3410SensorConfig::buildMixAlgConfig()
{
    // A rate the list does not hold (read from the node) is never sent back as some other value.
    if (ui->CBX_UploadFreq->currentIndex() < 0)
        return false;
    mixcfg::Values v;
    v.rate = std::uint16_t(ui->CBX_UploadFreq->currentText().toUInt());
    v.gyro = ui->CB_Gyro->isChecked();
    v.mag = ui->CB_Mag->isChecked();
    v.magInFusion = ui->RB_MagEn->isChecked();
    v.threshold = std::uint16_t(ui->HS_MagDisturb->value());
    bool ok = false;
    // Empty or non-numeric text and numbers above 65535 fail the conversion and are sent as 0.
    const ushort combine = ui->LE_combineRatio->text().toUShort(&ok, 10);
    v.combineRate = ok ? combine : 0;
    m_toWrite = mixcfg::build(m_sensorId, v);
    return true;
}

void KD3410SensorConfig::onWrite()
{
    MotionCaptureSuit* s = suit();
    if (!s)
        return;
    const int index = nodeIndex();
    if (index > mixcfg::MaxNodeIndex) {
        setStatus(tr("状态：传感器编号无效。"), Red);
        m_lastWrite = WriteResult::Failed;
        return;
    }
    if (!s->getOnlineStatusByIndexInSuit(index)) {
        setStatus(tr("状态") + tr("：") + tr("未连接"), Red);
        m_lastWrite = WriteResult::Failed;
        return;
    }
    setStatus(tr("Status：Writing..."), nullptr);
    // Encoded once, before the loop: reading back fills m_readBack and leaves the widgets and
    // m_toWrite alone, so each attempt sends the same record.
    if (!buildMixAlgConfig()) {
        setStatus(tr("状态：请选择上传频率。"), Red);
        m_lastWrite = WriteResult::NotSent;
        return;
    }
    WriteResult result = WriteResult::Failed;
    // An online node that never answers costs 5 attempts of 20 ms plus a 2 second read, about 10
    // seconds in all.
    for (int attempt = 0; attempt < mixcfg::WriteAttempts && result == WriteResult::Failed; ++attempt) {
        m_access.usb->writeSensorMixAlgConfig(m_sensorId, m_toWrite);
        m_access.sleepMs(20);
        s = suit();
        if (!s || !s->getOnlineStatusByIndexInSuit(index)) {
            // The node switches itself off once it takes a configuration; nothing confirms it.
            debugLine(QStringLiteral("Power Off, may write success."));
            result = WriteResult::NotConfirmed;
        } else if (!readMixAlgConfig()) {
            debugLine(QStringLiteral("ReadBack failed."));
        } else if (mixcfg::readBackMatches(m_readBack, m_toWrite)) {
            debugLine(QStringLiteral("ReadBack check same, write success."));
            result = WriteResult::Confirmed;
        } else {
            debugLine(QStringLiteral("ReadBack check diff, write again."));
        }
    }
    m_lastWrite = result;
    if (result == WriteResult::Failed) {
        setStatus(tr("状态：配置失败。"), Red);
        return;
    }
    const QString offNotice = tr("传感器将自动关机，请手动开启传感器。");
    const QString outcome = result == WriteResult::Confirmed ? tr("配置成功") : tr("已写入，未确认");
    setStatus(tr("状态") + tr("：") + QLatin1Char(' ') + outcome + tr("。") + QLatin1Char(' ') + offNotice,
              result == WriteResult::Confirmed ? Green : Orange);
    if (m_boxFlag)
        m_access.info(outcome + tr("：\n") + offNotice);
    m_boxFlag = true;
}

// Changes only the widgets; nothing reaches the node until onWrite(). rateItem is a position in
// CBX_UploadFreq, so the two callers depend on the order of the form's items.
void KD3410SensorConfig::applyDefaults(int rateItem)
{
    ui->RB_MagEn->setChecked(true);
    ui->CBX_UploadFreq->setCurrentIndex(rateItem);
    ui->CB_Mag->setChecked(true);
    ui->CB_Gyro->setChecked(true);
    ui->HS_MagDisturb->setValue(60);
    ui->LE_combineRatio->setText(QStringLiteral("30"));
}

void KD3410SensorConfig::onDefaultConfig() { applyDefaults(0); }
void KD3410SensorConfig::onDefaultConfig60Hz() { applyDefaults(1); }
void KD3410SensorConfig::onEnableMag() { ui->RB_MagEn->setChecked(true); }
void KD3410SensorConfig::onDisableMag() { ui->RB_MagDisEn->setChecked(true); }
void KD3410SensorConfig::onSetValue(int value) { ui->LE_magThre->setText(QString::number(value)); }

// If both buttons or neither are checked, the group keeps its state.
void KD3410SensorConfig::onRadioBtnClicked()
{
    if (ui->RB_MagEn->isChecked() && !ui->RB_MagDisEn->isChecked())
        ui->GBX_FilterParam->setEnabled(true);
    else if (!ui->RB_MagEn->isChecked() && ui->RB_MagDisEn->isChecked())
        ui->GBX_FilterParam->setEnabled(false);
}

// The nodes are read one after another here, so each online but silent one delays the window by
// about 2 seconds. The panels belong to the scroll area's widget; m_panels only points to them.
KD3410SensorMultiConfig::KD3410SensorMultiConfig(std::uint32_t suitNumber, QWidget* parent, UsbDialogAccess access)
    : QWidget(parent), ui(std::make_unique<Ui::KD3410SensorMultiConfig>()), m_suit(suitNumber)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowPictureIconPath)));
    auto* column = new QVBoxLayout(ui->scrollAreaWidgetContents);
    for (int index = 0; index < BodySensorCount; ++index) {
        auto* panel = new KD3410SensorConfig(ui->scrollAreaWidgetContents, access);
        panel->setObjectName(QStringLiteral("panel_%1").arg(index));
        // Suit 3, index 5 gives 3 x 256 + 5 = 773 = 0x0305. This must precede onRead(), which
        // takes suit and node from the id.
        panel->setSensorId(suitNumber * 256u + std::uint32_t(index));
        panel->onRead();
        column->addWidget(panel);
        m_panels.push_back(panel);
    }
    connect(ui->PB_ReadConfig, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onRead);
    connect(ui->PB_WriteConfig, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onWrite);
    connect(ui->PB_set6AxisMode, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onSet6AxisMode);
    connect(ui->PB_set9AxisMode, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onSet9AxisMode);
    connect(ui->PB_DefaultConfig60Hz, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onDefault60Hz);
    connect(ui->PB_DefaultConfig, &QPushButton::clicked, this, &KD3410SensorMultiConfig::onDefault);
}

KD3410SensorMultiConfig::~KD3410SensorMultiConfig() = default;

void KD3410SensorMultiConfig::onRead()
{
    for (KD3410SensorConfig* p : m_panels)
        p->onRead();
}

// Nodes are written in turn and a failed one does not stop the rest; its result stays in its
// panel's status label and lastWrite().
void KD3410SensorMultiConfig::onWrite()
{
    for (KD3410SensorConfig* p : m_panels) {
        p->setBoxFlag(false);
        p->onWrite();
    }
}

void KD3410SensorMultiConfig::onDefault()
{
    for (KD3410SensorConfig* p : m_panels)
        p->onDefaultConfig();
}

void KD3410SensorMultiConfig::onDefault60Hz()
{
    for (KD3410SensorConfig* p : m_panels)
        p->onDefaultConfig60Hz();
}

void KD3410SensorMultiConfig::onSet9AxisMode()
{
    for (KD3410SensorConfig* p : m_panels)
        p->onEnableMag();
}

// Only switches the radio button in each panel; the nodes learn of it at the next onWrite().
void KD3410SensorMultiConfig::onSet6AxisMode()
{
    for (KD3410SensorConfig* p : m_panels)
        p->onDisableMag();
}
