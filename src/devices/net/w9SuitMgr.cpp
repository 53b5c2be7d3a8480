#include "devices/net/w9SuitMgr.h"

#include <mutex>

w9SuitMgr::w9SuitMgr(QObject* parent) : QObject(parent) {}

w9SuitMgr::~w9SuitMgr() = default;

bool w9SuitMgr::getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_records.find(suitNumber);
    if (it == m_records.end())
        return false;
    out = it->second;
    return true;
}

bool w9SuitMgr::getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord* out) const
{
    if (!out)
        return hasSuit(suitNumber);
    return getSuitConfig(suitNumber, *out);
}

void w9SuitMgr::setSuitConfig(SuitConfigRecord record)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint32_t key = record.suitNumber;
        m_records[key] = std::move(record);
    }
    m_dirty.store(true);
}

bool w9SuitMgr::hasSuit(std::uint32_t suitNumber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.count(suitNumber) != 0;
}

std::vector<std::uint32_t> w9SuitMgr::suitNumbers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint32_t> numbers;
    numbers.reserve(m_records.size());
    for (const auto& entry : m_records)
        numbers.push_back(entry.first);
    return numbers;
}
