#pragma once
// Keeper of the per-suit settings records (SuitConfigRecord), keyed by suit number.
// Thread rule: getSuitConfig and setSuitConfig may be called from any thread (the pose thread
// stores finger calibrations, the GUI thread the panel's options); the record map is guarded by
// one mutex and records cross by value. A set marks the store dirty for the file writer.

#include "devices/net/SuitConfigRecord.h"

#include <mutex>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class w9SuitMgr : public QObject
{
    Q_OBJECT
public:
    explicit w9SuitMgr(QObject* parent = nullptr);
    ~w9SuitMgr() override;

    // Copies the suit's record into out; false (out unchanged) when the suit has none.
    bool getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord& out) const;
    bool getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord* out) const;
    // Inserts or replaces the record of its suit number and marks the store for writing.
    void setSuitConfig(SuitConfigRecord record);
    bool hasSuit(std::uint32_t suitNumber) const;
    // The suit numbers that have a record, ascending.
    std::vector<std::uint32_t> suitNumbers() const;

    bool isDirty() const { return m_dirty.load(); }
    void clearDirty() { m_dirty.store(false); }

private:
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, SuitConfigRecord> m_records;
    std::atomic<bool> m_dirty{false};
};
