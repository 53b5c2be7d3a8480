#pragma once
// What the replay clock reads from the timeline on every rendered frame. The timeline dock
// implements it (GUI thread); tests give a fixed one.

class PlaybackControl
{
public:
    virtual ~PlaybackControl() = default;
    /// Playback speed factor (1 = real time).
    virtual double getPlaySpeed() const = 0;
    /// Key frames per second of the timeline.
    virtual double getKeyFrameRate() const = 0;
    virtual bool isLoopPlayChecked() const = 0;
    /// Range bar start and end, in key frames.
    virtual double getRangeStart() const = 0;
    virtual double getRangeEnd() const = 0;
};
