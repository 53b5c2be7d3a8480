#include "takes/HFileBufferInputStream.h"

#include "takes/TakeBytes.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeReadTexts.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

QString openFailure(const QFile& f)
{
    return TakeReader::tr("无法打开（%1）").arg(f.errorString());
}

QString readFailure(const QFile& f)
{
    return TakeReader::tr("读取失败（%1）").arg(f.errorString());
}

// Opens `path` for reading into `f`, when it is a regular file: a FIFO or a device named as a take
// would block the reader or never end. The open itself does not wait for a writer of a FIFO.
bool openRegularFile(QFile& f, const QString& path, QIODevice::OpenMode mode, QString& why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = TakeReader::tr("无法打开（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = TakeReader::tr("不是普通文件");
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!f.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = openFailure(f);
        return false;
    }
    return true;
}

// Frame `index` (counted in the file) at `timeS` does not lie in the take's span.
QString timeOutsideSpan(uint64_t index, double timeS, double spanS)
{
    return TakeReader::tr("第 %1 帧的时间 %2 s 不在录制的时间范围内（0 s 至 %3 s）")
        .arg(index)
        .arg(timeS, 0, 'g', 6)
        .arg(std::min(spanS, takefile::kMaxFrameTimeS), 0, 'f', 3);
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
    /// Why `next` gave null.
    QString failure() const { return readFailure(m_file); }

private:
    // Small enough to stay in the cache while its frames are decoded (larger blocks read slower).
    static constexpr std::size_t kBlock = std::size_t(256) << 10;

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
// A frame whose time is not after the one before it is skipped (as every reader skips it); a time
// outside the take's span makes the take unreadable.
bool walkFrames(QFile& f, uint64_t offset, uint64_t fileSize, uint32_t& complete, double& lastTime,
                QString& why)
{
    complete = 0;
    lastTime = 0.0;
    bool any = false;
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
                why = TakeReader::tr("文件尾之后有多余的数据");
                return false;
            }
            return true;
        }
        if (length > takefile::kMaxFramePayload || length < takefile::kMinFramePayload) {
            why = TakeReader::tr("第 %1 帧的长度无效（%2 字节）").arg(complete).arg(length);
            return false;
        }
        if (offset + 4 + length > fileSize)
            return true;  // cut mid-frame
        if (!readExactly(f, head + 4, 8))
            return true;
        const double t = takebytes::loadF64(head + 4);
        if (!std::isfinite(t)) {
            why = TakeReader::tr("第 %1 帧的时间戳不是数值").arg(complete);
            return false;
        }
        if (!takefile::frameTimeInSpan(t, takefile::kMaxFrameTimeS)) {
            why = timeOutsideSpan(complete, t, takefile::kMaxFrameTimeS);
            return false;
        }
        if (!any || t > lastTime) {
            lastTime = t;
            any = true;
        }
        ++complete;
        offset += 4 + uint64_t(length);
    }
    return true;
}

// Opens `f` and decodes the header from the file's first bytes; false with `why`.
bool readHeaderOf(QFile& f, TakeFileHeader& header, takefile::HeaderPart& reached, uint64_t& headerBytes,
                  QString& why)
{
    if (!openRegularFile(f, f.fileName(), QIODevice::ReadOnly, why))
        return false;
    const uint64_t fileSize = uint64_t(f.size());
    std::vector<uint8_t> head(std::size_t(std::min<uint64_t>(fileSize, takefile::kFixedHeaderSize + 8)));
    if (!head.empty() && !readExactly(f, head.data(), qint64(head.size()))) {
        why = readFailure(f);
        return false;
    }
    return takefile::decodeHeader(head.data(), head.size(), fileSize, header, reached, headerBytes, why);
}

}  // namespace

bool HFileBufferInputStream::checkHeader(const QString& path, QString* error)
{
    QFile f(path);
    TakeFileHeader header;
    takefile::HeaderPart reached = takefile::HeaderPart::None;
    uint64_t headerBytes = 0;
    QString why;
    bool whole = readHeaderOf(f, header, reached, headerBytes, why);
    if (whole && reached < takefile::HeaderPart::Fixed) {
        whole = false;
        why = TakeReader::tr("文件头不完整");
    }
    if (!whole && error)
        *error = takeFileError(path, why);
    return whole;
}

AnimationDetail HFileBufferInputStream::readAnimationDetail(const QString& path, QString* error,
                                                            bool* recovered)
{
    AnimationDetail detail;
    if (recovered)
        *recovered = false;
    auto failWith = [&](const QString& why) {
        if (error)
            *error = takeFileError(path, why);
        return detail;
    };
    QFile f(path);
    TakeFileHeader header;
    takefile::HeaderPart reached = takefile::HeaderPart::None;
    uint64_t headerBytes = 0;
    QString why;
    if (!readHeaderOf(f, header, reached, headerBytes, why))
        return failWith(why);
    const uint64_t fileSize = uint64_t(f.size());
    detail.marks = header.marks;
    if (reached >= takefile::HeaderPart::SuitInfo)
        detail.suitInfo = header.suitInfo;
    if (reached < takefile::HeaderPart::BoneLengths)
        return failWith(TakeReader::tr("骨骼长度块不完整"));
    detail.boneLengths = header.boneLengths;
    if (reached < takefile::HeaderPart::Fixed)
        return failWith(TakeReader::tr("文件头不完整"));

    // A complete take ends with its trailer.
    if (fileSize >= headerBytes + takefile::kTrailerSize) {
        uint8_t tail[takefile::kTrailerSize];
        uint32_t frames = 0;
        double duration = 0.0;
        if (f.seek(qint64(fileSize - takefile::kTrailerSize)) && readExactly(f, tail, sizeof tail) &&
            takefile::decodeTrailer(tail, frames, duration)) {
            // The first frame's time, read alone, must lie in the span the trailer gives (the
            // whole take is checked when it is opened).
            uint8_t first[12];
            if (frames > 0 && fileSize >= headerBytes + 12 + takefile::kTrailerSize && f.seek(qint64(headerBytes)) &&
                readExactly(f, first, sizeof first) && takebytes::loadU32(first) != 0 &&
                !takefile::frameTimeInSpan(takebytes::loadF64(first + 4), duration))
                return failWith(timeOutsideSpan(0, takebytes::loadF64(first + 4), duration));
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
        *error = takeFileError(path, TakeReader::tr("没有文件尾；恢复了 %1 个完整帧").arg(complete));
    return detail;
}

namespace {

// What the header of a take tells about the rest of the file.
struct HeaderRead
{
    uint64_t headerBytes = 0;  // the header's length
    uint64_t frameHint = 0;    // the trailer's frame count bounded by what the file can hold (else 0)
    bool trailerAtEnd = false;  // the file ends with a trailer
    double spanS = takefile::kMaxFrameTimeS;  // the trailer's duration, else the longest take
};

// Opens a take and reads its header; false with `why` and `fault`.
bool readTakeHeader(QFile& f, TakeFileHeader& header, HeaderRead& read, QString& why, TakeReadFault& fault)
{
    read = HeaderRead();
    uint64_t& headerBytes = read.headerBytes;
    if (!openRegularFile(f, f.fileName(), QIODevice::ReadOnly | QIODevice::Unbuffered, why)) {
        fault.kind = TakeReadFault::Unreadable;
        return false;
    }
    const uint64_t fileSize = uint64_t(f.size());
    auto unreadable = [&] {
        why = readFailure(f);
        fault.kind = TakeReadFault::Unreadable;
        return false;
    };
    auto damaged = [&] {
        if (why.isEmpty())
            why = TakeReader::tr("文件头不完整");
        fault.kind = TakeReadFault::Header;
        return false;
    };
    std::vector<uint8_t> head(std::size_t(std::min<uint64_t>(fileSize, takefile::kFixedHeaderSize + 8)));
    if (!head.empty() && !readExactly(f, head.data(), qint64(head.size())))
        return unreadable();
    takefile::HeaderPart reached = takefile::HeaderPart::None;
    if (!takefile::decodeHeader(head.data(), head.size(), fileSize, header, reached, headerBytes, why))
        return damaged();
    if (reached < takefile::HeaderPart::Fixed)
        return damaged();
    // The state block's size is bounded by the file size (checked by decodeHeader).
    head.resize(std::size_t(headerBytes));
    if (!f.seek(0) || !readExactly(f, head.data(), qint64(headerBytes)))
        return unreadable();
    if (!takefile::decodeHeader(head.data(), head.size(), fileSize, header, reached, headerBytes, why) ||
        reached != takefile::HeaderPart::Complete)
        return damaged();
    // Room for every frame the file can hold, by the trailer's count when it has one (bounded by
    // the smallest frame), so frame lists are not regrown while reading.
    const uint64_t frameRoom = (fileSize - headerBytes) / (4 + uint64_t(takefile::kMinFramePayload));
    if (fileSize >= headerBytes + takefile::kTrailerSize) {
        uint8_t tail[takefile::kTrailerSize];
        uint32_t frames = 0;
        double duration = 0.0;
        if (f.seek(qint64(fileSize - takefile::kTrailerSize)) && readExactly(f, tail, sizeof tail) &&
            takefile::decodeTrailer(tail, frames, duration)) {
            read.frameHint = std::min<uint64_t>(frames, frameRoom);
            read.trailerAtEnd = true;
            read.spanS = std::min(duration, takefile::kMaxFrameTimeS);
        }
    }
    return true;
}

// What a walk over the frames of a take found.
struct FrameWalk
{
    uint64_t frames = 0;     // complete frames in the file (handed out or skipped)
    uint64_t skipped = 0;    // frames skipped: their time was not after the frame before
    uint64_t firstSkipped = 0;  // the first of them (counted in the file)
    bool recovered = false;  // no (valid) trailer: the frames end at the last complete one
    double duration = 0.0;   // the trailer's, or the last complete frame's time when recovered
};

// Reads the frames of an open take from the end of its header in blocks, up to the trailer or the
// last complete frame, checking each and handing it to onFrame(payload, length, offset of the
// payload, layout, why), which returns false with `why` for a frame it finds corrupt. False with
// `why` and `fault` for a take that cannot be read.
// Frame times are checked before anything is sized by them: a time outside the take's span (0 to
// the trailer's duration, or to kMaxFrameTimeS) makes the take unreadable, naming the frame; a
// frame whose time is not after the previous handed-out frame's is skipped and counted. A take
// with more frames skipped than kept is unreadable too.
template <typename OnFrame>
bool walkPayloads(QFile& f, const HeaderRead& head, FrameWalk& walk, QString& why, TakeReadFault& fault,
                  OnFrame&& onFrame)
{
    walk = FrameWalk();
    uint64_t offset = head.headerBytes;
    const uint64_t fileSize = uint64_t(f.size());
    auto fail = [&](TakeReadFault::Kind kind, const QString& text) {
        why = text;
        fault.kind = kind;
        fault.frame = walk.frames;
        return false;
    };
    if (!f.seek(qint64(offset)))
        return fail(TakeReadFault::Unreadable, readFailure(f));
    ChunkReader in(f, offset, fileSize);
    takefile::FrameLayout layout;
    double lastTime = 0.0;
    // A take of which more frames are out of order than in it is not played as if it were whole.
    auto checkSkipped = [&] {
        if (walk.skipped == 0 || walk.skipped < walk.frames - walk.skipped)
            return true;
        why = TakeReader::tr("%1 帧中有 %2 帧的时间不晚于前一帧（从第 %3 帧起）")
                  .arg(walk.frames).arg(walk.skipped).arg(walk.firstSkipped);
        fault.kind = TakeReadFault::Frame;
        fault.frame = walk.firstSkipped;
        return false;
    };
    // The frames end without their trailer: a recording cut short keeps its complete frames, but
    // when the file ends with a trailer, what stands in the way of it is damage.
    auto recovered = [&] {
        if (head.trailerAtEnd)
            return fail(TakeReadFault::Frame,
                        TakeReader::tr("第 %1 帧已损坏：帧在文件尾之前就结束了").arg(walk.frames));
        walk.recovered = true;
        walk.duration = walk.frames == 0 ? 0.0 : takefile::roundToMs(lastTime);
        return checkSkipped();
    };
    for (;;) {
        const uint8_t* lengthBytes = offset + 4 > fileSize ? nullptr : in.next(4);
        if (!lengthBytes)
            return recovered();  // cut before or inside a frame's length
        const uint32_t length = takebytes::loadU32(lengthBytes);
        offset += 4;
        if (length == 0) {
            // End marker: frame count, tag and duration follow, and nothing after them.
            uint8_t rest[takefile::kTrailerSize];
            std::memset(rest, 0, 4);
            const uint8_t* trailer = offset + takefile::kTrailerSize - 4 > fileSize
                                         ? nullptr
                                         : in.next(takefile::kTrailerSize - 4);
            if (!trailer)
                return recovered();  // cut mid-trailer
            std::memcpy(rest + 4, trailer, takefile::kTrailerSize - 4);
            uint32_t frames = 0;
            double duration = 0.0;
            if (!takefile::decodeTrailer(rest, frames, duration))
                return recovered();  // damaged trailer: keep the frames
            if (frames != walk.frames) {
                fault.trailerFrames = frames;
                return fail(TakeReadFault::FrameCount,
                            TakeReader::tr("文件尾记录了 %1 帧，文件中却有 %2 帧").arg(frames).arg(walk.frames));
            }
            if (offset + takefile::kTrailerSize - 4 != fileSize)
                return fail(TakeReadFault::AfterTrailer, TakeReader::tr("文件尾之后有多余的数据"));
            walk.duration = duration;
            return checkSkipped();
        }
        if (length > takefile::kMaxFramePayload || length < takefile::kMinFramePayload)
            return fail(TakeReadFault::Frame,
                        TakeReader::tr("第 %1 帧的长度无效（%2 字节）").arg(walk.frames).arg(length));
        if (offset + length > fileSize)
            return recovered();  // cut mid-frame
        const uint8_t* payload = in.next(length);
        if (!payload)
            return fail(TakeReadFault::Unreadable, in.failure());
        QString corrupt;
        if (!takefile::scanFramePayload(payload, length, layout, corrupt))
            return fail(TakeReadFault::Frame,
                        TakeReader::tr("第 %1 帧已损坏：%2").arg(QString::number(walk.frames), corrupt));
        if (!takefile::frameTimeInSpan(layout.time, head.spanS))
            return fail(TakeReadFault::Frame, timeOutsideSpan(walk.frames, layout.time, head.spanS));
        if (walk.frames > walk.skipped && !(layout.time > lastTime)) {
            if (walk.skipped++ == 0)
                walk.firstSkipped = walk.frames;
            ++walk.frames;
            offset += length;
            continue;
        }
        if (!onFrame(payload, length, offset, layout, corrupt))
            return fail(TakeReadFault::Frame,
                        TakeReader::tr("第 %1 帧已损坏：%2").arg(QString::number(walk.frames), corrupt));
        lastTime = layout.time;
        ++walk.frames;
        offset += length;
    }
}

}  // namespace

bool HFileBufferInputStream::readTake(const QString& path, TakeContents& out, QString* error, uint64_t keepMembers)
{
    out = TakeContents();
    auto failWith = [&](const QString& why) {
        if (error)
            *error = takeFileError(path, why);
        return false;
    };
    QFile f(path);
    HeaderRead head;
    QString why;
    TakeReadFault fault;
    if (!readTakeHeader(f, out.header, head, why, fault))
        return failWith(why);
    out.frames.reserve(std::size_t(head.frameHint));
    // The frames are read in blocks and decoded in place.
    FrameWalk walk;
    const bool ok = walkPayloads(f, head, walk, why, fault,
                                 [&](const uint8_t* payload, uint32_t length, uint64_t, const takefile::FrameLayout&,
                                     QString& corrupt) {
                                     out.frames.emplace_back();
                                     if (takefile::decodeFramePayload(payload, length, out.frames.back(), corrupt,
                                                                      keepMembers))
                                         return true;
                                     out.frames.pop_back();
                                     return false;
                                 });
    if (!ok)
        return failWith(why);
    out.recovered = walk.recovered;
    out.duration = walk.duration;
    out.skippedFrames = walk.skipped;
    out.firstSkippedFrame = walk.firstSkipped;
    if (error)
        error->clear();
    return true;
}

TakeFrameIndex::TakeFrameIndex() = default;

TakeFrameIndex::~TakeFrameIndex() = default;

bool TakeFrameIndex::readBytes(uint64_t offset, uint8_t* into, std::size_t n) const
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    return m_file && m_file->seek(qint64(offset)) && readExactly(*m_file, into, qint64(n));
}

bool TakeFrameIndex::read(std::size_t index, KeyFrameData& into, uint64_t keep) const
{
    if (index >= m_offsets.size())
        return false;
    // Frames are at most kMaxFramePayload bytes; one buffer per thread, reused.
    thread_local std::vector<uint8_t> bytes;
    bytes.resize(m_lengths[index]);
    QString why;
    return readBytes(m_offsets[index], bytes.data(), bytes.size()) &&
           takefile::decodeFramePayload(bytes.data(), bytes.size(), into, why, keep) && into.time == m_times[index];
}

bool TakeFrameIndex::readAll(std::vector<KeyFrameData>& out, uint64_t keep) const
{
    out.clear();
    out.reserve(m_offsets.size());
    // Runs of consecutive frames are read in blocks of about 256 KB (or one larger frame).
    constexpr uint64_t kBlock = uint64_t(256) << 10;
    std::vector<uint8_t> block;
    uint64_t blockStart = 0, blockEnd = 0;
    QString why;
    for (std::size_t i = 0; i < m_offsets.size(); ++i) {
        const uint64_t at = m_offsets[i], end = at + m_lengths[i];
        if (at < blockStart || end > blockEnd) {
            // From this payload to the end of the last frame that fits in the block.
            std::size_t last = i;
            while (last + 1 < m_offsets.size() && m_offsets[last + 1] + m_lengths[last + 1] - at <= kBlock)
                ++last;
            blockStart = at;
            blockEnd = m_offsets[last] + m_lengths[last];
            block.resize(std::size_t(blockEnd - blockStart));
            if (!readBytes(blockStart, block.data(), block.size())) {
                // Cut short since it was opened: the frames still there, one by one.
                for (; i < m_offsets.size(); ++i) {
                    out.emplace_back();
                    if (!read(i, out.back(), keep)) {
                        out.pop_back();
                        return false;
                    }
                }
                return true;
            }
        }
        out.emplace_back();
        if (!takefile::decodeFramePayload(block.data() + (at - blockStart), m_lengths[i], out.back(), why, keep) ||
            out.back().time != m_times[i]) {
            out.pop_back();
            return false;
        }
    }
    return true;
}

bool HFileBufferInputStream::indexTake(const QString& path, TakeFrameIndex& out, QString* error,
                                       TakeFrameVisitor* visitor, TakeReadFault* fault)
{
    out.m_header = TakeFileHeader();
    out.m_duration = 0.0;
    out.m_recovered = false;
    out.m_skipped = out.m_firstSkipped = 0;
    out.m_times.clear();
    out.m_offsets.clear();
    out.m_lengths.clear();
    TakeReadFault found;
    if (fault)
        *fault = found;
    auto failWith = [&](const QString& why) {
        if (error)
            *error = takeFileError(path, why);
        if (fault)
            *fault = found;
        return false;
    };
    out.m_file = std::make_unique<QFile>(path);
    QFile& f = *out.m_file;
    HeaderRead head;
    QString why;
    if (!readTakeHeader(f, out.m_header, head, why, found))
        return failWith(why);
    out.m_times.reserve(std::size_t(head.frameHint));
    out.m_offsets.reserve(std::size_t(head.frameHint));
    out.m_lengths.reserve(std::size_t(head.frameHint));
    if (visitor)
        visitor->takeHeader(out.m_header, std::size_t(head.frameHint));
    // The frames are read in blocks and checked in place; none is decoded.
    FrameWalk walk;
    const bool ok = walkPayloads(f, head, walk, why, found,
                                 [&](const uint8_t* payload, uint32_t length, uint64_t offset,
                                     const takefile::FrameLayout& layout, QString&) {
                                     out.m_times.push_back(layout.time);
                                     out.m_offsets.push_back(offset);
                                     out.m_lengths.push_back(length);
                                     if (visitor)
                                         visitor->takeFrame(payload, layout);
                                     return true;
                                 });
    if (!ok)
        return failWith(why);
    out.m_recovered = walk.recovered;
    out.m_duration = walk.duration;
    out.m_skipped = walk.skipped;
    out.m_firstSkipped = walk.firstSkipped;
    if (error)
        error->clear();
    return true;
}
