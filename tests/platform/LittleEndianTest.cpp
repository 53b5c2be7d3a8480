/*
 * Pins the byte order of the le:: helpers and shows that values survive being written and read
 * back. The put functions append to a growing vector, while the store and load functions work at a
 * raw address, and the tests check each family against the other. A change to the layout of either
 * would break the fixed byte table or the comparison of arrays with single fields.
 */
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LittleEndian, FieldsAreWrittenLowByteFirst)
{
    Bytes b;
    le::putU8(b, 0x01);
    le::putU16(b, 0x0302);
    le::putU32(b, 0x07060504u);
    le::putU64(b, 0x0f0e0d0c0b0a0908ull);
    le::putI16(b, -2);
    le::putI32(b, -2);
    le::putF32(b, 1.0f);   // 0x3f800000
    le::putF64(b, -2.0);   // 0xc000000000000000
    // The widths 1, 2, 4, 8, 2, 4, 4 and 8 add up to 33 bytes, with no padding between fields.
    const Bytes expected = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
                            0x0d, 0x0e, 0x0f, 0xfe, 0xff, 0xfe, 0xff, 0xff, 0xff, 0x00, 0x00, 0x80,
                            0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0};
    EXPECT_EQ(b, expected);

    // Each offset is the sum of the widths before it: the 32-bit -2 lies at 1 + 2 + 4 + 8 + 2 =
    // 17.
    EXPECT_EQ(le::loadU16(b.data() + 1), 0x0302);
    EXPECT_EQ(le::loadU32(b.data() + 3), 0x07060504u);
    EXPECT_EQ(le::loadU64(b.data() + 7), 0x0f0e0d0c0b0a0908ull);
    EXPECT_EQ(le::loadI16(b.data() + 15), -2);
    EXPECT_EQ(le::loadI32(b.data() + 17), -2);
    EXPECT_EQ(le::loadF32(b.data() + 21), 1.0f);
    EXPECT_EQ(le::loadF64(b.data() + 25), -2.0);
}

// Every value keeps its bits through store and load, at any alignment, by width and by type.
TEST(LittleEndian, RoundTripsKeepEveryBit)
{
    // The widest value takes 8 bytes and the furthest start is 3, so writes end before byte 11.
    std::uint8_t buffer[17] = {};
    for (std::uint8_t* at : {buffer, buffer + 1, buffer + 3}) {
        le::storeU16(at, 0xbeef);
        EXPECT_EQ(le::loadU16(at), 0xbeef);
        le::storeU32(at, 0xdeadbeefu);
        EXPECT_EQ(le::loadU32(at), 0xdeadbeefu);
        le::storeU64(at, 0x0123456789abcdefull);
        EXPECT_EQ(le::loadU64(at), 0x0123456789abcdefull);
        le::storeI64(at, std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(le::loadI64(at), std::numeric_limits<std::int64_t>::min());
        le::storeF32(at, -0.0f);
        // -0.0f compares equal to 0.0f, so only the sign bit shows a loss; likewise NaN below
        // equals nothing, itself included.
        EXPECT_TRUE(std::signbit(le::loadF32(at)));
        le::storeF64(at, std::numeric_limits<double>::quiet_NaN());
        EXPECT_TRUE(std::isnan(le::loadF64(at)));
        le::storeAs<float>(at, 3.5f);
        // 3.5 is 1.75 * 2, giving the exponent field 128 and the top two fraction bits:
        // 0x40600000.
        EXPECT_EQ(le::loadU32(at), 0x40600000u);
        EXPECT_EQ(le::loadAs<float>(at), 3.5f);
        le::storeAs<std::int16_t>(at, -300);
        EXPECT_EQ(le::loadAs<std::int16_t>(at), -300);
        le::storeAs<double>(at, 0.1);
        EXPECT_EQ(le::loadAs<double>(at), 0.1);
    }
}

TEST(LittleEndian, ArraysMatchTheFieldByFieldBytes)
{
    const float values[3] = {1.0f, -2.5f, 1e-30f};
    std::uint8_t bytes[12];
    le::storeArray(bytes, values, 3);
    Bytes fieldByField;
    for (float v : values)
        le::putF32(fieldByField, v);
    EXPECT_EQ(Bytes(bytes, bytes + 12), fieldByField);

    float back[3] = {};
    le::loadArray(bytes, back, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i], values[i]);
}

}  // namespace
