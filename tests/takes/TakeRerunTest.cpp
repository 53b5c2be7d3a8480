/*
 * Checks how a recorded take is turned back into solver states. Values are followed from a frame
 * and header into per-segment inputs, a short take is run twice to see its states first computed
 * and then loaded from the file beside it, and a start state the solver refuses is tried. The
 * caching test depends on order: its first loadOrRerun leaves the file that the second one reads.
 */
#include "SolvableTake.h"
#include "TakeFileTestSupport.h"
#include "solver/BodyPoseSolver.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeRerun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A take whose start state is a fresh solver's, as recording stores it.
QString writeRerunTake(const QTemporaryDir& dir, int frames)
{
    const QString path = dir.filePath("rerun.RAW");
    return writeSolvableTake(path, frames) ? path : QString();
}

}  // namespace

TEST(TakeRerun, InputsComeFromTheFrame)
{
    const KeyFrameData k = makeSampleFrame(0.0, 4);
    const TakeFileHeader h = makeSampleHeader();
    const std::vector<SegmentDefinition> in = takererun::segmentInputs(k, h.segmentTable);
    ASSERT_EQ(in.size(), 23u);
    EXPECT_EQ(in[0].name, "pelvis");
    EXPECT_EQ(in[22].name, "lefttoe");
    // Row 5 of the segment table supplies both values: column 1 is the second offset component,
    // column 3 the length.
    EXPECT_EQ(in[5].offset[1], h.segmentTable.at(5, 1));
    EXPECT_EQ(in[5].length, h.segmentTable.at(5, 3));
    EXPECT_EQ(in[3].orientation[2], k.member0[3 * 4 + 2]);
    // Body sensor 1 sits on segment 3, sensor 16 on segment 17.
    EXPECT_EQ(in[3].rawOrientation[0], k.member14[4]);
    // Sensor values are packed by sensor, counted from zero: three gyro values each put this one
    // at 16 * 3 + 2 = 50, and four mounting values each put the next at 16 * 4 + 3 = 67.
    EXPECT_EQ(in[17].gyro[2], k.member19[16 * 3 + 2]);
    EXPECT_EQ(in[17].inverseMounting[3], k.member20[16 * 4 + 3]);
    // Left foot report in segment 22, right in 18.
    EXPECT_EQ(in[22].footReport[0], k.member5[0]);
    EXPECT_EQ(in[18].footReport[2], k.member5[5]);
    EXPECT_EQ(in[22].footCondition, k.member8[0]);
    EXPECT_EQ(in[18].footPhase, k.member9[1]);
    EXPECT_EQ(in[18].footValueB, k.member13[1]);
}

TEST(TakeRerun, StatesAreCachedInTheAmendmentFile)
{
    QTemporaryDir dir;
    const QString take = writeRerunTake(dir, 5);
    ASSERT_FALSE(take.isEmpty());
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c));
    std::vector<SolverStateRecord> states;
    // Starts as true, so the false expected below must have been written by the call.
    bool cached = true;
    QString error;
    ASSERT_TRUE(takererun::loadOrRerun(take, c, states, &cached, &error)) << error.toStdString();
    EXPECT_FALSE(cached);
    // Five frames give six states: the start state from the header, then one per frame.
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0].floats, c.header.basicDataFloats);
    for (const SolverStateRecord& s : states)
        EXPECT_FALSE(s.floats.empty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("rerun.TRE")));

    std::vector<SolverStateRecord> again;
    ASSERT_TRUE(takererun::loadOrRerun(take, c, again, &cached));
    EXPECT_TRUE(cached);
    ASSERT_EQ(again.size(), states.size());
    EXPECT_EQ(again[3].floats, states[3].floats);
    EXPECT_EQ(again[3].pelvisOffset, states[3].pelvisOffset);
}

TEST(TakeRerun, RefusedStartStateRerunsNothing)
{
    TakeContents c;
    c.header = makeSampleHeader();  // three floats: no solver layout
    c.frames.push_back(makeSampleFrame(0.0));
    std::vector<SolverStateRecord> states;
    QString error;
    EXPECT_FALSE(takererun::rerun(c, states, &error));
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(error.isEmpty());
}
