/*
 * Checks how per-suit settings travel between memory and a JSON file. A record handed to the
 * manager raises a pending count, a later write turns the held records into text and replaces the
 * file, and parsing brings them back with damaged or absent values filled in. A manager writes
 * only after a load has been tried, so tests that expect a file load first, even when none exists.
 * Float values are compared by bit pattern, because the text form has to give back the exact
 * value. Damaged files must yield what can still be read and be kept as a .bak copy before
 * anything overwrites them.
 */
#include "core/FaultLog.h"
#include "core/tables/SensorTables.h"
#include "devices/net/MarkerFlash.h"
#include "devices/net/SuitSettingsFile.h"
#include "devices/net/w9SuitMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace {

// Lets floats be compared by representation: 0.0f and -0.0f are equal with == but differ here.
// memcpy is used because reading a float through an integer pointer is undefined behaviour.
std::uint32_t bits(float f)
{
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

void expectSameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    // The size check has to stop the helper, or the loop would index past the end of a shorter b.
    // An ASSERT leaves only this function; the calling test runs on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(bits(a[i]), bits(b[i])) << "index " << i << ": " << a[i] << " vs " << b[i];
}

// A file that cannot be opened gives an empty array, the same result as a file of zero bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The QFile is closed when it goes out of scope, so the bytes are on disk once this returns.
// Former content is cut off rather than partly overwritten.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A manager on a file in its own temporary folder, with its log lines collected.
struct ManagerRig
{
    // Declared first because path is built from it, and because members are destroyed in reverse
    // order: the manager writes pending changes in its destructor, and the folder must still exist
    // then.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("w9suitmgr.json"));
    w9SuitMgr mgr;
    QStringList logLines;

    ManagerRig()
    {
        mgr.setFilePath(path);
        // The lambda keeps the rig's address, so a rig has to stay where it was constructed. The
        // integer argument is dropped; tests look only at the text.
        mgr.setLogger([this](int, const QString& text) { logLines << text; });
    }
};

// Builds a record whose fields differ from the defaults and strain the text form: the largest
// 32-bit id, a negative colour part, and a string with quotes and non-ASCII characters that needs
// escaping and UTF-8.
SuitConfigRecord fullRecord(std::uint32_t suit)
{
    SuitConfigRecord r;
    r.suitNumber = suit;
    r.suitId = 0xFFFFFFFFu;
    r.colorIndex = 22;
    r.colorRGB = {255, 0, -3};
    r.mocapMode = 2;
    r.trackerRefMocapModeLockHipsLoc = true;
    r.autoConnect = true;
    r.gloveSameConfig = true;
    r.bodyFowardAngle = 0.1f;
    r.trackerLocRotDegree = -270;
    r.hipBindHTCTrackerSN = QStringLiteral("LHR-0A1B2C3D \"quoted\" 追踪器");
    // Values that a careless number format would change: a negative zero, the largest and smallest
    // magnitudes, subnormals such as 3.4e-39f, and the float just above 1, which needs nine
    // significant digits. 16777217 is 2^24 + 1 and has no float of its own, so the literal already
    // holds 16777216.
    r.gloveLeftCaliParam = {0.1f, -0.0f, FLT_MIN, FLT_MAX, -FLT_MAX, 1.0f / 3.0f, FLT_TRUE_MIN,
                            std::nextafter(1.0f, 2.0f), 16777217.0f, 3.4e-39f};
    r.gloveRightCaliParam = {};
    for (const QString& key : SortedBoneKeys47)
        r.m_sensorBodyCaliQuat.insert(key, {0.70710677f, 0, 0, 0.70710677f, 0.1f, 0.2f, 0.3f, 0.9273618f});
    // Hips is not one of the 47 table names, so the record ends up with 48 entries and shows that
    // extra names survive the file.
    r.m_sensorBodyCaliQuat.insert(QStringLiteral("Hips"), {1, 2, 3, 4, 5, 6, 7, 8});
    return r;
}

void expectSameRecord(const SuitConfigRecord& a, const SuitConfigRecord& b)
{
    EXPECT_EQ(a.suitNumber, b.suitNumber);
    EXPECT_EQ(a.suitId, b.suitId);
    EXPECT_EQ(a.colorIndex, b.colorIndex);
    EXPECT_EQ(a.colorRGB, b.colorRGB);
    EXPECT_EQ(a.mocapMode, b.mocapMode);
    EXPECT_EQ(a.trackerRefMocapModeLockHipsLoc, b.trackerRefMocapModeLockHipsLoc);
    EXPECT_EQ(a.autoConnect, b.autoConnect);
    EXPECT_EQ(a.gloveSameConfig, b.gloveSameConfig);
    EXPECT_EQ(bits(a.bodyFowardAngle), bits(b.bodyFowardAngle));
    EXPECT_EQ(a.trackerLocRotDegree, b.trackerLocRotDegree);
    EXPECT_EQ(a.hipBindHTCTrackerSN, b.hipBindHTCTrackerSN);
    expectSameFloats(a.gloveLeftCaliParam, b.gloveLeftCaliParam);
    expectSameFloats(a.gloveRightCaliParam, b.gloveRightCaliParam);
    // Key lists are compared first and stop the helper on a difference, because value() on a
    // missing key would quietly return an empty vector.
    ASSERT_EQ(a.m_sensorBodyCaliQuat.keys(), b.m_sensorBodyCaliQuat.keys());
    for (const QString& key : a.m_sensorBodyCaliQuat.keys())
        expectSameFloats(a.m_sensorBodyCaliQuat.value(key), b.m_sensorBodyCaliQuat.value(key));
}

// What an absent or refused calibration entry is replaced by: 0, 0, 0, 1 twice, eight numbers in
// all.
const std::vector<float> kIdentityPair{0, 0, 0, 1, 0, 0, 0, 1};

// Wraps a list of suits in a valid version 1 root, so that a test's damage lies in the list alone.
// The caller supplies the square brackets.
QByteArray suitFile(const QByteArray& suitsArray)
{
    return "{\"version\": 1, \"suits\": " + suitsArray + "}";
}

}  // namespace

TEST(w9SuitMgr, GetSetAndPendingCounter)
{
    w9SuitMgr mgr;
    SuitConfigRecord out;
    // A marker value that is not the default of -1, so a miss that reset or overwrote the output
    // would show.
    out.colorIndex = 77;
    EXPECT_FALSE(mgr.getSuitConfig(3, out));
    EXPECT_EQ(out.colorIndex, 77);  // unchanged on a miss
    EXPECT_FALSE(mgr.getSuitConfig(3, nullptr));
    EXPECT_EQ(mgr.pendingWrites(), 0);

    SuitConfigRecord rec;
    EXPECT_FLOAT_EQ(rec.bodyFowardAngle, 6.0f);
    EXPECT_EQ(rec.colorIndex, -1);
    rec.suitNumber = 3;
    rec.gloveLeftCaliParam = {1, 2, 3};
    mgr.setSuitConfig(rec);
    EXPECT_EQ(mgr.pendingWrites(), 1);
    ASSERT_TRUE(mgr.getSuitConfig(3, &out));
    EXPECT_EQ(out.gloveLeftCaliParam, (std::vector<float>{1, 2, 3}));

    // Left is emptied and right is filled, so a merge of old and new would leave 1, 2, 3 behind.
    // Only a replacement of the whole record passes.
    rec.gloveLeftCaliParam.clear();
    rec.gloveRightCaliParam = {4};
    mgr.setSuitConfig(rec);  // replaces the record of the same suit
    // The counter counts calls, not suits: two changes of suit 3 make 2.
    EXPECT_EQ(mgr.pendingWrites(), 2);
    ASSERT_TRUE(mgr.getSuitConfig(3, out));
    EXPECT_TRUE(out.gloveLeftCaliParam.empty());
    EXPECT_EQ(out.gloveRightCaliParam, std::vector<float>{4});
    EXPECT_TRUE(mgr.hasSuit(3));
    EXPECT_FALSE(mgr.hasSuit(4));

    // Never loaded: nothing is written, the changes stay pending.
    EXPECT_FALSE(mgr.isLoaded());
    // True means that no write failed, not that something was written; the count of 2 afterwards
    // shows that the changes were held back.
    EXPECT_TRUE(mgr.serializeSuitFile());
    EXPECT_EQ(mgr.pendingWrites(), 2);
}

// On a miss the flag turns false and the colour keeps its old 99, so callers have to look at the
// flag. Either output may be null without affecting the other.
TEST(w9SuitMgr, ColorIndex)
{
    w9SuitMgr mgr;
    int color = 99;
    bool found = true;
    mgr.getColorIndex(7, &color, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(color, 99);
    SuitConfigRecord rec;
    rec.suitNumber = 7;
    rec.colorIndex = 12;
    mgr.setSuitConfig(rec);
    mgr.getColorIndex(7, &color, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(color, 12);
    mgr.getColorIndex(7, nullptr, nullptr);  // null outputs are allowed
    found = false;
    mgr.getColorIndex(7, nullptr, &found);
    EXPECT_TRUE(found);
}

TEST(SuitSettingsFile, EveryFieldRoundTripsBitExact)
{
    suitsettings::RecordMap records;
    records[0x140300] = fullRecord(0x140300);
    SuitConfigRecord plain;  // constructor defaults, no calibration values yet
    plain.suitNumber = 1;
    records[1] = plain;

    QStringList repaired;
    const QByteArray bytes = suitsettings::serialize(records, &repaired);
    EXPECT_TRUE(repaired.isEmpty()) << repaired.join('\n').toStdString();
    const auto parsed = suitsettings::parse(bytes);
    ASSERT_TRUE(parsed.usable);
    EXPECT_TRUE(parsed.problems.isEmpty()) << parsed.problems.join('\n').toStdString();
    ASSERT_EQ(parsed.records.size(), 2u);
    // This record can be compared in full because it already names all 47 bones, so reading has
    // nothing to complete. The plain one gains entries and is checked field by field instead.
    expectSameRecord(records[0x140300], parsed.records.at(0x140300));
    // The plain record comes back with its defaults and the 47 completed calibration entries.
    const SuitConfigRecord& back = parsed.records.at(1);
    EXPECT_EQ(back.colorIndex, -1);
    EXPECT_EQ(back.bodyFowardAngle, 6.0f);
    EXPECT_EQ(back.m_sensorBodyCaliQuat.size(), 47);
    // Once read (and completed), writing and reading again gives the same bytes.
    const QByteArray again = suitsettings::serialize(parsed.records);
    EXPECT_EQ(suitsettings::serialize(suitsettings::parse(again).records), again);
}

TEST(SuitSettingsFile, RandomFloatsReadBackBitExact)
{
    // The fixed seed gives the same bit patterns on each run, so a failing index can be
    // reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    SuitConfigRecord r;
    r.suitNumber = 9;
    while (r.gloveLeftCaliParam.size() < 20000) {
        const std::uint32_t b = anyBits(rng);
        float f = 0.0f;
        std::memcpy(&f, &b, sizeof f);
        // Infinities and NaNs have no JSON form and are skipped. They are the patterns with all
        // eight exponent bits set, 1 in 256, so filling the list takes about 20,080 draws.
        // Subnormals and both signs stay in.
        if (std::isfinite(f))
            r.gloveLeftCaliParam.push_back(f);
    }
    const auto parsed = suitsettings::parse(suitsettings::serialize({{9, r}}));
    ASSERT_EQ(parsed.records.count(9), 1u);
    expectSameFloats(r.gloveLeftCaliParam, parsed.records.at(9).gloveLeftCaliParam);
}

TEST(SuitSettingsFile, CalibrationCompletedToTheRigNamesAndWrittenSorted)
{
    const auto parsed = suitsettings::parse(suitFile(R"([
        {"suitNumber": 1},
        {"suitNumber": 2, "m_sensorBodyCaliQuat": []},
        {"suitNumber": 3, "m_sensorBodyCaliQuat": [{"Hips": [1,2,3,4,5,6,7,8]},
                                                    {"Head": [1,1,1,1,1,1,1,1]},
                                                    {"Head": [2,2,2,2,2,2,2,2]}]}
    ])"));
    ASSERT_TRUE(parsed.usable);
    EXPECT_TRUE(parsed.problems.isEmpty());
    // A missing calibration list and an empty one must end the same way, with 47 identity entries
    // and no problem reported.
    for (std::uint32_t suit : {1u, 2u}) {
        const auto& cali = parsed.records.at(suit).m_sensorBodyCaliQuat;
        EXPECT_EQ(cali.size(), 47);
        for (const QString& key : SortedBoneKeys47)
            EXPECT_EQ(cali.value(key), kIdentityPair) << key.toStdString();
    }
    const auto& cali3 = parsed.records.at(3).m_sensorBodyCaliQuat;
    // 47 table names plus Hips makes 48; the two Head entries share one key and add nothing.
    EXPECT_EQ(cali3.size(), 48);
    EXPECT_EQ(cali3.value("Hips"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cali3.value("Head"), std::vector<float>(8, 2.0f));  // the later entry wins

    // The 47 names are written in table order (ascending names).
    const QByteArray text = suitsettings::serialize({{1, parsed.records.at(1)}});
    int from = 0;
    for (const QString& key : SortedBoneKeys47) {
        // Each search starts at the previous hit, so a name written too early is not found and
        // gives -1, which fails the check. The quotes and colon keep a name from matching inside a
        // longer one.
        const int at = text.indexOf("\"" + key.toUtf8() + "\":", from);
        ASSERT_GT(at, from) << key.toStdString();
        from = at;
    }
}

namespace {

struct BrokenCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters
    // and digits.
    const char* name;
    QByteArray bytes;
    bool usable;                        // anything loads
    std::vector<std::uint32_t> loaded;  // suits that load
};

class BrokenFiles : public ::testing::TestWithParam<BrokenCase>
{
};

}  // namespace

// Takes each damaged text through a load, an idle write and a first real change. The load returns
// false even when some suits were read, so its result alone does not say that the manager is
// empty.
TEST_P(BrokenFiles, DefaultsOrPartialLoadAndTheFileStaysUntilTheFirstChange)
{
    const BrokenCase c = GetParam();
    EXPECT_EQ(suitsettings::parse(c.bytes).usable, c.usable);
    ManagerRig rig;
    writeAll(rig.path, c.bytes);

    EXPECT_FALSE(rig.mgr.loadSuitFile());
    ASSERT_FALSE(rig.logLines.isEmpty());
    EXPECT_TRUE(rig.logLines.front().contains(rig.path)) << rig.logLines.front().toStdString();
    for (std::uint32_t suit : c.loaded)
        EXPECT_TRUE(rig.mgr.hasSuit(suit)) << suit;
    // No case contains this number; it guards against suits being made up from damage.
    EXPECT_FALSE(rig.mgr.hasSuit(666));

    // No change: the timer writes nothing, the file stays as it was; a copy is kept at once.
    EXPECT_TRUE(rig.mgr.serializeSuitFile());
    EXPECT_EQ(readAll(rig.path), c.bytes);
    EXPECT_EQ(readAll(rig.path + ".bak"), c.bytes);

    // The first change writes a good file; the copy stays.
    SuitConfigRecord rec;
    rec.suitNumber = 42;
    rig.mgr.setSuitConfig(rec);
    EXPECT_TRUE(rig.mgr.serializeSuitFile());
    EXPECT_EQ(readAll(rig.path + ".bak"), c.bytes);
    const auto reread = suitsettings::parse(readAll(rig.path));
    EXPECT_TRUE(reread.usable);
    EXPECT_TRUE(reread.problems.isEmpty());
    // The new file has to hold the added suit 42 and also the suits saved from the damaged one, so
    // the first change does not drop what was recovered.
    EXPECT_EQ(reread.records.count(42), 1u);
    for (std::uint32_t suit : c.loaded)
        EXPECT_EQ(reread.records.count(suit), 1u) << suit;
}

// Three grades of damage. A bad root, a version other than 1 or text that breaks off before any
// suit loads nothing. A member of the wrong type costs that suit: in WrongMemberTypes a text
// colour, a text or negative suit number, a bare 17, a number for a flag and a two-part colour are
// all dropped, leaving suit 6. Bad calibration numbers or a NaN angle cost only the value, so suit
// 1 still loads; 1e39 belongs here because the largest float is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    SuitSettingsFile, BrokenFiles,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"version\": 1, \"suits\": [", false, {}},
        BrokenCase{"Empty", "", false, {}},
        BrokenCase{"WrongRoot", "[{\"suitNumber\": 1}]", false, {}},
        BrokenCase{"NoVersion", "{\"suits\": []}", false, {}},
        BrokenCase{"NewerVersion", "{\"version\": 2, \"suits\": [{\"suitNumber\": 1}]}", false, {}},
        BrokenCase{"SuitsNotAList", "{\"version\": 1, \"suits\": {}}", false, {}},
        BrokenCase{"WrongMemberTypes",
                   suitFile(R"([{"suitNumber": 1, "colorIndex": "red"}, {"suitNumber": "2"},
                                {"suitNumber": -3}, 17, {"suitNumber": 4, "autoConnect": 1},
                                {"suitNumber": 5, "colorRGB": [1, 2]}, {"suitNumber": 6}])"),
                   true, {6}},
        BrokenCase{"SevenNumbers",
                   suitFile(R"([{"suitNumber": 1, "m_sensorBodyCaliQuat": [{"Head": [0,0,0,1,0,0,0]}]}])"), true, {1}},
        BrokenCase{"NaN", suitFile(R"([{"suitNumber": 1, "bodyFowardAngle": NaN, "gloveLeftCaliParam": [1, NaN],
                                         "m_sensorBodyCaliQuat": [{"Head": [0,0,0,1,0,0,0,NaN]}]}])"),
                   true, {1}},
        BrokenCase{"OutOfFloatRange", suitFile(R"([{"suitNumber": 1, "gloveRightCaliParam": [1e39]}])"), true, {1}},
        BrokenCase{"Strings",
                   suitFile(R"([{"suitNumber": 1, "gloveLeftCaliParam": ["1", "2"],
                                 "m_sensorBodyCaliQuat": [{"Head": ["0","0","0","1","0","0","0","1"]}, "Spine"]}])"),
                   true, {1}}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// A file cut short: the suits before the cut load, the fault counts those that did not, and names
// the copy kept.
TEST(SuitSettingsFile, WhatACutFileHoldsIsReadAndTheLossTold)
{
    QByteArray whole = suitsettings::serialize({{1, fullRecord(1)}, {2, fullRecord(2)}, {3, fullRecord(3)}});
    // The last suitNumber key belongs to the third entry. Keeping 40 bytes from there leaves the
    // key in the text but cuts its record short, so three suits are named and two can be read,
    // which is how the loss of one is known.
    const int third = whole.lastIndexOf("\"suitNumber\"");
    const QByteArray cut = whole.left(third + 40);
    const auto parsed = suitsettings::parse(cut);
    ASSERT_TRUE(parsed.usable) << parsed.problems.join('\n').toStdString();
    EXPECT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.entriesRead, 2);
    EXPECT_EQ(suitsettings::suitEntriesNamed(cut), 3);
    ASSERT_FALSE(parsed.problems.isEmpty());
    EXPECT_TRUE(parsed.problems.first().startsWith("not JSON"));

    ManagerRig rig;
    writeAll(rig.path, cut);
    EXPECT_FALSE(rig.mgr.loadSuitFile());
    EXPECT_TRUE(rig.mgr.hasSuit(1));
    EXPECT_TRUE(rig.mgr.hasSuit(2));
    EXPECT_FALSE(rig.mgr.hasSuit(3));
    EXPECT_EQ(readAll(rig.path + ".bak"), cut);

    // The report is built directly from given counts and paths, without the rig's manager, so its
    // wording can be checked apart from loading.
    const FaultReport fault = w9SuitMgr::loadFault(rig.path, parsed.problems, 1, 2, rig.path + ".bak", true);
    EXPECT_TRUE(fault.subject.contains(rig.path));
    EXPECT_TRUE(fault.reason.contains("not JSON"));
    EXPECT_TRUE(fault.stillWorks.contains("1")) << fault.stillWorks.toStdString();
    EXPECT_TRUE(fault.action.contains(rig.path + ".bak"));
}

// A folder, a link to nothing or a FIFO in the file's place loads nothing and is not waited on.
TEST(SuitSettingsFile, AFileThatIsNoFileIsTold)
{
    // Each kind gets a fresh rig, since all three occupy the same file name. The link's target is
    // never created. Opening a FIFO for reading normally blocks until a writer appears, so a load
    // that simply opened the path would hang the test here.
    for (const char* kind : {"folder", "dangling", "fifo"}) {
        SCOPED_TRACE(kind);
        ManagerRig rig;
        if (kind == std::string("folder"))
            ASSERT_TRUE(QDir().mkdir(rig.path));
        else if (kind == std::string("dangling"))
            ASSERT_TRUE(QFile::link(rig.dir.filePath("gone.json"), rig.path));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(rig.path).constData(), 0600), 0);
        EXPECT_FALSE(rig.mgr.loadSuitFile());
        ASSERT_FALSE(rig.logLines.isEmpty());
        EXPECT_TRUE(rig.logLines.front().contains(rig.path));
        EXPECT_FALSE(QFile::exists(rig.path + ".bak"));
        EXPECT_TRUE(rig.mgr.suitNumbers().empty());
    }
}

TEST(SuitSettingsFile, RepairedValues)
{
    const auto parsed = suitsettings::parse(suitFile(R"([{"suitNumber": 1, "bodyFowardAngle": NaN,
        "gloveLeftCaliParam": [1, NaN], "gloveRightCaliParam": ["x"],
        "m_sensorBodyCaliQuat": [{"Head": [0,0,0,1,0,0,0]}, {"Spine": [1,2,3,4,5,6,7,8,9]}]}])"));
    ASSERT_TRUE(parsed.usable);
    const SuitConfigRecord& r = parsed.records.at(1);
    EXPECT_EQ(r.bodyFowardAngle, 6.0f);
    // One bad number empties the whole list: [1, NaN] becomes empty, not [1], so no shortened list
    // passes for a real one.
    EXPECT_TRUE(r.gloveLeftCaliParam.empty());
    EXPECT_TRUE(r.gloveRightCaliParam.empty());
    EXPECT_EQ(r.m_sensorBodyCaliQuat.value("Head"), kIdentityPair);
    EXPECT_EQ(r.m_sensorBodyCaliQuat.value("Spine"), kIdentityPair);
    // One problem for each damaged value: the angle, the left list, the right list, Head with 7
    // numbers and Spine with 9.
    EXPECT_EQ(parsed.problems.size(), 5);

    // Values no file can hold are written in their repaired form, so the file always reads back.
    SuitConfigRecord bad;
    bad.suitNumber = 2;
    bad.bodyFowardAngle = std::numeric_limits<float>::quiet_NaN();
    bad.gloveLeftCaliParam = {1.0f, std::numeric_limits<float>::infinity()};
    bad.m_sensorBodyCaliQuat.insert("Head", {1, 2, 3});
    QStringList repaired;
    const auto back = suitsettings::parse(suitsettings::serialize({{2, bad}}, &repaired));
    // Three repairs are reported: the NaN angle, the left list with its infinity, and Head with 3
    // numbers instead of 8.
    EXPECT_EQ(repaired.size(), 3);
    ASSERT_TRUE(back.usable);
    EXPECT_TRUE(back.problems.isEmpty());
    EXPECT_EQ(back.records.at(2).bodyFowardAngle, 6.0f);
    EXPECT_TRUE(back.records.at(2).gloveLeftCaliParam.empty());
    EXPECT_EQ(back.records.at(2).m_sensorBodyCaliQuat.value("Head"), kIdentityPair);
}

// Zeros written with a far exponent or a long fraction read as zero with their sign; the same
// text inside a string stays as it is, and a broken number is still an error at its offset.
TEST(SuitSettingsFile, ZerosWithAFarExponentReadAsZero)
{
    const auto parsed = suitsettings::parse(suitFile(R"([{"suitNumber": 1, "bodyFowardAngle": 0e109,
        "hipBindHTCTrackerSN": "0e109", "gloveLeftCaliParam": [-0.000E-400, 0.0000000000000000000000000000, 12e1]}])"));
    ASSERT_TRUE(parsed.usable) << parsed.problems.join('\n').toStdString();
    const SuitConfigRecord& r = parsed.records.at(1);
    EXPECT_EQ(r.bodyFowardAngle, 0.0f);
    EXPECT_FALSE(std::signbit(r.bodyFowardAngle));
    EXPECT_EQ(r.hipBindHTCTrackerSN, QStringLiteral("0e109"));
    ASSERT_EQ(r.gloveLeftCaliParam.size(), 3u);
    EXPECT_EQ(r.gloveLeftCaliParam[0], 0.0f);
    // The sign needs its own check, because -0.0f == 0.0f is true and the comparison above would
    // pass without it.
    EXPECT_TRUE(std::signbit(r.gloveLeftCaliParam[0]));
    EXPECT_EQ(r.gloveLeftCaliParam[1], 0.0f);
    EXPECT_EQ(r.gloveLeftCaliParam[2], 120.0f);

    // Each text breaks the JSON number grammar: no digit after the point, a second exponent, a
    // stray e at the end, or a leading zero. Leniency towards zeros must not let them through, and
    // a bad number makes the whole file unusable, unlike a NaN.
    for (const char* number : {"0.e109", "0e0e109", "0e90e", "-0e90e", "00e109"}) {
        const auto refused =
            suitsettings::parse(suitFile(R"([{"suitNumber": 1, "bodyFowardAngle": )" + QByteArray(number) + "}]"));
        EXPECT_FALSE(refused.usable) << number;
        ASSERT_EQ(refused.problems.size(), 1) << number;
        EXPECT_TRUE(refused.problems.first().startsWith(QStringLiteral("not JSON"))) << number;
    }
}

TEST(w9SuitMgr, WritesOnlyPendingChangesAndKeepsThemAcrossALoad)
{
    ManagerRig rig;
    // A missing file counts as a successful load, which is what allows later changes to be written
    // on a first run.
    EXPECT_TRUE(rig.mgr.loadSuitFile());  // no file yet
    EXPECT_TRUE(rig.mgr.serializeSuitFile());
    EXPECT_FALSE(QFile::exists(rig.path));  // nothing pending, nothing written

    SuitConfigRecord a = fullRecord(1);
    rig.mgr.setSuitConfig(a);
    EXPECT_EQ(rig.mgr.pendingWrites(), 1);
    EXPECT_TRUE(rig.mgr.serializeSuitFile());
    EXPECT_EQ(rig.mgr.pendingWrites(), 0);

    // A second manager reads what the first wrote.
    w9SuitMgr other;
    other.setFilePath(rig.path);
    EXPECT_TRUE(other.loadSuitFile());
    SuitConfigRecord back;
    ASSERT_TRUE(other.getSuitConfig(1, back));
    expectSameRecord(a, back);

    // A pending change survives a second load of the file.
    SuitConfigRecord changed = a;
    changed.colorIndex = 3;
    other.setSuitConfig(changed);
    // The file still holds colour 22 for suit 1 while the pending change says 3. The load must
    // keep the 3 and leave the count at 1, or the change would be lost before it was written.
    EXPECT_TRUE(other.loadSuitFile());
    int color = -9;
    bool found = false;
    other.getColorIndex(1, &color, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(color, 3);
    EXPECT_EQ(other.pendingWrites(), 1);
}

TEST(w9SuitMgr, FailedWriteStaysPendingAndIsLoggedOnce)
{
    ManagerRig rig;
    // The file's folder is a regular file: nothing can be written there.
    const QString blocker = rig.dir.filePath(QStringLiteral("blocked"));
    writeAll(blocker, "x");
    const QString path = blocker + QStringLiteral("/w9suitmgr.json");
    rig.mgr.setFilePath(path);
    // The path lies below a regular file, so there is nothing to read and the load counts as a
    // missing file. It is needed here because a manager that was never loaded would skip the write
    // and so could not fail.
    EXPECT_TRUE(rig.mgr.loadSuitFile());

    SuitConfigRecord rec;
    rec.suitNumber = 5;
    rig.mgr.setSuitConfig(rec);
    rig.mgr.setSuitConfig(rec);
    // Created before the first failing write so that it is there to receive the report.
    FaultLog faults;
    EXPECT_FALSE(rig.mgr.serializeSuitFile());
    EXPECT_FALSE(rig.mgr.serializeSuitFile());
    // Two changes were made and two writes failed, and the count is still 2: a failure neither
    // clears nor adds to it.
    EXPECT_EQ(rig.mgr.pendingWrites(), 2);
    ASSERT_EQ(rig.logLines.size(), 1);
    EXPECT_TRUE(rig.logLines.front().contains(path));
    EXPECT_FALSE(rig.mgr.lastWriteError().isEmpty());
    // The window hears of it once, naming the file.
    QCoreApplication::processEvents();
    // Reports reach the log through the event loop, hence processEvents() first. The second
    // failure adds neither an entry nor a repeat.
    ASSERT_EQ(faults.faults().size(), 1u);
    EXPECT_TRUE(faults.faults()[0].subject.contains(path));
    EXPECT_EQ(faults.faults()[0].repeats, 0);

    // Once the folder can be written the pending changes go out, and the fault has ended.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    EXPECT_TRUE(rig.mgr.serializeSuitFile());
    EXPECT_EQ(rig.mgr.pendingWrites(), 0);
    EXPECT_TRUE(rig.mgr.lastWriteError().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(faults.faults()[0].ended);
    EXPECT_EQ(suitsettings::parse(readAll(path)).records.count(5), 1u);
}

TEST(w9SuitMgr, DestructorWritesWhatIsPending)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w9suitmgr.json"));
    {
        w9SuitMgr mgr;
        mgr.setFilePath(path);
        // The result does not matter, but the call does: without a load the destructor would have
        // nothing it may write.
        mgr.loadSuitFile();
        SuitConfigRecord rec;
        rec.suitNumber = 8;
        mgr.setSuitConfig(rec);
    }
    EXPECT_EQ(suitsettings::parse(readAll(path)).records.count(8), 1u);
}

// One thread changes records while another writes the file. A write may take off the count only
// what it actually wrote; resetting it to zero would drop changes that came in meanwhile.
TEST(w9SuitMgr, ChangesWhileWritingStayPending)
{
    ManagerRig rig;
    rig.mgr.loadSuitFile();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::uint32_t i = 0; i < 2000; ++i) {
            SuitConfigRecord rec;
            // 2000 changes over 50 suits give each suit 40. The last one for suit 49 is i = 1999,
            // since 1999 % 50 is 49, and that is the colour expected in the file.
            rec.suitNumber = i % 50;
            rec.colorIndex = int(i);
            rig.mgr.setSuitConfig(rec);
        }
        stop = true;
    });
    while (!stop)
        rig.mgr.serializeSuitFile();
    writer.join();
    // Changes made after the loop's last write began may still be pending, so one more write
    // follows once the thread has ended.
    rig.mgr.serializeSuitFile();
    EXPECT_EQ(rig.mgr.pendingWrites(), 0);
    const auto back = suitsettings::parse(readAll(rig.path));
    ASSERT_EQ(back.records.size(), 50u);
    EXPECT_EQ(back.records.at(49).colorIndex, 1999);
}

TEST(MarkerFlash, StartsClear)
{
    EXPECT_FALSE(markerFlashFlag().load());
}
