/*
 * Turns an element tree into binary node records and back. Writing takes three passes whose order
 * matters: qualifying arrays are compressed, then the size of each element is worked out bottom-up
 * from the stored array forms, then the records go out through a buffer, since a record header
 * states its end offset before its content is written. Reading walks the records recursively over
 * one memory block, holding a child to the end of its parent and its values to the stated list
 * length. Both sides keep the first error they meet and choose 32-bit or 64-bit header words from
 * the version. The decoder fills a local document and hands it over when the closing null record
 * has been found.
 */
#include "platform/fbx/fbxbinary.h"

#include "platform/LittleEndian.h"

#include <QIODevice>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_map>
#include <zlib.h>

namespace fbx {

// A plain char array rather than a string literal, so sizeof gives exactly 23 and no terminating
// NUL reaches the file.
const char kBinaryMagic[23] = {'K', 'a', 'y', 'd', 'a', 'r', 'a', ' ', 'F', 'B', 'X', ' ',
                               'B', 'i', 'n', 'a', 'r', 'y', ' ', ' ', '\0', '\x1a', '\0'};

namespace {

// 23 magic bytes plus the 4-byte version: the first record starts at byte 27.
constexpr size_t kHeaderSize = 27;   // magic + version word
// Bounds the recursion of readElement() on the stack. Top-level records have depth 0, so depth 64
// is still read and 65 is refused.
constexpr int kMaxDepth = 64;

// Footer fields: the file-id / creation-time / footer-code trio that loaders compare, fixed here
// so that files are reproducible, then the version and the closing magic.
const unsigned char kFooterCode[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                       0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
// The last 16 bytes that writeDocument() puts into the file.
const unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                        0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Writer and Reader both decide the header layout here, so the two cannot disagree about a
// version.
bool wide(uint32_t version) { return version >= 7500; }

// ---------------------------------------------------------------- writing

class Writer
{
public:
    // Keeps references to out and opt, so both must outlive the writer. The version fixes the
    // record layout and has to be the version of the document given to writeDocument(), as that
    // one is written into the file header.
    Writer(QIODevice& out, const BinaryWriteOptions& opt, uint32_t version)
        : m_out(out), m_opt(opt), m_wide(wide(version)) {}

    // Three header words and one name length byte: 3 * 4 + 1 = 13, or 3 * 8 + 1 = 25 with 64-bit
    // words.
    uint64_t recordHeaderSize() const { return m_wide ? 25 : 13; }

    // Size of the values of an element as written (arrays in their stored, possibly compressed form).
    uint64_t valuesSize(const Element& e)
    {
        // Array sizes come from arrayPayload(), so a call before compressArrays() would count the
        // raw bytes while writeValue() later stores the compressed ones.
        uint64_t size = 0;
        e.forEachValue([&](const Value& v) { size += valueSize(v); });
        return size;
    }

    // Must match writeValue() byte for byte: the results become the end offsets and value list
    // lengths of the records, and readElement() refuses a list whose length is off by one byte.
    uint64_t valueSize(const Value& v) const
    {
        switch (v.type()) {
        // One byte for the type code, then the number: 1 + 2 for an Int16, 1 + 4 for an Int32, 1 +
        // 8 for a Double.
        case Value::Int16: return 3;
        case Value::Bool: return 2;
        case Value::Int32: case Value::Float: return 5;
        case Value::Double: case Value::Int64: return 9;
        // Type code and 32-bit length, then the bytes: "abc" takes 5 + 3 = 8.
        case Value::String: case Value::Raw: return 5 + v.toString().size();
        // Arrays have a type code and three 32-bit fields (element count, encoding, stored size)
        // in front of the payload: 1 + 3 * 4 = 13.
        default: return 13 + arrayPayload(v).size();
        }
    }

    // Elements written as a block end with a null record. elementSize() and writeElement() both
    // ask here, because a sentinel counted but not written, or the reverse, would shift the
    // offsets that follow.
    static bool needsSentinel(const Element& e) { return e.writtenAsBlock(); }

    // Fills m_sizes for the element and its descendants, children first. An element "Count" with
    // one Int32 and no block takes 13 + 5 + 5 = 23 bytes in the 32-bit layout.
    uint64_t elementSize(const Element& e)
    {
        const uint64_t values = valuesSize(e);
        uint64_t size = recordHeaderSize() + e.name.size() + values;
        for (const Element& c : e.children)
            size += elementSize(c);
        if (needsSentinel(e))
            size += recordHeaderSize();
        // Keyed by address, so the document must stay unchanged and in place until writeElement()
        // has looked the sizes up.
        m_sizes[&e] = {size, values};
        return size;
    }

    // Needs the sizes from elementSize(). After a failure the device may already hold part of the
    // file.
    bool writeElement(const Element& e)
    {
        // The name length is stored in a single byte.
        if (e.name.size() > 255)
            return fail("element name longer than 255 bytes: " + e.name.substr(0, 40));
        const auto [elementLen, valuesLen] = m_sizes[&e];
        // End offsets are absolute, counted from the first byte this writer put out, and include
        // the children and the sentinel.
        const uint64_t end = m_pos + elementLen;
        // Tested before the header goes out, because putWord() would otherwise cut the offset down
        // to its low 32 bits.
        if (!m_wide && end > 0xffffffffull)
            return fail("the file exceeds 4 GiB, which FBX 7.4 record offsets cannot address");
        putWord(end);
        putWord(e.valueCount());
        putWord(valuesLen);
        putU8(static_cast<uint8_t>(e.name.size()));
        put(e.name.data(), e.name.size());
        e.forEachValue([this](const Value& v) { writeValue(v); });
        for (const Element& c : e.children)
            if (!writeElement(c))
                return false;
        // The null record is part of elementLen already, so m_pos now equals the end offset in the
        // header.
        if (needsSentinel(e))
            putZeros(recordHeaderSize());
        // Value writers return nothing; their failures, and those of the device, show up here
        // through m_error.
        return m_error.empty();
    }

    bool writeDocument(const Document& doc)
    {
        // Compression has to come before the sizing loop, and that loop before the first record:
        // sizes depend on the payloads, headers on the sizes.
        compressArrays(doc);
        for (const Element& e : doc.elements)
            elementSize(e);
        put(kBinaryMagic, sizeof kBinaryMagic);
        putU32(doc.version);
        for (const Element& e : doc.elements)
            if (!writeElement(e))
                return false;
        // The top-level null record, at which decodeBinary() stops reading.
        putZeros(recordHeaderSize());
        // Footer: code, four zero bytes, padding to a 16-byte boundary (1 to 16 bytes), version,
        // 120 zero bytes, magic.
        put(reinterpret_cast<const char*>(kFooterCode), 16);
        putZeros(4);
        // At position 100 this gives 112 - 100 = 12 bytes. At 96 it gives 0, which becomes a full
        // 16 below.
        uint64_t pad = ((m_pos + 15) & ~uint64_t(15)) - m_pos;
        if (pad == 0)
            pad = 16;
        putZeros(pad);
        putU32(doc.version);
        putZeros(120);
        put(reinterpret_cast<const char*>(kFooterMagic), 16);
        // The buffer may still hold the tail of the file, and a device error in this last write
        // has to be seen by the return below.
        flush();
        return m_error.empty();
    }

    const std::string& error() const { return m_error; }

private:
    // Compresses every array that qualifies, on several threads: compression is most of the
    // time of writing a long take.
    void compressArrays(const Document& doc)
    {
        if (!m_opt.compressArrays)
            return;
        // Points into the document. The same addresses later serve as keys of m_payload.
        std::vector<const Value*> arrays;
        // A std::function because the lambda calls itself for the children.
        std::function<void(const Element&)> collect = [&](const Element& e) {
            for (const Value& v : e.values)
                if (v.isArray() && v.arrayBytes().size() >= m_opt.compressMinBytes
                    && v.arrayBytes().size() < 0x7fffffffu)
                    arrays.push_back(&v);
            for (const Element& c : e.children)
                collect(c);
        };
        for (const Element& e : doc.elements)
            collect(e);
        // Sized in advance so that threads store into separate slots without a lock and without
        // the vector moving.
        std::vector<std::pair<std::string, bool>> results(arrays.size());
        std::atomic<size_t> next{0};
        auto work = [&] {
            // The atomic counter hands out one index at a time, so a thread that met a huge array
            // does not hold up the small ones.
            for (size_t i = next++; i < arrays.size(); i = next++)
                results[i] = compressOne(arrays[i]->arrayBytes());
        };
        const unsigned hw = std::thread::hardware_concurrency();
        // One thread per four arrays or so, at most eight: 10 arrays give 10 / 4 + 1 = 3. An
        // unknown core count, reported as 0, means one thread.
        const size_t threads = std::min<size_t>(arrays.size() / 4 + 1, std::min(8u, hw ? hw : 1u));
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread does its share of the work too.
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& t : pool)
            t.join();
        // The map is filled after the join, on one thread, since unordered_map does not allow
        // concurrent inserts.
        for (size_t i = 0; i < arrays.size(); ++i)
            m_payload[arrays[i]] = std::move(results[i]);
    }

    // Runs on several threads at once; it touches its own locals and reads the options. The flag
    // of the result is false when the raw bytes should be stored instead.
    std::pair<std::string, bool> compressOne(const std::string& raw) const
    {
        // On entry to compress2() len is the room available, on return the size used.
        // compressBound() gives room enough for the worst case.
        uLongf len = compressBound(static_cast<uLong>(raw.size()));
        std::string packed(len, '\0');
        const int rc = compress2(reinterpret_cast<Bytef*>(&packed[0]), &len,
                                 reinterpret_cast<const Bytef*>(raw.data()),
                                 static_cast<uLong>(raw.size()), m_opt.compressionLevel);
        // A result that is not smaller than the input is dropped, which also spares readers the
        // decompression.
        if (rc != Z_OK || len >= raw.size())
            return {std::string(), false};
        packed.resize(len);
        return {std::move(packed), true};
    }

    // The bytes an array is stored with: its compressed form when it was compressed.
    const std::string& arrayPayload(const Value& v) const
    {
        // The reference points into m_payload or into the value itself; writeValue() compares
        // addresses to learn which. Arrays that were not collected have no entry and are stored
        // raw.
        const auto it = m_payload.find(&v);
        return it != m_payload.end() && it->second.second ? it->second.first : v.arrayBytes();
    }

    void writeValue(const Value& v)
    {
        // The numeric value of the enumerator is the type code in the file, the same character
        // that readValue() switches on.
        putU8(static_cast<uint8_t>(v.type()));
        switch (v.type()) {
        case Value::Int16: putNumber(static_cast<int16_t>(v.toInt())); break;
        case Value::Bool: putU8(static_cast<uint8_t>(v.toInt())); break;
        case Value::Int32: putNumber(static_cast<int32_t>(v.toInt())); break;
        case Value::Float: putNumber(static_cast<float>(v.toDouble())); break;
        case Value::Double: putNumber(v.toDouble()); break;
        case Value::Int64: putNumber(static_cast<int64_t>(v.toInt())); break;
        case Value::String: case Value::Raw:
            // Length fields have 32 bits. The type byte is already out at this point, but the
            // recorded error makes the whole write fail.
            if (v.toString().size() > 0xffffffffull) {
                fail("a string of more than 4 GiB cannot be stored");
                return;
            }
            putU32(static_cast<uint32_t>(v.toString().size()));
            put(v.toString().data(), v.toString().size());
            break;
        default: {
            const std::string& payload = arrayPayload(v);
            // Same address means the raw bytes of the value, so encoding 0; another address means
            // the zlib form, encoding 1.
            const bool compressed = &payload != &v.arrayBytes();
            if (v.arraySize() > 0xffffffffull || payload.size() > 0xffffffffull) {
                fail("an array of more than 4 GiB cannot be stored");
                return;
            }
            putU32(static_cast<uint32_t>(v.arraySize()));
            putU32(compressed ? 1 : 0);
            putU32(static_cast<uint32_t>(payload.size()));
            put(payload.data(), payload.size());
            break;
        }
        }
    }

    // Keeps the first reason, as later failures are mostly its consequences. Returns false so that
    // callers can return the call itself.
    bool fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // Offsets, value counts and list lengths have the width of the version. The narrowing cast
    // relies on the 4 GiB check in writeElement().
    void putWord(uint64_t v)
    {
        if (m_wide)
            putNumber(v);
        else
            putNumber(static_cast<uint32_t>(v));
    }
    template <typename T>
    void putNumber(T v)
    {
        char bytes[sizeof(T)];
        le::storeAs<T>(bytes, v);
        put(bytes, sizeof(T));
    }
    void putU32(uint32_t v) { putNumber(v); }
    void putU8(uint8_t v) { put(&v, 1); }
    void putZeros(uint64_t n)
    {
        static const char zeros[128] = {};
        // Zeros go out in pieces of up to 128 bytes: the 120 of the footer in one, 300 in three.
        while (n > 0) {
            const uint64_t k = n < sizeof zeros ? n : sizeof zeros;
            put(zeros, k);
            n -= k;
        }
    }
    void put(const void* data, uint64_t n)
    {
        // Counts bytes accepted, whether buffered or written, so offsets do not depend on when the
        // buffer is flushed.
        m_pos += n;
        // A block of 1 MiB or more skips the buffer. What is buffered must go out first to keep
        // the byte order.
        if (n >= kBuffer) {
            flush();
            write(static_cast<const char*>(data), n);
            return;
        }
        m_buffer.append(static_cast<const char*>(data), n);
        if (m_buffer.size() >= kBuffer)
            flush();
    }
    void flush()
    {
        if (!m_buffer.empty())
            write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    void write(const char* data, uint64_t n)
    {
        // After an error further output is discarded, so the put functions need no checks of their
        // own.
        if (!m_error.empty())
            return;
        while (n > 0) {
            const qint64 w = m_out.write(data, static_cast<qint64>(n));
            // A device may take fewer bytes than offered, hence the loop. Zero counts as failure,
            // or the loop could run forever.
            if (w <= 0) {
                fail("write failed: " + m_out.errorString().toStdString());
                return;
            }
            data += w;
            n -= static_cast<uint64_t>(w);
        }
    }

    static constexpr size_t kBuffer = 1 << 20;
    QIODevice& m_out;
    const BinaryWriteOptions& m_opt;
    const bool m_wide;
    // Bytes put out so far, those still in m_buffer included.
    uint64_t m_pos = 0;
    std::string m_buffer;
    std::string m_error;
    std::unordered_map<const Element*, std::pair<uint64_t, uint64_t>> m_sizes;   // element, its values
    // Compressed bytes with a flag; a false flag marks an array that did not get smaller.
    std::unordered_map<const Value*, std::pair<std::string, bool>> m_payload;
};

// ---------------------------------------------------------------- reading

class Reader
{
public:
    // Neither copies nor owns the bytes, and does not know their size: the limits passed to
    // readElement() are what keeps reads inside the block.
    Reader(const char* data, uint32_t version)
        : m_data(reinterpret_cast<const unsigned char*>(data)), m_wide(wide(version)) {}

    size_t recordHeaderSize() const { return m_wide ? 25 : 13; }

    // Reads the element at pos, which must end within limit. isNull is set for a null record.
    bool readElement(size_t& pos, size_t limit, int depth, Element* out, bool* isNull)
    {
        *isNull = false;
        if (depth > kMaxDepth)
            return fail(pos, "elements nested too deeply");
        // The header must fit before its words are read, because word() checks no bounds. Testing
        // limit < pos first keeps the subtraction from wrapping around.
        const size_t hs = recordHeaderSize();
        if (limit < pos || limit - pos < hs)
            return fail(pos, "truncated record header");
        const uint64_t end = word(pos);
        const uint64_t count = word(pos + (m_wide ? 8 : 4));
        const uint64_t valuesLen = word(pos + (m_wide ? 16 : 8));
        const size_t nameLen = m_data[pos + hs - 1];
        // An all-zero header is the null record. An ordinary record cannot look like this, as its
        // end offset is at least the header size.
        if (end == 0 && count == 0 && valuesLen == 0 && nameLen == 0) {
            pos += hs;
            *isNull = true;
            return true;
        }
        const size_t start = pos;
        // The end has to lie within the parent and behind the name. That makes the subtractions
        // below non-negative and moves pos forward by at least a header per record.
        if (end > limit || end < start + hs + nameLen)
            return fail(pos, "record end outside its parent");
        pos += hs;
        out->name.assign(reinterpret_cast<const char*>(m_data + pos), nameLen);
        pos += nameLen;
        if (valuesLen > end - pos)
            return fail(pos, "value list longer than its record");
        const size_t valuesEnd = pos + valuesLen;
        // A value takes at least its type byte, so a larger count is impossible. This also bounds
        // the reserve() below by the bytes present.
        if (count > valuesLen)
            return fail(pos, "more values than bytes");
        out->values.reserve(count);
        for (uint64_t i = 0; i < count; ++i) {
            Value v;
            if (!readValue(pos, valuesEnd, &v))
                return false;
            out->values.push_back(std::move(v));
        }
        // Children start right here, so a gap after the last value would be misread as a record
        // header.
        if (pos != valuesEnd)
            return fail(pos, "value list length does not match its values");
        while (pos < end) {
            const size_t left = end - pos;
            // Exactly one header of zeros left is the sentinel of the block. A null record with
            // more bytes behind it comes back through childNull and is refused.
            if (left == hs && allZero(pos, hs)) {
                pos = end;
                break;
            }
            Element child;
            bool childNull = false;
            if (!readElement(pos, end, depth + 1, &child, &childNull))
                return false;
            if (childNull)
                return fail(pos, "null record before the end of its parent");
            out->children.push_back(std::move(child));
        }
        return true;
    }

    const std::string& error() const { return m_error; }
    bool fail(size_t pos, const std::string& why)
    {
        if (m_error.empty())
            m_error = why + " at byte " + std::to_string(pos);
        return false;
    }

private:
    uint64_t word(size_t pos) const
    {
        // Unchecked; callers make sure that a whole header lies behind pos.
        return m_wide ? le::loadU64(m_data + pos) : le::loadU32(m_data + pos);
    }
    bool allZero(size_t pos, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            if (m_data[pos + i] != 0)
                return false;
        return true;
    }
    template <typename T>
    bool take(size_t& pos, size_t end, T* v)
    {
        // Expects pos <= end, otherwise the unsigned difference would wrap. pos moves on success
        // alone.
        if (end - pos < sizeof(T))
            return fail(pos, "truncated value");
        *v = le::loadAs<T>(m_data + pos);
        pos += sizeof(T);
        return true;
    }

    bool readValue(size_t& pos, size_t end, Value* out)
    {
        if (pos >= end)
            return fail(pos, "truncated value list");
        const char code = static_cast<char>(m_data[pos++]);
        switch (code) {
        case 'Y': { int16_t v = 0; if (!take(pos, end, &v)) return false; *out = Value::int16(v); return true; }
        // Other bytes than 0 and 1 become a character value, as a bool would lose them: 65 stays
        // 65 instead of turning into true.
        case 'C': { uint8_t v = 0; if (!take(pos, end, &v)) return false; *out = v <= 1 ? Value::boolean(v != 0) : Value::character(char(v)); return true; }
        case 'I': { int32_t v = 0; if (!take(pos, end, &v)) return false; *out = Value::int32(v); return true; }
        case 'F': { float v = 0; if (!take(pos, end, &v)) return false; *out = Value::float32(v); return true; }
        case 'D': { double v = 0; if (!take(pos, end, &v)) return false; *out = Value::float64(v); return true; }
        case 'L': { int64_t v = 0; if (!take(pos, end, &v)) return false; *out = Value::int64(v); return true; }
        case 'S': case 'R': {
            uint32_t len = 0;
            if (!take(pos, end, &len))
                return false;
            if (len > end - pos)
                return fail(pos, "string longer than its record");
            std::string s(reinterpret_cast<const char*>(m_data + pos), len);
            pos += len;
            *out = code == 'S' ? Value::string(std::move(s)) : Value::raw(std::move(s));
            return true;
        }
        case 'f': case 'd': case 'l': case 'i': case 'b':
            return readArray(pos, end, static_cast<Value::Type>(code), out);
        default:
            // pos has already passed the code byte, so the message points one back.
            return fail(pos - 1, std::string("unknown value type code ") + std::to_string(int(uint8_t(code))));
        }
    }

    bool readArray(size_t& pos, size_t end, Value::Type type, Value* out)
    {
        uint32_t count = 0, encoding = 0, stored = 0;
        if (!take(pos, end, &count) || !take(pos, end, &encoding) || !take(pos, end, &stored))
            return false;
        if (stored > end - pos)
            return fail(pos, "array longer than its record");
        // Computed in 64 bits, because a 32-bit count times an 8-byte element can exceed 32 bits.
        const uint64_t rawSize = uint64_t(count) * Value::elementSize(type);
        std::string bytes;
        if (encoding == 0) {
            // Raw storage leaves no slack: 10 doubles must be stored in exactly 80 bytes.
            if (rawSize != stored)
                return fail(pos, "array size does not match its element count");
            bytes.assign(reinterpret_cast<const char*>(m_data + pos), stored);
        } else if (encoding == 1) {
            // zlib cannot expand more than about 1032:1; anything claiming more is corrupt.
            if (rawSize > uint64_t(stored) * 1040 + 64 || rawSize > (uint64_t(1) << 32))
                return fail(pos, "compressed array claims an impossible size");
            bytes.resize(rawSize);
            uLongf len = static_cast<uLongf>(rawSize);
            const int rc = uncompress(reinterpret_cast<Bytef*>(bytes.empty() ? nullptr : &bytes[0]), &len,
                                      m_data + pos, stored);
            // An empty array gives zlib no room for output, so Z_BUF_ERROR is accepted for it.
            // Otherwise the stream must end properly and yield exactly the promised bytes.
            if ((rc != Z_OK && !(rc == Z_BUF_ERROR && rawSize == 0)) || len != rawSize)
                return fail(pos, "corrupt compressed array");
        } else {
            return fail(pos, "unknown array encoding " + std::to_string(encoding));
        }
        pos += stored;
        Value::fromArrayBytes(type, std::move(bytes), out);
        return true;
    }

    const unsigned char* m_data;
    bool m_wide;
    std::string m_error;
};

// The error pointer may be null when a caller does not want the reason.
void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

// Compares 20 of the 23 magic bytes, so the last three may differ. The size test comes first and
// keeps memcmp() inside the data.
bool isBinaryFbx(const char* data, size_t size)
{
    return size >= 20 && std::memcmp(data, kBinaryMagic, 20) == 0;
}

bool encodeBinary(const Document& doc, QIODevice& out, const BinaryWriteOptions& options,
                 std::string* error)
{
    // The writer takes its layout from the same version that it writes into the header.
    Writer writer(out, options, doc.version);
    if (!writer.writeDocument(doc)) {
        setError(error, writer.error());
        return false;
    }
    return true;
}

bool decodeBinary(const char* data, size_t size, Document* doc, std::string* error)
{
    if (!isBinaryFbx(data, size)) {
        setError(error, "not a binary FBX file (header missing)");
        return false;
    }
    if (size < kHeaderSize) {
        setError(error, "truncated binary FBX header");
        return false;
    }
    const uint32_t version = le::loadU32(data + 23);
    // The version picks the header layout, so it is checked before the first record is read.
    if (version < 6000 || version > 20000) {
        setError(error, "unsupported binary FBX version " + std::to_string(version));
        return false;
    }
    Document out;
    out.version = version;
    Reader reader(data, version);
    // Offsets in the records count from the start of the file, so data must point at the magic and
    // pos is an index into the whole file.
    size_t pos = kHeaderSize;
    bool sawEnd = false;
    while (pos < size) {
        Element e;
        bool isNull = false;
        if (!reader.readElement(pos, size, 0, &e, &isNull)) {
            setError(error, reader.error());
            return false;
        }
        if (isNull) {
            sawEnd = true;
            break;   // the footer follows
        }
        out.elements.push_back(std::move(e));
    }
    // Running out of bytes exactly at a record boundary would look like a normal end; the missing
    // null record gives the truncation away.
    if (!sawEnd) {
        setError(error, "truncated binary FBX file: the closing null record is missing");
        return false;
    }
    *doc = std::move(out);
    return true;
}

} // namespace fbx
