/*
 * Turns the bytes of a suit settings file into records and back, with no file access of its own.
 * Reading runs in stages: awkward zeros are rewritten, the text is parsed, a damaged text is cut
 * back to its last whole entry and parsed again, then the root, version and suit list are checked
 * before the entries are taken one by one. Each entry fills a fresh record that joins the result
 * after its scalars pass. Writing walks the records and replaces values the reader would have to
 * repair. Both directions collect one text line per problem instead of throwing.
 */
#include "devices/net/SuitSettingsFile.h"

#include "core/tables/SensorTables.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace suitsettings {

namespace {

using Value = rapidjson::Value;
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Two groups of four, each 0,0,0,1. Reading and writing both fall back to this value, so a bad
// calibration gives the same numbers whichever side meets it first.
constexpr std::array<float, 8> IdentityPair = {0, 0, 0, 1, 0, 0, 0, 1};
// The problem lines of readScalars and serialize spell this value out as 6, so a change here has
// to be made in those texts too.
constexpr float DefaultBodyForwardAngle = 6.0f;

// The float a JSON number stands for; false when it is no number or lies outside float's range.
bool toFloat(const Value& v, float& out)
{
    // GetDouble may only be called on a number, so the type test comes first. On every false
    // return out keeps the value the caller gave it.
    if (!v.IsNumber())
        return false;
    const double d = v.GetDouble();
    constexpr double maxFloat = double(std::numeric_limits<float>::max());
    // The shortest text of the largest float reads back a little above it as a double; anything
    // below the half-way point to the next power rounds to it.
    const double roundsToMax = maxFloat + std::ldexp(1.0, 103);
    // NaN and infinities can arrive here because parseText accepts them as numbers. The bound
    // excludes values that would round past the largest float: 1e39 is refused, while 3.4028235e38
    // passes although it is slightly above the largest float.
    if (!std::isfinite(d) || std::fabs(d) >= roundsToMax)
        return false;
    // A double between the largest float and the rounding bound is set to the largest float by
    // hand with its sign kept, rather than left to a cast from a value outside float's range.
    out = std::fabs(d) > maxFloat ? std::copysign(std::numeric_limits<float>::max(), float(d > 0 ? 1 : -1))
                                  : static_cast<float>(d);
    return true;
}

// A list of finite floats; false (out cleared) when v is not an array of such numbers.
bool toFloatList(const Value& v, std::vector<float>& out)
{
    // Cleared before the type test, so a value that is not an array also leaves the list empty
    // instead of keeping earlier contents.
    out.clear();
    if (!v.IsArray())
        return false;
    out.reserve(v.Size());
    for (const Value& e : v.GetArray()) {
        float f = 0.0f;
        if (!toFloat(e, f)) {
            // One bad element discards the numbers before it: [1, 2, "x"] gives an empty list, not
            // 1 and 2. Callers rely on this all-or-nothing result.
            out.clear();
            return false;
        }
        out.push_back(f);
    }
    return true;
}

// True for an empty list, so an empty glove list is written as it is and not reported as repaired.
bool allFinite(const std::vector<float>& values)
{
    for (float f : values)
        if (!std::isfinite(f))
            return false;
    return true;
}

// Writes a float in its shortest form when that reads back as the same float through a double
// (the reader's path); otherwise the exact double of the float.
void writeFloat(Writer& w, float f)
{
    if (f == 0.0f && std::signbit(f)) {
        // "-0" would read back as the integer 0 and lose its sign.
        w.RawValue("-0.0", 4, rapidjson::kNumberType);
        return;
    }
    // The shortest text of a float, sign and exponent included, takes about half of this buffer,
    // so to_chars does not run out of room.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, f);
    double back = 0.0;
    const auto parsed = std::from_chars(text, result.ptr, back);
    // For 0.1f the text is "0.1"; it is read as the double 0.1, which narrows to the same float,
    // so the short form is kept. Callers must pass finite values only: infinity would pass this
    // test too and go out as "inf", which is not JSON.
    if (parsed.ec == std::errc() && static_cast<float>(back) == f) {
        w.RawValue(text, static_cast<rapidjson::SizeType>(result.ptr - text), rapidjson::kNumberType);
        return;
    }
    w.Double(static_cast<double>(f));
}

void writeFloats(Writer& w, const std::vector<float>& values)
{
    w.StartArray();
    for (float f : values)
        writeFloat(w, f);
    w.EndArray();
}

void writeKey(Writer& w, const char* key)
{
    w.Key(key);
}

QString suitLabel(std::uint32_t suitNumber)
{
    return QStringLiteral("suit %1").arg(suitNumber);
}

// Checks the scalar members of one suit entry; a member of the wrong type makes the entry bad.
// Returns an empty text when the entry is good, else the reason.
QString readScalars(const Value& o, SuitConfigRecord& r, QStringList& problems)
{
    // Gives null for an absent member. The readers below treat that as success and leave the field
    // at the record's own default, so a file may omit members.
    auto member = [&o](const char* name) -> const Value* {
        const auto it = o.FindMember(name);
        return it == o.MemberEnd() ? nullptr : &it->value;
    };
    auto readUint = [&](const char* name, std::uint32_t& field) -> bool {
        const Value* v = member(name);
        if (!v)
            return true;
        // This tests the stored type, not just the value: -1, 4294967296 and 5.0 all fail, the
        // last because a number with a fraction part is held as a double.
        if (!v->IsUint())
            return false;
        field = v->GetUint();
        return true;
    };
    auto readInt = [&](const char* name, int& field) -> bool {
        const Value* v = member(name);
        if (!v)
            return true;
        if (!v->IsInt())
            return false;
        field = v->GetInt();
        return true;
    };
    auto readBool = [&](const char* name, bool& field) -> bool {
        const Value* v = member(name);
        if (!v)
            return true;
        if (!v->IsBool())
            return false;
        field = v->GetBool();
        return true;
    };

    if (!readUint("suitId", r.suitId))
        return QStringLiteral("\"suitId\" is not an unsigned 32-bit number");
    if (!readInt("colorIndex", r.colorIndex))
        return QStringLiteral("\"colorIndex\" is not an integer");
    if (const Value* v = member("colorRGB")) {
        // Size may only be asked of an array, so the order of the two tests matters. A failure at
        // a later element leaves colorRGB partly filled, which does no harm because parse drops
        // the record of a bad entry.
        if (!v->IsArray() || v->Size() != 3)
            return QStringLiteral("\"colorRGB\" is not a list of 3 integers");
        for (rapidjson::SizeType i = 0; i < 3; ++i) {
            if (!(*v)[i].IsInt())
                return QStringLiteral("\"colorRGB\" is not a list of 3 integers");
            r.colorRGB[i] = (*v)[i].GetInt();
        }
    }
    if (!readInt("mocapMode", r.mocapMode))
        return QStringLiteral("\"mocapMode\" is not an integer");
    if (!readBool("trackerRefMocapModeLockHipsLoc", r.trackerRefMocapModeLockHipsLoc))
        return QStringLiteral("\"trackerRefMocapModeLockHipsLoc\" is not true or false");
    if (!readBool("autoConnect", r.autoConnect))
        return QStringLiteral("\"autoConnect\" is not true or false");
    if (!readBool("gloveSameConfig", r.gloveSameConfig))
        return QStringLiteral("\"gloveSameConfig\" is not true or false");
    if (const Value* v = member("bodyFowardAngle")) {
        // Two outcomes are kept apart here. A value of another type, such as the text "6", makes
        // the whole entry bad, while a number float cannot hold, such as NaN or 1e39, is replaced
        // by the default and the entry still loads.
        if (!v->IsNumber())
            return QStringLiteral("\"bodyFowardAngle\" is not a number");
        if (!toFloat(*v, r.bodyFowardAngle)) {
            r.bodyFowardAngle = DefaultBodyForwardAngle;
            problems << QStringLiteral("\"bodyFowardAngle\" is not finite; it takes 6");
        }
    }
    if (!readInt("trackerLocRotDegree", r.trackerLocRotDegree))
        return QStringLiteral("\"trackerLocRotDegree\" is not an integer");
    if (const Value* v = member("actorName")) {
        if (!v->IsString())
            return QStringLiteral("\"actorName\" is not a text");
        // The length is passed along because a JSON string may contain a zero character, at which
        // a plain C string would end.
        r.actorName = QString::fromUtf8(v->GetString(), static_cast<int>(v->GetStringLength()));
    }
    if (const Value* v = member("hipBindHTCTrackerSN")) {
        if (!v->IsString())
            return QStringLiteral("\"hipBindHTCTrackerSN\" is not a text");
        r.hipBindHTCTrackerSN = QString::fromUtf8(v->GetString(), static_cast<int>(v->GetStringLength()));
    }
    return {};
}

void readGloveList(const Value& o, const char* name, std::vector<float>& field, QStringList& problems)
{
    // An absent list leaves the field untouched and is no problem. A bad one needs no clearing
    // here, since toFloatList has already emptied the field.
    const auto it = o.FindMember(name);
    if (it == o.MemberEnd())
        return;
    if (!toFloatList(it->value, field))
        problems << QStringLiteral("\"%1\" is not a list of finite numbers; it loads empty").arg(QLatin1String(name));
}

void readBodyCali(const Value& o, SuitConfigRecord& r, QStringList& problems)
{
    // Values are gathered here by bone name first and moved to the record at the end, so
    // duplicates and missing bones are settled before the record is touched.
    BodyCaliValues values;
    const auto it = o.FindMember("m_sensorBodyCaliQuat");
    if (it != o.MemberEnd()) {
        if (!it->value.IsArray()) {
            problems << QStringLiteral("\"m_sensorBodyCaliQuat\" is not a list; every bone takes the default");
        } else {
            for (const Value& entry : it->value.GetArray()) {
                if (!entry.IsObject()) {
                    problems << QStringLiteral("a calibration entry is not an object; skipped");
                    continue;
                }
                // serialize writes one bone per object, but an object with several members is
                // accepted as well, each member being taken as a bone of its own.
                for (const auto& m : entry.GetObject()) {
                    const std::string bone(m.name.GetString(), m.name.GetStringLength());
                    std::vector<float> numbers;
                    std::array<float, 8> pair = IdentityPair;
                    // The exact count matters for the copy below: pair has room for 8 numbers, and
                    // a longer list would write past its end. Lists of 7 or 9 numbers therefore
                    // take the identity pair.
                    if (toFloatList(m.value, numbers) && numbers.size() == 8) {
                        std::copy(numbers.begin(), numbers.end(), pair.begin());
                    } else {
                        problems << QStringLiteral("calibration of \"%1\" is not 8 finite numbers; it takes "
                                                   "0,0,0,1,0,0,0,1")
                                        .arg(QString::fromStdString(bone));
                    }
                    values[bone] = pair;  // a later entry of the same bone replaces an earlier one
                }
            }
        }
    }
    // Runs even when the member was absent or not a list, so such a suit still ends up with the
    // default for the bones.
    completeBodyCaliValues(values);
    r.m_sensorBodyCaliQuat.clear();
    for (const auto& [bone, pair] : values)
        r.m_sensorBodyCaliQuat.insert(QString::fromStdString(bone), std::vector<float>(pair.begin(), pair.end()));
}

// Compares against ASCII digits directly, so the result does not depend on the locale and bytes
// above 127, which may be negative as char, are simply no digits.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The JSON reader's full-precision number parser normalises a zero significand with clz(0), which
// is undefined, when the exponent takes it off its fast path ("0e109", "0.0000000000000000000000000").
// Such a number is zero whatever its exponent: it is rewritten in place as "0.0" or "-0.0" padded
// with spaces (the fast path), so values, errors and their byte offsets stay as they were. Only
// whole number tokens outside strings are touched.
QByteArray withPlainZeros(const QByteArray& bytes)
{
    // Stays null until the first number is rewritten, so a text without such zeros is returned
    // without being copied.
    QByteArray out;
    const int n = bytes.size();
    const char* b = bytes.constData();
    int i = 0;
    bool inString = false;
    while (i < n) {
        const char c = b[i];
        if (inString) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. If the text stops right after a backslash, i goes one past n and the loop
            // ends.
            i += c == '\\' ? 2 : 1;
            inString = c != '"';
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++i;
            continue;
        }
        const int start = i;
        const bool minus = c == '-';
        if (minus)
            ++i;
        const int intStart = i;
        bool zero = true;
        for (; i < n && isDigit(b[i]); ++i)
            zero = zero && b[i] == '0';
        // JSON allows a single digit or a longer run that does not start with 0, so "00.0" is
        // marked invalid and left for the parser to reject. A lone minus, as in "-Infinity", has
        // no digits and is invalid here too.
        bool valid = i - intStart == 1 || (i - intStart > 1 && b[intStart] != '0');
        bool scaled = false;
        if (i < n && b[i] == '.') {
            scaled = true;
            const int fracStart = ++i;
            for (; i < n && isDigit(b[i]); ++i)
                zero = zero && b[i] == '0';
            valid = valid && i > fracStart;
        }
        if (i < n && (b[i] == 'e' || b[i] == 'E')) {
            scaled = true;
            ++i;
            if (i < n && (b[i] == '+' || b[i] == '-'))
                ++i;
            const int expStart = i;
            while (i < n && isDigit(b[i]))
                ++i;
            valid = valid && i > expStart;
        }
        // A number that does not end where a value may end ("0e0e109") is an error either way: it
        // becomes a bare "0", which the reader cannot run into what follows.
        const bool ends = i == n || (b[i] != 0 && std::strchr(" \t\r\n,]}", b[i]) != nullptr);
        const QByteArray plain = !ends ? QByteArrayLiteral("0")
                                       : minus ? QByteArrayLiteral("-0.0") : QByteArrayLiteral("0.0");
        // A bare 0 has neither fraction nor exponent and must stay untouched: as "0.0" it would
        // become a double, and integer members such as "colorIndex" would be refused.
        if (valid && zero && scaled && i - start >= plain.size()) {
            if (out.isNull())
                out = bytes;
            // The new text is as long as the old one. "0e109" becomes "0.0" and two spaces, and
            // "-0e5" becomes "-0.0" with none, so i, n and all later offsets still hold.
            out.replace(start, i - start, plain + QByteArray(i - start - plain.size(), ' '));
            // The replacement gives out its own buffer, so the scan goes on in the text being
            // edited rather than in the original bytes.
            b = out.constData();
        }
    }
    return out.isNull() ? bytes : out;
}

// The text up to the end of the last whole entry of the root's array (the suit list), closed
// there: what a file cut short (or damaged further on) still holds. Empty when no entry is whole.
QByteArray wholeEntriesOf(const QByteArray& text)
{
    // Works as a stack: an opener is appended and a closer takes off the last one. Brackets inside
    // strings do not count, which is why the scan follows quotes and escapes.
    QByteArray open;  // the containers entered, '{' or '['
    bool inString = false, escaped = false;
    int lastEntryEnd = -1;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            open += c;
        } else if (c == '}' || c == ']') {
            // A closer with nothing open means the structure is already broken, so the scan stops
            // and keeps the last entry end found so far.
            if (open.isEmpty())
                break;
            open.chop(1);
            // After the chop, "{[" means that the object just closed lay directly in an array of
            // the root object. Objects nested deeper, such as calibration entries, leave a longer
            // stack and are passed over. For {"suits":[{"a":1},{"b" the mark is set after the
            // first inner object, and the unfinished second one is dropped.
            if (c == '}' && open == "{[")
                lastEntryEnd = i + 1;
        }
    }
    return lastEntryEnd < 0 ? QByteArray() : text.left(lastEntryEnd) + "]}";
}

bool parseText(rapidjson::Document& doc, const QByteArray& text)
{
    // Full precision makes the doubles exact enough for floats to come back unchanged. Accepting
    // NaN and infinities lets a file holding them parse, so that the field readers can repair
    // single values instead of losing the whole file.
    doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag>(text.constData(),
                                                                                  static_cast<std::size_t>(text.size()));
    return !doc.HasParseError();
}

}  // namespace

int suitEntriesNamed(const QByteArray& bytes)
{
    // Counts the quoted name in the raw text, so it also works when the bytes do not parse.
    // Entries that parse would skip or replace as duplicates are counted too.
    return bytes.count("\"suitNumber\"");
}

ParseResult parse(const QByteArray& bytes)
{
    ParseResult result;
    rapidjson::Document doc;
    const QByteArray text = withPlainZeros(bytes);
    if (!parseText(doc, text)) {
        // The message is built before the second attempt, because parsing into the same document
        // again replaces the error and its offset.
        const QString problem = QStringLiteral("not JSON (%1 at byte %2)")
                                    .arg(QString::fromUtf8(rapidjson::GetParseError_En(doc.GetParseError())))
                                    .arg(doc.GetErrorOffset());
        // What can be read of a file cut short is read: the suits before the damage.
        const QByteArray whole = wholeEntriesOf(text);
        if (whole.isEmpty() || !parseText(doc, whole)) {
            result.problems << problem;
            return result;
        }
        // The 2 is the "]}" that wholeEntriesOf appended. If the last whole entry ends at byte 40,
        // the closed text has 42 bytes and 40 is reported, an offset that also fits the caller's
        // bytes.
        result.problems << problem + QStringLiteral("; the suits before byte %1 were read").arg(whole.size() - 2);
    }
    // Text recovered from a damaged file goes through the same checks from here on. FindMember
    // below needs an object, so this test has to come first.
    if (!doc.IsObject()) {
        result.problems << QStringLiteral("the root is not an object");
        return result;
    }
    const auto version = doc.FindMember("version");
    if (version == doc.MemberEnd() || !version->value.IsInt()) {
        result.problems << QStringLiteral("no format version");
        return result;
    }
    // Only an exact match is read; lower and higher versions are both refused, and usable stays
    // false.
    if (version->value.GetInt() != FileVersion) {
        result.problems << QStringLiteral("format version %1 is not read by this program (it reads %2)")
                               .arg(version->value.GetInt())
                               .arg(FileVersion);
        return result;
    }
    const auto suits = doc.FindMember("suits");
    if (suits == doc.MemberEnd() || !suits->value.IsArray()) {
        result.problems << QStringLiteral("no suit list");
        return result;
    }
    // Set before any entry is looked at: a file whose list is empty, or whose entries are all
    // skipped, still counts as usable but yields no records.
    result.usable = true;

    int index = 0;
    for (const Value& entry : suits->value.GetArray()) {
        // Counts from 0 and includes skipped entries, so the number in a problem line is the
        // entry's position in the list.
        const int at = index++;
        if (!entry.IsObject()) {
            result.problems << QStringLiteral("suit entry %1 is not an object; skipped").arg(at);
            continue;
        }
        const auto number = entry.FindMember("suitNumber");
        if (number == entry.MemberEnd() || !number->value.IsUint()) {
            result.problems << QStringLiteral("suit entry %1 has no unsigned 32-bit \"suitNumber\"; skipped").arg(at);
            continue;
        }
        SuitConfigRecord record;
        record.suitNumber = number->value.GetUint();
        // Held apart from the result until the entry is accepted. If the angle was repaired but
        // "actorName" then proves bad, only the line about the skipped entry is reported.
        QStringList entryProblems;
        const QString bad = readScalars(entry, record, entryProblems);
        if (!bad.isEmpty()) {
            result.problems << QStringLiteral("%1 (entry %2): %3; skipped").arg(suitLabel(record.suitNumber)).arg(at).arg(bad);
            continue;
        }
        readGloveList(entry, "gloveLeftCaliParam", record.gloveLeftCaliParam, entryProblems);
        readGloveList(entry, "gloveRightCaliParam", record.gloveRightCaliParam, entryProblems);
        readBodyCali(entry, record, entryProblems);
        for (const QString& p : entryProblems)
            result.problems << QStringLiteral("%1: %2").arg(suitLabel(record.suitNumber), p);
        // Because of the replacement, entriesRead can exceed the number of records: two good
        // entries for suit 3 give one record and a count of 2.
        result.records[record.suitNumber] = std::move(record);  // a later entry replaces an earlier one
        ++result.entriesRead;
    }
    return result;
}

QByteArray serialize(const RecordMap& records, QStringList* problems)
{
    QStringList repaired;
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    // Keeps the numbers of a list on one line, so a calibration takes one line rather than eight.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    // The version goes before the suits so that a file cut short still has it. wholeEntriesOf
    // keeps the text from the start, and without a version parse would refuse the recovered suits.
    writeKey(w, "version");
    w.Int(FileVersion);
    writeKey(w, "suits");
    w.StartArray();
    for (const auto& [suitNumber, r] : records) {
        const QString label = suitLabel(suitNumber);
        w.StartObject();
        writeKey(w, "suitNumber");
        w.Uint(suitNumber);
        writeKey(w, "suitId");
        w.Uint(r.suitId);
        writeKey(w, "colorIndex");
        w.Int(r.colorIndex);
        writeKey(w, "colorRGB");
        w.StartArray();
        for (int c : r.colorRGB)
            w.Int(c);
        w.EndArray();
        writeKey(w, "mocapMode");
        w.Int(r.mocapMode);
        writeKey(w, "trackerRefMocapModeLockHipsLoc");
        w.Bool(r.trackerRefMocapModeLockHipsLoc);
        writeKey(w, "autoConnect");
        w.Bool(r.autoConnect);
        writeKey(w, "gloveSameConfig");
        w.Bool(r.gloveSameConfig);
        writeKey(w, "bodyFowardAngle");
        // The test has to be made before writeFloat, which does not turn NaN or infinity into
        // valid JSON.
        if (std::isfinite(r.bodyFowardAngle)) {
            writeFloat(w, r.bodyFowardAngle);
        } else {
            writeFloat(w, DefaultBodyForwardAngle);
            repaired << QStringLiteral("%1: \"bodyFowardAngle\" is not finite; 6 written").arg(label);
        }
        writeKey(w, "trackerLocRotDegree");
        w.Int(r.trackerLocRotDegree);
        writeKey(w, "hipBindHTCTrackerSN");
        const QByteArray serial = r.hipBindHTCTrackerSN.toUtf8();
        w.String(serial.constData(), static_cast<rapidjson::SizeType>(serial.size()));
        if (!r.actorName.isEmpty()) {  // files without a given name stay as they were
            writeKey(w, "actorName");
            const QByteArray name = r.actorName.toUtf8();
            w.String(name.constData(), static_cast<rapidjson::SizeType>(name.size()));
        }
        // Both lists share one body, and comparing addresses tells which is which. A single value
        // that is not finite empties the whole list, matching what the reader would do with it.
        for (const auto* glove : {&r.gloveLeftCaliParam, &r.gloveRightCaliParam}) {
            const bool left = glove == &r.gloveLeftCaliParam;
            writeKey(w, left ? "gloveLeftCaliParam" : "gloveRightCaliParam");
            if (allFinite(*glove)) {
                writeFloats(w, *glove);
            } else {
                writeFloats(w, {});
                repaired << QStringLiteral("%1: \"%2\" holds a value that is not finite; written empty")
                                .arg(label, left ? QStringLiteral("gloveLeftCaliParam") : QStringLiteral("gloveRightCaliParam"));
            }
        }
        writeKey(w, "m_sensorBodyCaliQuat");
        w.StartArray();
        // Each bone becomes an object of its own inside the list, the shape readBodyCali walks
        // through.
        for (auto it = r.m_sensorBodyCaliQuat.constBegin(); it != r.m_sensorBodyCaliQuat.constEnd(); ++it) {
            w.StartObject();
            const QByteArray bone = it.key().toUtf8();
            w.Key(bone.constData(), static_cast<rapidjson::SizeType>(bone.size()));
            // The record holds lists of any length, so the count is checked here as well as on
            // reading. Anything but 8 finite numbers is written as the identity pair.
            if (it.value().size() == 8 && allFinite(it.value())) {
                writeFloats(w, it.value());
            } else {
                writeFloats(w, std::vector<float>(IdentityPair.begin(), IdentityPair.end()));
                repaired << QStringLiteral("%1: calibration of \"%2\" is not 8 finite numbers; 0,0,0,1,0,0,0,1 written")
                                .arg(label, it.key());
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // Replaces the caller's list rather than adding to it, so lines from an earlier call are gone
    // and an empty list means nothing was repaired.
    if (problems)
        *problems = repaired;
    QByteArray out(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    out.append('\n');
    return out;
}

}  // namespace suitsettings
