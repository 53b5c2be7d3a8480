#pragma once
// The threads that carry frames (capture, decoding, the pose clock, the send loop, the VMC and
// replay clocks) ask to run ahead of ordinary work, so that they keep their pace on a busy
// machine: the real-time scheduler at a low real-time priority where the user may have it (root,
// CAP_SYS_NICE or an RLIMIT_RTPRIO limit, as PAM's limits.conf grants to an "audio" or "realtime"
// group), else a raised nice value where RLIMIT_NICE allows one, else nothing. A refusal is silent:
// the thread runs as it would have. These threads sleep between their rounds, so they take a
// processor only for the short work of a frame.

enum class ThreadPriority { Normal, Raised, RealTime };

// Raises the calling thread; returns what it got. The environment variable
// KINO_THREAD_PRIORITY=normal leaves every thread as it is.
ThreadPriority raiseCurrentThreadPriority();
