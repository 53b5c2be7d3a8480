// The numbers of a take that size what is made of it: the frame times, the frame lengths and the
// counts (the trailer's frame count and duration, the outage count, the solver state's counts and a
// member count). The input is not a take file but those numbers, put into a take that is whole
// otherwise, so that the fuzzer spends its time on them rather than on the magic and the layout.
//
// Input, little-endian, missing bytes read as 0:
//   u8  frames n (0..63)          u8 switches: bit 0 no trailer, bit 1 trailer count as given,
//                                 bit 2 frame lengths as given, bit 3 cut the last 7 bytes
//   u32 trailer frame count       f64 trailer duration         u32 outage count
//   i32 solver floats (0..255 used as given when bit 4 is set)  i32 solver bools (likewise)
//   u32 member count of frame 0 (member 3)
//   n x (f64 time, u32 payload length)
//
// Besides running the readers, the target checks what they promise: a take that reads has at
// most kMaxFrameTimeS of frames, rising, and the time line's scale of it stays small.

#include "FuzzEntry.h"

#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeBytes.h"
#include "takes/TakeFileFormat.h"
#include "widgets/TimelineMath.h"

#include <cstdlib>
#include <cstring>

namespace {

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    template <typename T>
    T take()
    {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && m_pos < m_size; ++i)
            bytes[i] = m_data[m_pos++];
        T v;
        std::memcpy(&v, bytes, sizeof v);  // little-endian host (the fuzz build's)
        return v;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

KINO_FUZZ_ENTRY(take_times)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    Input in(data, size);
    const unsigned frames = in.take<std::uint8_t>() % 64;
    const unsigned switches = in.take<std::uint8_t>();
    const std::uint32_t trailerCount = in.take<std::uint32_t>();
    const double trailerDuration = in.take<double>();
    const std::uint32_t outageCount = in.take<std::uint32_t>();
    const std::int32_t floats = in.take<std::int32_t>();
    const std::int32_t bools = in.take<std::int32_t>();
    const std::uint32_t memberCount = in.take<std::uint32_t>();

    TakeFileHeader header;
    header.boneLengths.assign(kBoneLengthCount, 0.1f);
    std::vector<std::uint8_t> bytes;
    takefile::encodeHeader(header, bytes);
    takebytes::storeU32(bytes.data() + takefile::kPrefixFlagsOffset, takefile::kFlagOutageTable);
    takebytes::storeU32(bytes.data() + takefile::kPrefixOutageCountOffset, outageCount);
    if (switches & 16) {
        takebytes::storeU32(bytes.data() + takefile::kFixedHeaderSize, std::uint32_t(floats));
        takebytes::storeU32(bytes.data() + takefile::kFixedHeaderSize + 4, std::uint32_t(bools));
        // As many state bytes as the counts ask for, up to a few hundred.
        const std::int64_t want = 4 * std::int64_t(floats & 0xff) + std::int64_t(bools & 0xff);
        bytes.resize(bytes.size() + std::size_t(want), 0);
    }
    for (unsigned i = 0; i < frames; ++i) {
        const double time = in.take<double>();
        const std::uint32_t length = in.take<std::uint32_t>();
        const std::size_t at = bytes.size();
        bytes.resize(at + 4 + takefile::kMinFramePayload, 0);
        takebytes::storeU32(bytes.data() + at, (switches & 4) ? length : takefile::kMinFramePayload);
        takebytes::storeF64(bytes.data() + at + 4, time);
        if (i == 0)
            takebytes::storeU32(bytes.data() + at + 12 + 4 * 3, memberCount);
    }
    if (!(switches & 1))
        takefile::encodeTrailer((switches & 2) ? trailerCount : frames, trailerDuration, bytes);
    if ((switches & 8) && bytes.size() > 7)
        bytes.resize(bytes.size() - 7);
    const QString path = kinofuzz::writeScratchFile(bytes.data(), bytes.size(), QStringLiteral("RAW"));

    QString error;
    bool recovered = false;
    const AnimationDetail detail = HFileBufferInputStream::readAnimationDetail(path, &error, &recovered);
    if (recovered)
        check(detail.duration >= 0.0 && detail.duration <= takefile::kMaxFrameTimeS + 0.001);

    TakeContents contents;
    if (HFileBufferInputStream::readTake(path, contents, &error)) {
        check(contents.frames.size() + contents.skippedFrames <= frames);
        for (std::size_t i = 0; i < contents.frames.size(); ++i) {
            check(contents.frames[i].time >= 0.0 && contents.frames[i].time <= takefile::kMaxFrameTimeS + 0.001);
            check(i == 0 || contents.frames[i].time > contents.frames[i - 1].time);
        }
    }
    TakeFrameIndex index;
    if (HFileBufferInputStream::indexTake(path, index, &error))
        check(index.size() == contents.frames.size());

    // What the replay, the time line and the exporter are sized by.
    TakeExportSource source;
    AnimationReplay::LoadFailure failure;
    double duration = 0.0;
    if (AnimationReplay::prepareExport(path, source, duration, failure)) {
        check(duration >= 0.0 && duration <= takefile::kMaxFrameTimeS + 0.001);
        check(timeline::scaleTicks(0.0f, float(duration * 100.0), 1000).size() <= 400);
    }
    return 0;
}
