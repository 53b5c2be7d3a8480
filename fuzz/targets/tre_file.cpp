// The frame-amendment file beside a take: read whole, indexed, and entry by entry. The take it
// names (size and duration at offsets 16 and 24) is the take it is checked against, so the checks
// past the identity are reached.

#include "FuzzEntry.h"

#include "takes/TreFile.h"

#include <cstring>

KINO_FUZZ_ENTRY(tre_file)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    uint64_t takeSize = 0;
    double takeDuration = 0.0;
    if (size >= 32) {
        std::memcpy(&takeSize, data + 16, 8);
        std::memcpy(&takeDuration, data + 24, 8);
    }
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("TRE"));
    std::vector<SolverStateRecord> entries;
    QString error;
    (void)TreFile::read(path, takeSize, takeDuration, entries, &error);
    std::vector<uint64_t> offsets;
    if (TreFile::index(path, takeSize, takeDuration, offsets, &error)) {
        SolverStateRecord entry;
        for (std::size_t k = 0; k < offsets.size() && k < 64; ++k)
            (void)TreFile::readEntry(path, takeSize, takeDuration, offsets[k], entry);
        (void)TreFile::readEntry(path, takeSize, takeDuration, uint64_t(size) + 1, entry);
    }
    return 0;
}
