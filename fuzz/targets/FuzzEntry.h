#pragma once
// One fuzz target per outside input. Each target file defines its entry with
//   KINO_FUZZ_ENTRY(name)(const std::uint8_t* data, std::size_t size) { ...; return 0; }
// In the fuzz build (KINO_FUZZ) that is libFuzzer's LLVMFuzzerTestOneInput; in the corpus replay
// test (KINO_FUZZ_REPLAY) every entry registers under its name, so one program replays them all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace kinofuzz {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target
{
    const char* name;
    Entry entry;
};

// Every registered target (replay build only).
std::vector<Target>& targets();
bool registerTarget(const char* name, Entry entry);

// A scratch file for readers that take a path: the bytes are written to a file of this process's
// own scratch folder (one per suffix) and its path returned.
QString writeScratchFile(const std::uint8_t* data, std::size_t size, const QString& suffix);

// Makes sure a QCoreApplication exists (readers that use Qt's file and settings classes).
void ensureApplication();

}  // namespace kinofuzz

#ifdef KINO_FUZZ_REPLAY
#define KINO_FUZZ_ENTRY(name)                                                                        \
    static int kinoFuzz_##name(const std::uint8_t*, std::size_t);                                    \
    static const bool kinoFuzzRegistered_##name = kinofuzz::registerTarget(#name, &kinoFuzz_##name); \
    static int kinoFuzz_##name
#else
#define KINO_FUZZ_ENTRY(name) extern "C" int LLVMFuzzerTestOneInput
#endif
