#pragma once
// Timecode of a wall-clock instant: the time of day in UTC as hours, minutes, seconds and frames
// at a frame rate, "HH:MM:SS:FF". Takes store the UTC instant of their first frame; other
// recorders of a studio line their recordings up by this text.

#include <QString>

#include <cstdint>

struct Timecode
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
};

/// The timecode of `utcMs` (milliseconds since 1970-01-01 UTC) at `rate` frames a second (the
/// frame counted down to the one that has begun). A rate below 1 is taken as 1; a negative
/// instant as 0.
Timecode timecodeAt(int64_t utcMs, double rate);

/// "HH:MM:SS:FF"; the frame field widens to three digits at rates above 100.
QString timecodeText(const Timecode& tc, double rate);
QString timecodeText(int64_t utcMs, double rate);
