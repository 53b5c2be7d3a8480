#pragma once
// The arithmetic of the timeline widgets, free of widgets: the two-part position display, the
// position slider's value <-> position mapping, its tick marks, and the speed entries.
// Positions are key frames (seconds x the timeline's key-frame rate).

#include <QString>

#include <vector>

namespace timeline {

/// Steps of the position slider over its bounds.
constexpr int kSliderSteps = 2000;

/// The two parts a position display shows for x >= 0: trunc(x) and the hundredths,
/// trunc((x - trunc(x)) * 100) taken in single precision (3.05 shows 3 and 4).
struct DisplayParts
{
    long long whole = 0;
    int hundredths = 0;
};
DisplayParts displayParts(float x);

/// f rounded to hundredths the way the timeline shows positions: trunc((f + 0.005) * 100) / 100.
float roundToHundredths(float f);

/// The hundredths typed into the display's second part: the digits are the first decimals
/// ("5" 50, "05" 5, "123" 12); -1 when the text is a negative number (nothing changes then).
/// Text that is not a whole number reads as 0.
int typedHundredths(const QString& text);

/// A speed entry's factor: the text less its last character, as a number ("0.33X" 0.33); 0 when
/// that is no number.
float speedFromText(const QString& text);

/// The slider position of value x within [lo, hi]: trunc((x - lo) / ((hi - lo) / 2000));
/// 0 when the bounds are empty.
int sliderPosition(float x, float lo, float hi);

/// An operator's drag of the slider to `position`, mapped with the truncated bounds.
struct DragValue
{
    float value = 0.0f;
    int snappedPosition = -1;  // whole-frame mode: where the handle snaps to; -1 otherwise
};
DragValue dragValue(int position, float lo, float hi, bool wholeFrames);

/// One tick mark of the slider scale: pixel x, the key-frame number k, and whether it is a major
/// tick (every fifth: a longer line and the number).
struct Tick
{
    int x = 0;
    long long k = 0;
    bool major = false;
};
/// The ticks of a scale over [lo, hi] on a slider `width` pixels wide: one every
/// q = max(1, trunc((hi - lo) / 150)) key frames, a major one every 5q. Empty when hi <= lo.
/// Cost is proportional to the number of ticks drawn (about 150), not to hi - lo.
std::vector<Tick> scaleTicks(float lo, float hi, int width);

}  // namespace timeline
