/*
 * Splits a UTC instant into time of day and frame, then formats it as padded text. Both steps need
 * the same rate, as it sets the frame number and the width of its field.
 */
#include "core/Timecode.h"

#include <cmath>

namespace {
constexpr int64_t kMsPerDay = 24 * 3600 * 1000LL;

int frameDigits(double rate)
{
    // At exactly 100 the highest frame is 99, which still fits two digits.
    return rate > 100.0 ? 3 : 2;
}
} // namespace

Timecode timecodeAt(int64_t utcMs, double rate)
{
    // Written as a negation so that NaN, which fails the comparison, also becomes 1.
    if (!(rate >= 1.0))
        rate = 1.0;
    if (utcMs < 0)
        utcMs = 0;
    const int64_t ofDay = utcMs % kMsPerDay;
    const int64_t secondsOfDay = ofDay / 1000;
    Timecode tc;
    tc.hours = int(secondsOfDay / 3600);
    tc.minutes = int(secondsOfDay / 60 % 60);
    tc.seconds = int(secondsOfDay % 60);
    // The frame that has begun at this millisecond; a rounding error never reaches the next second.
    const int perSecond = int(std::ceil(rate - 1e-9));
    // The small term keeps a product that lands just under a whole number from losing a frame.
    const int frame = int(std::floor(double(ofDay % 1000) * rate / 1000.0 + 1e-9));
    tc.frames = frame < perSecond ? frame : perSecond - 1;
    return tc;
}

QString timecodeText(const Timecode& tc, double rate)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(tc.hours, 2, 10, QLatin1Char('0'))
        .arg(tc.minutes, 2, 10, QLatin1Char('0'))
        .arg(tc.seconds, 2, 10, QLatin1Char('0'))
        .arg(tc.frames, frameDigits(rate), 10, QLatin1Char('0'));
}

QString timecodeText(int64_t utcMs, double rate)
{
    return timecodeText(timecodeAt(utcMs, rate), rate);
}
