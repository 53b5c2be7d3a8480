#include "takes/TreFile.h"

#include "takes/TakeBytes.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

using namespace takebytes;

namespace {
constexpr char kTreMagic[8] = {'K', 'I', 'N', 'O', 'T', 'R', 'E', '1'};
constexpr uint32_t kTreVersion = 1;
constexpr int kTreHeaderSize = 32;

QString treError(const QString& path, const QString& why)
{
    return QStringLiteral("Frame-amendment file \"%1\": %2").arg(path, why);
}
}  // namespace

bool TreFile::write(const QString& path, uint64_t takeSize, double takeDuration,
                    const std::vector<SolverStateRecord>& entries, QString* error)
{
    std::vector<uint8_t> b;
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
    Reader r(reinterpret_cast<const uint8_t*>(all.constData()), std::size_t(all.size()));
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
        if (!r.i32(nf) || !r.i32(nb) || nf < 0 || nb < 0 ||
            4 * uint64_t(nf) + uint64_t(nb) + 15 > r.remaining())
            return failWith(QStringLiteral("entry %1 is damaged").arg(i));
        e.floats.resize(std::size_t(nf));
        for (float& v : e.floats)
            r.f32(v);
        e.bools.resize(std::size_t(nb));
        uint8_t byte = 0;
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
    if (r.remaining() != 0)
        return failWith(QStringLiteral("unexpected bytes after the last entry"));
    return true;
}
