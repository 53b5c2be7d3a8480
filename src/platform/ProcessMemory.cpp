/*
 * Reads the process's resident set figures by scanning /proc/self/status for one key, and asks the
 * allocator to hand back free heap.
 */
#include "platform/ProcessMemory.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace {
uint64_t statusKiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    const size_t keyLen = std::strlen(key);
    uint64_t value = 0;
    while (std::fgets(line, sizeof(line), f)) {
        // The colon must follow at once, so a key that only begins a longer name does not match.
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            unsigned long long kib = 0;
            if (std::sscanf(line + keyLen + 1, "%llu", &kib) == 1)
                value = kib;
            break;
        }
    }
    std::fclose(f);
    // The number is read as KiB: 2048 gives 2097152 bytes.
    return value * 1024u;
}
}  // namespace

uint64_t processWorkingSetBytes()
{
    return statusKiB("VmRSS");
}

uint64_t processPeakWorkingSetBytes()
{
    return statusKiB("VmHWM");
}

bool trimProcessWorkingSet()
{
    return ::malloc_trim(0) != 0;
}
