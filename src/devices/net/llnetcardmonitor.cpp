/*
 * Keeps the list of capture cards, the router groups found on each and a queue of outgoing
 * commands per card. run repeats serviceOnce, which sends commands, marks quiet groups as lost,
 * broadcasts discovery and watches the adapter file, then sleeps until the next duty or until
 * sendJson wakes it. Router messages come in through onRouterInfo from the capture loop. m_mutex
 * guards cards, groups, queues, clock and file state; opening, sending and signals happen outside
 * it. Cards are added but not removed, so an index stays valid, and m_generation tells the capture
 * loop to fetch the sources again.
 */
#include "devices/net/llnetcardmonitor.h"

#include "core/tables/ResourcePaths.h"
#include "devices/net/AdapterConfigFile.h"
#include "devices/net/CaptureHelperSource.h"
#include "devices/net/NetLog.h"
#include "devices/net/PcapSources.h"
#include "platform/PerformanceCounter.h"
#include "core/FaultLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>

using namespace routerproto;

namespace {

// Eight lower-case hex digits, padded with zeros: 0x1a2b becomes 00001a2b.
QString hex8(std::uint32_t v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

}  // namespace

llnetcardmonitor::llnetcardmonitor(QObject* parent)
    : QThread(parent), m_clock([] { return perfCounterMs(); }), m_configPath(resourcePath(QStringLiteral("/Resources/netcardconfig.json")))
{
    qRegisterMetaType<RemoteKD3440_TypeDef>("RemoteKD3440_TypeDef");
}

llnetcardmonitor::~llnetcardmonitor()
{
    // The service thread sends through the sources, so it is stopped before they are closed.
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Card& c : m_cards)
        if (c.source)
            c.source->close();
}

void llnetcardmonitor::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function is replaced by the default clock, so the places that call m_clock need no
    // test.
    m_clock = clock ? std::move(clock) : Clock([] { return perfCounterMs(); });
}

// Copies the clock under the lock and calls the copy after it. The caller must not hold m_mutex.
double llnetcardmonitor::now() const
{
    Clock c;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        c = m_clock;
    }
    return c();
}

// ------------------------------------------------------------------ cards

void llnetcardmonitor::reportCardFault(const QString& name, const QString& error)
{
    netLog().append(2, QStringLiteral("card %1 cannot capture: %2; the program runs on without it").arg(name, error),
                    true);
    FaultReport fault;
    fault.key = QStringLiteral("capture:%1").arg(name);
    fault.subject = tr("网卡 %1 无法抓包").arg(name);
    fault.reason = error;
    fault.stillWorks = tr("其他网卡、模拟路由器和抓包文件照常工作；该网卡上的设备收不到数据。");
    fault.action = tr("按原因括号中的方法修复后重新启动本程序；设置 → 运行环境检测 列出同样的修复命令。");
    reportFault(fault);
}

// Opens the card's source and records the result in open and error. It takes no lock, so callers
// pass a card outside the shared list: addSource one not yet added, loadAdapterConfig a copy.
bool llnetcardmonitor::openCard(Card& card)
{
    QString error;
    card.open = card.source->open(error);
    card.error = card.open ? QString() : error;
    if (card.open)
        netLog().append(1, QStringLiteral("card %1 open (%2)").arg(card.name, card.source->description()), true);
    else
        reportCardFault(card.name, error);
    return card.open;
}

// Returns the new card's index, or -1 for null. A source that fails to open is added too, with
// open false, so the index alone does not tell whether it captures.
int llnetcardmonitor::addSource(std::shared_ptr<PacketSource> source)
{
    if (!source)
        return -1;
    Card card;
    card.name = source->name();
    card.source = std::move(source);
    openCard(card);
    int index;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cards.push_back(std::move(card));
        index = static_cast<int>(m_cards.size()) - 1;
    }
    // Raised after the card is in the list, so a reader that sees the new count also finds the
    // card.
    m_generation.fetch_add(1);
    return index;
}

void llnetcardmonitor::setAdapterConfigPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configPath = path;
    // Puts the remembered file state back to never loaded, so checkAdapterConfig leaves the new
    // path alone until loadAdapterConfig has read it.
    m_configSize = -1;
    m_configStamp = QDateTime();
}

QString llnetcardmonitor::adapterConfigPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configPath;
}

// Brings the adapter cards in line with the file: closes those no longer named, opens new ones and
// retries named cards that are not open. Cards from addSource are left alone. The result is false
// when the file exists but is invalid; a card that fails to open does not change it.
bool llnetcardmonitor::loadAdapterConfig()
{
    m_adapterFileUsed.store(true);
    const QString path = adapterConfigPath();
    const QFileInfo info(path);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken before the file is read, so an edit made during the read differs from this state
        // and leads to another reload.
        m_configStamp = info.lastModified();
        m_configSize = info.exists() ? info.size() : -1;
    }
    // A missing or broken file binds nothing: the adapters it bound are closed.
    QSet<QString> wanted;
    const AdapterConfig config = readAdapterConfig(path);
    if (!config.exists) {
        netLog().append(1, QStringLiteral("no adapter file %1: no network card is captured "
                                          "(name adapters there, e.g. {\"adapters\":[{\"name\":\"eth0\"}]})")
                               .arg(path));
    } else if (!config.valid) {
        netLog().append(2, QStringLiteral("adapter file %1 cannot be read (%2): no adapter is bound")
                               .arg(path, config.error));
        FaultReport fault;
        fault.key = QStringLiteral("adapterfile:") + path;
        fault.subject = tr("网卡绑定文件 %1 无法读取").arg(path);
        fault.reason = config.error;
        fault.stillWorks = tr("没有绑定任何网卡：网络套装和路由器收不到数据；模拟路由器和抓包文件照常工作。");
        fault.action = tr("改正或删除该文件，然后在网卡设置中重新选择网卡。");
        reportFault(fault);
    } else {
        for (const QString& name : config.names)
            wanted.insert(name);
    }
    // Must use the same key as the fault above. A missing file ends the fault too.
    if (config.valid || !config.exists)
        reportFaultEnded(QStringLiteral("adapterfile:") + path);

    // Close adapters no longer named; open the ones newly named. Indexes are never reused.
    QVector<NetAdapterInfo> present;
    // A listing error is logged, but opening still goes on with the names alone.
    if (!wanted.isEmpty()) {
        QString error;
        present = listNetAdapters(&error);
        if (!error.isEmpty())
            netLog().append(2, QStringLiteral("cannot list adapters: %1").arg(error), true);
    }
    bool changed = false;
    std::vector<std::shared_ptr<PacketSource>> toClose;
    std::vector<int> toOpen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Card& c : m_cards) {
            if (!c.fromConfig)
                continue;
            if (!wanted.contains(c.name) && c.open) {
                toClose.push_back(c.source);
                // Cleared under the lock, so openSources leaves the card out even before its
                // source is closed below.
                c.open = false;
                changed = true;
            }
        }
        for (const QString& name : wanted) {
            int index = -1;
            for (std::size_t i = 0; i < m_cards.size(); ++i)
                if (m_cards[i].fromConfig && m_cards[i].name == name)
                    index = static_cast<int>(i);
            // An open card keeps running. One that was closed or failed earlier is opened again
            // under its old index.
            if (index >= 0 && m_cards[static_cast<std::size_t>(index)].open)
                continue;
            // Starts with just the name and takes the details if the adapter is present. An absent
            // adapter still becomes a card, and its open call decides the outcome.
            NetAdapterInfo adapter;
            adapter.name = name;
            for (const NetAdapterInfo& p : present)
                if (p.name == name)
                    adapter = p;
            if (index < 0) {
                Card c;
                c.name = name;
                c.fromConfig = true;
                c.source = std::make_shared<AdapterCaptureSource>(adapter);
                m_cards.push_back(std::move(c));
                index = static_cast<int>(m_cards.size()) - 1;
            }
            toOpen.push_back(index);
        }
    }
    // Sources are opened and closed outside the lock; the capture thread holds its own references.
    for (auto& s : toClose)
        s->close();
    // Works with indexes and takes the lock anew for each step, because the list may grow while a
    // source is being opened.
    for (int index : toOpen) {
        Card copy;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only name and source are copied, and just open and error are written back, so groups
            // and commands that arrive meanwhile are kept.
            copy.name = m_cards[static_cast<std::size_t>(index)].name;
            copy.source = m_cards[static_cast<std::size_t>(index)].source;
        }
        openCard(copy);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cards[static_cast<std::size_t>(index)].open = copy.open;
        m_cards[static_cast<std::size_t>(index)].error = copy.error;
        // A failed attempt does not change the set of open sources, so it does not raise the
        // generation.
        changed = changed || copy.open;
    }
    if (changed)
        m_generation.fetch_add(1);
    return !config.exists || config.valid;
}

int llnetcardmonitor::cardCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_cards.size());
}

QString llnetcardmonitor::getCardName(int cardIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
        return {};
    return m_cards[static_cast<std::size_t>(cardIndex)].name;
}

int llnetcardmonitor::getCardType(int cardIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
        return -1;
    return m_cards[static_cast<std::size_t>(cardIndex)].source->adapterType();
}

bool llnetcardmonitor::isCardOpen(int cardIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
        return false;
    return m_cards[static_cast<std::size_t>(cardIndex)].open;
}

// cardIndex is the place in the card list, not in the result: with card 0 closed and card 1 open,
// the single entry carries index 1. The shared pointers keep the sources alive for the caller
// after a card is closed.
std::vector<llnetcardmonitor::CardSource> llnetcardmonitor::openSources() const
{
    std::vector<CardSource> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        if (m_cards[i].open)
            out.push_back({static_cast<int>(i), m_cards[i].source});
    return out;
}

// ------------------------------------------------------------------ groups

void llnetcardmonitor::onRouterInfo(int cardIndex, std::uint32_t suitNumber, const RouterInfoBody& info)
{
    // Creates or refreshes the suit's group on the card that received the message. The signal
    // follows for a new group or one that had been lost, not when just the routers of a known
    // group change.
    bool added = false;
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
            return;
        Card& card = m_cards[static_cast<std::size_t>(cardIndex)];
        RemoteKD3440_TypeDef* group = nullptr;
        for (RemoteKD3440_TypeDef& g : card.groups)
            if (g.suitNumber == suitNumber)
                group = &g;
        if (!group) {
            // A full card refuses new suits but still refreshes the groups it has. Lost groups
            // keep their place and count towards the limit.
            if (card.groups.size() >= static_cast<std::size_t>(MaxGroupsPerCard)) {
                full = true;
            } else {
                card.groups.emplace_back();
                group = &card.groups.back();
                group->suitNumber = suitNumber;
                group->cardIndex = cardIndex;
                added = true;
            }
        }
        if (group) {
            const bool wasLost = group->lost;
            group->suitProperty = info.property;
            // Rebuilt from this message, so a router missing from it disappears. Entries past
            // MaxRoutersPerGroup are ignored.
            group->childs.clear();
            for (const RouterEntry& r : info.routers) {
                if (group->childs.size() >= static_cast<std::size_t>(MaxRoutersPerGroup))
                    break;
                ChildRouter_TypeDef c;
                c.ipv4 = r.ipv4;
                c.port = r.port;
                // Channels 1 to 39 are kept and others become 0: 11 stays 11, 40 turns into 0.
                c.wifiChannel = (r.channel >= 1 && r.channel <= 39) ? r.channel : 0;
                c.mac = r.mac;
                c.version = r.version;
                group->childs.push_back(c);
            }
            // Called directly because now() would lock m_mutex a second time. For the same reason
            // a clock must not call back into the monitor.
            group->lastSeenMs = m_clock();
            group->lost = false;
            added = added || wasLost;
        }
    }
    if (full)
        netLog().append(2, QStringLiteral("card %1 already serves %2 router groups: suit %3 ignored")
                               .arg(cardIndex).arg(MaxGroupsPerCard).arg(hex8(suitNumber)));
    if (added) {
        netLog().append(1, QStringLiteral("router group of suit %1 found on card %2").arg(hex8(suitNumber)).arg(cardIndex));
        // Emitted after the lock is released, as a directly connected slot may call getters that
        // take it.
        emit sigRouterListChanged();
    }
}

// IP and MAC must match in the same router entry, within the suit's group on this card. A group
// marked lost still matches.
bool llnetcardmonitor::isRouterOfSuit(int card, std::uint32_t suit, std::uint32_t ipv4,
                                      const std::array<std::uint8_t, 6>& mac) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (card < 0 || card >= static_cast<int>(m_cards.size()))
        return false;
    for (const RemoteKD3440_TypeDef& g : m_cards[static_cast<std::size_t>(card)].groups) {
        if (g.suitNumber != suit)
            continue;
        for (const ChildRouter_TypeDef& c : g.childs)
            if (c.ipv4 == ipv4 && c.mac == mac)
                return true;
    }
    return false;
}

bool llnetcardmonitor::getSearchedRouters(std::map<std::uint32_t, RemoteKD3440_TypeDef>& out) const
{
    std::map<std::uint32_t, RemoteKD3440_TypeDef> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // If several cards list the same suit, the lowest card index with a live group wins,
        // because a number already found is not replaced.
        for (const Card& c : m_cards)
            for (const RemoteKD3440_TypeDef& g : c.groups)
                if (!g.lost && found.count(g.suitNumber) == 0)
                    found.emplace(g.suitNumber, g);
    }
    // Replaced even when nothing was found, so no old entries stay in the caller's map.
    out = std::move(found);
    return !out.empty();
}

// routerIndex is the position of the group on the card, not of a router within the group; the pair
// fits getRouterInfo. Lost groups are found too, and the outputs stay untouched when the result is
// false.
bool llnetcardmonitor::findRouterOfSuit(std::uint32_t suitNumber, int* cardIndex, int* routerIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t c = 0; c < m_cards.size(); ++c) {
        const auto& groups = m_cards[c].groups;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].suitNumber == suitNumber) {
                if (cardIndex)
                    *cardIndex = static_cast<int>(c);
                if (routerIndex)
                    *routerIndex = static_cast<int>(g);
                return true;
            }
        }
    }
    return false;
}

bool llnetcardmonitor::findRouterOfSuit(std::uint32_t suitNumber, int& cardIndex, int& routerIndex) const
{
    return findRouterOfSuit(suitNumber, &cardIndex, &routerIndex);
}

bool llnetcardmonitor::getRouterInfo(int cardIndex, int routerIndex, RemoteKD3440_TypeDef* out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
        return false;
    const auto& groups = m_cards[static_cast<std::size_t>(cardIndex)].groups;
    if (routerIndex < 0 || routerIndex >= static_cast<int>(groups.size()))
        return false;
    // A null out just asks whether the index pair exists.
    if (out)
        *out = groups[static_cast<std::size_t>(routerIndex)];
    return true;
}

// The first argument is ignored.
bool llnetcardmonitor::getRouterInfo(void*, int cardIndex, int routerIndex, RemoteKD3440_TypeDef* out) const
{
    return getRouterInfo(cardIndex, routerIndex, out);
}

// ------------------------------------------------------------------ commands

void llnetcardmonitor::sendJson(const QString& text, std::uint32_t suitNumber, std::uint8_t target)
{
    // Builds the complete frame here and queues it; serviceOnce does the sending. The size check
    // comes first, so a refused command leaves the queues alone.
    RouterCommandBody body;
    body.target = target;
    // toStdString gives UTF-8, so the limit counts bytes and not characters: é takes two.
    body.text = text.toStdString();
    std::vector<std::uint8_t> payload;
    if (!buildRouterCommand(suitNumber, body, payload)) {
        netLog().append(2, QStringLiteral("command for suit %1 refused: %2 bytes do not fit one frame (at most %3)")
                               .arg(hex8(suitNumber)).arg(body.text.size()).arg(MaxCommandText));
        return;
    }
    QString dropped;
    int cardIndex = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Card* card = nullptr;
        const RemoteKD3440_TypeDef* group = nullptr;
        for (std::size_t c = 0; c < m_cards.size() && !group; ++c) {
            for (const RemoteKD3440_TypeDef& g : m_cards[c].groups) {
                // A group without routers offers no address to send to, so the search goes on past
                // it. From the group chosen, the first router gets the command.
                if (g.suitNumber == suitNumber && !g.childs.empty()) {
                    card = &m_cards[c];
                    group = &g;
                    cardIndex = static_cast<int>(c);
                    break;
                }
            }
        }
        if (group) {
            const ChildRouter_TypeDef& router = group->childs.front();
            Endpoints ends;
            ends.srcMac = card->source->macAddress();
            ends.srcIp = card->source->ipv4Address();
            ends.srcPort = DataPort;
            ends.dstMac = router.mac;
            ends.dstIp = router.ipv4;
            // A stored port of 0 is replaced by CommandPort.
            ends.dstPort = router.port != 0 ? router.port : CommandPort;
            QueuedCommand command;
            buildUdpFrame(ends, payload.data(), payload.size(), command.frame);
            command.text = text;
            // At capacity the oldest command makes room, so the queue stays at QueueCapacity and
            // the newest command is kept.
            if (card->queue.size() >= static_cast<std::size_t>(QueueCapacity)) {
                dropped = card->queue.front().text;
                card->queue.pop_front();
            }
            card->queue.push_back(std::move(command));
        }
    }
    // cardIndex is set together with group, so a negative value means that nothing was queued.
    if (cardIndex < 0) {
        netLog().append(1, QStringLiteral("no router serves suit %1: command not sent: %2").arg(hex8(suitNumber), text));
        return;
    }
    if (!dropped.isNull()) {
        m_droppedCommands.fetch_add(1);
        netLog().append(2, QStringLiteral("command queue of card %1 full: dropped the oldest command: %2")
                               .arg(cardIndex).arg(dropped), true);
    }
    {
        // Set under m_wakeMutex so that a command queued while run is still in serviceOnce is not
        // left waiting: the next wait finds the flag and returns at once.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wakePending = true;
    }
    m_wake.notify_one();
}

int llnetcardmonitor::queuedCommands(int cardIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_cards.size()))
        return 0;
    return static_cast<int>(m_cards[static_cast<std::size_t>(cardIndex)].queue.size());
}

// ------------------------------------------------------------------ loop

void llnetcardmonitor::sendDiscovery(double)
{
    // The payload is shared, but the frame is built per card because the source addresses differ.
    // Sources are copied first so that sending does not hold m_mutex, and a failure on one card
    // does not keep the next from being tried.
    std::vector<std::uint8_t> payload;
    buildDiscoveryRequest(payload);
    std::vector<std::pair<int, std::shared_ptr<PacketSource>>> targets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i].open)
                targets.emplace_back(static_cast<int>(i), m_cards[i].source);
    }
    for (auto& [index, source] : targets) {
        if (source->isFinite())
            continue;  // a capture file has no routers to ask
        Endpoints ends;
        ends.srcMac = source->macAddress();
        ends.srcIp = source->ipv4Address();
        ends.srcPort = DataPort;
        // Routers need not be known yet, so the request goes to the broadcast address.
        ends.dstMac = BroadcastMac;
        ends.dstIp = BroadcastIp;
        ends.dstPort = CommandPort;
        std::vector<std::uint8_t> frame;
        buildUdpFrame(ends, payload.data(), payload.size(), frame);
        QString error;
        if (!source->send(frame.data(), frame.size(), error))
            netLog().append(2, QStringLiteral("discovery on card %1 failed: %2").arg(index).arg(error));
    }
}

void llnetcardmonitor::checkAdapterConfig(double nowMs)
{
    if (nowMs - m_lastConfigCheckMs < ConfigCheckPeriodMs)
        return;
    m_lastConfigCheckMs = nowMs;
    QString path;
    QDateTime stamp;
    qint64 size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_configPath;
        stamp = m_configStamp;
        size = m_configSize;
    }
    if (!stamp.isValid() && size < 0)
        return;  // never loaded: this run uses no adapter file
    const QFileInfo info(path);
    const qint64 nowSize = info.exists() ? info.size() : -1;
    // Comparing the size as well catches a rewrite that leaves the timestamp equal. A file deleted
    // after loading gives -1, and the reload then closes its cards. loadAdapterConfig stores the
    // new state, so the same change does not trigger twice.
    if (info.lastModified() != stamp || nowSize != size) {
        netLog().append(1, QStringLiteral("adapter file %1 changed: reloading").arg(path));
        loadAdapterConfig();
    }
}

// One pass of the monitor's duties. nowMs must come from the same clock as m_clock, because it is
// compared with the lastSeenMs values that onRouterInfo stores.
void llnetcardmonitor::serviceOnce(double nowMs)
{
    // Queued commands, in order, one card after the other.
    std::vector<std::pair<std::shared_ptr<PacketSource>, QueuedCommand>> outgoing;
    bool anyLost = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Card& c : m_cards) {
            while (!c.queue.empty()) {
                // Commands of a card that is not open are removed unsent, so they do not go out
                // late when it opens again.
                if (c.open)
                    outgoing.emplace_back(c.source, std::move(c.queue.front()));
                c.queue.pop_front();
            }
            for (RemoteKD3440_TypeDef& g : c.groups) {
                // The lost flag limits this to one notice until onRouterInfo clears it. The
                // capture thread may store a time slightly newer than nowMs; the difference is
                // then negative and the group stays live.
                if (!g.lost && nowMs - g.lastSeenMs > LostAfterMs) {
                    g.lost = true;
                    anyLost = true;
                }
            }
        }
    }
    // Sent outside the lock, so a slow send does not hold up the capture thread in onRouterInfo.
    for (auto& [source, command] : outgoing) {
        QString error;
        if (!source->send(command.frame.data(), command.frame.size(), error))
            netLog().append(2, QStringLiteral("command not sent: %1 (%2)").arg(command.text, error));
    }
    if (anyLost) {
        netLog().append(1, QStringLiteral("a router group went silent"));
        emit sigRouterListChanged();
    }
    if (nowMs - m_lastDiscoveryMs >= DiscoveryPeriodMs) {
        // Set whether or not sending succeeds, so a failing card is asked again after a full
        // period and not on the next pass.
        m_lastDiscoveryMs = nowMs;
        sendDiscovery(nowMs);
    }
    checkAdapterConfig(nowMs);
}

// Takes the earliest of the next discovery, the next file check and the moment when a live group
// would count as lost.
double llnetcardmonitor::msUntilNextDuty(double nowMs) const
{
    double due = std::min(m_lastDiscoveryMs + DiscoveryPeriodMs, m_lastConfigCheckMs + ConfigCheckPeriodMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Card& c : m_cards)
            for (const RemoteKD3440_TypeDef& g : c.groups)
                if (!g.lost)
                    due = std::min(due, g.lastSeenMs + LostAfterMs);
    }
    // The lower bound keeps run from spinning on a deadline that has just been reached: a duty due
    // in 0.2 ms, or already overdue, still waits 1 ms. The upper bound limits the sleep if the
    // clock jumps back.
    return std::clamp(due - nowMs, 1.0, DiscoveryPeriodMs);
}

void llnetcardmonitor::run()
{
    while (!m_stop.load()) {
        const double passMs = now();
        serviceOnce(passMs);
        const auto sleep = std::chrono::duration<double, std::milli>(msUntilNextDuty(passMs));
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // The predicate filters spurious wake-ups and also honours a wake-up that came before the
        // wait began.
        m_wake.wait_for(lock, sleep, [this] { return m_wakePending || m_stop.load(); });
        // Cleared with the lock still held. A command queued before this point is sent by the pass
        // that follows, and a later one sets the flag again.
        m_wakePending = false;
    }
}

void llnetcardmonitor::stop()
{
    // Set before the notification, so run finds it when it leaves the wait. Changing m_wakePending
    // under the mutex keeps the notification from falling between run's test and its sleep.
    m_stop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wakePending = true;
    }
    m_wake.notify_all();
    // A monitor that is not running skips the wait; a stalled one holds the caller for 3 s at
    // most.
    if (isRunning() && !wait(3000))
        netLog().append(2, QStringLiteral("card monitor did not stop within 3 s"));
}
