// The per-suit settings file Resources/w9suitmgr.json: parsed, and what loaded written and read
// back (it must read back as written).

#include "FuzzEntry.h"

#include "devices/net/SuitSettingsFile.h"

#include <cstdlib>

KINO_FUZZ_ENTRY(suit_settings)(const std::uint8_t* data, std::size_t size)
{
    const suitsettings::ParseResult parsed =
        suitsettings::parse(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!parsed.usable)
        return 0;
    const QByteArray written = suitsettings::serialize(parsed.records);
    const suitsettings::ParseResult again = suitsettings::parse(written);
    if (!again.usable || again.records.size() != parsed.records.size())
        std::abort();
    if (suitsettings::serialize(again.records) != written)
        std::abort();
    return 0;
}
