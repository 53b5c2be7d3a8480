#pragma once
// A small Open Sound Control 1.0 writer: messages of strings, 32-bit integers and 32-bit floats,
// packed into bundles ("#bundle", time tag "immediately") of at most a given size. Each bundle is
// one UDP datagram; a message that would make the current bundle larger than the limit starts
// the next one. Big-endian numbers, strings NUL-terminated and padded to four bytes.
//
// Plain value type; one thread at a time. The buffers are kept between frames: a steady stream
// allocates nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class OscBundleWriter
{
public:
    // Largest bundle: one Ethernet frame's UDP payload is 1,472 bytes over IPv4; 1,500 at most.
    static constexpr std::size_t kDefaultLimit = 1472;

    explicit OscBundleWriter(std::size_t limit = kDefaultLimit);

    // Forgets the bundles written so far (their memory is kept).
    void clear();

    // One message: address, type tags without the leading ',' ('s', 'i', 'f' only), then the
    // arguments in tag order. Returns false (nothing written) when the message alone would not
    // fit in a bundle or the tags name another type.
    struct Arg {
        char type;
        const char* text;
        std::int32_t integer;
        float real;
    };
    bool addMessage(const char* address, const char* tags, const Arg* args, int count);

    // Fast path of the bone messages: address, one string and `count` floats.
    bool addStringFloats(const char* address, const char* text, const float* values, int count);
    // The same with the address and type tags already written out (prefix: the padded address
    // and the padded ",s" + count 'f' tags, as messagePrefix gives them) and the text's length known.
    bool addPrefixedStringFloats(const std::string& prefix, const char* text, std::size_t textLength,
                                 const float* values, int count);
    // The padded address and type tags of a message of one string and `count` floats.
    static std::string messagePrefix(const char* address, int count);

    int bundleCount() const { return int(m_bundles.size()); }
    const char* bundleData(int i) const { return m_data.data() + m_bundles[std::size_t(i)].offset; }
    std::size_t bundleSize(int i) const { return m_bundles[std::size_t(i)].size; }
    int messageCount() const { return m_messages; }
    std::size_t limit() const { return m_limit; }

    // Bytes of a string as OSC writes it: the text, its NUL, padding to four.
    static std::size_t paddedStringSize(std::size_t length) { return (length + 4) & ~std::size_t(3); }

private:
    struct Span {
        std::size_t offset;
        std::size_t size;
    };
    // Makes room for a message of `bytes` (its size word not counted): in the current bundle, or
    // in a new one. Returns where the message goes.
    char* reserve(std::size_t bytes);
    static char* putString(char* out, const char* text, std::size_t length);
    static char* putWord(char* out, std::uint32_t value);
    static char* putFloat(char* out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return putWord(out, bits);
    }

    std::size_t m_limit;
    std::vector<char> m_data;
    std::size_t m_used = 0;
    std::vector<Span> m_bundles;
    int m_messages = 0;
};
