#pragma once
// The mixing (fusion) configuration of USB suit body nodes: KD3410SensorConfig for one node,
// KD3410SensorMultiConfig for the 17 body nodes of a suit. A configuration is one 64-byte record
// per node; a write is confirmed by reading the record back. GUI thread only; the windows wait
// for the node's answers with short sleeps (UsbDialogAccess).

#include "docks/UsbDialogAccess.h"
#include "platform/MotionCaptureSuit.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class KD3410SensorConfig;
class KD3410SensorMultiConfig;
}

namespace mixcfg {
// Sensor id = suit number x 256 + node index; indices above 46 name no node.
constexpr int MaxNodeIndex = 46;
constexpr int ReadTries = 20;
constexpr int WriteAttempts = 5;

struct Values
{
    std::uint16_t rate = 100;
    bool gyro = true;
    bool mag = true;
    bool magInFusion = true;
    std::uint16_t threshold = 60;
    std::uint16_t combineRate = 30;
};
SensorMixAlgConfig_KD3410_PC2ND_TypeDef build(std::uint32_t sensorId, const Values& values);
Values parse(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& record);
// A node answered: its record names a sensor.
bool present(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& record);
// The fields a node acts on are the same.
bool readBackMatches(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& read,
                     const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& written);
}  // namespace mixcfg

class KD3410SensorConfig : public QWidget
{
    Q_OBJECT
public:
    enum class WriteResult { NotSent, Confirmed, NotConfirmed, Failed };

    explicit KD3410SensorConfig(QWidget* parent = nullptr, UsbDialogAccess access = {});
    ~KD3410SensorConfig() override;

    void setSensorId(std::uint32_t id);
    std::uint32_t sensorId() const { return m_sensorId; }
    // Cleared by the multi-sensor window before a write of all nodes: no information box.
    void setBoxFlag(bool on) { m_boxFlag = on; }
    WriteResult lastWrite() const { return m_lastWrite; }

public slots:
    void onRead();
    void onWrite();
    void onDefaultConfig();
    void onDefaultConfig60Hz();
    void onEnableMag();
    void onDisableMag();
    void onSetValue(int value);
    void onRadioBtnClicked();

private:
    MotionCaptureSuit* suit() const;
    int nodeIndex() const { return int(m_sensorId & 0xFFu); }
    bool readMixAlgConfig();
    void showMixAlgConfig();
    bool buildMixAlgConfig();
    void applyDefaults(int rateItem);
    void setStatus(const QString& text, const char* color);

    std::unique_ptr<Ui::KD3410SensorConfig> ui;
    UsbDialogAccess m_access;
    std::uint32_t m_sensorId = 0;
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef m_readBack{};
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef m_toWrite{};
    bool m_boxFlag = true;
    WriteResult m_lastWrite = WriteResult::NotSent;
};

class KD3410SensorMultiConfig : public QWidget
{
    Q_OBJECT
public:
    // Reads the 17 body nodes of the suit before it returns.
    explicit KD3410SensorMultiConfig(std::uint32_t suitNumber, QWidget* parent = nullptr, UsbDialogAccess access = {});
    ~KD3410SensorMultiConfig() override;

    std::uint32_t suitNumber() const { return m_suit; }
    const std::vector<KD3410SensorConfig*>& panels() const { return m_panels; }

public slots:
    void onRead();
    void onWrite();
    void onDefault();
    void onDefault60Hz();
    void onSet9AxisMode();
    void onSet6AxisMode();

private:
    std::unique_ptr<Ui::KD3410SensorMultiConfig> ui;
    std::uint32_t m_suit;
    std::vector<KD3410SensorConfig*> m_panels;
};
