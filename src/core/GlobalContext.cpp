/*
 * Creates, hands out and tears down the one process-wide context, and keeps its property bag and
 * per-actor statistics. Creation fills the bag from the settings file, publishes the pointer and
 * then starts the timer thread; release() goes the other way, joining the thread before the
 * pointer is cleared. Statistics calls share one mutex, apart from the one that guards the
 * lifetime.
 */
#include "core/GlobalContext.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"


#include <QObject>
#include <QSettings>

#include <mutex>

namespace {
std::atomic<GlobalContext*> g_context{nullptr};
std::mutex g_contextMutex;  // serialises creation and release
}  // namespace

GlobalContext* GlobalContext::instance()
{
    GlobalContext* context = g_context.load(std::memory_order_acquire);
    if (context)
        return context;
    std::lock_guard<std::mutex> lock(g_contextMutex);
    // Looked up again under the lock: another thread may have created the context since the first
    // load.
    context = g_context.load(std::memory_order_acquire);
    if (!context) {
        context = new GlobalContext();
        g_context.store(context, std::memory_order_release);
        // Started only now, so that slots run by the thread find the context.
        context->m_timer.setCarriesFrames(true);  // the pose clock
        context->m_timer.start(QThread::InheritPriority);
    }
    return context;
}

GlobalContext* GlobalContext::existingInstance()
{
    return g_context.load(std::memory_order_acquire);
}

void GlobalContext::release()
{
    std::lock_guard<std::mutex> lock(g_contextMutex);
    GlobalContext* context = g_context.load(std::memory_order_acquire);
    if (!context)
        return;
    // Stop and join the timer thread first: its handlers may still reach the context.
    context->m_timer.stopThread();
    // Cleared only after the join: with null here, a timer handler calling instance() would wait
    // for g_contextMutex, held by this function, while the join waits for that handler.
    g_context.store(nullptr, std::memory_order_release);
    delete context->m_propertyBag;
    context->m_propertyBag = nullptr;
    delete context;
}

GlobalContext::GlobalContext()
{
    m_propertyBag = new QObject(nullptr);
    // Needs the bag made above, or setProperty() drops the values. It runs with g_contextMutex
    // held and g_context still null, so nothing called from it may use instance().
    loadSettings();
}

GlobalContext::~GlobalContext()
{
    // The thread must be joined before the timer object it runs is destroyed.
    m_timer.stopThread();
    delete m_propertyBag;
}

bool GlobalContext::setProperty(const char* key, const QVariant& value)
{
    if (!m_propertyBag || !key)
        return false;
    // Keys the plain QObject does not declare become dynamic properties; for these Qt returns
    // false even though the value is stored.
    return m_propertyBag->setProperty(key, value);
}

QVariant GlobalContext::property(const char* key) const
{
    if (!m_propertyBag || !key)
        return QVariant();
    return m_propertyBag->property(key);
}

void GlobalContext::loadSettings()
{
    const auto settings = ConfigWriteSession::openForReading();
    ConfigReadWrite::reportSettingsStatus(*settings);
    setProperty("NetUDP/isBrodcast", settings->value("NetUDP/isBrodcast", true).toBool());
    setProperty("NetUDP/brodcastPort", settings->value("NetUDP/brodcastPort", 5001).toInt());
    setProperty("ActorConfig/WaitTime", settings->value("ActorConfig/WaitTime", 3).toInt());
}

void GlobalContext::setSolveTimeMs(uint32_t actorKey, float timeMs)
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    m_solveTimes[actorKey] = timeMs;
}

void GlobalContext::addTotalFrame(uint32_t actorKey)
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    // A missing key is inserted as 0 first, so an actor's first frame gives 1.
    ++m_totalFrames[actorKey];
}

void GlobalContext::addTimeoutFrame(uint32_t actorKey)
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    ++m_timeoutFrames[actorKey];
}

float GlobalContext::getSolveTimeMs() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    // QMap is sorted by key: with actors 2 and 5 this is the value of 2. first() must not be
    // called on an empty map.
    return m_solveTimes.isEmpty() ? 0.0f : m_solveTimes.first();
}

int64_t GlobalContext::getTotalFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_totalFrames.isEmpty() ? 0 : m_totalFrames.first();
}

int64_t GlobalContext::getTimeoutFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    // The smallest key of this map alone: if actors 1 and 3 have frames but only 3 timed out, this
    // is the count of 3.
    return m_timeoutFrames.isEmpty() ? 0 : m_timeoutFrames.first();
}

QMap<uint32_t, float> GlobalContext::getSolveTimeMap() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_solveTimes;
}

QMap<uint32_t, int64_t> GlobalContext::getTotalFrameMap() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_totalFrames;
}

QMap<uint32_t, int64_t> GlobalContext::getTimeoutFrameMap() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_timeoutFrames;
}
