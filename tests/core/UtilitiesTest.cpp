/*
 * Checks the hashing, averaging, clock and platform text helpers against fixed answers, a second
 * implementation or the state of the running process. The digests are compared as hex text, so a
 * mismatch can be read in the log. Folder work stays in a temporary directory. The clock's zero
 * point belongs to the whole process, so its test has to hold whichever test runs first. The
 * process test learns its own program name from /proc and needs a system that has it.
 */
#include "core/Clocks.h"
#include "core/NumericUtils.h"
#include "core/PlatformUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Writes each byte high half first, so 0xd4 gives d (13) and then 4. The digits are lowercase
// because the expected digests are compared letter by letter.
std::string hex(const unsigned char d[16])
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

// The lengths matter as much as the texts. MD5 works in 64-byte blocks and adds at least 9 bytes
// of padding: 62 characters still fit a block but their padding does not, and 80 characters need a
// second block for the text itself.
TEST(Md5Buffer, Rfc1321TestSuite)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        unsigned char d[16];
        EXPECT_EQ(md5Buffer(c.text, uint32_t(std::strlen(c.text)), d), 0);
        EXPECT_EQ(hex(d), c.digest) << '"' << c.text << '"';
    }
    unsigned char d[16];
    // A null pointer with length 0 counts as the empty message: the digest must still be written,
    // the same as in the first case.
    md5Buffer(nullptr, 0, d);
    EXPECT_EQ(hex(d), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Buffer, ChunksGiveTheWholeBufferDigest)
{
    // 3000 bytes are fed as 1024 + 1024 + 952; the digest is that of the whole buffer.
    std::string data(3000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + 3);
    unsigned char d[16];
    md5Buffer(data.data(), uint32_t(data.size()), d);
    // The explicit length matters, as the pattern holds zero bytes, the first at index 219 (219 *
    // 7 + 3 = 1536 = 6 * 256). Qt's own MD5 is the independent reference.
    const QByteArray whole = QCryptographicHash::hash(QByteArray(data.data(), int(data.size())), QCryptographicHash::Md5);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d), 16), whole);
}

// The IEEE CRC-32 against known values, and a bytewise reference at every length and alignment up
// to a few eight-byte steps, whole and continued from a split.
TEST(Crc32Ieee, KnownValuesEveryLengthAndAlignmentAndContinuation)
{
    const auto bytes = [](const char* text) { return reinterpret_cast<const std::uint8_t*>(text); };
    const struct {
        const char* text;
        std::uint32_t crc;
    } known[] = {{"", 0x00000000u},
                 {"a", 0xE8B7BE43u},
                 {"123456789", 0xCBF43926u},
                 {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    for (const auto& k : known)
        EXPECT_EQ(crc32Ieee(bytes(k.text), std::strlen(k.text)), k.crc) << k.text;

    // The reflected CRC done bit by bit, starting from all ones and inverted at the end. For n = 0
    // it returns ~0xFFFFFFFF = 0, which agrees with the known value of the empty text.
    const auto reference = [](const std::uint8_t* p, std::size_t n) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            crc ^= p[i];
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    std::vector<std::uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 151u + 7u);
    // Eight neighbouring start addresses cover every alignment to eight bytes, wherever the vector
    // itself begins. The length shrinks as the offset grows, so the reads stay inside the 64
    // bytes.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n = 0; offset + n <= data.size(); ++n) {
            const std::uint8_t* p = data.data() + offset;
            const std::uint32_t whole = crc32Ieee(p, n);
            ASSERT_EQ(whole, reference(p, n)) << "offset " << offset << " length " << n;
            // For n = 20 the first 6 bytes give a CRC that is handed on as the start value for the
            // other 14. For n below 3 the first part is empty and its CRC is 0, so continuing from
            // 0 must equal a fresh start.
            const std::size_t split = n / 3;
            ASSERT_EQ(crc32Ieee(p + split, n - split, crc32Ieee(p, split)), whole) << "split at " << split;
        }
}

TEST(AverageVec3, MeanAndEmptyList)
{
    EXPECT_EQ(averageVec3({osg::Vec3f(1, 2, 3), osg::Vec3f(3, 2, 1)}), osg::Vec3f(2, 2, 2));
    // Dividing a zero sum by a count of 0 would give NaN, so the empty list needs its own answer.
    EXPECT_EQ(averageVec3({}), osg::Vec3f(0, 0, 0));
}

TEST(Clocks, LaterCallsMeasureElapsedTime)
{
    qpcSeconds();  // the first call of the process (if this test runs first) returns 0
    const double a = qpcMilliseconds();
    const double b = qpcMilliseconds();
    EXPECT_GT(a, 0.0);
    EXPECT_GE(b, a);
    const double us = qpcMicroseconds();
    // The microseconds are read after b, so they cannot be smaller than b in the same unit.
    // Reading them earlier would make this comparison wrong.
    EXPECT_GE(us, b * 1000.0);
    // The two readings are taken at slightly different moments, hence the 50 ms of tolerance.
    EXPECT_NEAR(qpcSeconds() * 1000.0, qpcMilliseconds(), 50.0);
}

TEST(PlatformUtils, WifiChannelTable)
{
    // The indices are the ends of each run of channels: 0 to 12, 13 to 20, 21 to 32 and 33 to 38.
    // An index outside the table, negative ones included, gives 0.
    const std::pair<int, int> cases[] = {{0, 1},   {12, 13},  {13, 36},  {20, 64}, {21, 100},
                                         {32, 144}, {33, 149}, {38, 169}, {39, 0},  {-1, 0}, {40, 0}, {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(getWifiChannelByIndex(c.first), c.second) << c.first;
}

TEST(PlatformUtils, AddressTexts)
{
    const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
    const unsigned char mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(macToString(zero), QString("00:00:00:00:00:00"));
    EXPECT_EQ(macToString(mac), QString("00:1A:2B:3C:4D:5E"));
    // The first part of the address is the highest byte: C0 is 192, A8 is 168, 01 is 1 and 0A is
    // 10.
    EXPECT_EQ(ipToString(0xC0A8010Au), QString("192.168.1.10"));
    EXPECT_EQ(ipToString(0), QString("0.0.0.0"));
    EXPECT_EQ(ipToString(0xFFFFFFFFu), QString("255.255.255.255"));
}

TEST(PlatformUtils, HexDumpOfTwentyBytes)
{
    unsigned char data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<unsigned char>(i < 16 ? 'A' + i : 0x01);
    // A line holds 16 bytes. The second has 4, so 12 missing places of three columns are filled
    // with spaces to keep the text column aligned, and the unprintable 0x01 shows as a dot.
    const std::string expected =
        "\n  00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP"
        "\n  00000010  01 01 01 01 " + std::string(12 * 3, ' ') + " ...." + "\n";
    EXPECT_EQ(formatHexDump(data, 20), expected);
    EXPECT_EQ(formatHexDump(data, 0), "\n");
}

TEST(PlatformUtils, ChinesePathCheck)
{
    EXPECT_FALSE(pathHasChineseCharacters("/opt/kinovara"));
    EXPECT_FALSE(pathHasChineseCharacters(QString::fromUtf8("/opt/ひらがな/カタカナ")));
    EXPECT_TRUE(pathHasChineseCharacters(QString::fromUtf8("/opt/中/kinovara")));
    // U+9FA5 is the last character counted as Chinese and U+9FA6 the first beyond the range.
    EXPECT_TRUE(pathHasChineseCharacters(QString::fromUtf8("/opt/\u9fa5")));
    EXPECT_FALSE(pathHasChineseCharacters(QString::fromUtf8("/opt/\u9fa6")));
}

TEST(PlatformUtils, EnsureDirExists)
{
    QTemporaryDir tmp;
    const QString nested = tmp.filePath("a/b/c");
    EXPECT_TRUE(ensureDirExists(nested));
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_TRUE(ensureDirExists(nested));  // existing: nothing to do
    // A file in the way: creating fails.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ensureDirExists(tmp.filePath("file/sub")));
}

TEST(PlatformUtils, TextConversions)
{
    std::string out;
    wideToOem(L"steam.exe", out);
    EXPECT_EQ(out, "steam.exe");
    char small[4];
    // Seven characters and the terminating zero need 8 bytes and there are 4. The call fails and
    // leaves an empty text, not a cut one.
    EXPECT_FALSE(wideToAnsi(L"toolong", small, sizeof(small)));
    EXPECT_EQ(small[0], '\0');
    char buf[16];
    EXPECT_TRUE(wideToAnsi(L"abc", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(isWow64(), 0);
    // Whether Qt has this codec depends on how it was built, so the conversion is checked just
    // where it exists.
    if (QTextCodec::codecForName("GBK")) {
        EXPECT_EQ(gbkToQString("\xd6\xd0\xce\xc4"), QString::fromUtf8("中文"));
    }
    EXPECT_EQ(gbkToQString(nullptr), QString());
}

TEST(PlatformUtils, PathInFolder)
{
    EXPECT_EQ(pathInFolder("out/takes", "run.log"), QString("out/takes/run.log"));
    EXPECT_EQ(pathInFolder("out/takes/", "run.log"), QString("out/takes/run.log"));
    // An empty folder adds no slash, since "/run.log" would point to the root directory.
    EXPECT_EQ(pathInFolder("", "run.log"), QString("run.log"));
}

TEST(PlatformUtils, ProcessRunning)
{
    // This test program itself runs; its name in another letter case does not.
    std::ifstream comm("/proc/self/comm");
    std::string self;
    std::getline(comm, self);
    char exe[4096];
    // readlink writes no terminating zero, so the text is built from the returned length. The
    // assertion comes first because -1 turned into a size would be huge.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    std::string exeName(exe, size_t(n));
    exeName = exeName.substr(exeName.find_last_of('/') + 1);
    EXPECT_TRUE(isProcessRunning(exeName));
    std::string upper = exeName;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(isProcessRunning(upper));
    EXPECT_FALSE(isProcessRunning(""));
}

}  // namespace
