/*
 * Names the calling thread, asks for real-time scheduling and logs what it got, with the means
 * turned into text. The first thread of the run left without real time also files one fault, whose
 * text tells the user what suffers and what to do.
 */
#include "core/FrameThreadPriority.h"

#include "core/FaultLog.h"

#include <QCoreApplication>

#include <atomic>
#include <cstring>

#include <pthread.h>

namespace {

const char* meansName(RealTimeMeans means)
{
    switch (means) {
    case RealTimeMeans::Capability:
        return "CAP_SYS_NICE";
    case RealTimeMeans::Limit:
        return "RLIMIT_RTPRIO";
    case RealTimeMeans::Rtkit:
        return "rtkit";
    case RealTimeMeans::None:
        break;
    }
    return "none";
}

void reportNoRealTime()
{
    FaultReport fault;
    fault.key = QStringLiteral("realtime:frame-threads");
    fault.subject = QCoreApplication::translate("FrameThreadPriority", "帧线程在没有实时优先级的情况下运行");
    fault.reason = QCoreApplication::translate(
        "FrameThreadPriority", "此用户既没有 CAP_SYS_NICE，也没有 RLIMIT_RTPRIO 限额，rtkit 也未允许实时调度。");
    fault.stillWorks = QCoreApplication::translate(
        "FrameThreadPriority", "捕捉、显示、录制、数据流和VMC继续；但机器繁忙时延迟变长，数据流和VMC会丢帧、停顿。");
    fault.action = QCoreApplication::translate(
        "FrameThreadPriority", "将用户加入 kinovara 组（sudo adduser 用户名 kinovara）后注销并重新登录。");
    reportFault(fault);
}

}  // namespace

ThreadPriorityResult raiseFrameThreadPriority(const char* threadName)
{
    // The thread's name in /proc/<pid>/task/<tid>/comm (at most 15 bytes), so that its scheduling
    // can be looked up from outside (chrt -p <tid>).
    char name[16] = {};
    // Copies at most 15 bytes into the zeroed 16, so the last byte stays the terminator; "pose
    // clock" (10 bytes) fits whole. pthread_setname_np refuses a longer name instead of cutting
    // it.
    std::strncpy(name, threadName, sizeof(name) - 1);
    pthread_setname_np(pthread_self(), name);
    const ThreadPriorityResult result = raiseCurrentThreadPriority();
    if (result.leftAlone)
        return result;
    qInfo("%s thread: %s (real time by %s)", threadName, currentThreadScheduling().c_str(), meansName(result.means));
    static std::atomic<bool> told{false};
    // exchange() runs only for a thread without real time and returns the old value, so of several
    // refused at once just one reads false and reports.
    if (result.priority != ThreadPriority::RealTime && !told.exchange(true))
        reportNoRealTime();
    return result;
}
