/*
 * Picks the nodes for an update and follows them until each has ended. chooseNodes gives the
 * selection that start() takes; every poll then goes through apply(), which records percent and
 * failure and restarts the stall clock when something moved. A failed node stays failed until the
 * next start(). The caller has to ask stalled() and call failRemaining() itself, as nothing here
 * acts on time alone.
 */
#include "devices/usb/firmware/NodeUpdateProgress.h"

#include "core/tables/SensorTables.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"

namespace nodefw {

bool NodeChoice::any() const
{
    for (bool s : selected)
        if (s)
            return true;
    return false;
}

NodeChoice chooseNodes(const std::array<bool, BodyNodeCount>& online,
                       const std::array<std::uint32_t, BodyNodeCount>& firmware,
                       const std::array<std::uint8_t, BodyNodeCount>& battery)
{
    NodeChoice choice;
    for (std::size_t i = 0; i < std::size_t(BodyNodeCount); ++i) {
        // A low battery does not deselect a node: it is only named in lowBattery, and the caller
        // decides what to do about it.
        choice.selected[i] = online[i] && firmware[i] >= MinUpdatableVersion;
        if (choice.selected[i] && battery[i] < MinUpdateBattery)
            choice.lowBattery << QString::fromStdString(SensorPositionNames47[i]);
    }
    return choice;
}

void NodeUpdateProgress::start(const std::array<bool, BodyNodeCount>& selected, std::int64_t nowMs)
{
    m_selected = selected;
    m_failed.fill(false);
    m_percent.fill(0);
    m_lastProgressMs = nowMs;
}

void NodeUpdateProgress::apply(const std::uint8_t results[BodyNodeCount][2], std::int64_t nowMs)
{
    for (std::size_t i = 0; i < std::size_t(BodyNodeCount); ++i) {
        if (!m_selected[i] || m_failed[i])
            continue;
        // Anything above 100 counts as 100, because finished() looks for exactly that value.
        const int percent = results[i][1] > 100 ? 100 : results[i][1];
        if (results[i][0] == NodeFailed) {
            m_failed[i] = true;
            m_percent[i] = percent;  // where it stopped
            m_lastProgressMs = nowMs;
        } else if (percent != m_percent[i]) {
            // Any change counts as progress, a lower percent too; a repeated value leaves the
            // stall clock running.
            m_percent[i] = percent;
            m_lastProgressMs = nowMs;
        }
    }
}

void NodeUpdateProgress::failRemaining()
{
    // Nodes that reached 100 keep their success.
    for (std::size_t i = 0; i < std::size_t(BodyNodeCount); ++i)
        if (m_selected[i] && !m_failed[i] && m_percent[i] != 100)
            m_failed[i] = true;
}

bool NodeUpdateProgress::finished() const
{
    // Only the percent decides, the reported state NodeUpdated is not consulted. With nothing
    // selected the update is finished at once.
    for (std::size_t i = 0; i < std::size_t(BodyNodeCount); ++i)
        if (m_selected[i] && !m_failed[i] && m_percent[i] != 100)
            return false;
    return true;
}

std::vector<int> NodeUpdateProgress::failedNodes() const
{
    std::vector<int> nodes;
    for (int i = 0; i < BodyNodeCount; ++i)
        if (m_selected[std::size_t(i)] && m_failed[std::size_t(i)])
            nodes.push_back(i);
    return nodes;
}

}  // namespace nodefw
