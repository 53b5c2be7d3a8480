#pragma once
// A scripted USB receiver for tests: it records every command and answers them from its own
// thread through a script that fills the suit objects' caches, as a real receiver would. Tests
// wait for the answers with waitIdle() (typically from the injected sleep of the code under test).

#include "platform/zkusb.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FakeZkusbBackend : public ZkusbBackend
{
public:
    // Runs on the fake's own thread for every command sent.
    using Script = std::function<void(const ZkusbCommand& command, FakeZkusbBackend& fake)>;

    FakeZkusbBackend() : m_thread([this] { run(); }) {}
    ~FakeZkusbBackend() override { stop(); }

    QString name() const override { return QStringLiteral("fake"); }

    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    MotionCaptureSuit* getMotionCaptureSuit(std::uint32_t suitNumber) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_suits.find(suitNumber);
        return it == m_suits.end() ? nullptr : it->second.get();
    }

    bool send(const ZkusbCommand& command) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sent.push_back(command);
            m_queue.push_back(command);
        }
        m_wake.notify_all();
        return true;
    }

    // Creates the suit object (every sensor online unless told otherwise).
    MotionCaptureSuit* addSuit(std::uint32_t suitNumber)
    {
        auto suit = std::make_unique<MotionCaptureSuit>(suitNumber);
        std::vector<MotionCaptureSuit::ZKR5SensorStatus> status(MotionCaptureSuit::SensorPositionCount);
        for (auto& s : status)
            s.raw[0] = 1;
        suit->setSensorStatusVec(status);
        std::lock_guard<std::mutex> lock(m_mutex);
        MotionCaptureSuit* raw = suit.get();
        m_suits[suitNumber] = std::move(suit);
        return raw;
    }

    static void setOnline(MotionCaptureSuit& suit, int index, bool online)
    {
        auto status = suit.getSensorStatusVec();
        status[std::size_t(index)].raw[0] = online ? 1 : 0;
        suit.setSensorStatusVec(status);
    }

    void setScript(Script script)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }

    // Blocks until every command sent so far has been answered.
    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

    std::vector<ZkusbCommand> sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    void clearSent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.clear();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            ZkusbCommand command = m_queue.front();
            m_queue.pop_front();
            Script script = m_script;
            m_busy = true;
            lock.unlock();
            if (script)
                script(command, *this);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
        m_busy = false;
        m_queue.clear();
        m_idle.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<ZkusbCommand> m_queue;
    std::vector<ZkusbCommand> m_sent;
    std::map<std::uint32_t, std::unique_ptr<MotionCaptureSuit>> m_suits;
    Script m_script;
    bool m_stopping = false;
    bool m_busy = false;
    std::thread m_thread;
};
