#pragma once
// The threads that carry frames (capture, the pose clock, the stream's send loop, VMC) ask to run
// ahead of ordinary work, so that they keep their pace on a busy machine: the real-time scheduler
// at a low real-time priority, with whatever the user may have, as Linux audio programs get it:
//  - CAP_SYS_NICE (root has it; or given to the user's session in its ambient set);
//  - an RLIMIT_RTPRIO limit (the package grants one to the group kinovara in
//    /etc/security/limits.d/, read by PAM at login);
//  - rtkit, the desktop's real-time broker on the system bus (org.freedesktop.RealtimeKit1), which
//    makes a thread real-time on request when the process has set RLIMIT_RTTIME to at most what
//    rtkit allows (a thread that runs longer than that without sleeping is stopped by the kernel).
// Without any of them the thread gets a raised nice value where RLIMIT_NICE allows one, else runs
// as it would have. Other threads (replay, timers of the window) keep the normal scheduler.
// These threads sleep between their rounds, so they take a processor only for the short work of
// a frame.

#include <string>

enum class ThreadPriority { Normal, Raised, RealTime };

// How a thread got (or would get) the real-time scheduler.
enum class RealTimeMeans { None, Capability, Limit, Rtkit };

// What the user may have that lets a thread run real-time.
struct RealTimeAccess
{
    long rtprioLimit = 0;      // the highest priority RLIMIT_RTPRIO lets the process reach (hard limit)
    bool capSysNice = false;   // CAP_SYS_NICE in the effective set
    bool rtkit = false;        // rtkit answers on the system bus
    int rtkitMaxPriority = 0;  // its MaxRealtimePriority
};

struct RealTimePlan
{
    RealTimeMeans means = RealTimeMeans::None;
    int priority = 0;  // 1..99; 0 with RealTimeMeans::None
};

// The frame threads' real-time priority (of 1..99: below the kernel's own real-time threads and
// audio servers, above ordinary work).
constexpr int kFrameThreadPriority = 10;

// How to get real time with `access`: the capability at the wanted priority, else the limit, else
// rtkit, each at most at the priority it allows; None when nothing allows a priority of 1 or more.
RealTimePlan planRealTime(const RealTimeAccess& access, int wanted = kFrameThreadPriority);

struct ThreadPriorityResult
{
    ThreadPriority priority = ThreadPriority::Normal;
    RealTimeMeans means = RealTimeMeans::None;
    bool leftAlone = false;  // KINO_THREAD_PRIORITY=normal: nothing was asked
};

// Asks for the real-time scheduler for the calling thread by the plan for this process's access
// (read once per process; rtkit asked only when neither the capability nor the limit allows it);
// returns what it got. The environment variable KINO_THREAD_PRIORITY=normal leaves every thread as
// it is.
ThreadPriorityResult raiseCurrentThreadPriority();

// The calling thread's scheduling policy and priority as the kernel reports them
// ("SCHED_FIFO 10", "SCHED_OTHER 0"), for logs and tests.
std::string currentThreadScheduling();
