/*
 * Reads packets from the open capture sources, decodes them and passes sensor frames to directly
 * connected receivers. One pumpOnce pass refreshes the source list, waits, lets sources push raw
 * frames through Handler into handleFrame, then adds tracker poses and does the timed work.
 * m_mutex guards suits, bindings and the tracker service; m_dispatchMutex serialises emission,
 * also against the USB library's thread. m_mutex is released before frames are emitted, so a
 * receiver may call the suit and tracker lookups.
 */
#include "devices/net/llnet.h"

#include "core/FaultLog.h"
#include "core/tables/StartupGlobals.h"
#include "devices/net/NetLog.h"
#include "devices/net/llnetcardmonitor.h"
#include "platform/LittleEndian.h"
#include "platform/PerformanceCounter.h"
#include "core/FrameThreadPriority.h"
#include "platform/zkusb.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace routerproto;

// Adds the card index to a source's frame callback. pumpOnce builds one on the stack for a single
// readAvailable call, so a source must not keep a reference to it.
class llnet::Handler : public FrameSink
{
public:
    Handler(llnet& owner, int card) : m_owner(owner), m_card(card) {}
    void onFrame(const std::uint8_t* data, std::size_t length, double timeMs) override
    {
        m_owner.handleFrame(m_card, data, length, timeMs);
    }

private:
    llnet& m_owner;
    int m_card;
};

llnet::llnet(QObject* parent) : QThread(parent)
{
    registerSensorFrameMetaTypes();
    registerMotionCaptureSuitMetaTypes();
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_out.frames.reserve(MaxRecordsPerFrame);
}

llnet::~llnet()
{
    // The sink captures this, so it is removed before anything it uses goes away. The QPointer
    // reads as null if the library was destroyed first.
    if (m_library)
        m_library->setFrameSink({});
    // Comes before the descriptor is closed and the suits are deleted, because the capture loop
    // uses both.
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    delete m_trackerReceiver;
    m_trackerReceiver = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suits.clear();
    m_adopted.clear();
}

void llnet::setCardMonitor(llnetcardmonitor* monitor)
{
    m_monitor = monitor;
    m_decoder.setRouterDirectory(monitor);
    // Makes the next refreshSources rebuild the list, even if a new monitor happens to be at the
    // old one's generation.
    m_sourcesGeneration = ~0ull;
}

// ------------------------------------------------------------------ suits

MotionCaptureSuit* llnet::findSuit(std::uint32_t suitNumber, bool* found) const
{
    // An adopted suit is taken only if no network suit matched, so the network suit wins when both
    // lists hold the number.
    std::lock_guard<std::mutex> lock(m_mutex);
    MotionCaptureSuit* match = nullptr;
    for (const auto& s : m_suits)
        if (s->getSuitNumber() == suitNumber)
            match = s.get();
    for (MotionCaptureSuit* s : m_adopted)
        if (!match && s->getSuitNumber() == suitNumber)
            match = s;
    if (found)
        *found = match != nullptr;
    return match;
}

std::vector<MotionCaptureSuit*> llnet::getSuitList() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<MotionCaptureSuit*> out;
    out.reserve(m_suits.size());
    for (const auto& s : m_suits)
        out.push_back(s.get());
    out.insert(out.end(), m_adopted.begin(), m_adopted.end());
    return out;
}

void llnet::adoptLibrarySuit(MotionCaptureSuit* suit)
{
    if (!suit)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (MotionCaptureSuit* s : m_adopted)
        if (s == suit || s->getSuitNumber() == suit->getSuitNumber())
            return;
    m_adopted.push_back(suit);
}

void llnet::followLibrary(zkusb* library)
{
    if (!library)
        return;
    m_library = library;
    connect(library, &zkusb::newSuitCreated, this, [this, library](MotionCaptureSuit_Property, uint32_t number) {
        adoptLibrarySuit(library->getMotionCaptureSuit(number));
    });
    library->setFrameSink([this](const std::vector<SensorFrame>& frames) { dispatchLibraryFrames(frames); });
}

void llnet::dispatchLibraryFrames(const std::vector<SensorFrame>& frames)
{
    if (frames.empty())
        return;
    const std::uint32_t number = frames.front().getSuitNumber();
    MotionCaptureSuit* suit = nullptr;
    {
        // The lock covers just the search. Held across dispatch, it would deadlock with a receiver
        // that calls findSuit, as std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (MotionCaptureSuit* s : m_adopted)
            if (s->getSuitNumber() == number)
                suit = s;
    }
    if (!suit)
        return;  // a suit the receiver does not know (yet)
    suit->setLastFrames(frames);
    dispatch(frames);
}

// Finds or creates the network suit of a number. At MaxSuits it returns null, so callers must
// check; adopted suits are neither searched nor counted.
MotionCaptureSuit* llnet::ensureSuit(std::uint32_t suitNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& s : m_suits)
        if (s->getSuitNumber() == suitNumber)
            return s.get();
    if (m_suits.size() >= static_cast<std::size_t>(MaxSuits))
        return nullptr;
    auto suit = std::make_unique<MotionCaptureSuit>(suitNumber);
    // Created here, used by the GUI thread's receivers: give it the GUI thread's affinity.
    if (suit->thread() != thread())
        suit->moveToThread(thread());
    m_suits.push_back(std::move(suit));
    return m_suits.back().get();
}

// Rebuilds the whole status vector. Positions without an entry keep the default record and entries
// past SensorPositionCount are dropped, so the body's length cannot lead outside records.
void llnet::applyStatus(MotionCaptureSuit* suit, const SuitStatusBody& status)
{
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> records(MotionCaptureSuit::SensorPositionCount);
    for (std::size_t i = 0; i < status.sensors.size() && i < records.size(); ++i) {
        const SensorStatusEntry& s = status.sensors[i];
        MotionCaptureSuit::ZKR5SensorStatus& r = records[i];
        r.raw[0] = s.online ? 1 : 0;
        r.raw[2] = s.battery;
        r.raw[4] = static_cast<std::uint8_t>(s.signal);
        r.setStatusWord(s.firmware);
        r.raw[25] = s.magFlag;
        le::storeU16(r.raw + 28, static_cast<std::uint16_t>(s.magValue));
        r.raw[31] = s.caliState;
    }
    suit->setGloveOnline((status.gloveFlags & GloveLeftOnline) != 0, (status.gloveFlags & GloveRightOnline) != 0);
    suit->setSensorOnlineWhileGloveLinked((status.gloveFlags & GloveLeftSensorWhileLinked) ? 1 : 0,
                                          (status.gloveFlags & GloveRightSensorWhileLinked) ? 1 : 0);
    suit->setSensorStatusVec(records);
}

// ------------------------------------------------------------------ trackers

void llnet::setTrackerService(std::shared_ptr<SuitTrackerService> service)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trackerService = std::move(service);
}

void llnet::bindTrackerToSuit(std::uint32_t suitNumber, const QString& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SuitTrackerBinding& b = m_bindings[suitNumber];
    // An empty serial leaves the same unbound state as unbindTrackerFromSuit; the entry itself
    // stays in the map.
    b.bound = !serial.isEmpty();
    b.trackerSerial = serial;
}

void llnet::unbindTrackerFromSuit(std::uint32_t suitNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_bindings.find(suitNumber);
    if (it != m_bindings.end()) {
        it->second.bound = false;
        it->second.trackerSerial.clear();
    }
}

std::map<std::uint32_t, SuitTrackerBinding> llnet::getTrackerBindings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bindings;
}

// Resolves suit to serial to device index and hands back the service that the index belongs to. On
// a negative result service may still be null, so callers test the index first.
int llnet::trackerIndexOf(std::uint32_t suitNumber, std::shared_ptr<SuitTrackerService>& service) const
{
    QString serial;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_bindings.find(suitNumber);
        if (it == m_bindings.end() || !it->second.bound || it->second.trackerSerial.isEmpty() || !m_trackerService)
            return -1;
        serial = it->second.trackerSerial;
        service = m_trackerService;
    }
    // Called without the lock; the shared pointer keeps the service alive even if
    // setTrackerService replaces it meanwhile.
    return service->findDeviceBySerial(serial);
}

void llnet::readTrackerLocation(std::uint32_t suitNumber, float position[3], bool aligned) const
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    if (index < 0)
        return;
    // The service writes to a copy, so a failed call or a NaN coordinate leaves the caller's
    // position as it was.
    float p[3] = {position[0], position[1], position[2]};
    const bool known = aligned ? service->getAlignedLocation(index, p) : service->getRawLocation(index, p);
    if (known && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
        std::memcpy(position, p, sizeof p);
}

void llnet::getSuitTrackerLocation(std::uint32_t suitNumber, float position[3]) const
{
    readTrackerLocation(suitNumber, position, true);
}

bool llnet::getSuitTrackerPose(std::uint32_t suitNumber, float position[3], float orientationWxyz[4]) const
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    if (index < 0)
        return false;
    float p[3] = {0.0f, 0.0f, 0.0f};
    float q[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    if (!service->getAlignedLocation(index, p))
        return false;
    service->getQuaternion(index, q);
    for (float v : p)
        if (!std::isfinite(v))
            return false;
    for (float v : q)
        if (!std::isfinite(v))
            return false;
    std::memcpy(position, p, sizeof p);
    std::memcpy(orientationWxyz, q, sizeof q);
    return true;
}

void llnet::getSuitTrackerRawLocation(std::uint32_t suitNumber, float position[3]) const
{
    readTrackerLocation(suitNumber, position, false);
}

void llnet::setSuitTrackerLocOrigin(std::uint32_t suitNumber, const float position[3])
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    if (index >= 0)
        service->setLocationOrigin(index, position);
}

void llnet::setSuitTrackerLocRotation(std::uint32_t suitNumber, const float degrees[3])
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    if (index >= 0)
        service->setLocationRotation(index, degrees);
}

bool llnet::isSuitTrackerConnected(std::uint32_t suitNumber) const
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    return index >= 0 && service->isDeviceConnected(index);
}

unsigned int llnet::getSuitTrackerBattery(std::uint32_t suitNumber) const
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    return index >= 0 ? service->getBatteryPercent(index) : 0u;
}

QString llnet::getSuitTrackerVersion(std::uint32_t suitNumber) const
{
    std::shared_ptr<SuitTrackerService> service;
    const int index = trackerIndexOf(suitNumber, service);
    return index >= 0 ? service->getHardwareVersion(index) : QString();
}

void llnet::setTrackerReceiver(QObject* receiver)
{
    // Without this test, setting the current receiver again would delete the object being
    // installed.
    if (receiver == m_trackerReceiver)
        return;
    delete m_trackerReceiver;
    m_trackerReceiver = receiver;
}

// Turns new tracker poses into one-sensor frames. Bindings are copied first because dispatch runs
// receivers that may take m_mutex. m_lastFrameMs is not touched, so a moving tracker does not hide
// a suit whose own sensors went silent.
void llnet::injectTrackerPoses(double nowMs)
{
    std::vector<std::pair<std::uint32_t, QString>> bound;
    std::shared_ptr<SuitTrackerService> service;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_trackerService)
            return;
        service = m_trackerService;
        for (const auto& [suit, b] : m_bindings)
            if (b.bound && !b.trackerSerial.isEmpty())
                bound.emplace_back(suit, b.trackerSerial);
    }
    for (const auto& [suitNumber, serial] : bound) {
        const int index = service->findDeviceBySerial(serial);
        if (index < 0 || !service->hasNewPose(index))
            continue;
        float q[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        service->getQuaternion(index, q);
        // Cleared before the check below, so an unusable pose is consumed too and not examined
        // again.
        service->setNewPose(index, false);
        // Squared length: the limits admit lengths from 0.5 to 2. (1, 0, 0, 0) gives 1 and passes,
        // four zeros give 0 and are skipped. NaN would slip through both comparisons, hence
        // isfinite.
        const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        if (!std::isfinite(n) || n < 0.25f || n > 4.0f)
            continue;  // an invalid pose is skipped
        m_trackerFrames.assign(1, SensorFrame());
        SensorFrame& f = m_trackerFrames.front();
        f.setSensorId(suitNumber, TrackerPosition);
        f.setReceiveTimeMs(nowMs);
        f.setQuaternionWxyz(q[0], q[1], q[2], q[3]);
        if (MotionCaptureSuit* suit = findSuit(suitNumber))
            suit->setLastFrames(m_trackerFrames);
        dispatch(m_trackerFrames);
    }
}

// ------------------------------------------------------------------ capture

void llnet::handleFrame(int card, const std::uint8_t* data, std::size_t length, double timeMs)
{
    // Router and status messages end in the switch; sensor records go on to be stored and
    // dispatched. m_out is reused for the next frame, so a receiver that needs the data later must
    // copy it.
    const w9msghandle::Result result = m_decoder.decodeFrame(data, length, card, timeMs, m_out);
    switch (result) {
    case w9msghandle::Dropped:
        return;
    case w9msghandle::RouterInfo:
        if (m_monitor)
            m_monitor->onRouterInfo(card, m_out.suit, m_out.routerInfo);
        // A router message is enough to create the suit, so it can be listed before its first
        // sensor frame. Property 1 selects HandsOnly, any other value FullSuit.
        if (MotionCaptureSuit* suit = ensureSuit(m_out.suit))
            suit->setSuitProperty(m_out.routerInfo.property == 1 ? HandsOnly : FullSuit);
        return;
    case w9msghandle::SuitStatus:
        if (MotionCaptureSuit* suit = ensureSuit(m_out.suit))
            applyStatus(suit, m_out.status);
        return;
    case w9msghandle::SensorRecords:
        break;
    }
    if (m_out.kind == KindSensorSingle)
        markLatencyEnd(LatencyTimerRecord.decodeBegin, LatencyTimerRecord.decodeEnd, LatencyTimerRecord.decodeUs,
                       LatencyTimerRecord.decodeMs);
    if (m_out.frames.empty())
        return;
    // Null once MaxSuits is reached: the frames are still dispatched, but no suit stores them and
    // no silence is tracked.
    MotionCaptureSuit* suit = ensureSuit(m_out.suit);
    if (suit) {
        suit->setLastFrames(m_out.frames);
        // The pass time, not timeMs, because reportSilentSuits compares it with perfCounterMs.
        m_lastFrameMs[m_out.suit] = m_pumpNowMs;
        double& last = m_lastLostPush[m_out.suit];
        // After a push at 1000 ms, a frame at 1060 is skipped and one at 1100 pushes again. The
        // second test covers frame time that jumps back, which would otherwise block pushes until
        // it caught up.
        if (timeMs - last >= LostBytesPeriodMs || timeMs < last) {
            last = timeMs;
            suit->setTotalFrameQueueAll(m_decoder.lostFrameBytes(m_out.suit));
        }
    }
    dispatch(m_out.frames);
}

void llnet::dispatch(const std::vector<SensorFrame>& frames)
{
    // Held for the whole emission, during which direct receivers run. A slot that led back into
    // dispatch on the same thread would deadlock.
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    emit newDataVecfromSuit(frames);
}

void llnet::detachFrameReceiver(QObject* receiver)
{
    if (!receiver)
        return;
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    QObject::disconnect(this, &llnet::newDataVecfromSuit, receiver, nullptr);
}

// Also called when a source ends, as losses counted since the last push in handleFrame would
// otherwise stay unpublished. Empty bytes leave the suit's previous value.
void llnet::publishLostFrames()
{
    for (MotionCaptureSuit* suit : getSuitList()) {
        const QByteArray bytes = m_decoder.lostFrameBytes(suit->getSuitNumber());
        if (!bytes.isEmpty())
            suit->setTotalFrameQueueAll(bytes);
    }
}

void llnet::refreshSources()
{
    if (!m_monitor)
        return;
    // Read before openSources, so a change between the two calls is picked up by the next pass
    // instead of being missed.
    const std::uint64_t generation = m_monitor->sourcesGeneration();
    if (generation == m_sourcesGeneration)
        return;
    m_sourcesGeneration = generation;
    std::vector<SourceState> next;
    for (const auto& cs : m_monitor->openSources()) {
        SourceState s;
        s.card = cs.cardIndex;
        s.source = cs.source;
        // The ended flag is carried over; otherwise adding a card would make a finished capture
        // file count as running again.
        for (const SourceState& old : m_sources)
            if (old.card == s.card && old.source == s.source)
                s.ended = old.ended;
        next.push_back(std::move(s));
    }
    m_sources = std::move(next);
}

int llnet::pumpOnce(int timeoutMs)
{
    m_pumpNowMs = perfCounterMs();
    refreshSources();
    std::vector<pollfd>& fds = m_pollFds;
    fds.clear();
    double timeout = timeoutMs;
    bool anyLive = false;
    // False for an empty list, so a receiver without sources is not taken for a finished replay.
    bool allEnded = !m_sources.empty();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        const SourceState& s = m_sources[i];
        if (!s.source->isFinite())
            anyLive = true;
        if (s.ended)
            continue;
        allEnded = false;
        const int fd = s.source->waitHandle();
        if (fd >= 0) {
            fds.push_back({fd, POLLIN, 0});
        } else {
            // A source without a handle cannot be polled, so its due time shortens the wait: with
            // timeoutMs 20 and a frame due in 4.2 ms, poll gets 5 ms. An overdue frame gives 0.
            const double due = s.source->msUntilNextFrame();
            timeout = std::min(timeout, due < 0.0 ? 0.0 : due);
        }
    }
    m_sourcesEnded.store(allEnded && !anyLive);
    // Pushed last, because the check after poll finds it through fds.back().
    if (m_wakeFd >= 0)
        fds.push_back({m_wakeFd, POLLIN, 0});
    // Rounded up, since 0.4 ms cut to 0 would spin until the frame is due. Without descriptors,
    // poll serves as a plain sleep.
    if (timeout > 0.0 || !fds.empty())
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(std::ceil(std::max(0.0, timeout))));
    if (m_wakeFd >= 0 && (fds.back().revents & POLLIN)) {
        // Reading resets the eventfd counter; left set, it would make later polls return at once.
        std::uint64_t v;
        [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &v, sizeof v);
    }

    int frames = 0;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        SourceState& s = m_sources[i];
        if (s.ended)
            continue;
        Handler handler(*this, s.card);
        const int n = s.source->readAvailable(handler, 256);
        if (n < 0) {
            s.ended = true;
            publishLostFrames();
            netLog().append(1, QStringLiteral("capture file %1 ended: %2")
                                   .arg(s.source->name(), m_decoder.counters().snapshot().describe()), true);
        } else {
            frames += n;
        }
    }
    const double now = perfCounterMs();
    injectTrackerPoses(now);
    periodic(now, false);
    // Once the capture files have ended, silence is expected and must not raise faults.
    if (!m_sourcesEnded.load())
        reportSilentSuits(now);
    return frames;
}

void llnet::reportSilentSuits(double nowMs)
{
    for (const auto& [suitNumber, lastMs] : m_lastFrameMs) {
        const bool silent = nowMs - lastMs > SilentAfterMs;
        if (!silent) {
            if (m_silentSuits.erase(suitNumber) > 0)
                reportFaultEnded(QStringLiteral("silent:%1").arg(suitNumber));  // the suit is back
            continue;
        }
        // insert yields false for a suit already listed, which limits the fault to one per
        // silence. The key below must equal the one used when the suit returns, or the fault would
        // not be ended.
        if (!m_silentSuits.insert(suitNumber).second)
            continue;
        // Number times 256 plus 62, as eight upper-case hex digits: suit 4660 (0x1234) becomes
        // 0012343E.
        const QString id = QStringLiteral("%1").arg(suitNumber * 256u + 62u, 8, 16, QLatin1Char('0')).toUpper();
        netLog().append(2, QStringLiteral("suit %1 stopped sending frames").arg(id));
        FaultReport fault;
        fault.key = QStringLiteral("silent:%1").arg(suitNumber);
        fault.subject = tr("设备 SN-%1 停止发送数据").arg(id);
        fault.reason = tr("%1 秒内未收到该设备的数据帧").arg(SilentAfterMs / 1000.0, 0, 'f', 0);
        fault.stillWorks = tr("其他设备、显示、数据流和录制继续；该演员停在最后收到的姿态。");
        fault.action = tr("检查该设备的电源和电量、路由器及网线；设备恢复发送后自动继续。");
        reportFault(fault);
    }
}

void llnet::periodic(double nowMs, bool force)
{
    const NetCounterSnapshot snap = m_decoder.counters().snapshot();
    // The first call just sets the baselines for the rate and the log period.
    if (m_lastRateMs < 0.0) {
        m_lastRateMs = nowMs;
        m_lastRateFrames = snap.sensorFrames;
        m_lastCounterLogMs = nowMs;
    } else if (nowMs - m_lastRateMs >= 1000.0) {
        // Divides by the real elapsed time, as passes do not fall exactly on a second: 480 new
        // frames in 1200 ms give 400 frames/s.
        m_framesPerSecond.store(static_cast<double>(snap.sensorFrames - m_lastRateFrames) * 1000.0 /
                                (nowMs - m_lastRateMs));
        m_lastRateMs = nowMs;
        m_lastRateFrames = snap.sensorFrames;
    }
    m_lostPercent.store(snap.lostPercent());
    if (force || nowMs - m_lastCounterLogMs >= CounterLogPeriodMs) {
        m_lastCounterLogMs = nowMs;
        netLog().append(0, QStringLiteral("network: %1 frames/s, %2").arg(m_framesPerSecond.load(), 0, 'f', 0)
                               .arg(snap.describe()), true);
    }
}

void llnet::run()
{
    raiseFrameThreadPriority("capture");
    netLog().append(1, QStringLiteral("capture thread started"));
    // The 20 ms limit lets the loop notice m_stop even if the wake descriptor could not be
    // created.
    while (!m_stop.load())
        pumpOnce(20);
    periodic(perfCounterMs(), true);
}

void llnet::stop()
{
    // Set before the wake-ups; in reverse order the loop could wake, find it clear and wait again.
    // Nothing resets it, so a later start() would leave the loop at once.
    m_stop.store(true);
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t r = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_monitor)
        for (const auto& cs : m_monitor->openSources())
            cs.source->interrupt();
    if (isRunning() && !wait(3000))
        netLog().append(2, QStringLiteral("capture thread did not stop within 3 s"));
}
