/*
 * Stores solver states in a binary file tied to one take by its size and duration. A 32-byte
 * header (magic, version, entry count, take size, duration) is followed by entries of varying
 * length, each led by its float and bool counts. read() loads the whole list; index() only notes
 * where each entry starts, and readEntry() later fetches a single one by such an offset. The
 * readers check sizes before they decode, so a damaged file ends in false. A change to the entry
 * layout has to be made in write(), entryBodySize() and decodeEntryBody() together.
 */
#include "takes/TreFile.h"

#include "takes/TakeBytes.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace takebytes;

namespace {
constexpr char kTreMagic[8] = {'K', 'I', 'N', 'O', 'T', 'R', 'E', '1'};
// Raise this when the layout or the way states are computed changes: files with another number are
// refused, and a caller that can rerun the take then replaces them.
constexpr uint32_t kTreVersion = 2;  // 1: states re-solved without the rest-table measures
constexpr int kTreHeaderSize = 32;

QString treError(const QString& path, const QString& why)
{
    return QStringLiteral("Frame-amendment file \"%1\": %2").arg(path, why);
}
}  // namespace

bool TreFile::write(const QString& path, uint64_t takeSize, double takeDuration,
                    const std::vector<SolverStateRecord>& entries, QString* error)
{
    // The exact file size, so the buffer is allocated once. An entry with 10 floats and 5 bools
    // takes 8 + 40 + 5 + 3 + 12 = 68 bytes.
    std::size_t total = 32;
    for (const SolverStateRecord& e : entries)
        total += 8 + 4 * e.floats.size() + e.bools.size() + 3 + 12;
    std::vector<uint8_t> b;
    b.reserve(total);
    for (char c : kTreMagic)
        putU8(b, uint8_t(c));
    putU32(b, kTreVersion);
    putU32(b, uint32_t(entries.size()));
    putU64(b, takeSize);
    putF64(b, takeDuration);
    for (const SolverStateRecord& e : entries) {
        putI32(b, int32_t(e.floats.size()));
        putI32(b, int32_t(e.bools.size()));
        for (float f : e.floats)
            putF32(b, f);
        for (bool v : e.bools)
            putU8(b, v ? 1 : 0);
        putU8(b, e.derivation.leftSupport ? 1 : 0);
        putU8(b, e.derivation.rightSupport ? 1 : 0);
        putU8(b, e.derivation.useStoredSupport ? 1 : 0);
        for (float f : e.pelvisOffset)
            putF32(b, f);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) != qint64(b.size()) ||
        !f.commit()) {
        if (error)
            *error = treError(path, QStringLiteral("cannot be written (%1)").arg(f.errorString()));
        return false;
    }
    return true;
}

namespace {

// The bytes of an entry with n floats and m bools after its two counts.
uint64_t entryBodySize(int32_t n, int32_t m) { return 4 * uint64_t(n) + uint64_t(m) + 15; }

// Decodes an entry's body (after its counts); the caller checked that it is all there.
void decodeEntryBody(Reader& r, int32_t nf, int32_t nb, SolverStateRecord& e)
{
    // Reads in the order write() puts the fields. The reader's results are not tested, which is
    // sound only because the callers compare the body size first.
    e.floats.resize(std::size_t(nf));
    r.f32Array(e.floats.data(), e.floats.size());
    e.bools.resize(std::size_t(nb));
    uint8_t byte = 0;
    // std::vector<bool> packs its bits and offers no byte array to read into, hence one byte at a
    // time. Any value but 0 counts as true.
    for (std::size_t k = 0; k < e.bools.size(); ++k) {
        r.u8(byte);
        e.bools[k] = byte != 0;
    }
    r.u8(byte);
    e.derivation.leftSupport = byte != 0;
    r.u8(byte);
    e.derivation.rightSupport = byte != 0;
    r.u8(byte);
    e.derivation.useStoredSupport = byte != 0;
    for (float& f : e.pelvisOffset)
        r.f32(f);
}

// Checks the 32-byte header against the take; `count` gets the number of entries.
bool checkHeader(const uint8_t* p, uint64_t takeSize, double takeDuration, uint32_t& count, QString& why)
{
    // `p` must point to at least 32 bytes; the callers see to that. The magic is tested first, so
    // a foreign file is named as such and not as an unsupported version.
    if (std::memcmp(p, kTreMagic, sizeof kTreMagic) != 0) {
        why = QStringLiteral("not a frame-amendment file");
        return false;
    }
    // The 24 bytes left after the magic: 4 for the version, 4 for the count, 8 for the take size
    // and 8 for the duration.
    Reader r(p + sizeof kTreMagic, kTreHeaderSize - sizeof kTreMagic);
    uint32_t version = 0;
    uint64_t size = 0;
    double duration = 0.0;
    r.u32(version);
    r.u32(count);
    r.u64(size);
    r.f64(duration);
    if (version != kTreVersion) {
        why = QStringLiteral("unsupported version %1").arg(version);
        return false;
    }
    // The duration is compared bit for bit, as it was stored unrounded; a recomputed value that
    // differs in its last bit makes the file stale.
    if (size != takeSize || std::memcmp(&duration, &takeDuration, sizeof duration) != 0) {
        why = QStringLiteral("made from another state of the take");
        return false;
    }
    return true;
}

}  // namespace

// Hops from one entry's counts to the next without decoding the bodies. Each offset points at the
// counts, which is where readEntry() expects it.
bool TreFile::index(const QString& path, uint64_t takeSize, double takeDuration, std::vector<uint64_t>& offsets,
                    QString* error)
{
    offsets.clear();
    // Empties the list on each failure, so a caller never sees the offsets of a half-walked file.
    auto failWith = [&](const QString& why) {
        offsets.clear();
        if (error)
            *error = treError(path, why);
        return false;
    };
    // Unbuffered because the block below is the buffer; Qt's own would only copy the bytes once
    // more.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failWith(QStringLiteral("cannot be opened (%1)").arg(f.errorString()));
    const uint64_t fileSize = uint64_t(f.size());
    if (fileSize < uint64_t(kTreHeaderSize))
        return failWith(QStringLiteral("not a frame-amendment file"));
    // The counts of every entry are read from blocks of the file read in turn: one read call per
    // entry would cost a system call each (tens of thousands for a long take), and first touches
    // of a map of the file cost more than reading it.
    constexpr uint64_t kBlock = uint64_t(256) << 10;
    std::vector<uint8_t> block;
    uint64_t blockStart = 0;
    // Returns a pointer into the current block and loads a new block starting at `at` if the range
    // is not wholly inside: 8 bytes at 262140 cross the end of a first block of 262144, so the
    // next one starts at 262140. The range must lie within the file, or the size subtraction goes
    // wrong. The pointer holds only until the next call.
    auto bytesAt = [&](uint64_t at, std::size_t n) -> const uint8_t* {
        if (at < blockStart || at + n > blockStart + block.size()) {
            block.resize(std::size_t(std::min(std::max<uint64_t>(kBlock, n), fileSize - at)));
            blockStart = at;
            if (!f.seek(qint64(at)) || f.read(reinterpret_cast<char*>(block.data()), qint64(block.size())) !=
                                            qint64(block.size())) {
                // An empty block matches no range, so a later call reads again instead of using
                // partly filled bytes.
                block.clear();
                return nullptr;
            }
        }
        return block.data() + (at - blockStart);
    };
    const uint8_t* head = bytesAt(0, kTreHeaderSize);
    if (!head)
        return failWith(QStringLiteral("cannot be read (%1)").arg(f.errorString()));
    uint32_t count = 0;
    QString why;
    if (!checkHeader(head, takeSize, takeDuration, count, why))
        return failWith(why);
    // 23 bytes is the smallest entry: 8 for the counts and 15 for the support flags and pelvis
    // offset. In a file of 78 bytes, 46 follow the header, so a count above 2 is refused before
    // memory is reserved for it.
    if (uint64_t(count) * 23 > fileSize - kTreHeaderSize)
        return failWith(QStringLiteral("entry count %1 runs past the end of the file").arg(count));
    offsets.reserve(count);
    uint64_t at = kTreHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // The end of the file is tested first, because bytesAt() relies on a range that exists.
        const uint8_t* counts = at + 8 > fileSize ? nullptr : bytesAt(at, 8);
        if (!counts)
            return failWith(QStringLiteral("entry %1 is damaged").arg(i));
        const int32_t nf = loadI32(counts), nb = loadI32(counts + 4);
        // Negative counts are ruled out before the size is computed, since as unsigned values they
        // would be enormous. In 64 bits the largest counts give about 10.7 billion, which cannot
        // wrap.
        if (nf < 0 || nb < 0 || at + 8 + entryBodySize(nf, nb) > fileSize)
            return failWith(QStringLiteral("entry %1 is damaged").arg(i));
        offsets.push_back(at);
        // With 10 floats and 5 bools the step is 8 + 60 = 68, so a first entry at 32 puts the
        // second at 100.
        at += 8 + entryBodySize(nf, nb);
    }
    // The walk must end exactly at the file's end; leftover bytes mean that the count and the
    // contents disagree.
    if (at != fileSize)
        return failWith(QStringLiteral("unexpected bytes after the last entry"));
    return true;
}

// Opens the file anew for each call and keeps nothing between calls. `entry` is changed only once
// the whole body has been read, so it stays as it was on false.
bool TreFile::readEntry(const QString& path, uint64_t takeSize, double takeDuration, uint64_t offset,
                        SolverStateRecord& entry)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const uint64_t fileSize = uint64_t(f.size());
    // The file may have been rebuilt for another state of the take since it was indexed.
    uint8_t head[kTreHeaderSize];
    uint32_t count = 0;
    QString why;
    if (f.read(reinterpret_cast<char*>(head), kTreHeaderSize) != kTreHeaderSize ||
        !checkHeader(head, takeSize, takeDuration, count, why) || offset < uint64_t(kTreHeaderSize))
        return false;
    uint8_t counts[8];
    if (offset + 8 > fileSize || !f.seek(qint64(offset)) || f.read(reinterpret_cast<char*>(counts), 8) != 8)
        return false;
    const int32_t nf = loadI32(counts), nb = loadI32(counts + 4);
    if (nf < 0 || nb < 0 || offset + 8 + entryBodySize(nf, nb) > fileSize)
        return false;
    // Allocated only after the size was held against the file, so damaged counts cannot ask for
    // gigabytes.
    std::vector<uint8_t> body(std::size_t(entryBodySize(nf, nb)));
    // No seek is needed: reading the 8 count bytes left the position at the start of the body.
    if (f.read(reinterpret_cast<char*>(body.data()), qint64(body.size())) != qint64(body.size()))
        return false;
    Reader r(body.data(), body.size());
    decodeEntryBody(r, nf, nb, entry);
    return true;
}

bool TreFile::read(const QString& path, uint64_t takeSize, double takeDuration,
                   std::vector<SolverStateRecord>& entries, QString* error)
{
    entries.clear();
    auto failWith = [&](const QString& why) {
        entries.clear();
        if (error)
            *error = treError(path, why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot be opened (%1)").arg(f.errorString()));
    const QByteArray all = f.readAll();
    // The reader walks over the bytes of `all`, which therefore has to stay alive and unchanged
    // until the last entry is decoded.
    Reader r(reinterpret_cast<const uint8_t*>(all.constData()), std::size_t(all.size()));
    // The length is tested first, so the magic is never compared beyond the end of a short file.
    if (all.size() < kTreHeaderSize || std::memcmp(all.constData(), kTreMagic, sizeof kTreMagic) != 0)
        return failWith(QStringLiteral("not a frame-amendment file"));
    r.skip(sizeof kTreMagic);
    uint32_t version = 0, count = 0;
    uint64_t size = 0;
    double duration = 0.0;
    r.u32(version);
    r.u32(count);
    r.u64(size);
    r.f64(duration);
    if (version != kTreVersion)
        return failWith(QStringLiteral("unsupported version %1").arg(version));
    if (size != takeSize || std::memcmp(&duration, &takeDuration, sizeof duration) != 0)
        return failWith(QStringLiteral("made from another state of the take"));
    // Each entry takes at least 23 bytes; a count beyond that cannot be true.
    if (uint64_t(count) * 23 > r.remaining())
        return failWith(QStringLiteral("entry count %1 runs past the end of the file").arg(count));
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        SolverStateRecord& e = entries[i];
        int32_t nf = 0, nb = 0;
        // Both counts are consumed before the comparison, so what remains is the body and whatever
        // follows it. The 15 matches entryBodySize().
        if (!r.i32(nf) || !r.i32(nb) || nf < 0 || nb < 0 ||
            4 * uint64_t(nf) + uint64_t(nb) + 15 > r.remaining())
            return failWith(QStringLiteral("entry %1 is damaged").arg(i));
        decodeEntryBody(r, nf, nb, e);
    }
    // The entries must use up the file; if they do not, even those already decoded are dropped.
    if (r.remaining() != 0)
        return failWith(QStringLiteral("unexpected bytes after the last entry"));
    return true;
}
