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
    uint64_t integral;
    uint64_t decimals = 0;
    if ((mantissa & ((uint64_t(1) << 29) - 1)) == 0 && maxDecimalPlaces <= 11) {
        // The double of a float (every value the frames carry): value = m / 2^e with m below
        // 2^24 and e = shift - 29 in -6..41, so the same cut fits 64 bits. The unit in the last
        // place scale / 2^shift becomes limit / 2^e: rest * 2^29 <= scale exactly when
        // rest <= scale >> 29.
        const uint64_t m = mantissa >> 29;
        const int e = shift - 29;
        if (e <= 0) {
            integral = m << -e;
        } else {
            integral = m >> e;
            const uint64_t one = uint64_t(1) << e;
            const uint64_t fracBits = m & (one - 1);
            if (fracBits != 0) {
                const uint64_t scaled = fracBits * scale;  // below 2^24 * 10^11 < 2^61
                const uint64_t rest = scaled & (one - 1);
                const uint64_t limit = scale >> 29;
                // rest 0: the value is a decimal of at most that many places; with at most 15
                // significant digits no other decimal that short reads back as the same
                // double, so its shortest digits are its own and the cut is exact.
                const bool exactDecimal = rest == 0 && integral < kPow10[15 - maxDecimalPlaces];
                if (!exactDecimal && (rest <= limit || one - rest <= limit))
                    return nullptr;
                decimals = scaled >> e;
            }
        }
    } else {
        // Integral part and the binary fraction fracBits / 2^shift.
        integral = shift < 64 ? mantissa >> shift : 0;
        const uint64_t fracBits = shift < 64 ? mantissa & ((uint64_t(1) << shift) - 1) : mantissa;
        if (fracBits != 0) {
            // fraction * 10^places = scaled / 2^shift exactly; one unit in the last place of the
            // value is scale / 2^shift.
            const unsigned __int128 scaled = static_cast<unsigned __int128>(fracBits) * scale;
            const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
            const unsigned __int128 rest = scaled & (one - 1);
            if (rest <= scale || one - rest <= scale)
                return nullptr;
            decimals = uint64_t(scaled >> shift);
        }
    }
    // (An integer below 1e9 is its own shortest digits: "<digits>.0".)
    // Sign and digit count without branches: signs and magnitudes of consecutive values vary
    // at random.
    *p = '-';
    p += negative ? 1 : 0;
    // integral < 1e9 fits 32 bits. Its digit count from its bit length: 1233 / 4096 is just
    // above log10(2), then one correction.
    const uint32_t whole = uint32_t(integral);
    const int bitLength = 32 - __builtin_clz(whole | 1);
    int wholeDigits = (bitLength * 1233) >> 12;
    wholeDigits += (whole | 1) >= uint32_t(kPow10[wholeDigits]) ? 1 : 0;  // 0 has one digit too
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

// The writer's text of a value too small to show with at most 5 decimals: "0.0", or "-0.0" for
// a negative one. Below 1e-5 the writer's digits stay below 1e-5 too, and its cut after 5 or
// fewer decimals leaves only zeros, of which it keeps one. Returns the end of the text, or
// nullptr when the value is not such a value (zero, 1e-5 or more, not finite, more places).
inline char* writeBelowPlaces(char* out, double value, int maxDecimalPlaces)
{
    if (maxDecimalPlaces < 1 || maxDecimalPlaces > 5 || !(value != 0.0 && value > -1e-5 && value < 1e-5))
        return nullptr;
    char* p = out;
    *p = '-';
    p += value < 0.0 ? 1 : 0;
    std::memcpy(p, "0.0", 3);
    return p + 3;
}

}  // namespace jsonnumber
