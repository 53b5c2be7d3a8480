/*
 * Writes an element tree as FBX text and reads such text back into a tree. For encodeAscii(),
 * AsciiWriter gathers text in a buffer that goes to the device in pieces of about a megabyte. For
 * decodeAscii(), AsciiReader cuts the input into tokens and builds the elements by recursion, with
 * one token of look-ahead. Both classes keep their first error as text. Reading fills a local
 * document, so the caller's changes only on success, whereas a failed write may leave part of the
 * text on the device.
 */
#include "platform/fbx/fbxascii.h"

#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstring>

namespace fbx {

namespace {

// Bounds the reader's recursion, so that endless opening braces give an error instead of
// exhausting the stack. Depth 64 is still read, 65 is refused.
constexpr int kMaxDepth = 64;

// ---------------------------------------------------------------- writing

void appendDouble(std::string& out, double v)
{
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // 64 bytes hold any such text, so the error code needs no check.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendFloat(std::string& out, float v)
{
    // Floats are not widened first: 0.1f gives 0.1 here, but would give 0.10000000149011612 as a
    // double.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendInt(std::string& out, int64_t v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The quote is the one character that would end the string early in next(); unescape() turns its
// replacement back.
void appendQuoted(std::string& out, const std::string& s)
{
    out += '"';
    for (char c : s) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    out += '"';
}

void appendScalar(std::string& out, const Value& v)
{
    switch (v.type()) {
    case Value::Bool:
        // A Bool above 1 holds a character code: 89 is written as Y, while 1 gives T and 0 gives
        // F.
        if (v.toInt() > 1)
            out += static_cast<char>(v.toInt());  // a character, written bare
        else
            out += v.toInt() ? 'T' : 'F';
        break;
    case Value::Float: appendFloat(out, static_cast<float>(v.toDouble())); break;
    case Value::Double: appendDouble(out, v.toDouble()); break;
    case Value::String: case Value::Raw: appendQuoted(out, v.toString()); break;
    default: appendInt(out, v.toInt()); break;
    }
}

// Items are separated by commas; long lists continue on further lines so that no line grows
// beyond a few kilobytes.
void appendArrayItems(std::string& out, const Value& v, const std::string& continuation = std::string())
{
    const size_t n = v.arraySize();
    size_t lineStart = out.size();
    for (size_t i = 0; i < n; ++i) {
        if (i) {
            out += ',';
            // The break goes in right after a comma, where the reader skips white space, so it
            // cannot split a number. Callers that give no continuation get everything on one line.
            if (!continuation.empty() && out.size() - lineStart > 2000) {
                out += '\n';
                out += continuation;
                lineStart = out.size();
            }
        }
        switch (v.type()) {
        case Value::FloatArray: appendFloat(out, static_cast<float>(v.arrayDouble(i))); break;
        case Value::DoubleArray: appendDouble(out, v.arrayDouble(i)); break;
        default: appendInt(out, v.arrayInt(i)); break;
        }
    }
}

class AsciiWriter
{
public:
    explicit AsciiWriter(QIODevice& out) : m_out(out) {}

    // Appends one element and, by recursion, its children, each level one tab deeper. The buffer
    // may be flushed and emptied at any level, so a position in it must not be kept across a
    // child.
    void element(const Element& e, int depth)
    {
        const std::string indent(depth, '\t');
        m_buf += indent;
        m_buf += e.name;
        m_buf += ':';
        // An element holding one array is written in the array block form.
        if (e.values.size() == 1 && !e.generated && e.values[0].isArray()) {
            // Three integers come out as "*3 {", a line "a: 1,2,3" and a closing brace.
            // arrayValue() compares the count with the items it finds.
            const Value& a = e.values[0];
            m_buf += " *";
            appendInt(m_buf, static_cast<int64_t>(a.arraySize()));
            m_buf += " {\n";
            m_buf += indent;
            m_buf += "\ta: ";
            appendArrayItems(m_buf, a, indent + "\t");
            m_buf += '\n';
            for (const Element& c : e.children)
                element(c, depth + 1);
            m_buf += indent;
            m_buf += "} \n";
            maybeFlush();
            return;
        }
        bool first = true;
        // Where the current line's values begin in m_buf. It moves with each break and goes to 0
        // after a flush; an old value larger than the emptied buffer would make the unsigned
        // subtraction below wrap around.
        size_t lineStart = m_buf.size();
        e.forEachValue([&](const Value& v) {
            m_buf += first ? " " : ", ";
            if (!first && m_buf.size() - lineStart > 2000) {  // long value lists (FBX 6 keys) go on
                m_buf += '\n';
                m_buf += indent;
                m_buf += '\t';
                lineStart = m_buf.size();
                if (lineStart >= (1 << 20)) {   // and are handed out as they grow
                    flush();
                    lineStart = 0;
                }
            }
            first = false;
            if (v.isArray()) {   // arrays among other values cannot be spelt in ASCII: write the items
                // No count or braces are written, so the items read back as separate values of the
                // element.
                appendArrayItems(m_buf, v);
            } else {
                appendScalar(m_buf, v);
            }
        });
        if (e.writtenAsBlock()) {
            m_buf += e.values.empty() ? "  {\n" : " {\n";
            for (const Element& c : e.children)
                element(c, depth + 1);
            m_buf += indent;
            m_buf += "}\n";
        } else {
            m_buf += '\n';
        }
        maybeFlush();
    }

    bool write(const Document& doc)
    {
        m_buf += "; FBX ";
        // Thousands, hundreds and tens become the three parts: 7400 gives 7.4.0 and 6100 gives
        // 6.1.0. The units digit is dropped.
        m_buf += std::to_string(doc.version / 1000) + "." + std::to_string(doc.version / 100 % 10) + "."
                 + std::to_string(doc.version / 10 % 10);
        m_buf += " project file\n; ----------------------------------------------------\n";
        for (const Element& e : doc.elements) {
            m_buf += '\n';
            element(e, 0);
        }
        flush();
        // The tail of the text reaches the device only in the flush above, so success is not known
        // any sooner.
        return m_error.empty();
    }

    const std::string& error() const { return m_error; }

private:
    void maybeFlush()
    {
        if (m_buf.size() >= (1 << 20))
            flush();
    }
    void flush()
    {
        // After an error the walk over the tree goes on, but its text is thrown away here, so
        // nothing follows the gap and the buffer does not grow without bound.
        if (m_error.empty() && !m_buf.empty()) {
            const char* p = m_buf.data();
            qint64 left = static_cast<qint64>(m_buf.size());
            while (left > 0) {
                // A device may take fewer bytes than offered, so the loop goes on from where it
                // stopped. Zero counts as a failure, as the loop might otherwise spin forever.
                const qint64 w = m_out.write(p, left);
                if (w <= 0) {
                    m_error = "write failed: " + m_out.errorString().toStdString();
                    break;
                }
                p += w;
                left -= w;
            }
        }
        m_buf.clear();
    }

    QIODevice& m_out;
    std::string m_buf;
    std::string m_error;
};

// ---------------------------------------------------------------- reading

enum class Tok { End, Key, Word, String, Star, Comma, Open, Close, Bad };

// A view into the caller's input, valid only as long as that buffer is. End tokens and
// unterminated strings leave end null, so text() is meant for the kinds that carry text.
struct Token
{
    Tok kind = Tok::End;
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string text() const { return std::string(begin, end); }
};

// Recursive descent over the tokens from next(): elements() reads a block, value() one value and
// arrayValue() a counted array. Where one of them returns false, fail() has already recorded the
// reason, and the callers just pass the false up.
class AsciiReader
{
public:
    AsciiReader(const char* data, size_t size) : m_p(data), m_end(data + size)
    {
        if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0)   // UTF-8 byte order mark
            m_p += 3;
    }

    bool parse(Document* doc)
    {
        // Has to run before the first token is read, because skipSpace() drops this line as a
        // comment.
        readVersionComment(doc);
        if (!elements(doc->elements, 0))
            return false;
        return true;
    }

    const std::string& error() const { return m_error; }

private:
    void readVersionComment(Document* doc)
    {
        static const char prefix[] = "; FBX ";
        const size_t n = sizeof prefix - 1;
        if (size_t(m_end - m_p) > n && std::memcmp(m_p, prefix, n) == 0) {
            // A part that does not parse keeps its 0. "; FBX 7.4.0" gives 7, 4 and 0, hence 7400.
            // With a first number outside 1..99 the document's version is left as it was.
            int a = 0, b = 0, c = 0;
            const char* q = m_p + n;
            auto num = [&](int* out) {
                auto r = std::from_chars(q, m_end, *out);
                q = r.ptr;
                if (q < m_end && *q == '.')
                    ++q;
            };
            num(&a);
            num(&b);
            num(&c);
            if (a > 0 && a < 100)
                doc->version = static_cast<uint32_t>(a * 1000 + b * 100 + c * 10);
        }
    }

    bool fail(const std::string& why)
    {
        // Later failures do not replace the first reason. The line is that of the reading
        // position, which may lie beyond the offending token after a peek.
        if (m_error.empty())
            m_error = why + " on line " + std::to_string(m_line);
        return false;
    }

    void skipSpace()
    {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '\n') {
                ++m_line;
                ++m_p;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_p;
            } else if (c == ';') {
                while (m_p < m_end && *m_p != '\n')
                    ++m_p;
            } else {
                break;
            }
        }
    }

    // Whatever is not a separator belongs to a word. The colon is one, so that next() can tell a
    // key from a plain word by the character that stopped it.
    static bool wordChar(char c)
    {
        return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '{' || c == '}'
                 || c == '"' || c == ':' || c == ';');
    }

    Token next()
    {
        // A token taken by peek() is handed out first; the reading position is already behind it.
        if (m_peeked) {
            m_peeked = false;
            return m_peek;
        }
        skipSpace();
        Token t;
        t.begin = m_p;
        if (m_p >= m_end) {
            t.kind = Tok::End;
            return t;
        }
        const char c = *m_p;
        if (c == '{' || c == '}' || c == ',') {
            ++m_p;
            t.kind = c == '{' ? Tok::Open : c == '}' ? Tok::Close : Tok::Comma;
            t.end = m_p;
            return t;
        }
        // The token excludes its quotes. A string may span several lines, which are counted here
        // because skipSpace() does not see them.
        if (c == '"') {
            ++m_p;
            t.begin = m_p;
            while (m_p < m_end && *m_p != '"') {
                if (*m_p == '\n')
                    ++m_line;
                ++m_p;
            }
            if (m_p >= m_end) {
                t.kind = Tok::Bad;
                return t;
            }
            t.end = m_p;
            ++m_p;
            t.kind = Tok::String;
            return t;
        }
        if (c == '*') {
            ++m_p;
            // The token's text is the count alone: "*12" gives "12". A star with nothing attached
            // gives an empty text, which arrayValue() refuses.
            t.begin = m_p;
            while (m_p < m_end && wordChar(*m_p))
                ++m_p;
            t.end = m_p;
            t.kind = Tok::Star;
            return t;
        }
        while (m_p < m_end && wordChar(*m_p))
            ++m_p;
        t.end = m_p;
        if (t.end == t.begin) {
            // Stepping over the character keeps the reader moving, as the same one would otherwise
            // be met again.
            ++m_p;   // a stray ':' or other separator
            t.kind = Tok::Bad;
            return t;
        }
        // The colon must follow directly: "a:" is a key, but "a :" is a word and then a stray
        // colon.
        if (m_p < m_end && *m_p == ':') {
            ++m_p;
            t.kind = Tok::Key;
        } else {
            t.kind = Tok::Word;
        }
        return t;
    }

    // Repeated peeks return the same token until next() takes it.
    Token peek()
    {
        if (!m_peeked) {
            m_peek = next();
            m_peeked = true;
        }
        return m_peek;
    }

    static std::string unescape(const Token& t)
    {
        std::string s = t.text();
        size_t at = 0;
        while ((at = s.find("&quot;", at)) != std::string::npos) {
            s.replace(at, 6, "\"");
            ++at;
        }
        return s;
    }

    // A number or bare word.
    bool wordValue(const Token& t, Value* out)
    {
        const std::string w = t.text();
        // The text has at least one character, since next() returns Bad instead of an empty word.
        const char c0 = w[0];
        if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+' || c0 == '.') {
            // A point, an exponent or the n in "-inf" and "-nan" marks a double: 12 becomes an
            // integer, 12.0 and 1e3 become doubles.
            bool isInt = w.find_first_of(".eEnN") == std::string::npos;
            // from_chars accepts a minus sign but no plus sign, so a leading plus is skipped.
            const char* b = w.data() + (c0 == '+' ? 1 : 0);
            const char* e = w.data() + w.size();
            if (isInt) {
                int64_t v = 0;
                const auto r = std::from_chars(b, e, v);
                // An integer beyond 64 bits fails this test and is tried again as a double, as
                // with 9223372036854775808, one past the largest. Requiring r.ptr to reach the end
                // refuses trailing characters, as in 12x.
                if (r.ec == std::errc() && r.ptr == e) {
                    *out = Value::int64(v);
                    return true;
                }
            }
            double d = 0;
            const auto r = std::from_chars(b, e, d);
            if (r.ec == std::errc() && r.ptr == e) {
                *out = Value::float64(d);
                return true;
            }
            return fail("bad number '" + w.substr(0, 40) + "'");
        }
        // Case matters, and a word that matches none of these is kept as a string: both t and C
        // end up as text.
        if (w == "T" || w == "Y") {
            *out = Value::boolean(true);
        } else if (w == "F" || w == "N") {
            *out = Value::boolean(false);
        } else if (w == "nan" || w == "inf") {
            *out = Value::float64(w == "nan" ? NAN : INFINITY);
        } else {
            *out = Value::string(w);
        }
        return true;
    }

    // Reads the block after "*count". Items are gathered as integers for as long as they all are,
    // and the declared count is compared only at the end, so it never decides how much memory is
    // taken.
    bool arrayValue(const Token& star, Value* out)
    {
        int64_t count = 0;
        const auto r = std::from_chars(star.begin, star.end, count);
        if (r.ec != std::errc() || r.ptr != star.end || count < 0)
            return fail("bad array count");
        if (next().kind != Tok::Open)
            return fail("'{' expected after the array count");
        std::vector<int64_t> ints;
        std::vector<double> doubles;
        bool isDouble = false;
        Token t = next();
        if (t.kind == Tok::Key && t.text() == "a") {
            for (;;) {
                // A closing brace here also ends a list with a trailing comma: "1,2,}" holds two
                // items.
                Token v = next();
                if (v.kind == Tok::Close)   // empty list
                    break;
                if (v.kind != Tok::Word)
                    return fail("array item expected");
                Value item;
                if (!wordValue(v, &item))
                    return false;
                if (!item.isNumber() || item.type() == Value::Bool)
                    return fail("array items must be numbers");
                // One double turns the whole list into doubles. For 1,2,2.5 the integers 1 and 2
                // are copied over before 2.5 is added, which keeps the order; integers that follow
                // are converted too.
                if (item.type() == Value::Double && !isDouble) {
                    isDouble = true;
                    doubles.assign(ints.begin(), ints.end());
                }
                if (isDouble)
                    doubles.push_back(item.toDouble());
                else
                    ints.push_back(item.toInt());
                Token sep = next();
                if (sep.kind == Tok::Close)
                    break;
                if (sep.kind != Tok::Comma)
                    return fail("',' or '}' expected in an array");
            }
        } else if (t.kind != Tok::Close) {
            return fail("'a:' expected in an array");
        }
        // A block without "a:" arrives here with both lists empty, so "*0 {}" gives an empty
        // integer array, while "*3 {}" is refused.
        const size_t n = isDouble ? doubles.size() : ints.size();
        if (static_cast<int64_t>(n) != count)
            return fail("array holds " + std::to_string(n) + " items, " + std::to_string(count) + " declared");
        *out = isDouble ? Value::doubleArray(doubles) : Value::int64Array(ints);
        return true;
    }

    bool value(Value* out)
    {
        const Token t = next();
        switch (t.kind) {
        case Tok::String: *out = Value::string(unescape(t)); return true;
        case Tok::Word: return wordValue(t, out);
        case Tok::Star: return arrayValue(t, out);
        default: return fail("value expected");
        }
    }

    // Reads elements up to the end of the block and takes its closing brace too, so the caller
    // goes on right behind it. At depth 0 only the end of the input may finish the list. An
    // element joins out once its values and children are complete.
    bool elements(std::vector<Element>& out, int depth)
    {
        if (depth > kMaxDepth)
            return fail("blocks nested too deeply");
        for (;;) {
            const Token t = next();
            if (t.kind == Tok::End) {
                if (depth > 0)
                    return fail("unexpected end of file inside a block");
                return true;
            }
            if (t.kind == Tok::Close) {
                if (depth == 0)
                    return fail("'}' without a block");
                return true;
            }
            if (t.kind != Tok::Key)
                return fail("element name expected");
            Element e(t.text());
            // Only looked at, not taken: a key may have no values, and the token then belongs to
            // the block check below or to the next round.
            Token p = peek();
            if (p.kind == Tok::String || p.kind == Tok::Word || p.kind == Tok::Star) {
                for (;;) {
                    Value v;
                    if (!value(&v))
                        return false;
                    e.values.push_back(std::move(v));
                    // No comma means the list is over, and the peeked token stays in place for the
                    // check below.
                    if (peek().kind != Tok::Comma)
                        break;
                    next();
                }
            }
            if (peek().kind == Tok::Open) {
                next();
                if (!elements(e.children, depth + 1))
                    return false;
            } else if (peek().kind == Tok::Bad) {
                // Caught here because the next round would blame a missing element name instead.
                return fail("unexpected character");
            }
            out.push_back(std::move(e));
        }
    }

    const char* m_p;
    const char* m_end;
    int m_line = 1;
    bool m_peeked = false;
    Token m_peek;
    std::string m_error;
};

} // namespace

bool encodeAscii(const Document& doc, QIODevice& out, std::string* error)
{
    AsciiWriter writer(out);
    if (!writer.write(doc)) {
        if (error)
            *error = writer.error();
        return false;
    }
    return true;
}

bool decodeAscii(const char* data, size_t size, Document* doc, std::string* error)
{
    Document out;
    // Set to 0 so that text without a usable version comment is reported as version 0, not as
    // whatever a new Document starts with.
    out.version = 0;
    AsciiReader reader(data, size);
    if (!reader.parse(&out)) {
        if (error)
            *error = reader.error();
        return false;
    }
    *doc = std::move(out);
    return true;
}

} // namespace fbx
