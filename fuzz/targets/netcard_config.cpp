// The adapter file Resources/netcardconfig.json: read, and its names written and read back.

#include "FuzzEntry.h"

#include "devices/net/AdapterConfigFile.h"

#include <cstdlib>

KINO_FUZZ_ENTRY(netcard_config)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("json"));
    const AdapterConfig config = readAdapterConfig(path);
    // A refused file is a normal outcome; the round trip below applies to accepted ones.
    if (!config.valid)
        return 0;
    // From here on a failure aborts, which the fuzzer reports as a crash: names that were read
    // must be writable and come back equal, in content and order.
    if (!writeAdapterConfig(path, config.names))
        std::abort();
    const AdapterConfig again = readAdapterConfig(path);
    if (!again.valid || again.names != config.names)
        std::abort();
    return 0;
}
