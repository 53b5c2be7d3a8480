#pragma once
// Little-endian field writing and bounds-checked field reading for the take files.
// Every multi-byte value goes through these, one field at a time.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace takebytes {

inline void putU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
inline void putU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putU64(std::vector<uint8_t>& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putI16(std::vector<uint8_t>& b, int16_t v) { putU16(b, uint16_t(v)); }
inline void putI32(std::vector<uint8_t>& b, int32_t v) { putU32(b, uint32_t(v)); }
inline void putF32(std::vector<uint8_t>& b, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putU32(b, u);
}
inline void putF64(std::vector<uint8_t>& b, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putU64(b, u);
}

// Writers into a fixed block at an offset (the block must be large enough).
inline void storeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void storeI32(uint8_t* p, int32_t v) { storeU32(p, uint32_t(v)); }
inline void storeU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void storeF32(uint8_t* p, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    storeU32(p, u);
}
inline uint32_t loadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t loadI32(const uint8_t* p) { return int32_t(loadU32(p)); }
inline uint64_t loadU64(const uint8_t* p) { return uint64_t(loadU32(p)) | uint64_t(loadU32(p + 4)) << 32; }
inline float loadF32(const uint8_t* p)
{
    const uint32_t u = loadU32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
inline double loadF64(const uint8_t* p)
{
    const uint64_t u = loadU64(p);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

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
        v = uint16_t(m_p[m_pos - 2] | m_p[m_pos - 1] << 8);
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
        const uint8_t* p = m_p + m_pos;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = loadF32(p + 4 * i);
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
