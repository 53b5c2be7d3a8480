#pragma once
// The bookkeeping of one node firmware update through a suit's hub: which nodes take part, which
// are low on battery, and when the update has ended. Pure; one thread.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace nodefw {

constexpr int BodyNodeCount = 17;
// A node needs this much battery before an update starts.
constexpr int MinUpdateBattery = 50;
// An update with no progress for this long has failed.
constexpr std::int64_t UpdateStallMs = 60000;

// Node state in byte 0 of each result entry of a progress poll; byte 1 is the percent.
enum NodeState : std::uint8_t { NodeIdle = 0, NodeUpdating = 1, NodeUpdated = 2, NodeFailed = 3 };

struct NodeChoice
{
    std::array<bool, BodyNodeCount> selected{};
    QStringList lowBattery;  // English position names of selected nodes below MinUpdateBattery
    bool any() const;
};

// Nodes that are online and run at least MinUpdatableVersion take part.
NodeChoice chooseNodes(const std::array<bool, BodyNodeCount>& online,
                       const std::array<std::uint32_t, BodyNodeCount>& firmware,
                       const std::array<std::uint8_t, BodyNodeCount>& battery);

class NodeUpdateProgress
{
public:
    void start(const std::array<bool, BodyNodeCount>& selected, std::int64_t nowMs);
    // One successful poll: results[i] = {state, percent}.
    void apply(const std::uint8_t results[BodyNodeCount][2], std::int64_t nowMs);
    // Every node still running counts as failed (stalled update, receiver gone).
    void failRemaining();

    bool stalled(std::int64_t nowMs) const { return nowMs - m_lastProgressMs > UpdateStallMs; }
    // Every selected node finished: at exactly 100 % or failed.
    bool finished() const;
    bool isSelected(int node) const { return m_selected[std::size_t(node)]; }
    bool isFailed(int node) const { return m_failed[std::size_t(node)]; }
    int percent(int node) const { return m_percent[std::size_t(node)]; }
    std::vector<int> failedNodes() const;

private:
    std::array<bool, BodyNodeCount> m_selected{};
    std::array<bool, BodyNodeCount> m_failed{};
    std::array<int, BodyNodeCount> m_percent{};
    std::int64_t m_lastProgressMs = 0;
};

}  // namespace nodefw
