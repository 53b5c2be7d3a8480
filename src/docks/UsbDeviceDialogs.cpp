#include "docks/UsbDeviceDialogs.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SensorTables.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

UsbDeviceToolWindow::UsbDeviceToolWindow(const QString& title, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(title);
    setWindowIcon(QIcon(WindowIconPath));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_notice = new QLabel(tr("USB 设备配置工具将在后续版本提供。"), this);
    m_notice->setWordWrap(true);
    layout->addWidget(m_notice);
}

QString UsbDeviceToolWindow::noticeText() const
{
    return m_notice->text();
}

KD3430ConfigDlg::KD3430ConfigDlg(QWidget* parent) : UsbDeviceToolWindow(tr("接收器配置"), parent) {}

KD3410SensorConfig::KD3410SensorConfig(QWidget* parent) : UsbDeviceToolWindow(tr("传感器配置"), parent) {}

void KD3410SensorConfig::setSensorId(std::uint32_t id)
{
    m_sensorId = id;
    setWindowTitle(QString::fromStdString(
        sensorPositionName(int(id & 0xFFu), GlobalContext::instance()->getLanguage())));
}

KD3410SensorMultiConfig::KD3410SensorMultiConfig(std::uint32_t suitNumber, QWidget* parent)
    : UsbDeviceToolWindow(tr("传感器配置"), parent), m_suit(suitNumber)
{
}
