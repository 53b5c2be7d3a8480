#pragma once
// Plays the calibration's short sounds (a WAV file) without blocking. Without an audio output
// device nothing is played and nothing is reported. GUI thread only.

#include <QString>

namespace CalibrationSound {

// Starts playing the file; a file that is missing or cannot be played is silently skipped.
void play(const QString& path);

}  // namespace CalibrationSound
