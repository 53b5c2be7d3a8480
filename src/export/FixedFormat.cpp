/*
 * Works out the decimal text of a float from its bits with 64-bit integers. appendFixed6 shifts
 * the mantissa into a whole part and six decimals, rounds them, then fills a buffer from its end.
 * Values that do not fit this arithmetic go to appendSlow, which calls snprintf. Both append to
 * the caller's string and keep no state.
 */
#include "export/FixedFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void appendSlow(std::string& out, float v)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.06f", static_cast<double>(v));
    if (n > 0 && n < static_cast<int>(sizeof buf))
        out.append(buf, static_cast<size_t>(n));
    else {
        std::string big(static_cast<size_t>(n > 0 ? n + 1 : 1), '\0');
        std::snprintf(big.data(), big.size(), "%.06f", static_cast<double>(v));
        out.append(big.c_str());
    }
}

} // namespace

void appendFixed6(std::string& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const uint32_t biased = (bits >> 23) & 0xffu;
    const uint32_t fraction = bits & 0x7fffffu;
    if (biased == 0xffu) {   // infinity, not a number
        appendSlow(out, v);
        return;
    }
    // A normal value is mantissa * 2^exponent with the hidden bit put back; a subnormal has no
    // hidden bit and a fixed exponent of -149.
    uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    if (exponent > 32) {     // above 2^56: leave it to printf
        appendSlow(out, v);
        return;
    }
    uint64_t integerPart = 0;
    uint64_t decimals = 0;
    if (exponent >= 0) {
        integerPart = mantissa << exponent;
    } else {
        const int shift = -exponent;
        uint64_t fractionBits;
        if (shift < 64) {
            integerPart = mantissa >> shift;
            fractionBits = mantissa & ((uint64_t(1) << shift) - 1);
        } else {
            fractionBits = mantissa;
        }
        if (shift < 64) {
            const uint64_t scaled = fractionBits * 1000000u;   // < 2^44
            decimals = scaled >> shift;
            const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
            const uint64_t half = uint64_t(1) << (shift - 1);
            // 2^-7 is 0.0078125: decimals is 7812 and rest equals half, so the even 7812 stays and
            // 0.007812 is printed.
            if (rest > half || (rest == half && (decimals & 1u)))
                ++decimals;
        } // else: below 2^-40, rounds to zero
        // The float next below 1 scales to about 999999.88 and rounds to 1000000, a seventh digit;
        // the carry turns it into 1.000000.
        if (decimals == 1000000u) {
            decimals = 0;
            ++integerPart;
        }
    }
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    for (int i = 0; i < 6; ++i) {
        *--p = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    *--p = '.';
    // Runs at least once, so that 0.5 gets its leading 0.
    do {
        *--p = static_cast<char>('0' + integerPart % 10);
        integerPart /= 10;
    } while (integerPart != 0);
    if (negative)
        *--p = '-';
    out.append(p, static_cast<size_t>(end - p));
}
