#pragma once
// Little-endian field writing and bounds-checked field reading for the take files.
// Every multi-byte value goes through these, one field at a time.

#include "platform/LittleEndian.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace takebytes {

using le::putF32;
using le::putF64;
using le::putI16;
using le::putI32;
using le::putU16;
using le::putU32;
using le::putU64;
using le::putU8;

using le::loadF32;
using le::loadF64;
using le::loadI32;
using le::loadU16;
using le::loadU32;
using le::loadU64;
using le::storeF32;
using le::storeF64;
using le::storeI32;
using le::storeU32;
using le::storeU64;

/// Zero-terminated text in a field of `bytes` bytes: at most bytes-1 bytes of text, cut at a UTF-8
/// character boundary; the rest of the field is zero.
inline void storeText(uint8_t* p, int bytes, const std::string& text)
{
    std::memset(p, 0, std::size_t(bytes));
    std::size_t n = text.size() < std::size_t(bytes - 1) ? text.size() : std::size_t(bytes - 1);
    if (n < text.size())
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(p, text.data(), n);
}
/// Text of a zero-terminated field; a field without terminator gives its whole bytes.
inline std::string loadText(const uint8_t* p, int bytes)
{
    std::size_t n = 0;
    while (n < std::size_t(bytes) && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

/// Cursor over a byte range; every read checks the remaining length and fails (returns false)
/// instead of reading past the end.
class Reader
{
public:
    Reader(const uint8_t* data, std::size_t size) : m_p(data), m_size(size) {}
    std::size_t remaining() const { return m_size - m_pos; }
    std::size_t position() const { return m_pos; }
    bool skip(std::size_t n)
    {
        if (n > remaining())
            return false;
        m_pos += n;
        return true;
    }
    bool u8(uint8_t& v) { return take(1) ? (v = m_p[m_pos - 1], true) : false; }
    bool u16(uint16_t& v)
    {
        if (!take(2))
            return false;
        v = loadU16(m_p + m_pos - 2);
        return true;
    }
    bool i16(int16_t& v)
    {
        uint16_t u;
        return u16(u) ? (v = int16_t(u), true) : false;
    }
    bool u32(uint32_t& v) { return take(4) ? (v = loadU32(m_p + m_pos - 4), true) : false; }
    bool i32(int32_t& v) { return take(4) ? (v = loadI32(m_p + m_pos - 4), true) : false; }
    bool u64(uint64_t& v) { return take(8) ? (v = loadU64(m_p + m_pos - 8), true) : false; }
    bool f32(float& v) { return take(4) ? (v = loadF32(m_p + m_pos - 4), true) : false; }
    bool f64(double& v) { return take(8) ? (v = loadF64(m_p + m_pos - 8), true) : false; }
    const uint8_t* current() const { return m_p + m_pos; }
    /// Reads n little-endian floats at once; false (nothing read) when fewer bytes remain.
    bool f32Array(float* out, std::size_t n)
    {
        if (n > remaining() / 4)
            return false;
        le::loadArray(m_p + m_pos, out, n);
        m_pos += 4 * n;
        return true;
    }

private:
    bool take(std::size_t n)
    {
        if (n > remaining())
            return false;
        m_pos += n;
        return true;
    }
    const uint8_t* m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace takebytes
