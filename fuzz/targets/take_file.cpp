// A take file (.RAW) through the take reader: the take list's summary (duration from the trailer,
// or from the frames of a take cut short) and the whole take for replay.

#include "FuzzEntry.h"

#include "takes/HFileBufferInputStream.h"

KINO_FUZZ_ENTRY(take_file)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("RAW"));
    QString error;
    bool recovered = false;
    (void)HFileBufferInputStream::readAnimationDetail(path, &error, &recovered);
    TakeContents contents;
    (void)HFileBufferInputStream::readTake(path, contents, &error);
    // The replay's reader of the pose members only.
    TakeContents poses;
    (void)HFileBufferInputStream::readTake(path, poses, &error, 0x7);
    return 0;
}
