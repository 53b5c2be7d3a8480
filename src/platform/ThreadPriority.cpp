#include "platform/ThreadPriority.h"

#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int kRealTimePriority = 10;  // of 1..99: below the kernel's own real-time threads
constexpr int kRaisedNice = -10;
}  // namespace

ThreadPriority raiseCurrentThreadPriority()
{
    const char* setting = std::getenv("KINO_THREAD_PRIORITY");
    if (setting && std::strcmp(setting, "normal") == 0)
        return ThreadPriority::Normal;
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return ThreadPriority::RealTime;
    // The nice value of this thread alone (Linux gives every thread its own).
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, tid, kRaisedNice) == 0)
        return ThreadPriority::Raised;
    return ThreadPriority::Normal;
}
