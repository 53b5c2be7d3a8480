#pragma once
// The process-wide marker flash flag: the network decoder sets it for a record whose frame
// number is a multiple of 100 and clears it for every other record; the actor's centre-of-mass
// marker turns red for one frame when it reads it set, and clears it.
// Written by the capture thread, read and cleared by the GUI thread; atomic.

#include <atomic>

inline std::atomic<bool>& markerFlashFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
