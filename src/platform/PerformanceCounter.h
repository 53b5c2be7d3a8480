#pragma once

#include <cstdint>

// High-resolution monotonic counter (steady clock). Thread-safe.
// Ticks are nanoseconds since an unspecified origin (typically system start).
int64_t perfCounterTicks();
// Ticks per second (1e9).
double perfCounterFrequency();
// The counter in milliseconds.
double perfCounterMs();
