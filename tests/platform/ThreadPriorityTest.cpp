// How a frame thread gets real-time priority, from what the user may have: the capability, the
// RLIMIT_RTPRIO limit (the package's group), rtkit on the system bus, or nothing.
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// One row of the table: what the user may have, and the plan expected from it. The label takes no
// part in the plan; it is printed when a check fails.
struct PlanCase
{
    const char* what;
    // Filled by position in the table (limit, capability, rtkit present, highest priority rtkit
    // allows), so reordering its fields changes what the rows mean.
    RealTimeAccess access;
    RealTimeMeans means;
    int priority;
};

// The order of choice is capability, then limit, then rtkit, and the chosen means caps the
// priority: a limit of 4 gives 4, rtkit allowing 3 gives 3. The rows hold only while
// kFrameThreadPriority lies between 4 and 20.
const PlanCase kPlanCases[] = {
    {"nothing", {0, false, false, 0}, RealTimeMeans::None, 0},
    {"root or the capability", {0, true, false, 0}, RealTimeMeans::Capability, kFrameThreadPriority},
    {"the capability wins over a lower limit", {5, true, true, 20}, RealTimeMeans::Capability,
     kFrameThreadPriority},
    {"the group's limit of 95", {95, false, false, 0}, RealTimeMeans::Limit, kFrameThreadPriority},
    {"a limit below the wanted priority", {4, false, false, 0}, RealTimeMeans::Limit, 4},
    {"the limit wins over rtkit", {95, false, true, 20}, RealTimeMeans::Limit, kFrameThreadPriority},
    {"rtkit alone", {0, false, true, 20}, RealTimeMeans::Rtkit, kFrameThreadPriority},
    {"rtkit allowing less", {0, false, true, 3}, RealTimeMeans::Rtkit, 3},
    {"rtkit allowing no real-time priority", {0, false, true, 0}, RealTimeMeans::None, 0},
    {"a negative limit is none", {-1, false, false, 0}, RealTimeMeans::None, 0},
};

class RealTimePlanTable : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(RealTimePlanTable, ChoosesTheMeansAndThePriority)
{
    const PlanCase& c = GetParam();
    const RealTimePlan plan = planRealTime(c.access);
    EXPECT_EQ(plan.means, c.means) << c.what;
    EXPECT_EQ(plan.priority, c.priority) << c.what;
}

// gtest numbers these cases by their place in the array, so a failing row is recognised by its
// label.
INSTANTIATE_TEST_SUITE_P(Access, RealTimePlanTable, ::testing::ValuesIn(kPlanCases));

TEST(RealTimePlan, TheWantedPriorityIsKeptWithinOneTo99)
{
    // The second argument is the wanted priority: 0 is raised to 1 and 150 lowered to 99.
    RealTimeAccess all;
    all.capSysNice = true;
    EXPECT_EQ(planRealTime(all, 0).priority, 1);
    EXPECT_EQ(planRealTime(all, 150).priority, 99);
    // Without the capability the same 150 goes through the limit, which must end at 99 as well.
    all.capSysNice = false;
    all.rtprioLimit = 99;
    EXPECT_EQ(planRealTime(all, 150).priority, 99);
}

TEST(ThreadPriority, LeftAloneWhenTheEnvironmentSaysNormal)
{
    ::setenv("KINO_THREAD_PRIORITY", "normal", 1);
    // Written by the thread and read only after join(), so no lock is needed. The priority is
    // raised in a thread of its own to leave the test runner's scheduling alone.
    ThreadPriorityResult result;
    std::string scheduling;
    std::thread([&] {
        result = raiseCurrentThreadPriority();
        scheduling = currentThreadScheduling();
    }).join();
    ::unsetenv("KINO_THREAD_PRIORITY");
    EXPECT_TRUE(result.leftAlone);
    EXPECT_EQ(result.priority, ThreadPriority::Normal);
    EXPECT_EQ(scheduling, "SCHED_OTHER 0");
}

TEST(ThreadPriority, AThreadReportsTheSchedulingItGot)
{
    ThreadPriorityResult result;
    std::string scheduling;
    std::thread([&] {
        result = raiseCurrentThreadPriority();
        scheduling = currentThreadScheduling();
    }).join();
    // What is granted depends on the machine, so either outcome passes as long as the reported
    // means and the actual policy agree with it.
    if (result.priority == ThreadPriority::RealTime) {
        EXPECT_NE(result.means, RealTimeMeans::None);
        EXPECT_TRUE(scheduling.rfind("SCHED_FIFO ", 0) == 0 || scheduling.rfind("SCHED_RR ", 0) == 0) << scheduling;
    } else {
        EXPECT_EQ(result.means, RealTimeMeans::None);
        EXPECT_EQ(scheduling.rfind("SCHED_OTHER", 0), 0u) << scheduling;
    }
}

}  // namespace
