/*
 * Packs OSC messages one after another into a single byte buffer and records where each bundle
 * begins and how long it is. The adding methods first compute a message's size, then reserve()
 * picks the current or a new bundle and writes the size word, and the put helpers fill in the
 * bytes, each returning the position after what it wrote. The computed size must match the bytes
 * written, or the next message would start at the wrong place.
 */
#include "streaming/oscwriter.h"

namespace {

constexpr std::size_t kBundleHeaderBytes = 16;  // "#bundle\0" and the 8-byte time tag
const char kBundleHeader[kBundleHeaderBytes] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0', 0, 0, 0, 0, 0, 0, 0, 1};

}  // namespace

OscBundleWriter::OscBundleWriter(std::size_t limit) : m_limit(limit < 64 ? 64 : limit)
{
    // Room for eight full bundles up front, 11,776 bytes at a limit of 1,472; reserve() enlarges
    // it when needed.
    m_data.resize(8 * m_limit);
    m_bundles.reserve(8);
}

void OscBundleWriter::clear()
{
    m_used = 0;
    m_bundles.clear();
    m_messages = 0;
}

char* OscBundleWriter::putWord(char* out, std::uint32_t value)
{
    out[0] = char(value >> 24);
    out[1] = char(value >> 16);
    out[2] = char(value >> 8);
    out[3] = char(value);
    return out + 4;
}

char* OscBundleWriter::putString(char* out, const char* text, std::size_t length)
{
    // The size includes the closing NUL: 3 characters take 4 bytes, 4 characters take 8.
    const std::size_t padded = paddedStringSize(length);
    std::memcpy(out, text, length);
    std::memset(out + length, 0, padded - length);
    return out + padded;
}

// With a limit of 1,472, a 1,000-byte message brings the first bundle to 16 + 4 + 1,000 = 1,020
// bytes; a 500-byte one would make it 1,524, so it opens a second bundle.
char* OscBundleWriter::reserve(std::size_t bytes)
{
    const std::size_t element = 4 + bytes;
    if (m_bundles.empty() || m_bundles.back().size + element > m_limit) {
        if (m_used + kBundleHeaderBytes + element > m_data.size())
            m_data.resize(2 * m_data.size() + kBundleHeaderBytes + element);
        std::memcpy(m_data.data() + m_used, kBundleHeader, kBundleHeaderBytes);
        m_bundles.push_back({m_used, kBundleHeaderBytes});
        m_used += kBundleHeaderBytes;
    } else if (m_used + element > m_data.size()) {
        m_data.resize(2 * m_data.size() + element);
    }
    // The address is taken after any resize, which may move the buffer; a pointer from an earlier
    // reserve() must not be kept.
    char* out = putWord(m_data.data() + m_used, std::uint32_t(bytes));
    m_used += element;
    m_bundles.back().size += element;
    ++m_messages;
    return out;
}

bool OscBundleWriter::addMessage(const char* address, const char* tags, const Arg* args, int count)
{
    const std::size_t addressLength = std::strlen(address);
    const std::size_t tagCount = std::strlen(tags);
    if (int(tagCount) != count)
        return false;
    std::size_t bytes = paddedStringSize(addressLength) + paddedStringSize(tagCount + 1);
    for (int i = 0; i < count; ++i) {
        const char type = tags[i];
        if (type != args[i].type)
            return false;
        // A null text counts as an empty string of 4 bytes, just as the writing loop below treats
        // it.
        if (type == 's')
            bytes += paddedStringSize(args[i].text ? std::strlen(args[i].text) : 0);
        else if (type == 'i' || type == 'f')
            bytes += 4;
        else
            return false;
    }
    if (kBundleHeaderBytes + 4 + bytes > m_limit)
        return false;
    char* out = reserve(bytes);
    out = putString(out, address, addressLength);
    char tagText[64];
    if (tagCount + 2 > sizeof tagText)
        return false;
    tagText[0] = ',';
    std::memcpy(tagText + 1, tags, tagCount);
    out = putString(out, tagText, tagCount + 1);
    for (int i = 0; i < count; ++i) {
        if (args[i].type == 's') {
            const char* text = args[i].text ? args[i].text : "";
            out = putString(out, text, std::strlen(text));
        } else if (args[i].type == 'i') {
            out = putWord(out, std::uint32_t(args[i].integer));
        } else {
            out = putFloat(out, args[i].real);
        }
    }
    return true;
}

std::string OscBundleWriter::messagePrefix(const char* address, int count)
{
    const std::size_t addressLength = std::strlen(address);
    // The zero fill supplies the terminators and padding; 7 floats give a 9-character tag string
    // in 12 bytes.
    std::string prefix(paddedStringSize(addressLength) + paddedStringSize(std::size_t(count) + 2), '\0');
    std::memcpy(&prefix[0], address, addressLength);
    char* tags = &prefix[paddedStringSize(addressLength)];
    tags[0] = ',';
    tags[1] = 's';
    std::memset(tags + 2, 'f', std::size_t(count));
    return prefix;
}

bool OscBundleWriter::addPrefixedStringFloats(const std::string& prefix, const char* text, std::size_t textLength,
                                              const float* values, int count)
{
    const std::size_t bytes = prefix.size() + paddedStringSize(textLength) + 4 * std::size_t(count);
    // A negative count has wrapped in the sum above, so it is refused before the sum is used.
    if (count < 0 || kBundleHeaderBytes + 4 + bytes > m_limit)
        return false;
    char* out = reserve(bytes);
    std::memcpy(out, prefix.data(), prefix.size());
    out = putString(out + prefix.size(), text, textLength);
    for (int i = 0; i < count; ++i)
        out = putFloat(out, values[i]);
    return true;
}

bool OscBundleWriter::addStringFloats(const char* address, const char* text, const float* values, int count)
{
    static constexpr int kMaxFloats = 16;
    // Checked before messagePrefix(), which converts count to an unsigned size.
    if (count < 0 || count > kMaxFloats)
        return false;
    return addPrefixedStringFloats(messagePrefix(address, count), text, std::strlen(text), values, count);
}
