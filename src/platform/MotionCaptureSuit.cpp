/*
 * Holds the latest known state of one suit as a set of caches: writers put values in by sensor
 * position, readers get copies. One mutex guards that state, and no reference to it leaves the
 * class, so a caller's result stays valid while other threads write. Status lists and frames are
 * also passed on, by signal and by observer call, in both cases after the state mutex is released
 * so that receivers can call the getters. Observers have a second mutex of their own. Positions
 * out of range are ignored on writing and give an empty, zero or false result on reading.
 */
#include "platform/MotionCaptureSuit.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <mutex>


std::uint32_t MotionCaptureSuit::ZKR5SensorStatus::statusWord() const
{
    // Byte 20 is the lowest, so bytes 03 02 01 00 read as 0x00010203: patch 3 in the low bits,
    // minor 2 and major 1 above it.
    return le::loadU32(raw + 20);
}

void MotionCaptureSuit::ZKR5SensorStatus::setStatusWord(std::uint32_t w)
{
    le::storeU32(raw + 20, w);
}

std::uint16_t MotionCaptureSuit::ZKR5SensorStatus::magneticValue() const
{
    return le::loadU16(raw + 28);
}

// The status list starts with its full 47 zero records, so each position reads as offline until a
// list is set. The meta types are registered here, before this object can emit its signal across
// threads.
MotionCaptureSuit::MotionCaptureSuit(std::uint32_t suitNumber, MotionCaptureSuit_Property property,
                                     QObject* parent)
    : QObject(parent), m_suitNumber(suitNumber), m_property(property), m_status(SensorPositionCount)
{
    registerMotionCaptureSuitMetaTypes();
}

MotionCaptureSuit::~MotionCaptureSuit() = default;

std::uint32_t MotionCaptureSuit::getSuitNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suitNumber;
}

void MotionCaptureSuit::setSuitNumber(std::uint32_t suitNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suitNumber = suitNumber;
}

MotionCaptureSuit_Property MotionCaptureSuit::getSuitProperty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_property;
}

void MotionCaptureSuit::setSuitProperty(MotionCaptureSuit_Property property)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_property = property;
}

std::vector<MotionCaptureSuit::ZKR5SensorStatus> MotionCaptureSuit::getSensorStatusVec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made while the lock is still held; the guard is released only after the return
    // value exists.
    return m_status;
}

void MotionCaptureSuit::setSensorStatusVec(const std::vector<ZKR5SensorStatus>& statuses)
{
    std::vector<ZKR5SensorStatus> copy(statuses);
    // Keeps the list at 47 entries whatever comes in: 10 records gain 37 zero ones, 50 lose the
    // last 3. Done on a local copy to keep the locked part short.
    copy.resize(SensorPositionCount);
    {
        // This scope ends the lock before the emit. A directly connected receiver runs inside the
        // emit, and calling a getter there would deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = copy;
    }
    // Sends the local copy, so receivers see what this call stored even if another thread has
    // replaced the list since. It is emitted on each call, changed or not.
    emit sensorStatusChanged(copy);
}

bool MotionCaptureSuit::getOnlineStatusByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_status.size()))
        return false;
    // Only the value 1 counts as online; any other byte, such as 2, reads as offline.
    return m_status[static_cast<std::size_t>(index)].online() == 1;
}

bool MotionCaptureSuit::getIsLeftGloveOnline() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leftGloveOnline;
}

bool MotionCaptureSuit::getIsRightGloveOnline() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rightGloveOnline;
}

void MotionCaptureSuit::setGloveOnline(bool left, bool right)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_leftGloveOnline = left;
    m_rightGloveOnline = right;
}

int MotionCaptureSuit::getIsLeftSensorOnlineWhileGloveLinked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leftSensorWhileGlove;
}

int MotionCaptureSuit::getIsRightSensorOnlineWhileGloveLinked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rightSensorWhileGlove;
}

void MotionCaptureSuit::setSensorOnlineWhileGloveLinked(int left, int right)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_leftSensorWhileGlove = left;
    m_rightSensorWhileGlove = right;
}

std::vector<float> MotionCaptureSuit::getLastAccelByIndexInSuit(std::uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The index is unsigned, so only the upper end needs a check. The flag separates a position
    // never written from one whose stored acceleration is zero.
    if (index >= SensorPositionCount || !m_hasAccel[index])
        return {};
    const auto& a = m_lastAccel[index];
    return {a[0], a[1], a[2]};
}

void MotionCaptureSuit::setLastAccelByIndexInSuit(std::uint8_t index, float x, float y, float z)
{
    if (index >= SensorPositionCount)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Value and flag change under one lock, so a reader never finds the flag set with the old
    // value.
    m_lastAccel[index] = {x, y, z};
    m_hasAccel[index] = true;
}

// Stores first, then notifies, so an observer that asks for the last frame finds these frames or
// newer ones. The state mutex is free again by then, but the observer mutex is held throughout:
// adding or removing an observer from inside one would deadlock. Observers get the list as passed
// in, including frames the store skipped for their position.
void MotionCaptureSuit::setLastFrames(const std::vector<SensorFrame>& frames)
{
    storeLastFrames(frames);
    std::lock_guard<std::mutex> lock(m_observerMutex);
    for (const auto& observer : m_frameObservers)
        observer.second(frames);
}

int MotionCaptureSuit::addFrameObserver(FrameObserver observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    // Ids count up from 1 and are not handed out again after a removal, so a stale id cannot
    // remove a later observer.
    const int id = m_nextObserverId++;
    m_frameObservers.emplace_back(id, std::move(observer));
    return id;
}

// Takes the mutex that is held while observers run, which is what makes it wait for a call in
// progress. An unknown id changes nothing.
void MotionCaptureSuit::removeFrameObserver(int id)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_frameObservers.erase(std::remove_if(m_frameObservers.begin(), m_frameObservers.end(),
                                          [id](const auto& o) { return o.first == id; }),
                           m_frameObservers.end());
}

void MotionCaptureSuit::storeLastFrames(const std::vector<SensorFrame>& frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The 48 slots are allocated on the first call, so a suit that never receives frames does not
    // carry them.
    if (m_lastFrames.empty())
        m_lastFrames.resize(SensorPositionCount + 1);
    for (const SensorFrame& f : frames) {
        // The position is the low byte of the sensor id: 0x0205 gives 5, 0x012F gives 47, and
        // 0x0130 gives 48, which is skipped.
        const std::uint32_t position = f.getSensorId() & 0xFFu;
        if (position > static_cast<std::uint32_t>(SensorPositionCount))
            continue;
        // If a position occurs twice in the list, the later frame wins.
        m_lastFrames[position] = f;
        m_hasLastFrame[position] = true;
        // Position 47 has a frame slot but no acceleration slot; without this test the writes
        // would run past both 47-element arrays.
        if (position < static_cast<std::uint32_t>(SensorPositionCount)) {
            float a[3];
            f.getAccel(a);
            m_lastAccel[position] = {a[0], a[1], a[2]};
            m_hasAccel[position] = true;
        }
    }
}

bool MotionCaptureSuit::getLastFrameByIndexInSuit(int index, SensorFrame& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The upper limit is inclusive, unlike in the other getters, because of slot 47. The flag also
    // protects the read below: it is set only after the slots were allocated, so an empty
    // m_lastFrames is never indexed.
    if (index < 0 || index > SensorPositionCount || !m_hasLastFrame[static_cast<std::size_t>(index)])
        return false;
    out = m_lastFrames[static_cast<std::size_t>(index)];
    return true;
}

SensorMixAlgConfig_KD3410_PC2ND_TypeDef MotionCaptureSuit::getSensorMixAlgConfigByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An index out of range gives the same zero record as a cleared entry; callers cannot tell the
    // two apart.
    if (index < 0 || index >= SensorPositionCount)
        return {};
    return m_mixConfig[static_cast<std::size_t>(index)];
}

void MotionCaptureSuit::setSensorMixAlgConfigByIndexInSuit(const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& config,
                                                           int index)
{
    if (index < 0 || index >= SensorPositionCount)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mixConfig[static_cast<std::size_t>(index)] = config;
}

QByteArray MotionCaptureSuit::getTotalFrameQueueAll() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // QByteArray shares its data until one side writes, so this copy under the lock is cheap.
    return m_frameQueue;
}

void MotionCaptureSuit::setTotalFrameQueueAll(const QByteArray& bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameQueue = bits;
}

namespace {
// The range check for everything kept in m_usb: 0 and 46 pass, -1 and 47 do not. It takes no lock,
// so it can be called with the mutex held.
bool validPosition(int index)
{
    return index >= 0 && index < MotionCaptureSuit::SensorPositionCount;
}
}  // namespace

ReqRtTrans_KD3410_UART_PC2ND_TypeDef MotionCaptureSuit::getReqRtTransByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the chosen side of the conditional is evaluated, so a bad index never reaches the
    // array. The getters below rely on the same form.
    return validPosition(index) ? m_usb[std::size_t(index)].rtTrans : ReqRtTrans_KD3410_UART_PC2ND_TypeDef{};
}

void MotionCaptureSuit::setReqRtTransByIndexInSuit(const ReqRtTrans_KD3410_UART_PC2ND_TypeDef& reply, int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (validPosition(index))
        m_usb[std::size_t(index)].rtTrans = reply;
}

std::uint8_t MotionCaptureSuit::getIMUCaliStageByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // 0 is also the value of an entry that was never set or has been cleared.
    return validPosition(index) ? m_usb[std::size_t(index)].caliStage : 0;
}

void MotionCaptureSuit::setIMUCaliStageByIndexInSuit(int index, std::uint8_t stage)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (validPosition(index))
        m_usb[std::size_t(index)].caliStage = stage;
}

// The quantity is used directly as an index into three records and is not range-checked, so its
// numeric value must be 0 to 2. The sensor index is checked.
BiasScall_F_TypeDef MotionCaptureSuit::getBiasScall_F_ByIndexInSuit(SensorQuantity quantity, int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].biasF[std::size_t(quantity)] : BiasScall_F_TypeDef{};
}

void MotionCaptureSuit::setBiasScall_F_ByIndexInSuit(SensorQuantity quantity, const BiasScall_F_TypeDef& record,
                                                     int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (validPosition(index))
        m_usb[std::size_t(index)].biasF[std::size_t(quantity)] = record;
}

BiasScall_I_TypeDef MotionCaptureSuit::getBiasScall_I_ByIndexInSuit(SensorQuantity quantity, int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].biasI[std::size_t(quantity)] : BiasScall_I_TypeDef{};
}

// Integer and float records have separate slots; setting one leaves the other as it was.
void MotionCaptureSuit::setBiasScall_I_ByIndexInSuit(SensorQuantity quantity, const BiasScall_I_TypeDef& record,
                                                     int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (validPosition(index))
        m_usb[std::size_t(index)].biasI[std::size_t(quantity)] = record;
}

// Returns the modulus as it was handed in. It is not computed from the last acceleration, and
// storing frames does not update it.
float MotionCaptureSuit::getLastAccelModByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].accelMod : 0.0f;
}

float MotionCaptureSuit::getLastLAccelModByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].linearAccelMod : 0.0f;
}

float MotionCaptureSuit::getLastMagModByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].magMod : 0.0f;
}

std::vector<float> MotionCaptureSuit::getLastLAccelByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Gives three zeros where getLastAccelByIndexInSuit gives an empty vector, so callers can read
    // elements 0 to 2 without checking the size.
    if (!validPosition(index))
        return {0.0f, 0.0f, 0.0f};
    const auto& v = m_usb[std::size_t(index)].linearAccel;
    return {v[0], v[1], v[2]};
}

std::vector<float> MotionCaptureSuit::getLastGyroByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validPosition(index))
        return {0.0f, 0.0f, 0.0f};
    const auto& v = m_usb[std::size_t(index)].gyro;
    return {v[0], v[1], v[2]};
}

// Writes one sensor's samples under a single lock, so they replace the previous set together. Both
// pointers must lead to three floats; they are not read when the index is out of range.
void MotionCaptureSuit::setLastSamplesByIndexInSuit(int index, float accelMod, float linearAccelMod, float magMod,
                                                    const float linearAccel[3], const float gyro[3])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validPosition(index))
        return;
    UsbCache& c = m_usb[std::size_t(index)];
    c.accelMod = accelMod;
    c.linearAccelMod = linearAccelMod;
    c.magMod = magMod;
    for (int i = 0; i < 3; ++i) {
        c.linearAccel[std::size_t(i)] = linearAccel[i];
        c.gyro[std::size_t(i)] = gyro[i];
    }
}

float MotionCaptureSuit::getLastBaroByIndexInSuit(std::uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[index].baroPa : 0.0f;
}

bool MotionCaptureSuit::hasLastBaroByIndexInSuit(std::uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) && m_usb[index].hasBaro;
}

void MotionCaptureSuit::setLastBaroByIndexInSuit(std::uint8_t index, float pascal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validPosition(index))
        return;
    m_usb[index].baroPa = pascal;
    // Set with the first reading and not cleared by any method here; it tells a stored 0 Pa from
    // no reading.
    m_usb[index].hasBaro = true;
}

void MotionCaptureSuit::setQuatAxisLockByIndexInSuit(int index, bool x, bool y, bool z)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces all three locks at once; to change one axis, pass the current values of the other
    // two.
    if (validPosition(index))
        m_usb[std::size_t(index)].axisLock = {x, y, z};
}

std::array<bool, 3> MotionCaptureSuit::getQuatAxisLockByIndexInSuit(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return validPosition(index) ? m_usb[std::size_t(index)].axisLock : std::array<bool, 3>{};
}

void registerMotionCaptureSuitMetaTypes()
{
    // A function-local static is initialised once, even when several threads construct suits at
    // the same time, so later calls cost almost nothing.
    static const bool done = [] {
        qRegisterMetaType<MotionCaptureSuit_Property>("MotionCaptureSuit_Property");
        qRegisterMetaType<MotionCaptureSuit::ZKR5SensorStatus>("MotionCaptureSuit::ZKR5SensorStatus");
        qRegisterMetaType<std::vector<MotionCaptureSuit::ZKR5SensorStatus>>(
            "std::vector<MotionCaptureSuit::ZKR5SensorStatus>");
        // The same type under a second spelling. Queued connections look argument types up by
        // their written name, so a signature that says vector without std:: needs its own entry.
        qRegisterMetaType<std::vector<MotionCaptureSuit::ZKR5SensorStatus>>(
            "vector<MotionCaptureSuit::ZKR5SensorStatus>");
        return true;
    }();
    (void)done;
}
