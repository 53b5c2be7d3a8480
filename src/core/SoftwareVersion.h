#pragma once
// The program's own version, version arithmetic and the product texts shown in titles and stored
// in take headers.
//
// Packed version: 32-bit unsigned, major in bits 24-31, minor in 16-23, patch in 8-15; the low
// byte is zero and never takes part in a comparison. Stateless; any thread.

#include <QString>

#include <cstdint>
#include <string>

/// Packs major.minor.patch. Each part keeps its own byte: a part outside 0..255 is cut to its low
/// eight bits rather than spilling into the neighbouring part.
uint32_t makeVersion(uint32_t major, uint32_t minor, uint32_t patch);
/// 1 when a is newer than b, -1 when older, 0 when major, minor and patch are equal.
int compareVersion(uint32_t a, uint32_t b);
/// "major.minor.patch" in decimal ("2.1.3").
std::string versionToString(uint32_t version);
/// The program's own version: the project's (CMakeLists.txt), 2.0.0.
uint32_t getSoftwareVersion();
/// "2.0.0".
std::string getVersionText();
/// "Kinovara 2.0.0": the window title, what --version prints and the title stored in every take.
std::string getSoftwareTitle();
std::string r5SuitProductName();
std::string tavSuitProductName();
