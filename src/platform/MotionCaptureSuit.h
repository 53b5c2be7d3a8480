#pragma once
// One suit as the device library describes it: its number and property, the status records of
// its 47 sensor positions, glove flags and a few per-sensor caches. USB suits come from the
// device library; network suits are created and filled by the network receiver through the
// setters here.
// Thread rule: every getter and setter may be called from any thread (one internal mutex);
// sensorStatusChanged is emitted in the thread that calls setSensorStatusVec and reaches GUI
// receivers queued (the carried type is a registered meta type).

#include "platform/SensorFrame.h"
#include "platform/UsbSensorRecords.h"

#include <QByteArray>
#include <QMetaType>
#include <mutex>
#include <QObject>

#include <array>
#include <functional>
#include <cstdint>
#include <vector>

enum MotionCaptureSuit_Property : int {
    FullSuit = 0,   // body suit, optionally with gloves
    HandsOnly = 1,  // gloves only
};

// Mixing-algorithm configuration of one sensor node, a 64-byte record of the device library.
struct SensorMixAlgConfig_KD3410_PC2ND_TypeDef
{
    std::uint8_t b[64] = {};
};
static_assert(sizeof(SensorMixAlgConfig_KD3410_PC2ND_TypeDef) == 64, "64-byte record");

class MotionCaptureSuit : public QObject
{
    Q_OBJECT
public:
    static constexpr int SensorPositionCount = 47;  // body 0..16, left glove 17..31, right glove 32..46
    static constexpr int BodySensorCount = 17;

    // Status record of one sensor position, 56 bytes. Known bytes: 0 online, 2 battery percent
    // (101 charging), 20..22 firmware patch/minor/major (20..23 read as one 32-bit word),
    // 4 signal level (signed percent), 25 magnetic flag, 28..29 magnetic value (u16), 31 node
    // calibration state.
    struct ZKR5SensorStatus
    {
        std::uint8_t raw[56] = {};

        std::uint8_t online() const { return raw[0]; }
        std::uint8_t battery() const { return raw[2]; }
        std::int8_t signalLevel() const { return static_cast<std::int8_t>(raw[4]); }
        std::uint32_t statusWord() const;        // u32 at byte 20
        void setStatusWord(std::uint32_t w);
        std::uint8_t magneticFlag() const { return raw[25]; }
        std::uint16_t magneticValue() const;     // u16 at byte 28
        std::uint8_t calibrationState() const { return raw[31]; }
    };

    explicit MotionCaptureSuit(std::uint32_t suitNumber = 0,
                               MotionCaptureSuit_Property property = FullSuit,
                               QObject* parent = nullptr);
    ~MotionCaptureSuit() override;

    std::uint32_t getSuitNumber() const;
    void setSuitNumber(std::uint32_t suitNumber);
    MotionCaptureSuit_Property getSuitProperty() const;
    void setSuitProperty(MotionCaptureSuit_Property property);

    // Copy of the status list, one record per sensor position (47 entries).
    std::vector<ZKR5SensorStatus> getSensorStatusVec() const;
    // Replaces the list (padded with zero records or cut to 47) and emits sensorStatusChanged.
    void setSensorStatusVec(const std::vector<ZKR5SensorStatus>& statuses);
    bool getOnlineStatusByIndexInSuit(int index) const;

    bool getIsLeftGloveOnline() const;
    bool getIsRightGloveOnline() const;
    void setGloveOnline(bool left, bool right);
    int getIsLeftSensorOnlineWhileGloveLinked() const;
    int getIsRightSensorOnlineWhileGloveLinked() const;
    void setSensorOnlineWhileGloveLinked(int left, int right);

    // Last acceleration (3 floats, g) per sensor position; empty when none was stored.
    std::vector<float> getLastAccelByIndexInSuit(std::uint8_t index) const;
    void setLastAccelByIndexInSuit(std::uint8_t index, float x, float y, float z);

    // The last frame of each sensor position 0..47 (47: the bound tracker); the acceleration of
    // positions below 47 also becomes the last acceleration.
    void setLastFrames(const std::vector<SensorFrame>& frames);
    // False (out unchanged) when no frame of that position was stored.
    bool getLastFrameByIndexInSuit(int index, SensorFrame& out) const;
    // Frame observers: called in the storing thread with the frames setLastFrames just stored.
    // They must be quick and must not add or remove observers; removing one waits for a call in
    // progress, so what it uses may be released afterwards.
    using FrameObserver = std::function<void(const std::vector<SensorFrame>& frames)>;
    int addFrameObserver(FrameObserver observer);
    void removeFrameObserver(int id);

    // Cached mixing configuration per sensor position; the setter clears the cache entry
    // (callers set a zero record before they request a new one).
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef getSensorMixAlgConfigByIndexInSuit(int index) const;
    void setSensorMixAlgConfigByIndexInSuit(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& config, int index);

    // Replies of the device library, cached per sensor position 0..46; indexes outside give a
    // zero record or value and setters ignore them. Callers clear an entry before a request and
    // read it back after a wait; the library fills it from its own thread.
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef getReqRtTransByIndexInSuit(int index) const;
    void setReqRtTransByIndexInSuit(const ReqRtTrans_KD3410_UART_PC2ND_TypeDef& reply, int index);
    std::uint8_t getIMUCaliStageByIndexInSuit(int index) const;
    void setIMUCaliStageByIndexInSuit(int index, std::uint8_t stage);
    BiasScall_F_TypeDef getBiasScall_F_ByIndexInSuit(SensorQuantity quantity, int index) const;
    void setBiasScall_F_ByIndexInSuit(SensorQuantity quantity, const BiasScall_F_TypeDef& record, int index);
    BiasScall_I_TypeDef getBiasScall_I_ByIndexInSuit(SensorQuantity quantity, int index) const;
    void setBiasScall_I_ByIndexInSuit(SensorQuantity quantity, const BiasScall_I_TypeDef& record, int index);
    Accel_biasScall_F_TypeDef getAccelBiasScall_F_ByIndexInSuit(int index) const
    {
        return getBiasScall_F_ByIndexInSuit(SensorQuantity::Accel, index);
    }
    Gyro_biasScall_F_TypeDef getGyroBiasScall_F_ByIndexInSuit(int index) const
    {
        return getBiasScall_F_ByIndexInSuit(SensorQuantity::Gyro, index);
    }
    Mag_biasScall_F_TypeDef getMagBiasScall_F_ByIndexInSuit(int index) const
    {
        return getBiasScall_F_ByIndexInSuit(SensorQuantity::Mag, index);
    }

    // Latest static-test samples per sensor position (moduli in g, gauss; vectors x y z).
    float getLastAccelModByIndexInSuit(int index) const;
    float getLastLAccelModByIndexInSuit(int index) const;
    float getLastMagModByIndexInSuit(int index) const;
    std::vector<float> getLastLAccelByIndexInSuit(int index) const;
    std::vector<float> getLastGyroByIndexInSuit(int index) const;
    void setLastSamplesByIndexInSuit(int index, float accelMod, float linearAccelMod, float magMod,
                                     const float linearAccel[3], const float gyro[3]);

    // Last air pressure (Pa) per sensor position, as the node's barometer reported it; 0 for a
    // position that has reported none (hasLastBaroByIndexInSuit tells them apart).
    float getLastBaroByIndexInSuit(std::uint8_t index) const;
    bool hasLastBaroByIndexInSuit(std::uint8_t index) const;
    void setLastBaroByIndexInSuit(std::uint8_t index, float pascal);

    // Quaternion axis locks per sensor position (x, y, z).
    void setQuatAxisLockByIndexInSuit(int index, bool x, bool y, bool z);
    std::array<bool, 3> getQuatAxisLockByIndexInSuit(int index) const;

    // Lost-frame bits of the 17 body sensors, 100 bytes each.
    QByteArray getTotalFrameQueueAll() const;
    void setTotalFrameQueueAll(const QByteArray& bits);

signals:
    void sensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses);

private:
    void storeLastFrames(const std::vector<SensorFrame>& frames);

    mutable std::mutex m_mutex;
    std::mutex m_observerMutex;  // held while the frame observers run
    std::vector<std::pair<int, FrameObserver>> m_frameObservers;
    int m_nextObserverId = 1;
    std::uint32_t m_suitNumber;
    MotionCaptureSuit_Property m_property;
    std::vector<ZKR5SensorStatus> m_status;
    bool m_leftGloveOnline = false;
    bool m_rightGloveOnline = false;
    int m_leftSensorWhileGlove = 0;
    int m_rightSensorWhileGlove = 0;
    std::array<std::array<float, 3>, SensorPositionCount> m_lastAccel{};
    std::array<bool, SensorPositionCount> m_hasAccel{};
    std::array<SensorMixAlgConfig_KD3410_PC2ND_TypeDef, SensorPositionCount> m_mixConfig{};
    std::vector<SensorFrame> m_lastFrames;  // SensorPositionCount + 1 slots once the first arrives
    std::array<bool, SensorPositionCount + 1> m_hasLastFrame{};
    QByteArray m_frameQueue;

    struct UsbCache
    {
        ReqRtTrans_KD3410_UART_PC2ND_TypeDef rtTrans;
        std::uint8_t caliStage = 0;
        std::array<BiasScall_F_TypeDef, 3> biasF{};
        std::array<BiasScall_I_TypeDef, 3> biasI{};
        float accelMod = 0, linearAccelMod = 0, magMod = 0;
        std::array<float, 3> linearAccel{}, gyro{};
        float baroPa = 0;
        bool hasBaro = false;
        std::array<bool, 3> axisLock{};
    };
    std::array<UsbCache, SensorPositionCount> m_usb{};
};

static_assert(sizeof(MotionCaptureSuit::ZKR5SensorStatus) == 56, "56-byte status record");

Q_DECLARE_METATYPE(MotionCaptureSuit_Property)
Q_DECLARE_METATYPE(MotionCaptureSuit::ZKR5SensorStatus)
Q_DECLARE_METATYPE(std::vector<MotionCaptureSuit::ZKR5SensorStatus>)

// Registers the suit's records for queued connections (also under their string names).
void registerMotionCaptureSuitMetaTypes();
