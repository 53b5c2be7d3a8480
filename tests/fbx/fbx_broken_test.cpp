// Broken, truncated and foreign input gives an error, never a crash or a half-true scene.
#include "fbxtestrig.h"

#include "platform/fbx/fbxascii.h"
#include "platform/fbx/fbxbinary.h"
#include "platform/fbx/fbxio.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds damaged, cut off and contradictory input to fbx::readBytes and checks that it returns
// false with a fitting message. parse() reads into a scene it throws away, so the tests judge just
// the result and the error text. Input comes from three sources: the rig's own bytes, cut or
// altered; documents passed through encodeDoc(), well formed as files but wrong in content; and
// records or ASCII text put together by hand. The last test covers paths that cannot be opened.
bool parse(const QByteArray& b, std::string* err)
{
    fbx::Scene s;
    return fbx::readBytes(b.constData(), size_t(b.size()), &s, err);
}

QByteArray encodeDoc(const fbx::Document& doc)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    std::string err;
    EXPECT_TRUE(fbx::encodeBinary(doc, buf, {}, &err)) << err;
    return buf.data();
}

TEST(FbxBroken, TruncatedBinaryFails)
{
    const QByteArray full = fbxtest::rigFileBytes(false);
    std::string err;
    // The uncut file has to parse first; otherwise the failures below would prove nothing about
    // the cuts.
    ASSERT_TRUE(parse(full, &err)) << err;
    // Everything up to the closing null record of the top level is needed (the footer is not read).
    const int contentEnd = full.size() - 176;
    // Each length up to 200 is tried, which covers the file start and the first record heads;
    // after that a step of 37 keeps the run short.
    for (int len = 0; len < contentEnd; len += (len < 200 ? 1 : 37)) {
        // Cleared in each round, since a message left from the previous cut would satisfy the
        // check for a non-empty error.
        err.clear();
        EXPECT_FALSE(parse(full.left(len), &err)) << len;
        EXPECT_FALSE(err.empty()) << len;
    }
}

TEST(FbxBroken, TruncatedAsciiFails)
{
    const QByteArray full = fbxtest::rigFileBytes(true);
    std::string err;
    ASSERT_TRUE(parse(full, &err)) << err;
    const int objects = full.indexOf("\nObjects:");
    const int connections = full.indexOf("\nConnections:");
    ASSERT_GT(objects, 0);
    ASSERT_GT(connections, objects);
    // Twelve characters cover the newline and "Objects:  {", so the first cut falls behind the
    // opening brace, and the cuts end before the next section.
    for (int len = objects + 12; len < connections; len += 29) {
        err.clear();
        EXPECT_FALSE(parse(full.left(len), &err)) << len;
        EXPECT_NE(err.find("line"), std::string::npos) << err;
    }
}

TEST(FbxBroken, CorruptedBytesNeverCrash)
{
    for (bool ascii : {false, true}) {
        const QByteArray full = fbxtest::rigFileBytes(ascii);
        for (int at = 0; at < full.size(); at += 23) {
            QByteArray b = full;
            // XOR with a non-zero constant changes the byte whatever its value. The copy is made
            // afresh for each position, so exactly one byte differs from the good file.
            b[at] = char(b[at] ^ 0x5a);
            std::string err;
            parse(b, &err);   // either outcome, but no crash and no sanitizer report
        }
    }
}

TEST(FbxBroken, BadInputTable)
{
    // Broken binary input: a record whose end lies beyond the file, an unknown value type, a
    // compressed array claiming an impossible size, and elements nested too deeply.
    QByteArray header("Kaydara FBX Binary  \0\x1a\0", 23);
    // A version below 7500 means 32-bit record offsets, which the record lambda writes and the
    // 13-byte null records match.
    const uint32_t version = 7400;
    header.append(reinterpret_cast<const char*>(&version), 4);

    // Writes end, count and len just as the caller gives them, without comparing them with the
    // actual name and values; this is what allows contradictory records.
    auto record = [](uint32_t end, uint32_t count, uint32_t len, const QByteArray& name, const QByteArray& values) {
        QByteArray r;
        r.append(reinterpret_cast<const char*>(&end), 4);
        r.append(reinterpret_cast<const char*>(&count), 4);
        r.append(reinterpret_cast<const char*>(&len), 4);
        r.append(char(name.size()));
        r.append(name);
        r.append(values);
        return r;
    };
    // The whole input is 27 + 14 + 13 = 54 bytes long, far short of the claimed end at 100000.
    const QByteArray endPastFile = header + record(100000, 0, 0, "A", {}) + QByteArray(13, '\0');
    // The end is right here, 27 + 13 + 1 + 2 = 43, and so are count and length, so the reader gets
    // as far as the type letter Q.
    const QByteArray badType = header + record(27 + 13 + 1 + 2, 1, 2, "A", QByteArray("Qx")) + QByteArray(13, '\0');
    // Announces 0x7fffffff doubles, about 17 GB once unpacked, from 8 stored bytes. The value
    // takes 1 + 4 + 4 + 4 + 8 = 21 bytes, the length used in the record below.
    QByteArray bomb("d", 1);
    const uint32_t count = 0x7fffffff, enc = 1, stored = 8;
    bomb.append(reinterpret_cast<const char*>(&count), 4);
    bomb.append(reinterpret_cast<const char*>(&enc), 4);
    bomb.append(reinterpret_cast<const char*>(&stored), 4);
    bomb.append(QByteArray(8, 'x'));
    const QByteArray arrayBomb = header + record(27 + 13 + 1 + 21, 1, 21, "A", bomb) + QByteArray(13, '\0');
    // Four floats, 16 bytes, are a plausible size for 8 stored bytes, so this case gets past the
    // size check and fails on the data: a run of x is no zlib stream.
    QByteArray badZlib("f", 1);
    const uint32_t four = 4;
    badZlib.append(reinterpret_cast<const char*>(&four), 4);
    badZlib.append(reinterpret_cast<const char*>(&enc), 4);
    badZlib.append(reinterpret_cast<const char*>(&stored), 4);
    badZlib.append(QByteArray(8, 'x'));
    const QByteArray corruptZlib = header + record(27 + 13 + 1 + 21, 1, 21, "A", badZlib) + QByteArray(13, '\0');
    fbx::Document deep;
    // The pointer moves down to each new child, giving 101 nested elements with the first one.
    // encodeDoc() expects the encoder to accept that depth, so the refusal has to come from the
    // reader.
    fbx::Element* e = &deep.elements.emplace_back("D");
    for (int i = 0; i < 100; ++i)
        e = &e->add("D");
    const QByteArray tooDeep = encodeDoc(deep);

    // A curve whose key arrays disagree, and one whose times go backwards.
    auto curveDoc = [&](std::vector<int64_t> times, std::vector<float> values) {
        fbx::Document d;
        fbx::Element& objects = d.elements.emplace_back("Objects");
        fbx::Element& c = objects.add("AnimationCurve", {fbx::Value::int64(5), fbx::Value::string(""), fbx::Value::string("")});
        c.add("KeyTime", {fbx::Value::int64Array(times)});
        c.add("KeyValueFloat", {fbx::Value::floatArray(values)});
        return encodeDoc(d);
    };
    // Objects with the same id; a connection cycle between two models.
    auto modelsDoc = [&](int64_t secondId, bool cycle) {
        fbx::Document d;
        fbx::Element& objects = d.elements.emplace_back("Objects");
        objects.add("Model", {fbx::Value::int64(1), fbx::Value::string("A"), fbx::Value::string("Null")});
        objects.add("Model", {fbx::Value::int64(secondId), fbx::Value::string("B"), fbx::Value::string("Null")});
        // The objects reference is not used from here on, because adding a top-level element may
        // move the earlier ones.
        fbx::Element& con = d.elements.emplace_back("Connections");
        con.add("C", {fbx::Value::string("OO"), fbx::Value::int64(1), fbx::Value::int64(2)});
        if (cycle)
            con.add("C", {fbx::Value::string("OO"), fbx::Value::int64(2), fbx::Value::int64(1)});
        return encodeDoc(d);
    };

    // expect is a piece of the message that must appear. An empty string is found in any text, so
    // such rows ask merely for some error.
    struct Case { const char* name; QByteArray bytes; const char* expect; };
    // Each row should hold one fault, so that its message is the one reached. In the FBX 6 rows a
    // key is a time, a value and a letter: "0,1,L,5,2" lacks the last letter, "0,1,L,5,2,L" is two
    // keys under a KeyCount of 3, and "5,1,L,0,2,L" runs from 5 back to 0.
    const Case cases[] = {
        {"empty", QByteArray(), ""},
        {"binary magic only", QByteArray("Kaydara FBX Binary  ", 20), "truncated"},
        {"garbage bytes", QByteArray("\x01\x02\x03\x00\x04", 5), "not an FBX file"},
        {"plain text", QByteArray("hello world"), ""},
        {"record end past the file", endPastFile, "record end"},
        {"unknown value type", badType, "unknown value type"},
        {"compressed array bomb", arrayBomb, "impossible size"},
        {"corrupt compressed array", corruptZlib, "corrupt compressed"},
        {"nested too deeply", tooDeep, "nested too deeply"},
        {"ascii unterminated block", QByteArray("Objects:  {\n Model: 1, \"Model::A\", \"Null\" {\n"), "end of file"},
        {"ascii unterminated string", QByteArray("Objects:  {\n Model: 1, \"Model::A"), ""},
        {"ascii array count mismatch", QByteArray("Objects:  {\n AnimationCurve: 1, \"\", \"\" {\n KeyTime: *3 {\n a: 1,2\n }\n }\n}\n"), "declared"},
        {"ascii bad number", QByteArray("Objects:  {\n Model: 1x2, \"Model::A\", \"Null\"\n}\n"), "bad number"},
        {"ascii stray brace", QByteArray("}\n"), "without a block"},
        {"ascii fbx 5", QByteArray("; FBX 5.0.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 5000\n}\nObjects:  {\n}\n"), "5000"},
        {"fbx 6 key without interpolation", QByteArray("; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\n"
            "Objects:  {\n Model: \"Model::A\", \"Limb\" {\n }\n}\nTakes:  {\n Take: \"T\" {\n Model: \"Model::A\" {\n"
            "  Channel: \"Transform\" {\n   Channel: \"R\" {\n    Channel: \"X\" {\n     KeyCount: 2\n     Key: 0,1,L,5,2\n"
            "    }\n   }\n  }\n }\n }\n}\n"), "interpolation expected"},
        {"fbx 6 key count disagrees", QByteArray("; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\n"
            "Objects:  {\n Model: \"Model::A\", \"Limb\" {\n }\n}\nTakes:  {\n Take: \"T\" {\n Model: \"Model::A\" {\n"
            "  Channel: \"Transform\" {\n   Channel: \"R\" {\n    Channel: \"X\" {\n     KeyCount: 3\n     Key: 0,1,L,5,2,L\n"
            "    }\n   }\n  }\n }\n }\n}\n"), "KeyCount"},
        {"fbx 6 take of an unknown model", QByteArray("; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\n"
            "Takes:  {\n Take: \"T\" {\n Model: \"Model::B\" {\n }\n }\n}\n"), "unknown model"},
        {"fbx 6 keys backwards", QByteArray("; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\n"
            "Objects:  {\n Model: \"Model::A\", \"Limb\" {\n }\n}\nTakes:  {\n Take: \"T\" {\n Model: \"Model::A\" {\n"
            "  Channel: \"Transform\" {\n   Channel: \"R\" {\n    Channel: \"X\" {\n     Key: 5,1,L,0,2,L\n"
            "    }\n   }\n  }\n }\n }\n}\n"), "increasing order"},
        {"fbx 6 hierarchy cycle", QByteArray("; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\n"
            "Objects:  {\n Model: \"Model::A\", \"Limb\" {\n }\n Model: \"Model::B\", \"Limb\" {\n }\n}\n"
            "Connections:  {\n Connect: \"OO\", \"Model::A\", \"Model::B\"\n Connect: \"OO\", \"Model::B\", \"Model::A\"\n}\n"), "cycle"},
        {"key arrays disagree", curveDoc({0, 1, 2}, {0.f, 1.f}), "3 key times but 2 values"},
        {"key times backwards", curveDoc({0, 2, 1}, {0.f, 1.f, 2.f}), "increasing order"},
        {"id used twice", modelsDoc(1, false), "used twice"},
        {"hierarchy cycle", modelsDoc(2, true), "cycle"},
    };
    // EXPECT is used throughout the loop, so one failing row does not hide the rows after it;
    // c.name tells them apart.
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(parse(c.bytes, &err)) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.name << ": " << err;
    }
}

TEST(FbxBroken, MissingFileAndDirectory)
{
    QTemporaryDir dir;
    fbx::Scene s;
    std::string err;
    EXPECT_FALSE(fbx::read(dir.filePath("none.fbx").toStdString(), &s, &err));
    EXPECT_NE(err.find("none.fbx"), std::string::npos);
    fbxtest::buildRig(s);
    // err still holds the text of the failed read, which would make the last check pass by itself.
    err.clear();
    EXPECT_FALSE(fbx::writeBinary(s, dir.filePath("no/such/dir/x.fbx").toStdString(), &err));
    EXPECT_FALSE(err.empty());
}

} // namespace
