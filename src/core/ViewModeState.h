#pragma once
// What the 3D view shows: the live actors (Live) or the replayed takes (Replay). The application
// shell owns the one instance and hands it to the view (which switches it), to every live actor's
// pose step (which computes nothing while the view replays) and to the VMC sender (which sends the
// actors shown). Nothing reads a process-wide mode: an object without a state handed to it counts
// as live.
//
// Threads: written on the GUI thread; read from any thread (an atomic).

#include <atomic>
#include <memory>

class ViewModeState
{
public:
    enum Mode { Live = 0, Replay = 1 };

    Mode mode() const { return m_mode.load() == Replay ? Replay : Live; }
    bool isReplay() const { return mode() == Replay; }
    void setMode(Mode mode) { m_mode.store(mode); }

private:
    std::atomic<int> m_mode{Live};
};

/// How the readers hold the shell's state.
using ViewModeHandle = std::shared_ptr<const ViewModeState>;

/// Whether a handed-over state says the view replays (no state: live).
inline bool viewReplays(const ViewModeHandle& state)
{
    return state && state->isReplay();
}
