#pragma once
// Fast text of a JSON number, exactly as rapidjson::Writer::Double writes it with a given
// maxDecimalPlaces: the shortest round-trip digits of the double, cut (not rounded) after that
// many decimals, trailing zeros removed but one decimal kept ("1.0", "-0.25").
//
// The cut of the shortest digits equals the cut of the exact binary value unless a multiple of
// 10^-places lies within one unit in the last place of the value (the shortest digits stay within
// half of it). The fast path computes the exact cut with integers and answers only when no such
// multiple is that close; every other value (near a cut, below 1e-5, from 1e9, non-finite) is
// left to the writer: the function returns nullptr.

#include <cstdint>
#include <cstring>

namespace jsonnumber {

inline constexpr int kMaxTextBytes = 48;

// The two digits of 0..99, pair by pair.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `count` decimal digits of v at out, leading zeros included (v < 10^count).
template <typename Unsigned>
inline void writeDigits(char* out, Unsigned v, int count)
{
    while (count >= 2) {
        const Unsigned q = v / 100;
        const unsigned r = unsigned(v - q * 100);
        count -= 2;
        std::memcpy(out + count, kDigitPairs + 2 * r, 2);
        v = q;
    }
    if (count == 1)
        out[0] = char('0' + unsigned(v));
}

inline void writeFixedDigits(char* out, uint64_t v, int count)
{
    if (v <= 0xFFFFFFFFull)
        writeDigits<uint32_t>(out, uint32_t(v), count);
    else
        writeDigits<uint64_t>(out, v, count);
}

// Writes the text of value at out (no terminator) and returns its end, or nullptr when value
// is outside the fast path and must go through the writer. out must hold kMaxTextBytes.
inline char* writeDecimal(char* out, double value, int maxDecimalPlaces)
{
    static constexpr uint64_t kPow10[18] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull};
    if (maxDecimalPlaces < 1 || maxDecimalPlaces > 17)
        return nullptr;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = int((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    char* p = out;
    if (biasedExponent == 0 && fraction == 0) {  // the writer's own text of zero, sign kept
        if (negative)
            *p++ = '-';
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }
    // value = mantissa * 2^-shift; keep 1e-5 <= |value| < 1e9 (shift 23..70): the writer uses
    // plain decimal notation there.
    const int shift = 1075 - biasedExponent;
    if (biasedExponent == 0 || shift < 23 || shift > 70)
        return nullptr;
    const uint64_t mantissa = fraction | (uint64_t(1) << 52);
    const double magnitude = negative ? -value : value;
    if (magnitude < 1e-5 || magnitude >= 1e9)
        return nullptr;
    const uint64_t scale = kPow10[maxDecimalPlaces];
    // Integral part and the binary fraction fracBits / 2^shift.
    uint64_t integral = shift < 64 ? mantissa >> shift : 0;
    const uint64_t fracBits = shift < 64 ? mantissa & ((uint64_t(1) << shift) - 1) : mantissa;
    uint64_t decimals = 0;
    if (fracBits != 0) {
        // fraction * 10^places = scaled / 2^shift exactly; one unit in the last place of the value
        // is scale / 2^shift.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(fracBits) * scale;
        const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
        const unsigned __int128 rest = scaled & (one - 1);
        if (rest <= scale || one - rest <= scale)
            return nullptr;
        decimals = uint64_t(scaled >> shift);
    }
    // (An integer below 1e9 is its own shortest digits: "<digits>.0".)
    if (negative)
        *p++ = '-';
    // integral < 1e9 fits 32 bits.
    const uint32_t whole = uint32_t(integral);
    int wholeDigits = 1;
    while (wholeDigits < 10 && whole >= uint32_t(kPow10[wholeDigits]))
        ++wholeDigits;
    writeFixedDigits(p, whole, wholeDigits);
    p += wholeDigits;
    *p++ = '.';
    // The decimals without their trailing zeros (one decimal kept).
    int places = maxDecimalPlaces;
    if (decimals == 0) {
        places = 1;
    } else {
        while (places > 2 && decimals % 100 == 0) {
            decimals /= 100;
            places -= 2;
        }
        if (places > 1 && decimals % 10 == 0) {
            decimals /= 10;
            --places;
        }
    }
    writeFixedDigits(p, decimals, places);
    return p + places;
}

}  // namespace jsonnumber
