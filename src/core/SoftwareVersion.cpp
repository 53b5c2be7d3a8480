#include "core/SoftwareVersion.h"

#include <QCoreApplication>

namespace {
constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 0;
constexpr uint32_t kPatch = 0;

uint32_t part(uint32_t version, int shift) { return (version >> shift) & 0xFFu; }
}  // namespace

uint32_t makeVersion(uint32_t major, uint32_t minor, uint32_t patch)
{
    return ((major & 0xFFu) << 24) | ((minor & 0xFFu) << 16) | ((patch & 0xFFu) << 8);
}

int compareVersion(uint32_t a, uint32_t b)
{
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
    return std::to_string(kMajor) + "." + std::to_string(kMinor) + "." + std::to_string(kPatch);
}

std::string getSoftwareTitle() { return "Daktilune " + getVersionText(); }

QString buildDateText()
{
    return QString::number(2022) + QCoreApplication::translate("QObject", "年") + QString::number(8) +
           QCoreApplication::translate("QObject", "月") + QString::number(11) +
           QCoreApplication::translate("QObject", "日");
}

std::string r5SuitProductName() { return "VORANTE R5 Motion Capture Suit"; }
std::string tavSuitProductName() { return "VORANTE TAV Motion Capture Suit"; }
