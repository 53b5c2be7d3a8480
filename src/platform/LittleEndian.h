/*
 * Fixes the byte order of numbers by splitting them into single bytes with shifts, so the same
 * code is right on a host of either order and needs no aligned address. The unsigned versions do
 * the work; signed and floating-point values are first turned into an unsigned integer of the same
 * width and pass through them. The appending functions grow the vector and then store into its new
 * tail. The templates choose the width from the type's size, and the array versions copy whole
 * blocks where memory order already matches.
 */
#pragma once
// Little-endian fields, whatever the host's byte order: every multi-byte value our files and
// datagrams carry (take files, the binary pose stream, router payloads, calibration commands, FBX)
// is written and read through these. Header only; pure functions, any thread.
//   put*   append to a byte vector
//   store* write at a position the caller has checked
//   load*  read from a position the caller has checked

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace le {

inline void storeU16(void* at, std::uint16_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    // The cast keeps the low eight bits, so 0x1234 is written as 34 12.
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void storeU32(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    // Byte i takes bits 8*i and up: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
inline void storeU64(void* at, std::uint64_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
// The conversion to unsigned keeps the two's complement bits: -2 becomes 0xFFFE and is stored as
// FE FF.
inline void storeI16(void* at, std::int16_t v) { storeU16(at, std::uint16_t(v)); }
inline void storeI32(void* at, std::int32_t v) { storeU32(at, std::uint32_t(v)); }
inline void storeI64(void* at, std::int64_t v) { storeU64(at, std::uint64_t(v)); }
inline void storeF32(void* at, float v)
{
    std::uint32_t u;
    // Copies the bit pattern; a cast would convert the value instead. 1.0f is 0x3F800000, stored
    // as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    storeU32(at, u);
}
inline void storeF64(void* at, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    storeU64(at, u);
}

inline std::uint16_t loadU16(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    // Both bytes are promoted to int before the shift, and the largest result, 65535, fits.
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t loadU32(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    // Each byte is widened to unsigned first. As a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint64_t loadU64(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    return std::uint64_t(loadU32(p)) | std::uint64_t(loadU32(p + 4)) << 32;
}
inline std::int16_t loadI16(const void* at) { return std::int16_t(loadU16(at)); }
inline std::int32_t loadI32(const void* at) { return std::int32_t(loadU32(at)); }
inline std::int64_t loadI64(const void* at) { return std::int64_t(loadU64(at)); }
inline float loadF32(const void* at)
{
    const std::uint32_t u = loadU32(at);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
inline double loadF64(const void* at)
{
    const std::uint64_t u = loadU64(at);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

inline void putU8(std::vector<std::uint8_t>& b, std::uint8_t v) { b.push_back(v); }
inline void putU16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    // Grow first and call data() afterwards, because resize may move the buffer. With 5 bytes
    // present the size becomes 7 and the value goes to offset 5.
    b.resize(b.size() + 2);
    storeU16(b.data() + b.size() - 2, v);
}
inline void putU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.resize(b.size() + 4);
    storeU32(b.data() + b.size() - 4, v);
}
inline void putU64(std::vector<std::uint8_t>& b, std::uint64_t v)
{
    b.resize(b.size() + 8);
    storeU64(b.data() + b.size() - 8, v);
}
inline void putI16(std::vector<std::uint8_t>& b, std::int16_t v) { putU16(b, std::uint16_t(v)); }
inline void putI32(std::vector<std::uint8_t>& b, std::int32_t v) { putU32(b, std::uint32_t(v)); }
inline void putF32(std::vector<std::uint8_t>& b, float v)
{
    b.resize(b.size() + 4);
    storeF32(b.data() + b.size() - 4, v);
}
inline void putF64(std::vector<std::uint8_t>& b, double v)
{
    b.resize(b.size() + 8);
    storeF64(b.data() + b.size() - 8, v);
}

// Any plain number of 1, 2, 4 or 8 bytes (integers, float, double) by its type.
template <typename T>
inline T loadAs(const void* at)
{
    // Other sizes are refused at compile time, which lets the last branch below take 8 bytes for
    // granted.
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a plain number");
    T v;
    if constexpr (sizeof(T) == 1) {
        // A single byte has no order, so it is copied directly.
        std::memcpy(&v, at, 1);
    } else if constexpr (sizeof(T) == 2) {
        const std::uint16_t u = loadU16(at);
        std::memcpy(&v, &u, 2);
    } else if constexpr (sizeof(T) == 4) {
        const std::uint32_t u = loadU32(at);
        std::memcpy(&v, &u, 4);
    } else {
        const std::uint64_t u = loadU64(at);
        std::memcpy(&v, &u, 8);
    }
    return v;
}
template <typename T>
inline void storeAs(void* at, T v)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a plain number");
    if constexpr (sizeof(T) == 1) {
        std::memcpy(at, &v, 1);
    } else if constexpr (sizeof(T) == 2) {
        std::uint16_t u;
        std::memcpy(&u, &v, 2);
        storeU16(at, u);
    } else if constexpr (sizeof(T) == 4) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        storeU32(at, u);
    } else {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        storeU64(at, u);
    }
}

// n numbers from little-endian bytes (a single copy on a little-endian host).
template <typename T>
inline void loadArray(const void* at, T* out, std::size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Repeated here because this branch bypasses loadAs and its check.
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a plain number");
    // An empty array may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(out, at, n * sizeof(T));
#else
    // Also taken when the compiler does not define the byte-order macros; the result is the same,
    // only element by element.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = loadAs<T>(static_cast<const std::uint8_t*>(at) + i * sizeof(T));
#endif
}

// n numbers to little-endian bytes (a single copy on a little-endian host).
template <typename T>
inline void storeArray(void* at, const T* values, std::size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a plain number");
    if (n > 0)
        std::memcpy(at, values, n * sizeof(T));
#else
    for (std::size_t i = 0; i < n; ++i)
        storeAs<T>(static_cast<std::uint8_t*>(at) + i * sizeof(T), values[i]);
#endif
}

}  // namespace le
