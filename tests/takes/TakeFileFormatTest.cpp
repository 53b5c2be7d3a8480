/*
 * Pins the byte layout of a take file's header, frames and trailer by encoding known values and
 * reading them back at fixed offsets, so a moved or resized field shows up even when encoder and
 * decoder still agree with each other. Frames and the suit block are also decoded again and
 * compared with their source. Damaged counts and trailers must be refused.
 */
#include "TakeFileTestSupport.h"
#include "takes/TakeBytes.h"
#include "takes/TakeFileFormat.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace takebytes;

TEST(TakeFileFormat, HeaderFieldsAtTheirOffsets)
{
    std::vector<uint8_t> b;
    takefile::encodeHeader(makeSampleHeader(), b);
    // Fixed part, two int32 counts, three floats and four single bytes: 2892 in all. The raw
    // pointer reads below rely on this size, hence ASSERT.
    ASSERT_EQ(b.size(), std::size_t(2868 + 8 + 3 * 4 + 4));
    const uint8_t* p = b.data();
    EXPECT_EQ(std::memcmp(p, "KINOTAKE", 8), 0);
    EXPECT_EQ(loadU32(p + 8), 1u);
    EXPECT_EQ(loadU32(p + 12), 0x02000000u);
    EXPECT_EQ(int64_t(loadU64(p + 16)), 1660644900000LL);
    EXPECT_EQ(loadText(p + 24, 64), "Daktilune 2.0.0");
    EXPECT_EQ(loadText(p + 88, 64), "VORANTE R5 Motion Capture Suit");
    // The second text ends at 88 + 64 = 152; from there to the suit block the bytes must be zero.
    for (int i = 152; i < 1024; ++i)
        ASSERT_EQ(p[i], 0) << i;
    // Suit block at 1024.
    const uint8_t* s = p + 1024;
    EXPECT_EQ(loadU32(s + 0), 0x140300u);
    EXPECT_EQ(loadU32(s + 4), 0x1000u);
    // Last of 47 consecutive words: index 46 occupies suit bytes 188 to 191, so byte 192 is the
    // first unused one.
    EXPECT_EQ(loadU32(s + 4 + 46 * 4), 0x1000u + 46);
    EXPECT_EQ(loadI32(s + 261), 255);
    EXPECT_EQ(loadI32(s + 265), 128);
    EXPECT_EQ(loadI32(s + 269), 7);
    EXPECT_EQ(loadU32(s + 513), 0x07010301u);
    EXPECT_EQ(loadText(s + 518, 64), "Daktilune 2.0.0");
    EXPECT_EQ(loadI32(s + 582), 2);
    EXPECT_EQ(loadI32(s + 586), 1);
    EXPECT_EQ(loadI32(s + 590), 0);
    // Bone lengths, segment block (root reference at bytes 384..395), rest rows, flags, state.
    EXPECT_FLOAT_EQ(loadF32(p + 2049), 0.1f);
    // Twelve packed floats fill 2049 to 2096; index 11 sits at 11 * 4 = 44.
    EXPECT_FLOAT_EQ(loadF32(p + 2049 + 44), 0.1f + 0.11f);
    // The sample stores half of each float's index, so byte 384 is float 96 and must read 48.
    EXPECT_FLOAT_EQ(loadF32(p + 2097 + 384), 96 * 0.5f);
    EXPECT_FLOAT_EQ(loadF32(p + 2097 + 392), 98 * 0.5f);
    EXPECT_FLOAT_EQ(loadF32(p + 2097 + 396), 99 * 0.5f);
    // 23 rows of four floats take 368 bytes, which ends them at 2865, where the flags begin.
    for (int r = 0; r < 23; ++r) {
        EXPECT_EQ(loadF32(p + 2497 + 16 * r), 0.0f);
        EXPECT_EQ(loadF32(p + 2497 + 16 * r + 12), 1.0f);
    }
    EXPECT_EQ(p[2865], 0);
    EXPECT_EQ(p[2866], 1);
    EXPECT_EQ(p[2867], 1);
    EXPECT_EQ(loadI32(p + 2868), 3);
    EXPECT_EQ(loadI32(p + 2872), 4);
    EXPECT_EQ(loadF32(p + 2876 + 4), -2.5f);
    EXPECT_EQ(std::vector<uint8_t>(p + 2888, p + 2892), (std::vector<uint8_t>{1, 0, 1, 1}));
    for (int i : {192, 260, 273, 512, 517, 594, 1024})  // unused suit bytes stay zero
        EXPECT_EQ(s[i], 0) << i;
}

TEST(TakeFileFormat, FrameBytes)
{
    KeyFrameData k;
    k.time = 1.5;
    k.pushMember7(1, 0);
    k.pushMember8(-2, 3);
    k.pushMember27(0.25f);
    k.setExtraValues({-1.0f});
    std::vector<uint8_t> b;
    takefile::encodeFrame(k, 0.75, b);
    // length, time, 33 counts, 2 bytes + 2 int16 + 1 float of values, extra count and value
    const uint32_t payload = 8 + 34 * 4 + 2 + 4 + 4 + 4;
    ASSERT_EQ(b.size(), 4 + std::size_t(payload));
    EXPECT_EQ(loadU32(b.data()), payload);
    EXPECT_EQ(loadF64(b.data() + 4), 0.75);
    const uint8_t* m = b.data() + 12;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(loadU32(m + 4 * i), 0u);
    const uint8_t* m7 = m + 7 * 4;
    // Counts are in values, not pushes: one pushMember7 call adds two.
    EXPECT_EQ(loadU32(m7), 2u);
    EXPECT_EQ(m7[4], 1);
    EXPECT_EQ(m7[5], 0);
    EXPECT_EQ(loadU32(m7 + 6), 2u);
    // Low byte first: FE FF joins to 0xFFFE, which the int16 cast turns into -2.
    EXPECT_EQ(int16_t(m7[10] | m7[11] << 8), -2);
    EXPECT_EQ(int16_t(m7[12] | m7[13] << 8), 3);

    KeyFrameData back;
    QString why;
    ASSERT_TRUE(takefile::decodeFramePayload(b.data() + 4, payload, back, why)) << why.toStdString();
    // The encoder wrote its time argument, 0.75, rather than the frame's own 1.5.
    k.time = 0.75;
    EXPECT_EQ(back, k);
}

TEST(TakeFileFormat, MembersLeftOutAreCheckedButNotKept)
{
    const KeyFrameData k = makeSampleFrame(1.5, 9);
    std::vector<uint8_t> b;
    takefile::encodeFrame(k, 1.5, b);
    // Bit m keeps member m, so this keeps 2, 7 and 31.
    const uint64_t keep = (uint64_t(1) << 2) | (uint64_t(1) << 7) | (uint64_t(1) << 31);
    KeyFrameData back;
    QString why;
    ASSERT_TRUE(takefile::decodeFramePayload(b.data() + 4, b.size() - 4, back, why, keep)) << why.toStdString();
    EXPECT_EQ(back.time, 1.5);
    for (int m = 0; m < KeyFrameData::kMemberCount; ++m) {
        const bool kept = (keep >> m) & 1;
        EXPECT_EQ(back.memberSize(m), kept ? k.memberSize(m) : 0u) << m;
    }
    EXPECT_EQ(back.member2, k.member2);
    EXPECT_EQ(back.member7, k.member7);
    EXPECT_EQ(back.member31, k.member31);
    // A count past the end of a member that is not kept is still an error.
    std::vector<uint8_t> broken = b;
    // Skips the length prefix and the time; member 0 is outside the mask.
    storeU32(broken.data() + 4 + 8, 0x00FFFFFFu);  // member 0's count
    EXPECT_FALSE(takefile::decodeFramePayload(broken.data() + 4, broken.size() - 4, back, why, keep));
}

TEST(TakeFileFormat, TrailerAndRounding)
{
    std::vector<uint8_t> b;
    takefile::encodeTrailer(42, 12.345, b);
    ASSERT_EQ(b.size(), 20u);
    // Stands where a frame has its length, which can't be zero because a payload holds at least
    // the time and counts.
    EXPECT_EQ(loadU32(b.data()), 0u);
    EXPECT_EQ(loadU32(b.data() + 4), 42u);
    EXPECT_EQ(std::memcmp(b.data() + 8, "TEND", 4), 0);
    EXPECT_EQ(loadF64(b.data() + 12), 12.345);
    uint32_t frames = 0;
    double d = 0;
    EXPECT_TRUE(takefile::decodeTrailer(b.data(), frames, d));
    EXPECT_EQ(frames, 42u);
    // Count and tag stay intact, so the duration alone causes the refusal.
    storeU64(b.data() + 12, 0x7FF8000000000000ull);  // NaN duration is no trailer
    EXPECT_FALSE(takefile::decodeTrailer(b.data(), frames, d));
    EXPECT_DOUBLE_EQ(takefile::roundToMs(1.23449), 1.234);
    // Just above the half, so the result doesn't hang on how a tie is rounded.
    EXPECT_DOUBLE_EQ(takefile::roundToMs(1.2345001), 1.235);
}

TEST(TakeFileFormat, SuitBlockRoundTripAndTitleCutAtCharacterBoundary)
{
    TakeSuitInfo s = makeSampleHeader().suitInfo;
    // At 65 bytes the title overruns its 64-byte field; a plain byte cut would leave part of the
    // last character, so all three of its bytes must go.
    s.softwareTitle = std::string(62, 'a') + "\xE6\xBC\x94";  // 62 + one 3-byte character
    uint8_t block[TakeSuitInfo::kSize];
    s.toBytes(block);
    const TakeSuitInfo back = TakeSuitInfo::fromBytes(block);
    EXPECT_EQ(back.softwareTitle, std::string(62, 'a'));
    // With the shortened title taken over, the comparison covers the remaining fields.
    s.softwareTitle = back.softwareTitle;
    EXPECT_EQ(back, s);
}
