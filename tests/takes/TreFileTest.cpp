/*
 * Exercises the file that stores solver states for a take, both read whole and read entry by entry
 * through an index of offsets. Each test writes the same three sample entries under a pair of key
 * values, then reads them back with the right key, a wrong key or damaged bytes. A refusal has to
 * leave the output list empty, and the index has to agree with the whole read on which files are
 * acceptable.
 */
#include "TakeFileTestSupport.h"
#include "takes/TreFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

// The entries differ in list lengths and flags, and the middle one has no floats or bools at all,
// so a reader that loses its place between entries or mishandles an empty list gives a different
// result.
std::vector<SolverStateRecord> sampleEntries()
{
    std::vector<SolverStateRecord> e(3);
    e[0].floats = {1.0f, 2.0f};
    e[0].bools = {true};
    e[1].derivation.leftSupport = true;
    e[2].floats = {-0.5f};
    e[2].bools = {false, true};
    e[2].derivation.useStoredSupport = true;
    e[2].pelvisOffset = {0.5f, -1.0f, 2.0f};
    return e;
}

// Floats are compared exactly, since storing them must not change a bit of their value. A field
// added to the record goes unchecked until it is compared here as well.
bool sameEntries(const std::vector<SolverStateRecord>& a, const std::vector<SolverStateRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].floats != b[i].floats || a[i].bools != b[i].bools ||
            a[i].derivation.leftSupport != b[i].derivation.leftSupport ||
            a[i].derivation.rightSupport != b[i].derivation.rightSupport ||
            a[i].derivation.useStoredSupport != b[i].derivation.useStoredSupport ||
            a[i].pelvisOffset != b[i].pelvisOffset)
            return false;
    return true;
}

}  // namespace

TEST(TreFile, RoundTripAndStaleness)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("walk.TRE");
    // The two numbers after the path are the key of the take the states belong to; later calls
    // must repeat both to be accepted.
    ASSERT_TRUE(TreFile::write(path, 123456, 12.5, sampleEntries()));
    std::vector<SolverStateRecord> back;
    QString error;
    ASSERT_TRUE(TreFile::read(path, 123456, 12.5, back, &error)) << error.toStdString();
    EXPECT_TRUE(sameEntries(back, sampleEntries()));
    EXPECT_FALSE(TreFile::read(path, 123457, 12.5, back, &error));  // the take changed
    // The successful read above filled this list, so finding it empty shows that a refusal clears
    // old results.
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(error.contains("walk.TRE"));
    // A difference of 0.001 in the second key value is enough to make the file stale.
    EXPECT_FALSE(TreFile::read(path, 123456, 12.501, back));

    // Indexed, then read entry by entry: the same entries.
    std::vector<uint64_t> offsets;
    ASSERT_TRUE(TreFile::index(path, 123456, 12.5, offsets, &error)) << error.toStdString();
    ASSERT_EQ(offsets.size(), 3u);
    std::vector<SolverStateRecord> oneByOne(3);
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(TreFile::readEntry(path, 123456, 12.5, offsets[i], oneByOne[i])) << i;
    EXPECT_TRUE(sameEntries(oneByOne, sampleEntries()));
    EXPECT_FALSE(TreFile::index(path, 123457, 12.5, offsets));
    EXPECT_TRUE(offsets.empty());
    SolverStateRecord e;
    // Only four bytes remain from this offset to the end of the file.
    EXPECT_FALSE(TreFile::readEntry(path, 123456, 12.5, uint64_t(QFile(path).size()) - 4, e));  // not whole
    EXPECT_FALSE(TreFile::readEntry(path, 123457, 12.5, 32, e));  // rebuilt for another take since
    EXPECT_FALSE(TreFile::readEntry(dir.filePath("missing.TRE"), 123456, 12.5, 32, e));
}

TEST(TreFile, DamagedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d.TRE");
    ASSERT_TRUE(TreFile::write(path, 1, 1.0, sampleEntries()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    auto patched = [&](int at, uint32_t v) { return withU32(good, at, v); };
    // patched(8, 1): a file of the first version, whose states were re-solved without the rest
    // table's trunk and shoulder measures.
    const QByteArray cases[] = {QByteArray(), good.left(20), QByteArray("XXXX") + good.mid(4), patched(8, 1),
                                patched(12, 0x7FFFFFFF), patched(32, 0x40000000), good.left(good.size() - 1),
                                good + "z"};
    // The cases include an empty file, one cut inside its opening bytes, a changed signature and
    // oversized numbers. The last two are one byte short and one byte long, so the length has to
    // fit the contents exactly.
    for (const QByteArray& bytes : cases) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
        // Closing flushes the bytes to disk before the reader opens the same path.
        w.close();
        std::vector<SolverStateRecord> back;
        QString error;
        EXPECT_FALSE(TreFile::read(path, 1, 1.0, back, &error));
        EXPECT_TRUE(back.empty());
        EXPECT_FALSE(error.isEmpty());
        std::vector<uint64_t> offsets;
        EXPECT_FALSE(TreFile::index(path, 1, 1.0, offsets));
        EXPECT_TRUE(offsets.empty());
    }
}

TEST(TreFile, FuzzReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.TRE");
    ASSERT_TRUE(TreFile::write(path, 7, 2.0, sampleEntries()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // The fixed seed repeats the same 300 damaged files on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(77u);
    for (int i = 0; i < 300; ++i) {
        // Each round starts from the intact bytes, so damage does not build up.
        QByteArray b = good;
        // Either cuts the file to between 0 and size - 1 bytes, or overwrites four bytes at a
        // random place. Subtracting 4 keeps the overwrite inside: in a 100-byte file the last
        // possible offset is 95.
        if (rng() % 2)
            b.truncate(int(rng() % uint32_t(b.size())));
        else
            b = withU32(b, int(rng() % uint32_t(b.size() - 4)), uint32_t(rng()));
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(b);
        w.close();
        std::vector<SolverStateRecord> back;
        const bool read = TreFile::read(path, 7, 2.0, back);
        // An overwrite may hit only a stored value and leave a readable file, so success is
        // allowed, but then all three entries must be present.
        if (read)
            EXPECT_EQ(back.size(), 3u);
        else
            EXPECT_TRUE(back.empty());
        // The index accepts exactly the files the whole read accepts.
        std::vector<uint64_t> offsets;
        EXPECT_EQ(TreFile::index(path, 7, 2.0, offsets), read);
        SolverStateRecord e;
        for (uint64_t at : offsets)
            EXPECT_TRUE(TreFile::readEntry(path, 7, 2.0, at, e));
    }
}
