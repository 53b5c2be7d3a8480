#include "takes/HFileBufferInputStream.h"

#include "takes/TakeBytes.h"
#include "takes/TakeFileFormat.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QString fileError(const QString& path, const QString& why)
{
    return QStringLiteral("Take file \"%1\": %2").arg(path, why);
}

bool readExactly(QFile& f, uint8_t* into, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = f.read(reinterpret_cast<char*>(into) + got, n - got);
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}

// Sequential reader over the frames of an open take: fills a reused block with large reads (never
// past `end`, the size the file had when opened) and hands out byte ranges that stay valid until
// the next call.
class ChunkReader
{
public:
    ChunkReader(QFile& f, uint64_t at, uint64_t end) : m_file(f), m_left(end > at ? end - at : 0) {}

    /// The next n bytes, or null when the file ends first or a read fails.
    const uint8_t* next(std::size_t n)
    {
        if (m_end - m_pos < n && !fill(n))
            return nullptr;
        const uint8_t* p = m_buffer.data() + m_pos;
        m_pos += n;
        return p;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(4) << 20;

    bool fill(std::size_t n)
    {
        const std::size_t have = m_end - m_pos;
        if (n - have > m_left)
            return false;
        if (m_pos > 0 && have > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, have);
        m_pos = 0;
        m_end = have;
        const std::size_t want = std::max(n, std::size_t(std::min<uint64_t>(kBlock, have + m_left)));
        if (m_buffer.size() < want)
            m_buffer.resize(want);
        const std::size_t get = std::size_t(std::min<uint64_t>(m_left, m_buffer.size() - have));
        if (!readExactly(m_file, m_buffer.data() + have, qint64(get)))
            return false;
        m_end += get;
        m_left -= get;
        return true;
    }

    QFile& m_file;
    uint64_t m_left;  // bytes of the file not yet read
    std::vector<uint8_t> m_buffer;
    std::size_t m_pos = 0, m_end = 0;
};

// Walks the frames of an open take from `offset` reading only each frame's length and time.
// Stops at the end marker, at the end of the file or at a frame cut short; returns false on a
// frame whose length is impossible.
bool walkFrames(QFile& f, uint64_t offset, uint64_t fileSize, uint32_t& complete, double& lastTime,
                QString& why)
{
    complete = 0;
    lastTime = 0.0;
    uint8_t head[12];
    while (offset + 4 <= fileSize) {
        if (!f.seek(qint64(offset)) || !readExactly(f, head, 4))
            return true;
        const uint32_t length = takebytes::loadU32(head);
        if (length == 0) {
            // End marker. A valid trailer must end the file; anything else after the marker
            // (a cut or zero-filled tail) ends the frames.
            uint8_t tail[takefile::kTrailerSize] = {};
            uint32_t frames = 0;
            double duration = 0.0;
            if (offset + takefile::kTrailerSize <= fileSize &&
                readExactly(f, tail + 4, takefile::kTrailerSize - 4) &&
                takefile::decodeTrailer(tail, frames, duration) &&
                offset + takefile::kTrailerSize != fileSize) {
                why = QStringLiteral("unexpected bytes after the trailer");
                return false;
            }
            return true;
        }
        if (length > takefile::kMaxFramePayload || length < takefile::kMinFramePayload) {
            why = QStringLiteral("frame %1 has an impossible length (%2 bytes)").arg(complete).arg(length);
            return false;
        }
        if (offset + 4 + length > fileSize)
            return true;  // cut mid-frame
        if (!readExactly(f, head + 4, 8))
            return true;
        const double t = takebytes::loadF64(head + 4);
        if (!std::isfinite(t)) {
            why = QStringLiteral("frame %1 has a time stamp that is not a number").arg(complete);
            return false;
        }
        lastTime = t;
        ++complete;
        offset += 4 + uint64_t(length);
    }
    return true;
}

}  // namespace

AnimationDetail HFileBufferInputStream::readAnimationDetail(const QString& path, QString* error,
                                                            bool* recovered)
{
    AnimationDetail detail;
    if (recovered)
        *recovered = false;
    auto failWith = [&](const QString& why) {
        if (error)
            *error = fileError(path, why);
        return detail;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot be opened (%1)").arg(f.errorString()));
    const uint64_t fileSize = uint64_t(f.size());
    std::vector<uint8_t> head(std::size_t(std::min<uint64_t>(fileSize, takefile::kFixedHeaderSize + 8)));
    if (!head.empty() && !readExactly(f, head.data(), qint64(head.size())))
        return failWith(QStringLiteral("read failed (%1)").arg(f.errorString()));

    TakeFileHeader header;
    takefile::HeaderPart reached = takefile::HeaderPart::None;
    uint64_t headerBytes = 0;
    QString why;
    if (!takefile::decodeHeader(head.data(), head.size(), fileSize, header, reached, headerBytes, why))
        return failWith(why);
    if (reached >= takefile::HeaderPart::SuitInfo)
        detail.suitInfo = header.suitInfo;
    if (reached < takefile::HeaderPart::BoneLengths)
        return failWith(QStringLiteral("the bone-length block is incomplete"));
    detail.boneLengths = header.boneLengths;
    if (reached < takefile::HeaderPart::Fixed)
        return failWith(QStringLiteral("the take header is incomplete"));

    // A complete take ends with its trailer.
    if (fileSize >= headerBytes + takefile::kTrailerSize) {
        uint8_t tail[takefile::kTrailerSize];
        uint32_t frames = 0;
        double duration = 0.0;
        if (f.seek(qint64(fileSize - takefile::kTrailerSize)) && readExactly(f, tail, sizeof tail) &&
            takefile::decodeTrailer(tail, frames, duration)) {
            detail.duration = duration;
            detail.frameCount = frames;
            if (error)
                error->clear();
            return detail;
        }
    }
    // No trailer: the recording was cut short. Its duration is the last complete frame's time.
    uint32_t complete = 0;
    double lastTime = 0.0;
    if (!walkFrames(f, headerBytes, fileSize, complete, lastTime, why))
        return failWith(why);
    detail.duration = takefile::roundToMs(lastTime);
    detail.frameCount = complete;
    if (recovered)
        *recovered = true;
    if (error)
        *error = fileError(path, QStringLiteral("no trailer; recovered %1 complete frames").arg(complete));
    return detail;
}

bool HFileBufferInputStream::readTake(const QString& path, TakeContents& out, QString* error, uint64_t keepMembers)
{
    out = TakeContents();
    auto failWith = [&](const QString& why) {
        if (error)
            *error = fileError(path, why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failWith(QStringLiteral("cannot be opened (%1)").arg(f.errorString()));
    const uint64_t fileSize = uint64_t(f.size());

    std::vector<uint8_t> head(std::size_t(std::min<uint64_t>(fileSize, takefile::kFixedHeaderSize + 8)));
    if (!head.empty() && !readExactly(f, head.data(), qint64(head.size())))
        return failWith(QStringLiteral("read failed (%1)").arg(f.errorString()));
    takefile::HeaderPart reached = takefile::HeaderPart::None;
    uint64_t headerBytes = 0;
    QString why;
    if (!takefile::decodeHeader(head.data(), head.size(), fileSize, out.header, reached, headerBytes, why))
        return failWith(why);
    if (reached < takefile::HeaderPart::Fixed)
        return failWith(QStringLiteral("the take header is incomplete"));
    // The state block's size is bounded by the file size (checked by decodeHeader).
    head.resize(std::size_t(headerBytes));
    if (!f.seek(0) || !readExactly(f, head.data(), qint64(headerBytes)))
        return failWith(QStringLiteral("read failed (%1)").arg(f.errorString()));
    if (!takefile::decodeHeader(head.data(), head.size(), fileSize, out.header, reached, headerBytes, why) ||
        reached != takefile::HeaderPart::Complete)
        return failWith(why.isEmpty() ? QStringLiteral("the take header is incomplete") : why);

    // Room for every frame the file can hold, by the trailer's count when it has one (bounded by
    // the smallest frame), so the frame list is not regrown while reading.
    const uint64_t frameRoom = (fileSize - headerBytes) / (4 + uint64_t(takefile::kMinFramePayload));
    if (fileSize >= headerBytes + takefile::kTrailerSize) {
        uint8_t tail[takefile::kTrailerSize];
        uint32_t frames = 0;
        double duration = 0.0;
        if (f.seek(qint64(fileSize - takefile::kTrailerSize)) && readExactly(f, tail, sizeof tail) &&
            takefile::decodeTrailer(tail, frames, duration))
            out.frames.reserve(std::size_t(std::min<uint64_t>(frames, frameRoom)));
    }
    if (!f.seek(qint64(headerBytes)))
        return failWith(QStringLiteral("read failed (%1)").arg(f.errorString()));

    // The frames are read in large blocks and decoded in place.
    ChunkReader in(f, headerBytes, fileSize);
    uint64_t offset = headerBytes;
    for (;;) {
        const uint8_t* lengthBytes = offset + 4 > fileSize ? nullptr : in.next(4);
        if (!lengthBytes) {
            out.recovered = true;  // cut before or inside a frame's length
            break;
        }
        const uint32_t length = takebytes::loadU32(lengthBytes);
        offset += 4;
        if (length == 0) {
            // End marker: frame count, tag and duration follow, and nothing after them.
            uint8_t rest[takefile::kTrailerSize];
            std::memset(rest, 0, 4);
            const uint8_t* trailer = offset + takefile::kTrailerSize - 4 > fileSize
                                         ? nullptr
                                         : in.next(takefile::kTrailerSize - 4);
            if (!trailer) {
                out.recovered = true;  // cut mid-trailer
                break;
            }
            std::memcpy(rest + 4, trailer, takefile::kTrailerSize - 4);
            uint32_t frames = 0;
            double duration = 0.0;
            if (!takefile::decodeTrailer(rest, frames, duration)) {
                out.recovered = true;  // damaged trailer: keep the frames
                break;
            }
            if (frames != out.frames.size())
                return failWith(QStringLiteral("the trailer counts %1 frames, the file holds %2")
                                    .arg(frames).arg(out.frames.size()));
            if (offset + takefile::kTrailerSize - 4 != fileSize)
                return failWith(QStringLiteral("unexpected bytes after the trailer"));
            out.duration = duration;
            break;
        }
        if (length > takefile::kMaxFramePayload || length < takefile::kMinFramePayload)
            return failWith(QStringLiteral("frame %1 has an impossible length (%2 bytes)")
                                .arg(out.frames.size()).arg(length));
        if (offset + length > fileSize) {
            out.recovered = true;  // cut mid-frame
            break;
        }
        const uint8_t* payload = in.next(length);
        if (!payload)
            return failWith(QStringLiteral("read failed (%1)").arg(f.errorString()));
        out.frames.emplace_back();
        if (!takefile::decodeFramePayload(payload, length, out.frames.back(), why, keepMembers)) {
            out.frames.pop_back();
            return failWith(QStringLiteral("frame %1 is corrupt: %2").arg(out.frames.size()).arg(why));
        }
        offset += length;
    }
    if (out.recovered)
        out.duration = out.frames.empty() ? 0.0 : takefile::roundToMs(out.frames.back().time);
    if (error)
        error->clear();
    return true;
}
