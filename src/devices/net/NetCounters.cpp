/*
 * Copies the capture thread's counters into a plain struct and derives the report figures from
 * that copy. Control runs from snapshot(), which loads the atomics, to lostPercent() and
 * describe(), which read only the copied numbers and so agree with one another in one report. The
 * drop array is indexed by the NetDrop value throughout, so the name table must keep the order of
 * the enum.
 */
#include "devices/net/NetCounters.h"

const char* netDropName(NetDrop reason)
{
    // The position is the enumerator's value. The assertion below compares the counts alone, so
    // two names swapped here would still compile and mislabel the drops.
    static const char* const names[] = {"NotOurs",    "Truncated",   "BadLength",     "BadMagic",
                                        "BadVersion", "BadChecksum", "UnknownKind",   "Fragment",
                                        "BadPosition", "UnboundSource", "Duplicate", "OwnFrame",
                                        "TooManySuits"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<int>(NetDrop::Count), "one name a reason");
    const int i = static_cast<int>(reason);
    return i >= 0 && i < static_cast<int>(NetDrop::Count) ? names[i] : "?";
}

std::uint64_t NetCounterSnapshot::totalDrops() const
{
    std::uint64_t n = 0;
    for (std::uint64_t d : drops)
        n += d;
    return n;
}

double NetCounterSnapshot::lostPercent() const
{
    const std::uint64_t all = bodyReceived + bodyLost;
    // With 98 received and 2 lost this gives 100 * 2 / 100 = 2.0. The test for zero avoids 0/0,
    // which would print as nan.
    return all == 0 ? 0.0 : 100.0 * static_cast<double>(bodyLost) / static_cast<double>(all);
}

QString NetCounterSnapshot::describe() const
{
    QString text = QStringLiteral("frames=%1 records=%2 routerInfo=%3 status=%4 lost=%5%")
                       .arg(frames)
                       .arg(sensorFrames)
                       .arg(routerInfos)
                       .arg(statuses)
                       .arg(lostPercent(), 0, 'f', 2);
    QString dropText;
    for (int i = 0; i < static_cast<int>(NetDrop::Count); ++i) {
        if (drops[static_cast<std::size_t>(i)] != 0)
            dropText += QStringLiteral(" %1=%2").arg(QLatin1String(netDropName(static_cast<NetDrop>(i))))
                            .arg(drops[static_cast<std::size_t>(i)]);
    }
    if (!dropText.isEmpty())
        text += QStringLiteral(" drops:") + dropText;
    return text;
}

NetCounterSnapshot NetCounters::snapshot() const
{
    // Each load stands alone: a snapshot taken in the middle of addBody can hold the new received
    // count with the old lost count.
    NetCounterSnapshot s;
    s.frames = m_frames.load(std::memory_order_relaxed);
    s.sensorFrames = m_sensorFrames.load(std::memory_order_relaxed);
    s.routerInfos = m_routerInfos.load(std::memory_order_relaxed);
    s.statuses = m_statuses.load(std::memory_order_relaxed);
    s.bodyReceived = m_bodyReceived.load(std::memory_order_relaxed);
    s.bodyLost = m_bodyLost.load(std::memory_order_relaxed);
    for (int i = 0; i < static_cast<int>(NetDrop::Count); ++i)
        s.drops[static_cast<std::size_t>(i)] = m_drops[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
    return s;
}
