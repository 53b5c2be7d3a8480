#include "widgets/TimelineMath.h"

#include <cmath>

namespace timeline {

DisplayParts displayParts(float x)
{
    DisplayParts p;
    const float whole = std::trunc(x);
    p.whole = static_cast<long long>(whole);
    p.hundredths = static_cast<int>(std::trunc((x - whole) * 100.0f));
    return p;
}

float roundToHundredths(float f)
{
    return std::trunc((f + 0.005f) * 100.0f) / 100.0f;
}

int typedHundredths(const QString& text)
{
    bool ok = false;
    long long typed = text.toLongLong(&ok);
    if (!ok)
        typed = 0;
    if (typed < 0)
        return -1;
    const int n = text.size();
    const double value = double(typed) / std::pow(10.0, double(n - 2));
    return static_cast<int>(std::trunc(value));
}

float speedFromText(const QString& text)
{
    return text.left(text.size() - 1).toFloat();
}

int sliderPosition(float x, float lo, float hi)
{
    if (!(hi > lo))
        return 0;
    return static_cast<int>(std::trunc((x - lo) / ((hi - lo) / float(kSliderSteps))));
}

DragValue dragValue(int position, float lo, float hi, bool wholeFrames)
{
    const double L = std::trunc(double(lo));
    const double H = std::trunc(double(hi));
    const double d = H - L;
    const double f = d * position / double(kSliderSteps);
    DragValue out;
    if (!wholeFrames) {
        out.value = float(L + f);
        return out;
    }
    double e = std::trunc(f);
    if (f - e >= 0.5)
        e += 1.0;
    out.value = float(L + e);
    // A window narrower than one whole key frame has no whole-frame positions: the handle stays
    // at the start.
    const long long span = static_cast<long long>(d);
    out.snappedPosition = span > 0 ? int(static_cast<long long>(e) * kSliderSteps / span) : 0;
    return out;
}

std::vector<Tick> scaleTicks(float lo, float hi, int width)
{
    std::vector<Tick> ticks;
    // Bounds beyond what a key-frame number can count (or not numbers) give no scale.
    constexpr double kMaxFrames = 9.0e15;
    if (!(hi > lo) || !(std::fabs(double(lo)) < kMaxFrames) || !(std::fabs(double(hi)) < kMaxFrames))
        return ticks;
    const double range = double(hi) - double(lo);
    const long long q = std::max<long long>(1, static_cast<long long>(std::trunc(range / 150.0)));
    const long long n = std::max<long long>(1, static_cast<long long>(std::trunc(range)));  // page step 1
    const double s = double(width - 22) / double(n);
    const double e = std::trunc(std::ceil(std::floor(double(lo)) / double(q))) * double(q) - double(lo);
    const double o = (s / double(q)) * e;
    const long long base = static_cast<long long>(std::trunc(double(lo)));
    // r runs over 0..range; only the r whose key frame k = r + base is a multiple of q draw.
    long long r = ((-base) % q + q) % q;
    for (; double(r) <= range; r += q) {
        Tick t;
        t.k = r + base;
        t.x = static_cast<int>(std::trunc(double(r) * s + o + 11.0));
        t.major = t.k % (5 * q) == 0;
        ticks.push_back(t);
    }
    return ticks;
}

}  // namespace timeline
