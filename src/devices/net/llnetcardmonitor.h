#pragma once
// The network-card monitor: keeps the network cards (packet sources: the adapters named in
// Resources/netcardconfig.json, a capture file, the simulated router), the router groups that
// discovery finds on each card, and one command queue per card. Its thread sends the discovery
// request every second, sends queued commands in order, marks groups that stay silent as lost and
// reloads the adapter file when it changes; between those duties it sleeps until the next one is
// due or a command is queued. The capture thread (llnet) hands it every discovery
// reply and announce, and asks it whether a frame comes from a router of its suit.
//
// Threads:
//  - The QThread object lives in the GUI thread; run() is the monitor thread.
//  - Cards, groups and queues are guarded by one mutex; every public method may be called from
//    any thread (records are copied out). Sources are sent to only from the monitor thread (or
//    from serviceOnce's caller when no thread runs) and read only from the capture thread.
//  - A group keeps its index for the monitor's life; a silent group is marked lost, never erased.
//  - stop() (also in the destructor) ends the loop by flag and joins it within a bounded wait.

#include "devices/net/PacketSource.h"
#include "devices/net/RouterProtocol.h"
#include "devices/net/RouterRecords.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class llnetcardmonitor : public QThread, public RouterDirectory
{
    Q_OBJECT
public:
    static constexpr int MaxGroupsPerCard = 64;
    static constexpr int QueueCapacity = 64;
    static constexpr double DiscoveryPeriodMs = 1000.0;
    static constexpr double LostAfterMs = 3000.0;
    static constexpr double ConfigCheckPeriodMs = 1000.0;

    using Clock = std::function<double()>;  // milliseconds

    explicit llnetcardmonitor(QObject* parent = nullptr);
    ~llnetcardmonitor() override;

    void setClock(Clock clock);
    double now() const;

    // --- Cards ---
    // Adds a source as a new card and opens it; a source that cannot open stays listed, closed,
    // with its error logged. Returns the card index.
    int addSource(std::shared_ptr<PacketSource> source);
    // The adapter file (default Resources/netcardconfig.json); loadAdapterConfig opens the live
    // adapters it names. The monitor thread reloads it when it changes.
    void setAdapterConfigPath(const QString& path);
    QString adapterConfigPath() const;
    bool loadAdapterConfig();
    // Whether this run binds adapters through the adapter file (false when only given sources,
    // such as the simulated router, are captured).
    bool usesAdapterFile() const { return m_adapterFileUsed.load(); }
    int cardCount() const;
    QString getCardName(int cardIndex) const;
    // 6 wired Ethernet, 71 wireless; -1 when the index is out of range.
    int getCardType(int cardIndex) const;
    bool isCardOpen(int cardIndex) const;
    // Open cards and their sources, for the capture thread. generation changes whenever the set
    // of open cards does.
    struct CardSource
    {
        int cardIndex = -1;
        std::shared_ptr<PacketSource> source;
    };
    std::vector<CardSource> openSources() const;
    std::uint64_t sourcesGeneration() const { return m_generation.load(); }

    // --- Router groups ---
    // A discovery reply or announce received on a card (capture thread).
    void onRouterInfo(int cardIndex, std::uint32_t suitNumber, const routerproto::RouterInfoBody& info);
    bool isRouterOfSuit(int card, std::uint32_t suit, std::uint32_t ipv4,
                        const std::array<std::uint8_t, 6>& mac) const override;
    // Groups heard within the last 3 s, keyed by suit number (the first card's group when several
    // cards serve one suit); out is replaced. False when there are none.
    bool getSearchedRouters(std::map<std::uint32_t, RemoteKD3440_TypeDef>& out) const;
    // The card and the group index within it that serve the suit; false, outputs untouched, when
    // no card lists the suit. Lost groups still count (they keep their index).
    bool findRouterOfSuit(std::uint32_t suitNumber, int* cardIndex, int* routerIndex) const;
    bool findRouterOfSuit(std::uint32_t suitNumber, int& cardIndex, int& routerIndex) const;
    // Copies the group record; false when either index is out of range (including -1).
    bool getRouterInfo(int cardIndex, int routerIndex, RemoteKD3440_TypeDef* out) const;
    bool getRouterInfo(void* unused, int cardIndex, int routerIndex, RemoteKD3440_TypeDef* out) const;

    // --- Commands ---
    // Queues a router command text for the router group that serves the suit. Nothing is queued
    // when no card lists the suit or the text does not fit one frame (both logged). A full queue
    // drops its oldest text (counted and logged). The target byte travels in the frame.
    void sendJson(const QString& text, std::uint32_t suitNumber, std::uint8_t target);
    int queuedCommands(int cardIndex) const;
    std::uint64_t droppedCommands() const { return m_droppedCommands.load(); }

    // --- Work ---
    // One pass of the monitor loop at time nowMs: queued commands, discovery, lost groups, the
    // adapter file. The thread calls it; tests call it directly instead of starting the thread.
    void serviceOnce(double nowMs);
    // How long the loop may sleep after the pass at nowMs when nothing is queued meanwhile (a
    // queued command wakes it): until the next discovery, adapter file check or the moment a group
    // would count as lost; at least 1 ms, at most a discovery period.
    double msUntilNextDuty(double nowMs) const;
    void stop();

signals:
    void sigRouterListChanged();

protected:
    void run() override;

private:
    struct QueuedCommand
    {
        std::vector<std::uint8_t> frame;
        QString text;
    };
    struct Card
    {
        QString name;
        std::shared_ptr<PacketSource> source;
        bool open = false;
        bool fromConfig = false;
        QString error;
        std::vector<RemoteKD3440_TypeDef> groups;
        std::deque<QueuedCommand> queue;
    };

    bool openCard(Card& card);
    // A bound adapter that cannot be captured: the run log and the window's fault list.
    static void reportCardFault(const QString& name, const QString& error);
    void checkAdapterConfig(double nowMs);
    void sendDiscovery(double nowMs);

    mutable std::mutex m_mutex;
    std::vector<Card> m_cards;
    Clock m_clock;
    QString m_configPath;
    QDateTime m_configStamp;
    qint64 m_configSize = -1;
    double m_lastConfigCheckMs = -1e18;
    double m_lastDiscoveryMs = -1e18;
    std::atomic<bool> m_adapterFileUsed{false};
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::uint64_t> m_droppedCommands{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_wakePending = false;
};
