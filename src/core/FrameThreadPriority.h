#pragma once
// The threads that carry frames (capture, the pose clock, the stream's send loop, VMC) call this
// as they start: the thread asks for the real-time scheduler (platform/ThreadPriority.h). The
// first refusal of the run is told once, in the fault list and the run log: what it costs and how
// to get real-time priority. Any thread.

#include "platform/ThreadPriority.h"

/// Raises the calling frame thread; `threadName` names the thread ("pose clock": its name in
/// /proc, cut to 15 bytes) and its line in the debug output.
ThreadPriorityResult raiseFrameThreadPriority(const char* threadName);
