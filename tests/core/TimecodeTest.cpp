/*
 * Checks timecodeText against a table of instants, frame rates and expected texts, with one test
 * per row that compares the whole string. The rows cover the last frame of a second, a three-digit
 * frame field at 120 frames per second, the wrap at midnight, a negative time and a zero rate.
 */
#include "core/Timecode.h"

#include <gtest/gtest.h>

namespace {

struct TimecodeCase
{
    int64_t utcMs;
    // Frames per second. The frame is rounded down: 505 ms at 60 is 30.3, shown as 30. A rate of 0
    // gives frame 00.
    double rate;
    const char* text;
};

class TimecodeText : public ::testing::TestWithParam<TimecodeCase>
{
};

TEST_P(TimecodeText, IsTheTimeOfDayInUtcWithTheFrameBegun)
{
    const TimecodeCase& c = GetParam();
    EXPECT_EQ(timecodeText(c.utcMs, c.rate).toStdString(), c.text);
}

// 2026-12-17 13:45:07 UTC is 1797515107000 ms since the epoch.
INSTANTIATE_TEST_SUITE_P(Cases, TimecodeText,
                         ::testing::Values(TimecodeCase{0, 100.0, "00:00:00:00"},
                                           TimecodeCase{1797515107000, 100.0, "13:45:07:00"},
                                           TimecodeCase{1797515107999, 100.0, "13:45:07:99"},
                                           TimecodeCase{1797515107505, 60.0, "13:45:07:30"},
                                           TimecodeCase{1797515107999, 60.0, "13:45:07:59"},
                                           TimecodeCase{1797515107999, 29.97, "13:45:07:29"},
                                           TimecodeCase{1797515107500, 120.0, "13:45:07:060"},
                                           TimecodeCase{86399999, 25.0, "23:59:59:24"},
                                           TimecodeCase{86400000, 25.0, "00:00:00:00"},
                                           TimecodeCase{-5, 100.0, "00:00:00:00"},
                                           TimecodeCase{1500, 0.0, "00:00:01:00"}));

} // namespace
