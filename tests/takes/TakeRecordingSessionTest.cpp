#include "TakeFileTestSupport.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/KeyFrameRingBuffer.h"
#include "takes/TakeRecordingSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TakeRecordingSession, RecordsEachActorIntoItsTake)
{
    QTemporaryDir dir;
    KeyFrameRingBuffer ringA, ringB;
    TakeRecordingSession session;
    std::vector<TakeRecordingSession::Participant> p(3);
    p[0] = {dir.filePath("a.RAW"), makeSampleHeader(), &ringA, 10.0};
    p[1] = {dir.filePath("b.RAW"), makeSampleHeader(), &ringB, 20.0};
    p[2] = {dir.filePath("missing/c.RAW"), makeSampleHeader(), &ringB, 0.0};  // cannot be created
    QStringList errors;
    ASSERT_TRUE(session.begin(p, nullptr, &errors));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).contains("c.RAW"));
    EXPECT_EQ(session.takePaths(), (QStringList{dir.filePath("a.RAW"), dir.filePath("b.RAW")}));

    std::vector<int> reports;
    for (int i = 1; i <= 250; ++i) {  // 2.5 s at 100 Hz
        ringA.push(makeSampleFrame(10.0 + 0.01 * i, uint32_t(i)));
        if (i % 2 == 0)
            ringB.push(makeSampleFrame(20.0 + 0.01 * i, uint32_t(i)));
        if (i % 10 == 0) {
            const TakeRecordingSession::DrainResult r = session.drain();
            EXPECT_FALSE(r.limitReached);
            if (r.reportSecond >= 0)
                reports.push_back(r.reportSecond);
        }
    }
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));  // once a second, whole seconds
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_TRUE(finished[0].ok);
    EXPECT_DOUBLE_EQ(finished[0].durationS, 2.5);
    EXPECT_DOUBLE_EQ(finished[1].durationS, 2.5);
    EXPECT_FALSE(session.isActive());

    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(dir.filePath("b.RAW"), c));
    ASSERT_EQ(c.frames.size(), 125u);
    EXPECT_NEAR(c.frames.front().time, 0.02, 1e-9);  // relative to the start stamp
    EXPECT_DOUBLE_EQ(HFileBufferInputStream::readAnimationDetail(dir.filePath("a.RAW")).duration, 2.5);
}

TEST(TakeRecordingSession, ReportsTheLimit)
{
    QTemporaryDir dir;
    KeyFrameRingBuffer ring;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{dir.filePath("long.RAW"), makeSampleHeader(), &ring, 0.0}}, nullptr));
    ring.push(makeSampleFrame(1800.0));
    EXPECT_FALSE(session.drain().limitReached);
    ring.push(makeSampleFrame(1800.01));
    const TakeRecordingSession::DrainResult r = session.drain();
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(r.reportSecond, -1);  // 1800 was reported with the frame before
    session.end();
}
