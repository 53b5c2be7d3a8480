#pragma once

// The high-resolution clock every timing measurement uses. The first call in the process returns
// 0 and fixes the counter frequency; later calls return the counter's time since its origin
// (typically system start), so only differences between later calls are elapsed times.
// Thread-safe.
double qpcSeconds();
double qpcMilliseconds();
double qpcMicroseconds();
