// Node firmware images and the server's version text: valid inputs read back, every broken input
// refused with its reason, and a bounded random search for inputs that crash or slip through.
#include "devices/usb/firmware/FirmwareVersionText.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "devices/usb/firmware/NodeUpdateProgress.h"

#include "core/NumericUtils.h"
#include "platform/LittleEndian.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace nodefw;

namespace {

// Sixteen different bytes, so a swapped or shifted byte would show in the comparisons.
const std::array<std::uint8_t, 16> CheckA{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Repeatable filler that depends on the position: 11, 48, 85 and so on. As 37 is odd, all 256 byte
// values occur before the pattern repeats, and two calls with the same length give equal bytes.
QByteArray body(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}

// A 64-byte header and a 3000-byte body, 3064 bytes in all. Every call with the same version
// returns the same image, which lets tests compare a file with a second call.
QByteArray goodImage(std::uint32_t version = packVersion(1, 2, 41)) { return buildImage(version, body(3000), CheckA); }

// Rewrites the CRC so that only the named fault remains.
void fixCrc(QByteArray& image)
{
    // data() gives the array its own copy of the bytes if they are shared, so writing through this
    // pointer does not alter another image.
    auto* p = reinterpret_cast<std::uint8_t*>(image.data());
    // The CRC covers the whole image, with its own field counted as zero. The field at offset 20
    // must therefore be cleared first, or the old CRC would enter the new one.
    le::storeU32(p + 20, 0);
    le::storeU32(p + 20, crc32Ieee(p, std::size_t(image.size())));
}

// toHex() writes lower case, the form the version text requires; upper-case digests are refused.
QByteArray md5Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// The same bytes as CheckA in the hex form of the version text. Both must be changed together, or
// valid images fail with a check mismatch.
const QByteArray CheckAHex = "1032547698badcfe0123456789abcdef";

}  // namespace

TEST(FirmwareImage, ValidImageReadsBack)
{
    const QByteArray image = goodImage();
    ASSERT_EQ(image.size(), 64 + 3000);
    const ImageVerdict v = checkImage(image);
    ASSERT_TRUE(v.valid()) << v.reason().toStdString();
    // One byte per number: 1, 2 and 41 give 0x01, 0x02 and 0x29.
    EXPECT_EQ(v.header.version, 0x010229u);
    EXPECT_EQ(v.header.model, BodyNodeModel);
    EXPECT_EQ(v.header.bodyLength, 3000u);
    EXPECT_EQ(v.header.checkA, CheckA);
    EXPECT_EQ(v.reason(), QStringLiteral("firmware 1.2.41 for model 0x3410, 3000 bytes"));
    // The lowest updatable version is itself accepted; the table of broken images holds one just
    // below it, 1.2.39.
    EXPECT_TRUE(checkImage(goodImage(MinUpdatableVersion)).valid());
}

// Each case must produce one particular error, so the table also fixes the order of the checks. A
// wrong format is reported although the CRC no longer fits either, so format comes before CRC, and
// so do the magic and the length.
TEST(FirmwareImage, BrokenImagesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        // A function and not a finished image, so lambdas of different types fit into one table
        // and each image is built when its case runs.
        std::function<QByteArray()> make;
        ImageError error;
    };
    const Case cases[] = {
        {"empty", [] { return QByteArray(); }, ImageError::Empty},
        {"header cut", [] { return goodImage().left(40); }, ImageError::TooShort},
        {"body cut", [] { return goodImage().left(64 + 2999); }, ImageError::LengthPastEnd},
        {"header only", [] { return goodImage().left(64); }, ImageError::LengthPastEnd},
        {"byte appended", [] { return goodImage() + 'x'; }, ImageError::TrailingBytes},
        {"body byte flipped",
         [] {
             // Offset 1000 lies in the body, at body byte 936. One changed bit must already be
             // enough to fail the CRC.
             QByteArray i = goodImage();
             i[1000] = char(i[1000] ^ 0x01);
             return i;
         },
         ImageError::BadCrc},
        {"check value flipped",
         [] {
             QByteArray i = goodImage();
             // This byte lies in the header, inside the check value, and shows that the CRC covers
             // the header as well as the body.
             i[30] = char(i[30] ^ 0x80);
             return i;
         },
         ImageError::BadCrc},
        {"not an image", [] { return QByteArray(200, 'A'); }, ImageError::BadMagic},
        {"format 2",
         [] {
             // The CRC is deliberately left stale here: the format has to be judged before it.
             QByteArray i = goodImage();
             i[4] = 2;
             return i;
         },
         ImageError::BadFormat},
        {"reserved byte set",
         [] {
             // Offset 50 is in the reserved part of the header. Without the corrected CRC this
             // case would end as BadCrc and say nothing about the reserved bytes.
             QByteArray i = goodImage();
             i[50] = 1;
             fixCrc(i);
             return i;
         },
         ImageError::BadReserved},
        {"other model", [] { return buildImage(0x010229, body(10), CheckA, 0x3420); }, ImageError::WrongModel},
        {"older than 1.2.40", [] { return goodImage(packVersion(1, 2, 39)); }, ImageError::BadVersion},
        {"no body", [] { return buildImage(0x010229, QByteArray(), CheckA); }, ImageError::EmptyBody},
        {"body length past the end",
         [] {
             // A length chosen to overflow: 0xFFFFFFF0 plus the 64 header bytes wraps to 48 in 32
             // bits, which would seem to fit within the file. The length check must not be fooled
             // by that.
             QByteArray i = goodImage();
             le::storeU32(i.data() + 16, 0xFFFFFFF0u);
             fixCrc(i);
             return i;
         },
         ImageError::LengthPastEnd},
        {"over 4 MiB", [] { return buildImage(0x010229, QByteArray(int(MaxImageSize), 'x'), CheckA); }, ImageError::TooLarge},
    };
    for (const Case& c : cases) {
        // Only the error code is compared exactly. The reason text merely has to exist, so its
        // wording can change without touching this table.
        const ImageVerdict v = checkImage(c.make());
        EXPECT_EQ(v.error, c.error) << c.name << ": " << v.reason().toStdString();
        EXPECT_FALSE(v.reason().isEmpty()) << c.name;
    }
}

// Goes through real files: a good one returns its bytes, a refused one returns an error and no
// bytes.
TEST(FirmwareImage, FilesAreReadOnceAndJudged)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("node_v1.2.41.bin"));
    const QString cut = dir.filePath(QStringLiteral("cut.bin"));
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    {
        // The files close at the end of this block, which writes out buffered data before anything
        // is loaded.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(goodImage());
        QFile g(cut);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // The header still announces 3000 body bytes while only 436 follow it, hence
        // LengthPastEnd.
        g.write(goodImage().left(500));
        QFile e(empty);
        // Opening for writing is enough to create the file; nothing is written, so it stays at
        // zero bytes.
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    }
    const LoadedImage ok = loadImageFile(good);
    ASSERT_TRUE(ok.verdict.valid());
    EXPECT_EQ(ok.bytes, goodImage());

    const struct
    {
        QString path;
        ImageError error;
    } refused[] = {
        {cut, ImageError::LengthPastEnd},
        {empty, ImageError::Empty},
        {dir.path(), ImageError::Folder},
        {dir.filePath(QStringLiteral("missing.bin")), ImageError::NotFound},
        {QString(), ImageError::NotFound},
    };
    for (const auto& c : refused) {
        const LoadedImage l = loadImageFile(c.path);
        EXPECT_EQ(l.verdict.error, c.error) << c.path.toStdString();
        // A caller that overlooks the verdict still has no refused image in hand.
        EXPECT_TRUE(l.bytes.isEmpty()) << c.path.toStdString();
    }
}

// The text has three comma-separated fields: the image address, the check value in hex and the MD5
// of the image in hex. The version is taken from the file name in the address.
TEST(FirmwareVersionText, ReadsAddressVersionAndChecks)
{
    const QByteArray image = goodImage();
    // The trailing line break belongs to the test: it must not be counted as part of the digest.
    const QByteArray text =
        "https://fw.example.net/node/KD3410R2_v1.2.41.bin," + CheckAHex + "," + md5Hex(image) + "\r\n";
    const VersionTextResult r = parseVersionText(text);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.release.version, 0x010229u);
    EXPECT_EQ(r.release.versionLabel, QStringLiteral("1.2.41"));
    EXPECT_EQ(r.release.imageAddress.toString(), QStringLiteral("https://fw.example.net/node/KD3410R2_v1.2.41.bin"));
    EXPECT_EQ(r.release.checkA, CheckA);
    // Closes the circle: the image the text was made from passes against the release parsed from
    // that text.
    EXPECT_TRUE(checkOnlineImage(image, r.release).valid());

    // The label keeps the numbers as the text writes them.
    const VersionTextResult padded =
        parseVersionText("https://h/x_v01.2.41.bin," + CheckAHex + "," + md5Hex(image));
    ASSERT_TRUE(padded.ok);
    EXPECT_EQ(padded.release.versionLabel, QStringLiteral("01.2.41"));
    // The leading zero survives in the label but not in the number, so version comparisons are
    // unaffected.
    EXPECT_EQ(padded.release.version, 0x010229u);
}

TEST(FirmwareVersionText, BadTextsOfferNothing)
{
    // A digest of the right form for the lines whose fault lies elsewhere. No image is compared
    // here, so what it was computed from does not matter.
    const QByteArray md5 = md5Hex("x");
    const QByteArray a = CheckAHex;
    // Most lines keep the other fields well formed, so the refusal comes from the fault named
    // beside them.
    const QByteArray cases[] = {
        "",
        "https://h/KD3410R2_v1.2.41.bin",                             // no comma
        "https://h/KD3410R2_v1.2.41.bin," + a,                        // two fields
        "https://h/KD3410R2_v1.2.41.bin," + a + "," + md5 + ",more",  // four fields
        ",",
        "," + a + "," + md5,                                          // no address
        "http://h/KD3410R2_v1.2.41.bin," + a + "," + md5,            // plain http
        "file:///tmp/KD3410R2_v1.2.41.bin," + a + "," + md5,         // not a server
        "https://h/KD3410R2.bin," + a + "," + md5,                    // no version
        "https://h/KD3410R2_v1.2," + a + "," + md5,                   // two numbers
        "https://h/KD3410R2_v1.2.300.bin," + a + "," + md5,           // above 255
        "https://h/KD3410R2_v1.-2.4.bin," + a + "," + md5,            // sign
        "https://h/KD3410R2_v1.2.4a.bin," + a + "," + md5,            // not decimal
        "https://h/KD3410R2_v1..4.bin," + a + "," + md5,              // empty number
        "https://h/KD3410R2_v1.2.41.bin," + a.left(31) + "," + md5,   // check A short
        "https://h/KD3410R2_v1.2.41.bin," + a + "0," + md5,           // check A long
        "https://h/KD3410R2_v1.2.41.bin,g" + a.mid(1) + "," + md5,    // check A not hex
        "https://h/KD3410R2_v1.2.41.bin," + a + "," + md5.toUpper(),  // digest upper case
        "https://h/KD3410R2_v1.2.41.bin," + a + "," + md5.left(30),   // digest short
    };
    for (const QByteArray& text : cases) {
        const VersionTextResult r = parseVersionText(text);
        EXPECT_FALSE(r.ok) << text.toStdString();
        // Every refusal has to come with an error text, including the one for an empty input.
        EXPECT_FALSE(r.error.isEmpty()) << text.toStdString();
    }
}

// Separates the layers of the online check. The digest is compared with the downloaded bytes
// first, then the image is judged on its own, and a sound image must still match the announced
// version and check value.
TEST(FirmwareVersionText, DownloadedImageMustBeTheAnnouncedOne)
{
    const QByteArray image = goodImage();
    // Announces a release whose digest fits the given bytes, so that each case below can vary one
    // field alone.
    const auto releaseFor = [](const QByteArray& bytes, const char* version, const QByteArray& checkA) {
        return parseVersionText(QByteArray("https://h/KD3410R2_v") + version + ".bin," + checkA + "," + md5Hex(bytes))
            .release;
    };
    EXPECT_TRUE(checkOnlineImage(image, releaseFor(image, "1.2.41", CheckAHex)).valid());
    QByteArray damaged = image;
    // Changes a body byte without correcting the CRC, so the copy fails in two ways and the
    // announced digest decides which one is reported.
    damaged[100] = char(damaged[100] ^ 0xFF);
    EXPECT_EQ(checkOnlineImage(damaged, releaseFor(image, "1.2.41", CheckAHex)).error, ImageError::DigestMismatch);
    // Here the digest was computed from the damaged bytes and fits them, so the fault gets past
    // that step and is caught by the image's own CRC.
    EXPECT_EQ(checkOnlineImage(damaged, releaseFor(damaged, "1.2.41", CheckAHex)).error, ImageError::BadCrc);
    EXPECT_EQ(checkOnlineImage(image, releaseFor(image, "1.2.42", CheckAHex)).error, ImageError::VersionMismatch);
    // A well-formed check value that differs from the one in the header.
    EXPECT_EQ(checkOnlineImage(image, releaseFor(image, "1.2.41", QByteArray(32, '0'))).error,
              ImageError::CheckMismatch);
}

// Random damage to valid inputs, for a bounded time with a fixed seed: nothing crashes or reads out
// of bounds (the sanitizers watch), and whatever is accepted is exactly what its header says.
TEST(FirmwareFuzz, ImageAndVersionTextParsers)
{
    // The fixed seed makes the sequence of inputs repeatable. The time limit only decides how far
    // along that sequence a run gets.
    std::mt19937 rng(20261214u);
    // With a body of only 200 bytes the header makes up about a quarter of the image, so random
    // edits hit its fields often.
    const QByteArray image = buildImage(0x010229, body(200), CheckA);
    const QByteArray text = "https://fw.example.net/KD3410R2_v1.2.41.bin," + CheckAHex + "," + md5Hex(image);
    // Works on its own copy and applies one to four edits: overwrite, cut short, insert, remove or
    // flip a bit. An overwrite may happen to write the value already there, so an unchanged copy
    // is possible and must be accepted.
    const auto mutate = [&rng](QByteArray in) {
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // An earlier edit may have emptied the array; position 0 then avoids a remainder by
            // zero. Inserting still works on an empty array, while the edits that need an existing
            // byte are skipped.
            const int pos = in.isEmpty() ? 0 : int(rng() % std::uint32_t(in.size()));
            switch (rng() % 5) {
            case 0: if (!in.isEmpty()) in[pos] = char(rng()); break;
            case 1: in.truncate(pos); break;
            case 2: in.insert(pos, char(rng())); break;
            // May ask for more bytes than are left; remove() then stops at the end of the array.
            case 3: if (!in.isEmpty()) in.remove(pos, 1 + int(rng() % 8)); break;
            default: if (!in.isEmpty()) in[pos] = char(in[pos] ^ (1 << (rng() % 8))); break;
            }
        }
        return in;
    };
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int accepted = 0;
    // Ends after 400 ms or 200000 rounds, whichever comes first, so a slow build with sanitizers
    // takes no longer than a fast one.
    while (clock.elapsed() < 400 && rounds < 200000) {
        ++rounds;
        const QByteArray i = mutate(image);
        const ImageVerdict v = checkImage(i);
        if (v.valid()) {
            ++accepted;
            // Builds the image again from the header values that were read and the bytes after the
            // 64-byte header. Equality means that no byte was accepted without being accounted
            // for.
            ASSERT_EQ(buildImage(v.header.version, i.mid(64), v.header.checkA, v.header.model), i);
        }
        const VersionTextResult r = parseVersionText(mutate(text));
        if (r.ok) {
            // An accepted text must agree with itself: the label splits into three numbers, and
            // packing them gives the version that was read.
            const QStringList parts = r.release.versionLabel.split(QLatin1Char('.'));
            ASSERT_EQ(parts.size(), 3);
            ASSERT_EQ(r.release.version, packVersion(parts[0].toUInt(), parts[1].toUInt(), parts[2].toUInt()));
            ASSERT_EQ(r.release.imageAddress.scheme(), QStringLiteral("https"));
        }
    }
    // Makes sure the time limit did not end the search after a handful of inputs.
    EXPECT_GT(rounds, 100);
    // Damage to reserved, CRC-covered bytes is always caught; only untouched copies pass.
    EXPECT_LT(accepted, rounds);
}

// A node is chosen when it is online and its firmware is at least 1.2.40. A low battery does not
// deselect it but puts its name on a separate list.
TEST(NodeUpdate, ChoiceByVersionOnlineAndBattery)
{
    // The braces matter: without them these arrays would start with indeterminate values.
    std::array<bool, BodyNodeCount> online{};
    std::array<std::uint32_t, BodyNodeCount> firmware{};
    std::array<std::uint8_t, BodyNodeCount> battery{};
    online.fill(true);
    firmware.fill(packVersion(1, 2, 41));
    battery.fill(80);
    // Nodes 0 and 1 lie on either side of the version limit: 1.2.39 is left out and 1.2.40 is
    // chosen.
    firmware[0] = packVersion(1, 2, 39);
    firmware[1] = packVersion(1, 2, 40);
    online[2] = false;
    // Nodes 3 and 4 lie on either side of the battery limit: 49 is listed as low and 50 is not.
    battery[3] = 49;
    battery[4] = 50;
    battery[2] = 10;  // offline: neither selected nor listed
    const NodeChoice choice = chooseNodes(online, firmware, battery);
    EXPECT_FALSE(choice.selected[0]);
    EXPECT_TRUE(choice.selected[1]);
    EXPECT_FALSE(choice.selected[2]);
    // Still selected despite its battery at 49.
    EXPECT_TRUE(choice.selected[3]);
    EXPECT_TRUE(choice.any());
    EXPECT_EQ(choice.lowBattery, QStringList{QStringLiteral("LeftShoulder")});
    online.fill(false);
    // The versions are unchanged, so being offline is by itself enough to leave every node out.
    EXPECT_FALSE(chooseNodes(online, firmware, battery).any());
}

// The update is over when each chosen node is either done or failed. Times are passed in as
// milliseconds, so the stall limit can be tested without waiting.
TEST(NodeUpdate, EndsWhenEveryChosenNodeIsDoneOrFailed)
{
    std::array<bool, BodyNodeCount> selected{};
    selected[1] = selected[2] = selected[3] = true;
    // One row per node: state first, then percent. The table keeps its values between calls, so
    // each step sets only the nodes that change.
    std::uint8_t results[BodyNodeCount][2] = {};
    const auto set = [&results](int node, std::uint8_t state, std::uint8_t percent) {
        results[node][0] = state;
        results[node][1] = percent;
    };

    NodeUpdateProgress p;
    p.start(selected, 0);
    set(1, NodeUpdating, 40);
    set(2, NodeUpdating, 40);
    set(3, NodeFailed, 40);
    set(5, NodeIdle, 0);  // not chosen: never counts
    p.apply(results, 500);
    // Nodes 1 and 2 are still at 40 percent. The failure of node 3 settles that node alone.
    EXPECT_FALSE(p.finished());
    EXPECT_TRUE(p.isFailed(3));
    set(1, NodeUpdated, 100);
    set(2, NodeUpdating, 99);
    p.apply(results, 1000);
    EXPECT_FALSE(p.finished()) << "99 is not done";
    set(2, NodeUpdated, 100);
    set(3, NodeUpdating, 100);  // a failed node stays failed
    // Node 3 now reports that it is updating at 100 percent, but its failure stands. With 1 and 2
    // done, all three are settled.
    p.apply(results, 1500);
    EXPECT_TRUE(p.finished());
    EXPECT_EQ(p.failedNodes(), std::vector<int>{3});

    // A minute without progress: what still runs has failed.
    NodeUpdateProgress stall;
    // A new object, so nothing carries over from the run above. The results table is reused, with
    // nodes 1 to 3 set again.
    stall.start(selected, 0);
    set(1, NodeUpdating, 10);
    set(2, NodeUpdating, 10);
    set(3, NodeUpdating, 10);
    stall.apply(results, 1000);
    // The same percentages a second time are not progress, so the stall time still counts from
    // 1000.
    stall.apply(results, 1000 + UpdateStallMs);
    // The limit itself is not yet a stall; one millisecond more is.
    EXPECT_FALSE(stall.stalled(1000 + UpdateStallMs));
    EXPECT_TRUE(stall.stalled(1001 + UpdateStallMs));
    // Turns the nodes still running into failed ones, which is what lets finished() become true
    // after a stall.
    stall.failRemaining();
    EXPECT_TRUE(stall.finished());
    EXPECT_EQ(stall.failedNodes(), (std::vector<int>{1, 2, 3}));
}
