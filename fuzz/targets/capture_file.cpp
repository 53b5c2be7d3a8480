// A capture file as `--replay-capture` reads it: the file source hands every frame to the decoder.

#include "FuzzEntry.h"

#include "devices/net/PcapSources.h"
#include "devices/net/w9msghandle.h"

namespace {

// The decoder and its output live as long as the sink, so state from one frame carries over to the
// next within a capture.
class DecodingSink : public FrameSink
{
public:
    void onFrame(const std::uint8_t* data, std::size_t length, double timeMs) override
    {
        decoder.decodeFrame(data, length, 0, timeMs, out);
    }
    w9msghandle decoder;
    w9msghandle::Output out;
};

}  // namespace

KINO_FUZZ_ENTRY(capture_file)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("pcap"));
    PcapFileSource source(path, false);
    QString error;
    if (!source.open(error))
        return 0;
    DecodingSink sink;
    // The pass limit ends the loop even if the source goes on returning zero or more; a negative
    // result ends it sooner.
    for (int pass = 0; pass < 100000; ++pass) {
        if (source.readAvailable(sink, 64) < 0)
            break;
    }
    source.close();
    return 0;
}
