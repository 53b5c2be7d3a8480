/*
 * Checks how float values become the space-separated text of the stream: printf-style rounding,
 * trimming of trailing zeros, replacement of non-finite values and the capacity limit. The buffers
 * have no socket, as only the formatting is called.
 */
#include "streamtestsupport.h"

#include <cmath>
#include <limits>

namespace {

std::string textOf(ActorPosBuffer& buffer, std::vector<float> values, int precision)
{
    // The text is taken by the returned length, and a negative length becomes a marker that no
    // expected string matches.
    char out[256];
    const int n = buffer.appendTextValues(out, sizeof out, values.data(), int(values.size()), precision);
    return n < 0 ? std::string("<overflow>") : std::string(out, size_t(n));
}

TEST(TextValues, FormatAndTrimTable)
{
    ActorPosBuffer buffer(liveActorInfo(), nullptr);
    EXPECT_EQ(textOf(buffer, {1.5f, 2.0f, -0.25f}, 3), "1.5 2 -0.25 ");
    EXPECT_EQ(textOf(buffer, {0.12345f}, 4), "0.1235 ");  // printf rounds
    EXPECT_EQ(textOf(buffer, {100.0f}, 2), "100 ");
    // Rounds to "-0.000" and trims to "-0": the sign survives.
    EXPECT_EQ(textOf(buffer, {-0.0001f}, 3), "-0 ");
    EXPECT_EQ(textOf(buffer, {1e30f}, 4).substr(0, 31), "1000000015047466219876688855040");
    EXPECT_EQ(buffer.nonFiniteValueCount(), 0u);
}

TEST(TextValues, TrimTrailingZerosCases)
{
    const struct {
        const char* in;
        int precision;
        const char* out;
    } cases[] = {{"1.5000", 4, "1.5"}, {"2.000", 3, "2"}, {"12", 3, "12"}, {"0.123456", 3, "0.123"},
                 {"-0.250", 3, "-0.25"}, {"10.0", 1, "10"}};
    for (const auto& c : cases) {
        char text[32];
        // Trimming edits the text in place, so each literal is copied to a writable array first.
        std::strcpy(text, c.in);
        ActorPosBuffer::trimTrailingZeros(text, c.precision);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(TextValues, NonFiniteValuesAreWrittenAsZeroAndCounted)
{
    ActorPosBuffer buffer(liveActorInfo(), nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(textOf(buffer, {inf, std::nanf(""), -inf, 1.0f}, 4), "0 0 0 1 ");
    EXPECT_EQ(buffer.nonFiniteValueCount(), 3u);
}

TEST(TextValues, NeverWritesPastCapacity)
{
    ActorPosBuffer buffer(liveActorInfo(), nullptr);
    char out[8];
    const float values[3] = {123.25f, 1.0f, 2.0f};
    // "123.25 " needs seven characters, so the first value already fails at capacity 6.
    EXPECT_EQ(buffer.appendTextValues(out, 6, values, 3, 3), -1);
    EXPECT_EQ(buffer.appendTextValues(out, 8, values, 1, 3), 7);  // "123.25 "
}

}  // namespace
