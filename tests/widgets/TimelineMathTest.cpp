// The timeline arithmetic: position display parts, rounding, typed hundredths, speeds, slider
// positions, drags and tick marks, as tables of the worked cases.
#include "widgets/TimelineMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace timeline;

TEST(TimelineMath, DisplayParts)
{
    struct Row { float x; long long whole; int hundredths; };
    for (const Row& r : {Row{12.75f, 12, 75}, Row{3.05f, 3, 4}, Row{0.0f, 0, 0}, Row{720000.0f, 720000, 0},
                         Row{1234.5f, 1234, 50}}) {
        const DisplayParts p = displayParts(r.x);
        EXPECT_EQ(p.whole, r.whole) << r.x;
        EXPECT_EQ(p.hundredths, r.hundredths) << r.x;
    }
}

TEST(TimelineMath, RoundingTypedHundredthsAndSpeeds)
{
    EXPECT_FLOAT_EQ(roundToHundredths(12.344f), 12.34f);
    EXPECT_FLOAT_EQ(roundToHundredths(12.346f), 12.35f);
    struct Typed { const char* text; int hundredths; };
    for (const Typed& t : {Typed{"5", 50}, Typed{"05", 5}, Typed{"50", 50}, Typed{"123", 12}, Typed{"7", 70},
                           Typed{"-3", -1}, Typed{"ab", 0}, Typed{"0.5", 0}})
        EXPECT_EQ(typedHundredths(t.text), t.hundredths) << t.text;
    struct Speed { const char* text; float factor; };
    for (const Speed& s : {Speed{"0.33X", 0.33f}, Speed{"10X", 10.0f}, Speed{"20X", 20.0f}, Speed{"1X", 1.0f},
                           Speed{"Custom", 0.0f}})
        EXPECT_FLOAT_EQ(speedFromText(s.text), s.factor) << s.text;
}

TEST(TimelineMath, SliderPositionsAndDrags)
{
    EXPECT_EQ(sliderPosition(50.0f, 0.0f, 150.0f), 666);
    EXPECT_EQ(sliderPosition(30.0f, 0.0f, 60.0f), 1000);
    EXPECT_EQ(sliderPosition(5.0f, 5.0f, 5.0f), 0);  // empty bounds

    struct Drag { int pos; float lo, hi; bool whole; float value; int snapped; };
    for (const Drag& d : {Drag{1150, 0, 10, true, 6.0f, 1200}, Drag{1150, 0, 10, false, 5.75f, -1},
                          Drag{1000, 10.7f, 20.9f, false, 15.0f, -1},  // truncated bounds 10..20
                          Drag{700, 3.2f, 3.9f, true, 3.0f, 0}}) {      // narrower than one frame
        const DragValue v = dragValue(d.pos, d.lo, d.hi, d.whole);
        EXPECT_FLOAT_EQ(v.value, d.value) << d.pos;
        EXPECT_EQ(v.snappedPosition, d.snapped) << d.pos;
    }
}

TEST(TimelineMath, TicksEveryIntervalWithNumbersEveryFifth)
{
    struct Case { float lo, hi; long long q; };
    for (const Case& c : {Case{0, 300, 2}, Case{0, 60, 1}, Case{7, 1000, 6}, Case{0, 720000, 4800}}) {
        const auto ticks = scaleTicks(c.lo, c.hi, 1000);
        ASSERT_FALSE(ticks.empty());
        for (const Tick& t : ticks) {
            EXPECT_EQ(t.k % c.q, 0);
            EXPECT_EQ(t.major, t.k % (5 * c.q) == 0);
            EXPECT_GE(double(t.k), c.lo);
            EXPECT_LE(double(t.k), c.hi);
        }
        EXPECT_EQ(ticks.front().k, ((long long)(c.lo) + c.q - 1) / c.q * c.q);
        EXPECT_LE(ticks.size(), 301u);  // at most 2 x 150 + 1, whatever the range
    }
    // 0..300 on 622 px: scale step 2 px, the first tick at 11 px, ticks 4 px apart.
    const auto ticks = scaleTicks(0, 300, 622);
    EXPECT_EQ(ticks[0].x, 11);
    EXPECT_EQ(ticks[1].x, 15);
    EXPECT_EQ(ticks[1].k, 2);
    EXPECT_TRUE(ticks[5].major);
    EXPECT_EQ(ticks[5].k, 10);
    EXPECT_TRUE(scaleTicks(5, 5, 600).empty());
    EXPECT_FALSE(scaleTicks(5, 5.5f, 600).empty());  // less than one unit: no division by zero
    // Bounds a damaged take could give: no scale, or one of about 150 ticks, never one per frame.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(scaleTicks(0, inf, 600).empty());
    EXPECT_TRUE(scaleTicks(0, std::numeric_limits<float>::quiet_NaN(), 600).empty());
    EXPECT_TRUE(scaleTicks(0, 1e30f, 600).empty());
    EXPECT_LE(scaleTicks(0, 1e15f, 600).size(), 200u);
}

}  // namespace
