#pragma once

#include <cstdint>

// Memory of the own process, from /proc/self/status. 0 when it cannot be read. Thread-safe.
uint64_t processWorkingSetBytes();      // resident set (VmRSS)
uint64_t processPeakWorkingSetBytes();  // peak resident set (VmHWM)
// Returns freed heap memory to the system (malloc_trim); true when memory was released.
bool trimProcessWorkingSet();
