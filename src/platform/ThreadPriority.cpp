/*
 * Gets the calling thread ahead of others by trying local rights first, then rtkit over D-Bus,
 * then a better nice value. raiseCurrentThreadPriority() hands what the process may do to
 * planRealTime(), which picks one means and a priority, and apply() carries that plan out. What
 * the process may do is looked up once and kept in processAccess() for later callers, while the
 * scheduling is set for each calling thread.
 */
#include "platform/ThreadPriority.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int kRaisedNice = -10;
constexpr int kHighestPriority = 99;
constexpr int kRtkitTimeoutMs = 1000;
const char* const kRtkitService = "org.freedesktop.RealtimeKit1";
const char* const kRtkitPath = "/org/freedesktop/RealtimeKit1";

// The hard limit as a priority from 0 to 99: an unlimited one becomes 99, a failed query 0, which
// planRealTime() takes as no right. The soft limit does not matter here, since
// raiseRtprioSoftLimit() can lift it.
long rtprioHardLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return 0;
    if (limit.rlim_max == RLIM_INFINITY)
        return kHighestPriority;
    return long(std::min<rlim_t>(limit.rlim_max, kHighestPriority));
}

bool hasCapSysNice()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    // Version 3 of the call fills two elements of 32 capability bits each. CAP_SYS_NICE is 23, so
    // the test below looks at bit 23 of element 0.
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

// One property of rtkit's interface; an invalid variant when rtkit does not answer.
QVariant rtkitProperty(const char* name)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kRtkitService), QLatin1String(kRtkitPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QLatin1String(kRtkitService) << QLatin1String(name);
    const QDBusMessage reply = bus.call(get, QDBus::Block, kRtkitTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a D-Bus variant, which is unpacked here so that callers see the
    // plain value.
    return reply.arguments().front().value<QDBusVariant>().variant();
}

// rtkit refuses a process whose RLIMIT_RTTIME is above its RTTimeUSecMax (or unlimited): both
// limits go down to it (a real-time thread running that long without sleeping gets SIGXCPU, then
// SIGKILL at the hard limit: the frame threads sleep every few milliseconds).
bool limitRtTimeForRtkit()
{
    bool ok = false;
    // An invalid variant leaves ok false, so the attempt ends before any limit is touched when
    // rtkit is silent.
    const qlonglong allowed = rtkitProperty("RTTimeUSecMax").toLongLong(&ok);
    if (!ok || allowed <= 0)
        return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    // The soft limit cannot exceed the hard one, so a hard limit within the allowed time settles
    // both.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= rlim_t(allowed))
        return true;
    // This holds for the whole process, and without privileges the hard limit cannot be raised
    // again.
    limit.rlim_cur = limit.rlim_max = rlim_t(allowed);
    return ::setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// The limit has to be in place before the request, because rtkit checks it on arrival. The
// property lookup and the request both block the calling thread, each for up to kRtkitTimeoutMs.
bool askRtkit(int priority)
{
    if (!limitRtTimeForRtkit())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kRtkitService), QLatin1String(kRtkitPath),
                                                       QLatin1String(kRtkitService),
                                                       QStringLiteral("MakeThreadRealtime"));
    // rtkit expects the kernel's thread id, not the pthread handle. The casts fix the D-Bus types
    // to a 64-bit and a 32-bit unsigned integer; other widths would not match the method's
    // signature.
    call << QVariant::fromValue(qulonglong(::syscall(SYS_gettid))) << QVariant::fromValue(uint(priority));
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kRtkitTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool setFifo(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// RLIMIT_RTPRIO's soft limit raised to `priority` (at most its hard limit) when below it.
void raiseRtprioSoftLimit(int priority)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(priority))
        return;
    // The kernel checks an unprivileged thread against the soft limit, so this comes before
    // setFifo(). The plan has already capped the priority at the hard limit, so the new value
    // stays within it.
    limit.rlim_cur = rlim_t(priority);
    ::setrlimit(RLIMIT_RTPRIO, &limit);
}

// The process's capability and limit (read once); rtkit asked for separately, once, when needed.
struct ProcessAccess
{
    // Separate flags let the local values be read without waiting for the bus.
    std::once_flag localOnce;
    RealTimeAccess local;
    std::once_flag rtkitOnce;
    bool rtkit = false;
    int rtkitMaxPriority = 0;
};

ProcessAccess& processAccess()
{
    static ProcessAccess access;
    return access;
}

RealTimeAccess localAccess()
{
    ProcessAccess& p = processAccess();
    // Threads arriving together wait until one of them has filled the values. Limits changed later
    // are not noticed.
    std::call_once(p.localOnce, [&p] {
        p.local.rtprioLimit = rtprioHardLimit();
        p.local.capSysNice = hasCapSysNice();
    });
    return p.local;
}

RealTimeAccess accessWithRtkit()
{
    ProcessAccess& p = processAccess();
    std::call_once(p.rtkitOnce, [&p] {
        bool ok = false;
        const int max = rtkitProperty("MaxRealtimePriority").toInt(&ok);
        p.rtkit = ok;
        p.rtkitMaxPriority = ok ? max : 0;
    });
    // Works on a copy, so the shared local record keeps its rtkit fields at their defaults.
    RealTimeAccess access = localAccess();
    access.rtkit = p.rtkit;
    access.rtkitMaxPriority = p.rtkitMaxPriority;
    return access;
}

bool apply(const RealTimePlan& plan)
{
    switch (plan.means) {
    case RealTimeMeans::Capability:
        return setFifo(plan.priority);
    case RealTimeMeans::Limit:
        raiseRtprioSoftLimit(plan.priority);
        return setFifo(plan.priority);
    case RealTimeMeans::Rtkit:
        return askRtkit(plan.priority);
    case RealTimeMeans::None:
        break;
    }
    return false;
}
}  // namespace

RealTimePlan planRealTime(const RealTimeAccess& access, int wanted)
{
    // Brings the wish into 1..99: 0 becomes 1 and 150 becomes 99. The caps below are at least 1,
    // so a plan with a means keeps to that range.
    wanted = std::max(1, std::min(wanted, kHighestPriority));
    if (access.capSysNice)
        return {RealTimeMeans::Capability, wanted};
    // A wish of 10 gives 5 under a limit of 5, and stays 10 under a limit of 99.
    if (access.rtprioLimit >= 1)
        return {RealTimeMeans::Limit, int(std::min<long>(wanted, access.rtprioLimit))};
    if (access.rtkit && access.rtkitMaxPriority >= 1)
        return {RealTimeMeans::Rtkit, std::min(wanted, access.rtkitMaxPriority)};
    return {};
}

ThreadPriorityResult raiseCurrentThreadPriority()
{
    ThreadPriorityResult result;
    const char* setting = std::getenv("KINO_THREAD_PRIORITY");
    if (setting && std::strcmp(setting, "normal") == 0) {
        result.leftAlone = true;
        return result;
    }
    RealTimePlan plan = planRealTime(localAccess());
    if (plan.means != RealTimeMeans::None && apply(plan)) {
        result.priority = ThreadPriority::RealTime;
        result.means = plan.means;
        return result;
    }
    // Neither the capability nor the limit (or the kernel refused them, as a container may): the
    // desktop's broker, where it runs.
    RealTimeAccess withRtkit = accessWithRtkit();
    // planRealTime() prefers these two, so leaving them set would choose again the means that has
    // just been refused.
    withRtkit.capSysNice = false;
    withRtkit.rtprioLimit = 0;
    plan = planRealTime(withRtkit);
    if (plan.means != RealTimeMeans::None && apply(plan)) {
        result.priority = ThreadPriority::RealTime;
        result.means = plan.means;
        return result;
    }
    // The nice value of this thread alone (Linux gives every thread its own).
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // A refusal is no error: the result then stays at Normal.
    if (::setpriority(PRIO_PROCESS, tid, kRaisedNice) == 0)
        result.priority = ThreadPriority::Raised;
    return result;
}

std::string currentThreadScheduling()
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return "unknown";
    const char* name = "SCHED_OTHER";
    // The reset-on-fork flag can be or-ed into the policy. Left in, it would make a SCHED_RR
    // thread match no case and be reported as SCHED_OTHER.
    switch (policy & ~SCHED_RESET_ON_FORK) {
    case SCHED_FIFO:
        name = "SCHED_FIFO";
        break;
    case SCHED_RR:
        name = "SCHED_RR";
        break;
    case SCHED_BATCH:
        name = "SCHED_BATCH";
        break;
    case SCHED_IDLE:
        name = "SCHED_IDLE";
        break;
    default:
        break;
    }
    return std::string(name) + ' ' + std::to_string(param.sched_priority);
}
