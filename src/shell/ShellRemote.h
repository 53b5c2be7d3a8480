#pragma once
// The main window's remote control and count-down (RemoteRecording) wired to its recorder, time
// line, record entries and status bar: the ports are opened from the [Remote] settings, the
// count-down is shown large over the window with a short sound each second, and Escape or the stop
// entry cancels it. GUI thread.

#include <memory>

class MotionSimple;
class RemoteRecording;

std::unique_ptr<RemoteRecording> createRemoteRecording(MotionSimple& window);
