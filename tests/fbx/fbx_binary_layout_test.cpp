// Byte layout of binary files: header, version, node records, arrays, closing record, footer.
#include "fbxtestrig.h"

#include "platform/fbx/fbxbinary.h"
#include "platform/fbx/fbxascii.h"
#include "platform/fbx/fbxio.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the bytes that the binary and ASCII writers produce, and that values survive a trip
// through the decoders. Small hand-made documents go through encode(), the rig scene through
// writeRigFile(), and u32At() picks 32-bit fields out of the result. The fixed offsets build on a
// 27-byte file start (23 bytes of magic, 4 of version) and 13-byte record heads, so a change to
// either shifts the numbers in several tests. u32At() uses memcpy because the fields are
// unaligned; it reads in host order, which matches the file on a little-endian machine, and needs
// four bytes from the given offset on.
uint32_t u32At(const QByteArray& b, int at)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

QByteArray encode(const fbx::Document& doc, const fbx::BinaryWriteOptions& opt = {})
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    std::string err;
    // EXPECT instead of ASSERT, because ASSERT works only in functions returning void; after a
    // failure the bytes written so far are still returned.
    EXPECT_TRUE(fbx::encodeBinary(doc, buf, opt, &err)) << err;
    return buf.data();
}

QByteArray writeRigFile(bool ascii)
{
    fbx::WriteOptions opt;
    // Without the time stamp two calls give equal bytes, which the repeat comparison at the end of
    // HeaderVersionAndFooter depends on.
    opt.stampCurrentTime = false;
    return fbxtest::rigFileBytes(ascii, opt);
}

TEST(FbxBinaryLayout, HeaderVersionAndFooter)
{
    const QByteArray b = writeRigFile(false);
    ASSERT_GT(b.size(), 300);
    // The length 23 is passed because the literal contains zero bytes; without it QByteArray would
    // stop at the first one, after 20 characters.
    EXPECT_EQ(QByteArray(b.constData(), 23), QByteArray("Kaydara FBX Binary  \0\x1a\0", 23));
    EXPECT_EQ(u32At(b, 23), 7400u);
    // First record: FBXHeaderExtension, no values, children up to its end offset.
    EXPECT_EQ(u32At(b, 31), 0u);
    EXPECT_EQ(u32At(b, 35), 0u);
    EXPECT_EQ(uint8_t(b[39]), 18);
    EXPECT_EQ(QByteArray(b.constData() + 40, 18), QByteArray("FBXHeaderExtension"));
    // End offsets count from the start of the file, so the value serves directly as an index. The
    // assert below keeps the following read inside the data.
    const uint32_t firstEnd = u32At(b, 27);
    ASSERT_LT(firstEnd, uint32_t(b.size()));
    EXPECT_EQ(QByteArray(b.constData() + firstEnd - 13, 13), QByteArray(13, '\0'));   // its closing null record

    // Footer from the end: magic, 120 zero bytes, version, padding to a 16-byte boundary.
    const int n = b.size();
    const unsigned char magic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                     0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    EXPECT_EQ(QByteArray(b.constData() + n - 16, 16), QByteArray(reinterpret_cast<const char*>(magic), 16));
    EXPECT_EQ(QByteArray(b.constData() + n - 136, 120), QByteArray(120, '\0'));
    // Counted back from the end: 16 bytes of magic, 120 zeros and 4 bytes of version make 140.
    EXPECT_EQ(u32At(b, n - 140), 7400u);
    EXPECT_EQ((n - 140) % 16, 0);
    // Before the padding: the footer code, four zero bytes, and before it the top-level null record.
    const unsigned char code[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                    0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
    const int codeAt = b.lastIndexOf(QByteArray(reinterpret_cast<const char*>(code), 16));
    ASSERT_GT(codeAt, 13);
    EXPECT_EQ(QByteArray(b.constData() + codeAt - 13, 13), QByteArray(13, '\0'));
    // The code and its four zeros take 20 bytes. If they ended at offset 1000, 8 bytes of padding
    // would reach 1008; if they ended at 1008, already a multiple of 16, a full 16 would follow,
    // so the range is 1 to 16 and not 0 to 15.
    const int padding = (n - 140) - (codeAt + 20);
    EXPECT_GE(padding, 1);
    EXPECT_LE(padding, 16);

    // The same scene written twice gives the same bytes.
    EXPECT_EQ(writeRigFile(false), b);
}

TEST(FbxBinaryLayout, AsciiHeader)
{
    const QByteArray a = writeRigFile(true);
    EXPECT_TRUE(a.startsWith("; FBX 7.4.0 project file\n"));
    // The leading newline makes each name match only at the start of a line, so an indented
    // element of the same name does not count.
    for (const char* section : {"\nFBXHeaderExtension:", "\nGlobalSettings:", "\nDocuments:", "\nReferences:",
                                "\nDefinitions:", "\nObjects:", "\nConnections:", "\nTakes:"})
        EXPECT_TRUE(a.contains(section)) << section;
    EXPECT_TRUE(a.contains("C: \"OP\""));
    EXPECT_TRUE(a.contains("\"Lcl Translation\""));
    EXPECT_TRUE(a.contains("\"d|X\""));
    EXPECT_TRUE(a.contains("KeyTime: *31 {"));
    EXPECT_TRUE(a.contains("Model: "));
    EXPECT_TRUE(a.contains("\"Model::Hips\", \"LimbNode\""));
}

TEST(FbxBinaryLayout, RecordBytes)
{
    fbx::Document doc;
    doc.elements.emplace_back("Ab", std::vector<fbx::Value>{fbx::Value::int32(7), fbx::Value::string("xy")});
    const QByteArray b = encode(doc);
    // end offset, value count, value bytes, name length, name, 'I' + 4 bytes, 'S' + length + text
    const int at = 27;
    // With the record starting at 27 this is 27 + 13 + 2 + 5 + 7 = 54, again counted from the
    // start of the file. The value bytes below are the last two terms, 5 + 7 = 12.
    EXPECT_EQ(u32At(b, at), uint32_t(at + 13 + 2 + 5 + 7));
    EXPECT_EQ(u32At(b, at + 4), 2u);
    EXPECT_EQ(u32At(b, at + 8), 12u);
    EXPECT_EQ(uint8_t(b[at + 12]), 2);
    EXPECT_EQ(QByteArray(b.constData() + at + 13, 2), QByteArray("Ab"));
    EXPECT_EQ(b[at + 15], 'I');
    EXPECT_EQ(u32At(b, at + 16), 7u);
    EXPECT_EQ(b[at + 20], 'S');
    EXPECT_EQ(u32At(b, at + 21), 2u);
    EXPECT_EQ(QByteArray(b.constData() + at + 25, 2), QByteArray("xy"));
    // This is offset 54, right where the record ends: an element without children carries no null
    // record of its own.
    EXPECT_EQ(QByteArray(b.constData() + at + 27, 13), QByteArray(13, '\0'));   // end of the top level
}

TEST(FbxBinaryLayout, EveryValueTypeRoundTrips)
{
    fbx::Document doc;
    std::vector<float> floats(100);
    std::vector<double> doubles(100);
    std::vector<int64_t> longs(100);
    std::vector<int32_t> ints(100);
    std::vector<uint8_t> bools(100);
    // Steps of 0.5 and 0.25 are exact in binary, so results can be compared with plain equality.
    // The 64-bit values reach 99 * 46186158000 = 4572429642000, far beyond 32 bits.
    for (int i = 0; i < 100; ++i) {
        floats[i] = i * 0.5f;
        doubles[i] = -i * 0.25;
        longs[i] = int64_t(i) * 46186158000LL;
        ints[i] = -i;
        bools[i] = uint8_t(i % 2);
    }
    fbx::Element& e = doc.elements.emplace_back("All");
    // The string literal is split before "Class" because C is a hex digit and would otherwise be
    // read as part of the \x01 escape. Its length is 4 + 2 + 5 = 11, given explicitly on account
    // of the zero byte.
    e.values = {fbx::Value::int16(-3), fbx::Value::boolean(true), fbx::Value::int32(-70000),
                fbx::Value::float32(1.5f), fbx::Value::float64(-2.25), fbx::Value::int64(1LL << 40),
                fbx::Value::string(std::string("text\x00\x01" "Class", 11)), fbx::Value::raw(std::string("\x00\xff", 2)),
                fbx::Value::floatArray(floats), fbx::Value::doubleArray(doubles), fbx::Value::int64Array(longs),
                fbx::Value::int32Array(ints), fbx::Value::boolArray(bools.data(), bools.size())};
    // add() returns the new child, so the chained call nests a second level below it, one without
    // values.
    e.add("Child", {fbx::Value::int32(1)}).add("Grandchild");
    for (uint32_t version : {7400u, 7500u})
    for (bool compress : {false, true}) {
        fbx::BinaryWriteOptions opt;
        opt.compressArrays = compress;
        doc.version = version;   // 7500 and later use 64-bit record offsets
        const QByteArray b = encode(doc, opt);
        fbx::Document back;
        std::string err;
        ASSERT_TRUE(fbx::decodeBinary(b.constData(), size_t(b.size()), &back, &err)) << err;
        ASSERT_EQ(back.elements.size(), 1u);
        EXPECT_EQ(back.elements[0], doc.elements[0]);
        EXPECT_EQ(back.version, version);
    }
    // The ASCII spelling keeps the numbers (as 64-bit integers and doubles); there an array is
    // the only value of its element.
    fbx::Document asciiDoc;
    fbx::Element& top = asciiDoc.elements.emplace_back("All");
    // Takes the six scalars and the string; the raw value and the arrays stay out.
    top.values.assign(e.values.begin(), e.values.begin() + 7);
    top.add("F", {fbx::Value::floatArray(floats)});
    top.add("L", {fbx::Value::int64Array(longs)});
    top.add("Empty", {fbx::Value::int32Array(std::vector<int32_t>{})});
    // The numbers grow to 13 digits, so on a single line the array would need some 40000
    // characters; the line length check below can pass only if the writer breaks it up.
    std::vector<int64_t> manyTimes(3000);
    for (size_t i = 0; i < manyTimes.size(); ++i)
        manyTimes[i] = int64_t(i) * 1539538600LL;
    top.add("Many", {fbx::Value::int64Array(manyTimes)});
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    std::string err;
    ASSERT_TRUE(fbx::encodeAscii(asciiDoc, buf, &err));
    fbx::Document back;
    const QByteArray text = "\xef\xbb\xbf" + buf.data();   // a byte order mark is skipped
    ASSERT_TRUE(fbx::decodeAscii(text.constData(), size_t(text.size()), &back, &err)) << err;
    ASSERT_EQ(back.elements.size(), 1u);
    EXPECT_EQ(back.version, 7400u);
    const fbx::Element& r = back.elements[0];
    ASSERT_EQ(r.values.size(), 7u);
    EXPECT_EQ(r.values[0].toInt(), -3);
    EXPECT_EQ(r.values[1].toInt(), 1);
    EXPECT_EQ(r.values[2].toInt(), -70000);
    EXPECT_EQ(r.values[3].toDouble(), 1.5);
    EXPECT_EQ(r.values[4].toDouble(), -2.25);
    EXPECT_EQ(r.values[5].toInt(), 1LL << 40);
    EXPECT_EQ(r.values[6].toString(), std::string("text\x00\x01" "Class", 11));
    ASSERT_EQ(r.children.size(), 4u);
    EXPECT_EQ(r.children[3].values[0].toInts(), manyTimes);
    for (const QByteArray& line : buf.data().split('\n'))   // long arrays continue on further lines
        EXPECT_LT(line.size(), 2100);
    // The floats come back as doubles, so the expected list is widened the same way before
    // comparing.
    EXPECT_EQ(r.children[0].values[0].toDoubles(), std::vector<double>(floats.begin(), floats.end()));
    EXPECT_EQ(r.children[1].values[0].toInts(), longs);
    EXPECT_EQ(r.children[2].values[0].arraySize(), 0u);
}

TEST(FbxBinaryLayout, LargeArraysAreCompressed)
{
    fbx::Document doc;
    std::vector<int64_t> times(1000);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = int64_t(i) * 1539538600LL;
    doc.elements.emplace_back("KeyTime", std::vector<fbx::Value>{fbx::Value::int64Array(times)});
    // Default options, so this also pins that compression is on unless switched off.
    const QByteArray packed = encode(doc);
    fbx::BinaryWriteOptions plain;
    plain.compressArrays = false;
    const QByteArray raw = encode(doc, plain);
    // 27 bytes of file start, 13 of record head and the 7 letters of "KeyTime" put the type byte
    // at 47. Count, encoding and stored length follow at 48, 52 and 56; uncompressed, 1000 values
    // of 8 bytes give the 8000 checked below.
    const int valueAt = 27 + 13 + 7;
    EXPECT_EQ(packed[valueAt], 'l');
    EXPECT_EQ(u32At(packed, valueAt + 1), 1000u);
    EXPECT_EQ(u32At(packed, valueAt + 5), 1u);    // zlib
    EXPECT_EQ(u32At(raw, valueAt + 5), 0u);       // as is
    EXPECT_EQ(u32At(raw, valueAt + 9), 8000u);
    EXPECT_LT(packed.size(), raw.size());
}

} // namespace
