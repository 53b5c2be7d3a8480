/*
 * Packs a version into one integer, takes it apart again for comparison and text, and builds the
 * program's title from the version numbers fixed at build time.
 */
#include "core/SoftwareVersion.h"

namespace {
// The project's version (CMakeLists.txt), the one the package carries.
constexpr uint32_t kMajor = KINO_VERSION_MAJOR;
constexpr uint32_t kMinor = KINO_VERSION_MINOR;
constexpr uint32_t kPatch = KINO_VERSION_PATCH;

uint32_t part(uint32_t version, int shift) { return (version >> shift) & 0xFFu; }
}  // namespace

uint32_t makeVersion(uint32_t major, uint32_t minor, uint32_t patch)
{
    // Version 2.1.3 becomes 0x02010300.
    return ((major & 0xFFu) << 24) | ((minor & 0xFFu) << 16) | ((patch & 0xFFu) << 8);
}

int compareVersion(uint32_t a, uint32_t b)
{
    // Most significant part first, so the first difference decides: 2.1.0 against 2.0.9 ends at
    // shift 16 with 1, and the patch is not looked at.
    for (int shift : {24, 16, 8}) {
        const uint32_t pa = part(a, shift);
        const uint32_t pb = part(b, shift);
        if (pa != pb)
            return pa > pb ? 1 : -1;
    }
    return 0;
}

std::string versionToString(uint32_t version)
{
    return std::to_string(part(version, 24)) + "." + std::to_string(part(version, 16)) + "." +
           std::to_string(part(version, 8));
}

uint32_t getSoftwareVersion() { return makeVersion(kMajor, kMinor, kPatch); }

std::string getVersionText()
{
    // Uses the constants as they are, without the cut to eight bits that packing makes.
    return std::to_string(kMajor) + "." + std::to_string(kMinor) + "." + std::to_string(kPatch);
}

std::string getSoftwareTitle() { return "Kinovara " + getVersionText(); }

std::string r5SuitProductName() { return "VORANTE R5 Motion Capture Suit"; }
std::string tavSuitProductName() { return "VORANTE TAV Motion Capture Suit"; }
