/*
 * Checks the data around an actor's skeleton, from timed foot reports and segment tables to glove
 * calibration and replay channels. The rest joint table is the common source: body solvers,
 * segment lengths and the name position are derived from it, so replacing it has to reach them
 * all. Calibration travels from the finger solvers through a flat float list into the suit
 * manager's record and back, matched by suit number. Take data is first stored on the actor and
 * takes effect only when channels are created or solver state is restored. The factory calibration
 * source is static and shared between actors, so the test that sets it also clears it.
 */
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "actor/ActorSepMgr.h"
#include "actor/FootReportBuffer.h"
#include "devices/net/MarkerFlash.h"
#include "devices/net/w9SuitMgr.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"
#include "test_support.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/ShapeDrawable>

#include <gtest/gtest.h>

#include <type_traits>

#include <cmath>

namespace {

// The suit number is the key under which calibration records are found, so two actors made with
// the same number share one record. No suit object or suit manager is attached yet; tests that
// need one set it themselves.
osg::ref_ptr<ActorModel> makeActor(std::uint32_t suit = 5)
{
    ActorCreateInfo info;
    info.name = QStringLiteral("A");
    info.suitNumber = suit;
    info.policy = SuitPolicyLiveSuit;
    return new ActorModel(info);
}

// Derives nearly every field from t, so a test can tell which of two samples an output field came
// from: t = 1.0 gives frame number 100 and 2.0 gives 200. Only x is free, and it goes into the
// foot report alone.
FootReportSample sample(double t, float x, std::int16_t condition = 0, std::int32_t status = 0)
{
    FootReportSample s;
    s.set(t, status, osg::Vec3f(x, 0, 0), static_cast<std::uint32_t>(t * 100), condition, condition,
          osg::Vec3f(t, 0, 0), osg::Vec3f(0, t, 0), static_cast<float>(t), 1.0f);
    return s;
}

}  // namespace

TEST(FootReportQueue, InterpolatesAndReturnsTheNewestPastTheEnd)
{
    FootReportQueue q;
    FootReportSample out;
    EXPECT_FALSE(q.sampleAt(1.0, out));
    q.append(sample(1.0, 0.0f, -1, 0));
    q.append(sample(2.0, 2.0f, 3, 1));
    // Halfway between x = 0 and x = 2 gives 1. Only time and position are blended; the frame
    // number stays at the earlier sample's 100 instead of becoming 150.
    ASSERT_TRUE(q.sampleAt(1.5, out));
    EXPECT_DOUBLE_EQ(out.time, 1.5);
    EXPECT_FLOAT_EQ(out.footReport.x(), 1.0f);
    EXPECT_EQ(out.footCondition, 3);  // prev -1 takes next's
    EXPECT_EQ(out.statusFlag, 1);
    EXPECT_EQ(out.frameNumber, 100u);
    EXPECT_FLOAT_EQ(out.footReportA.x(), 1.0f);  // extras are the earlier sample's
    ASSERT_TRUE(q.sampleAt(1.0, out));             // exactly on a sample: no interpolation
    EXPECT_FLOAT_EQ(out.footReport.x(), 0.0f);
    ASSERT_TRUE(q.sampleAt(5.0, out));  // past the end: the newest whole, with its own time
    EXPECT_DOUBLE_EQ(out.time, 2.0);
    EXPECT_FLOAT_EQ(out.footReport.x(), 2.0f);
    EXPECT_EQ(out.footCondition, 3);
}

TEST(FootReportQueue, OneSampleAndTheCursor)
{
    FootReportQueue q;
    q.append(sample(1.0, 4.0f, 2));
    FootReportSample out;
    ASSERT_TRUE(q.sampleAt(0.5, out));
    EXPECT_DOUBLE_EQ(out.time, 1.0);  // not found from cursor 1: the sample whole
    // The failed search leaves the cursor at 0, so the same request now takes another path and
    // reports the asked time 0.5 instead of 1.0. Both ends of the pair are one sample with no time
    // between them, and x must still come out as 4 and not as NaN.
    EXPECT_EQ(q.cursor(), 0);
    ASSERT_TRUE(q.sampleAt(0.5, out));  // found the pair (0, 0)
    EXPECT_DOUBLE_EQ(out.time, 0.5);
    EXPECT_FLOAT_EQ(out.footReport.x(), 4.0f);
}

TEST(FootReportQueue, TrimsAt8999)
{
    FootReportQueue q;
    for (int i = 0; i < 8999; ++i)
        q.append(sample(i * 0.01, 0.0f));
    EXPECT_EQ(q.size(), 8999);
    // This append would make 9000 entries, and the queue is cut to 3002 instead. The cursor goes
    // back to 1 with it, since an index from before the cut would point at a different sample or
    // past the end.
    q.append(sample(90.0, 0.0f));
    EXPECT_EQ(q.size(), 3002);
    EXPECT_EQ(q.cursor(), 1);
}

TEST(FootReportQueue, NaNReportFallsBackToTheLastGoodOne)
{
    FootReportQueue q;
    q.append(sample(0.0, 1.0f));
    q.append(sample(1.0, 3.0f));
    q.append(sample(2.0, std::nanf("")));
    q.append(sample(3.0, 5.0f));
    FootReportSample out;
    // This call matters for the next one: its result, 2.0, is what the queue remembers as the last
    // good report.
    q.sampleAt(0.5, out);
    EXPECT_FLOAT_EQ(out.footReport.x(), 2.0f);
    // Time 2.5 lies between the NaN sample and 5.0, so blending gives NaN. The answer is the last
    // good result handed out, 2.0, and neither the last good sample before the gap (3.0) nor the
    // one after it (5.0).
    q.sampleAt(2.5, out);
    EXPECT_FLOAT_EQ(out.footReport.x(), 2.0f);
}

TEST(FootReportBuffer, KeysAndUnsampledFeet)
{
    FootReportBuffer b;
    // Key 7 names no foot, so the sample is dropped without creating a queue. Key 17 is accepted
    // and turns up as the right foot.
    b.addSample(1.0, 1, 7, 0, osg::Vec3f(1, 0, 0), 0, 0, {}, {}, 0, 0);
    EXPECT_EQ(b.sampleCount(7), 0);
    b.addSample(1.0, 1, 17, 0, osg::Vec3f(1, 0, 0), 0, 0, {}, {}, 0, 0);
    FootReportSample left, right;
    left.frameNumber = 42;
    b.sampleFeet(2.0, left, right);
    EXPECT_EQ(left.frameNumber, 42u);  // no left queue: unchanged
    EXPECT_FLOAT_EQ(right.footReport.x(), 1.0f);
    b.clear();
    EXPECT_EQ(b.sampleCount(17), 0);
}

TEST(Segments, DefinitionsOutputsAndNames)
{
    JointPositionTable t;
    initDefaultJointPositions(t);
    // Starts with the wrong size on purpose: the builder has to bring the list to 23 entries
    // itself, as initBoneOutputs does below when it is given 30.
    std::vector<SegmentDefinition> defs(3);
    buildSegmentDefinitions(defs, t);
    ASSERT_EQ(defs.size(), 23u);
    EXPECT_EQ(defs[0].name, "pelvis");
    // The pelvis is as long as both hips are apart, twice the 0.095 from the centre to one side.
    // Its offset leads to the right hip only, so here the length is not the length of the offset.
    EXPECT_NEAR(defs[0].length, 0.19f, 1e-6);
    EXPECT_NEAR(defs[0].offset[0], -0.095f, 1e-6);  // Hips to RightUpLeg
    EXPECT_NEAR(defs[1].length, (t[2] - t[1]).length(), 1e-6);
    EXPECT_EQ(defs[22].name, "lefttoe");

    std::vector<boneOutput> outs(30);
    initBoneOutputs(outs);
    ASSERT_EQ(outs.size(), 23u);
    EXPECT_EQ(outs[10].name, "righthand");

    // A negative length asks for the vector's own, here sqrt(9 + 16) = 5. Zero is a real length
    // and is kept, so callers must not use it to mean unknown.
    const SegmentDefinition d = makeSegmentDefinitionFromVector("x", osg::Vec3f(3, 4, 0), -1.0f);
    EXPECT_FLOAT_EQ(d.length, 5.0f);
    EXPECT_FLOAT_EQ(makeSegmentDefinitionFromVector("x", osg::Vec3f(3, 4, 0), 0.0f).length, 0.0f);

    // Each row holds the offset in columns 0 to 2 and the length in column 3, and row 5 fills
    // definition 5 without a shift. The names come from the code, as the table has none.
    float table[25][4] = {};
    table[5][2] = 0.1f;
    table[5][3] = 0.1f;
    loadSegmentDefinitions(defs, table);
    EXPECT_EQ(defs[5].name, "neck");
    EXPECT_FLOAT_EQ(defs[5].offset[2], 0.1f);
    EXPECT_FLOAT_EQ(defs[5].length, 0.1f);

    osg::ref_ptr<ActorModel> a = makeActor();
    // The lookup works in both directions, and a name without a counterpart gives an empty string.
    EXPECT_EQ(a->mapBoneName("T12"), "Spine3");
    EXPECT_EQ(a->mapBoneName("Spine3"), "T12");
    EXPECT_EQ(a->mapBoneName("Hips"), "");
}

TEST(Segments, FingerForwardKinematics)
{
    JointPositionTable t;
    initDefaultJointPositions(t);
    std::vector<osg::Quat> ident(15);
    std::vector<osg::Vec3f> left(1), right;
    const osg::Vec3f wrist(1, 2, 3);
    computeFingerJointPositions(t, osg::Quat(), osg::Quat(), wrist, wrist, ident, ident, left, right);
    ASSERT_EQ(left.size(), 16u);  // appended after the existing entry
    ASSERT_EQ(right.size(), 15u);
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 3; ++k) {
            // The table holds four entries per finger, but only the first three become outputs.
            // For f = 1, k = 2 the source is t[32] and the result sits at left[6], after the entry
            // that was already there. Each hand measures from its own wrist entry, 11 or 15.
            const osg::Vec3f l = wrist + (t[26 + 4 * f + k] - t[11]);
            const osg::Vec3f r = wrist + (t[46 + 4 * f + k] - t[15]);
            EXPECT_LT((left[1 + 3 * f + k] - l).length(), 1e-6f);
            EXPECT_LT((right[3 * f + k] - r).length(), 1e-6f);
        }
    }
    // A hand turned 90 degrees moves only the first joints.
    const osg::Quat turn(osg::PI_2, osg::Vec3d(0, 0, 1));
    std::vector<osg::Vec3f> l2, r2;
    computeFingerJointPositions(t, turn, osg::Quat(), wrist, wrist, ident, ident, l2, r2);
    // Finger 2 starts at table entry 26 + 4 * 2 = 34 and at output 3 * 2 = 6. The offset from
    // wrist to first joint turns with the hand, while the next bone keeps its direction: finger
    // rotations are global, and the ones passed here are identity.
    const osg::Vec3f p1 = wrist + turn * (t[34] - t[11]);
    EXPECT_LT((l2[6] - p1).length(), 1e-6f);
    EXPECT_LT((l2[7] - (p1 + (t[35] - t[34]))).length(), 1e-6f);
}

TEST(ActorSepMgr, GridOffsets)
{
    ActorSepMgr m;
    // Five actors fill a row, each 2 further along negative x, and rows are 2 apart in y. So 7 is
    // column 2 of row 1 and gives (-4, 2). Division and remainder truncate towards zero, so -6 is
    // column -1 of row -1 and gives (2, -2).
    const struct {
        int n;
        float x, y;
    } cases[] = {{0, 0, 0}, {4, -8, 0}, {7, -4, 2}, {12, -4, 4}, {-1, 2, 0}, {-6, 2, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(m.getActorOffset(c.n), osg::Vec3f(c.x, c.y, 0)) << c.n;
    }
}

TEST(ActorModel, RestTableReplacementAndBoneLengths)
{
    osg::ref_ptr<ActorModel> a = makeActor();
    EXPECT_NEAR(a->getBodySolver()->legLength(), 0.4434f + 0.3674f + 0.105f, 1e-6);
    // The lower spine ends a quarter of the way from height 0.1 to the trunk length: 0.1 + 0.4424
    // * 0.25 = 0.2106. With the new trunk length of 0.6 below it becomes 0.225.
    EXPECT_NEAR(a->getBodySolver()->lowerSpineLength, 0.1 + (0.5424 - 0.1) * 0.25, 1e-6);
    a->getCallback()->resume();

    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    lengths[0] = 0.25f;
    lengths[2] = 0.6f;
    ASSERT_TRUE(a->applyBoneLengths(lengths));
    JointPositionTable t;
    a->getJointPositions(t);
    BoneLengthList back;
    computeBoneLengths(t, back);
    EXPECT_NEAR(back[0], 0.25f, 1e-6);
    // Both solvers measure the trunk and shoulders on the new table: a take recorded now is
    // re-solved with what the live pose used.
    for (BodyPoseSolver* solver : {a->getBodySolver(), a->getReplaySolver()}) {
        EXPECT_NEAR(solver->lowerSpineLength, 0.1 + (0.6 - 0.1) * 0.25, 1e-6);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(solver->shoulderOffset[std::size_t(k)], t[8][k] - t[5][k], 1e-6) << k;
    }
    // The name floats 0.2 above joint 7, so it has to be placed again whenever the table changes.
    EXPECT_NEAR(a->getNamePosition().z(), t[7].z() + 0.2f, 1e-6);
    // Changing the rest table leaves the segments marked as not ready, although the callback was
    // resumed before.
    EXPECT_FALSE(a->getCallback()->segmentsReady());

    // Lists or tables that give no complete skeleton are refused; the actor keeps its own.
    BoneLengthList bad = lengths;
    // One zero among otherwise good lengths is enough to refuse the whole list, as is a wrong
    // count. The NaN below sits in a finger entry, so the table check has to go beyond the body
    // joints.
    bad[11] = 0.0f;
    EXPECT_FALSE(a->applyBoneLengths(bad));
    EXPECT_FALSE(a->applyBoneLengths(BoneLengthList(5, 0.3f)));
    JointPositionTable nanTable = t;
    nanTable[40].x() = std::nanf("");
    EXPECT_FALSE(a->setJointPositions(nanTable, 0.9f));
    EXPECT_FALSE(a->setJointPositions(JointPositionTable(10), 0.9f));
    JointPositionTable after;
    a->getJointPositions(after);
    // The comparison is exact: a refusal has to come before the first write, or the actor would be
    // left with a mixture of two skeletons.
    EXPECT_EQ(after, t);

    JointPositionTable moved = t;
    moved[7] = osg::Vec3f(0, 0, 1.7f);
    ASSERT_TRUE(a->setJointPositions(moved, 0.9f));
    EXPECT_LT((a->getNamePosition() - osg::Vec3f(0, 0, 1.9f)).length(), 1e-6f);
}

TEST(ActorModel, LabelAndMarker)
{
    osg::ref_ptr<ActorModel> a = makeActor();
    EXPECT_EQ(a->getNameLabelColor(), osg::Vec4(1, 1, 1, 1));
    a->setNameLabelStyle(255, 0, 0);
    EXPECT_EQ(a->getNameLabelColor(), osg::Vec4(1, 0, 0, 1));
    // The index picks a palette colour, which shows on the label once refreshNameColor has run.
    // Components are scaled from 0..255 to 0..1.
    a->setColorIndex(5);
    a->refreshNameColor();
    EXPECT_LT((a->getNameLabelColor() - osg::Vec4(246 / 255.f, 164 / 255.f, 21 / 255.f, 1)).length(), 1e-6f);
    a->setColorIndex(30);
    a->refreshNameColor();  // out of range: unchanged
    EXPECT_LT((a->getNameLabelColor() - osg::Vec4(246 / 255.f, 164 / 255.f, 21 / 255.f, 1)).length(), 1e-6f);

    ActorCreateInfo replay;
    osg::ref_ptr<ActorModel> r = new ActorModel(replay);
    // A replay actor has no index set here, and its label takes the colour stored with the take.
    r->setTakeLabelColor(0, 64, 1);
    r->refreshNameColor();
    EXPECT_LT((r->getNameLabelColor() - osg::Vec4(0, 64 / 255.f, 1 / 255.f, 1)).length(), 1e-6f);

    osg::Group* marker = a->getGravityNode().get();
    ASSERT_EQ(marker->getNumChildren(), 2u);
    auto* sphere = dynamic_cast<osg::AutoTransform*>(marker->getChild(0));
    auto* disc = dynamic_cast<osg::AutoTransform*>(marker->getChild(1));
    ASSERT_TRUE(sphere && disc);
    EXPECT_EQ(sphere->getName(), "gravity");
    EXPECT_EQ(disc->getName(), "gravityPt");
    auto* ball = dynamic_cast<osg::ShapeDrawable*>(sphere->getChild(0)->asGeode()->getDrawable(0));
    ASSERT_NE(ball, nullptr);
    // The flag asks for a single flash: the next marker move turns the ball red and clears the
    // flag, and the move after that brings back green. It is shared between actors, so whichever
    // marker moves first uses it up.
    markerFlashFlag().store(true);
    a->moveCentreOfMassMarker(osg::Vec3f(0.1f, 0.2f, 0.9f));
    // Expected values go through Vec3f first because 0.1f widened to double is not 0.1. The disc
    // follows x and y but stays on the floor at z = 0.
    EXPECT_EQ(sphere->getPosition(), osg::Vec3d(osg::Vec3f(0.1f, 0.2f, 0.9f)));
    EXPECT_EQ(disc->getPosition(), osg::Vec3d(osg::Vec3f(0.1f, 0.2f, 0.0f)));
    EXPECT_EQ(ball->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_FALSE(markerFlashFlag().load());
    a->moveCentreOfMassMarker(osg::Vec3f(0, 0, 1));
    EXPECT_EQ(ball->getColor(), osg::Vec4(0, 1, 0, 1));
}

TEST(ActorModel, FingerSolverSetUpAndAngles)
{
    osg::ref_ptr<ActorModel> a = makeActor();
    // Each finger owns three consecutive bones, so the right hand runs from 11 for the thumb to 11
    // + 4 * 3 = 23 for the pinky. The left hand starts at 30.
    EXPECT_EQ(a->getLeftThumbSolver()->firstBone, 30);
    EXPECT_EQ(a->getRightThumbSolver()->firstBone, 11);
    EXPECT_EQ(a->getRightPinkySolver()->firstBone, 23);
    EXPECT_NEAR(a->getLeftThumbSolver()->baseAngles[0], -40.0 * M_PI / 180.0, 1e-6);
    EXPECT_NEAR(a->getRightThumbSolver()->baseAngles[2], -70.0 * M_PI / 180.0, 1e-6);

    float before[3];
    a->getLeftThumbSolver()->getPoseAngles(before);
    const int left[3] = {10, 20, 30};
    // Of the three angles only the middle one is applied, so 10 and 30 leave no trace and 20
    // degrees becomes about 0.349 radians. The null pointer means that no angles are given for the
    // right hand.
    a->setThumbFigureAngle(left, nullptr);
    float after[3];
    a->getLeftThumbSolver()->getPoseAngles(after);
    EXPECT_FLOAT_EQ(after[0], before[0]);
    EXPECT_NEAR(after[1], 20.0 * M_PI / 180.0, 1e-6);
    EXPECT_FLOAT_EQ(after[2], before[2]);
}

TEST(ActorModel, StatusWordsFromTheSuit)
{
    osg::ref_ptr<ActorModel> a = makeActor();
    std::uint32_t words[47];
    // Filled with 7 so that the zeros below must have been written by the call: with no suit
    // attached the array is cleared, not left alone.
    std::fill(std::begin(words), std::end(words), 7u);
    a->getSensorStatusWords(words, 47);
    for (std::uint32_t w : words)
        EXPECT_EQ(w, 0u);
    MotionCaptureSuit suit(5);
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list(47);
    list[2].setStatusWord(0xABCDu);
    suit.setSensorStatusVec(list);
    a->setSuitObject(&suit);
    a->getSensorStatusWords(words, 47);
    EXPECT_EQ(words[2], 0xABCDu);
    EXPECT_EQ(words[3], 0u);
}

TEST(StoredFingerCalibration, RoundTripThroughTheSuitRecord)
{
    w9SuitMgr mgr;
    osg::ref_ptr<ActorModel> a = makeActor(5);
    a->setSuitManager(&mgr);
    // Saving does not create a record; the suit must already be known to the manager. The two
    // flags choose left and right hand.
    EXPECT_FALSE(a->saveGloveCaliParam(true, false));  // no record for the suit
    EXPECT_FALSE(a->loadGloveCaliParam(true, false));
    SuitConfigRecord rec;
    rec.suitNumber = 5;
    mgr.setSuitConfig(rec);
    EXPECT_FALSE(a->loadGloveCaliParam(true, false));  // empty list

    for (int i = 0; i < 5; ++i) {
        // Values differ per finger where the checks below need it, so fingers stored in the wrong
        // order would show up.
        FingerCalibrationRecord& c = a->getFingerSolver(i)->calibration;
        c.stretchAngle = 0.1f * i;
        c.fistAngle = -0.2f;
        c.angleOffset = 3.0f;
        c.valueBaseline = 100.0f + i;
        c.slope = -229.18312f;
        c.poseDegrees = {10, 0, -20};
        c.blendAngles = {0.1f, 0.2f, 0.3f};
        c.blendValues = {5.0f, 6.0f, 7.0f};
        c.blendCount = 3;
    }
    ASSERT_TRUE(a->saveGloveCaliParam(true, false));
    ASSERT_TRUE(mgr.getSuitConfig(5, rec));
    // Each finger takes nine fixed floats plus two lists of blendCount entries: 5 * (9 + 2 * 3) =
    // 75.
    EXPECT_EQ(rec.gloveLeftCaliParam.size(), 75u);
    EXPECT_TRUE(rec.gloveRightCaliParam.empty());

    // A second actor on the same suit does the loading, so the values can only have come through
    // the manager's record and not from solvers that still held them.
    osg::ref_ptr<ActorModel> b = makeActor(5);
    b->setSuitManager(&mgr);
    ASSERT_TRUE(b->loadGloveCaliParam(true, false));
    EXPECT_FALSE(b->loadGloveCaliParam(false, true));  // the other hand has nothing stored
    for (int i = 0; i < 5; ++i) {
        const FingerCalibrationRecord& c = b->getFingerSolver(i)->calibration;
        EXPECT_FLOAT_EQ(c.stretchAngle, 0.1f * i);
        EXPECT_FLOAT_EQ(c.valueBaseline, 100.0f + i);
        EXPECT_EQ(c.poseDegrees, (std::array<int32_t, 3>{10, 0, -20}));
        EXPECT_EQ(c.blendCount, 3);
        EXPECT_EQ(c.blendValues, (std::vector<float>{5.0f, 6.0f, 7.0f}));
    }
}

TEST(StoredFingerCalibration, HalvesRoundAwayAndWrongLengthsAreRefused)
{
    // In this layout index 3 is the baseline, 4 the slope, 5 to 7 the pose degrees and 8 the count
    // n, followed by n angles and then n values. The degrees are whole numbers in the record, so
    // 2.5 becomes 3, -2.5 becomes -3 and 0.4 becomes 0.
    std::vector<float> finger = {0, 0, 0, 0, 1, 2.5f, -2.5f, 0.4f, 1, 9, 8};  // n = 1
    std::vector<float> hand;
    for (int i = 0; i < 5; ++i)
        hand.insert(hand.end(), finger.begin(), finger.end());
    std::array<FingerCalibrationRecord, 5> out;
    ASSERT_TRUE(ActorModel::unflattenHandCalibration(hand, out));
    EXPECT_EQ(out[0].poseDegrees, (std::array<int32_t, 3>{3, -3, 0}));
    EXPECT_EQ(out[4].blendAngles, std::vector<float>{9});

    // Each case spoils one thing in a good list. Index 8 is the first finger's count, which
    // decides where the second finger starts, so it must be a whole number, not negative and
    // within the list's length before anything is sized by it.
    const struct {
        const char* name;
        std::vector<float> list;
    } bad[] = {
        {"short", std::vector<float>(hand.begin(), hand.end() - 1)},
        {"long", [&] { auto l = hand; l.push_back(0); return l; }()},
        {"negative count", [&] { auto l = hand; l[8] = -1; return l; }()},
        {"fractional count", [&] { auto l = hand; l[8] = 1.5f; return l; }()},
        {"huge count", [&] { auto l = hand; l[8] = 1e9f; return l; }()},
        {"nan", [&] { auto l = hand; l[0] = std::nanf(""); return l; }()},
        {"empty", {}},
    };
    for (const auto& c : bad) {
        std::array<FingerCalibrationRecord, 5> o;
        // A mark that must survive: on refusal the output stays as it was, even for faults that
        // appear only after some fingers have been read.
        o[0].stretchAngle = 42.0f;
        EXPECT_FALSE(ActorModel::unflattenHandCalibration(c.list, o)) << c.name;
        EXPECT_EQ(o[0].stretchAngle, 42.0f) << c.name;
    }

    // A wrong stored list leaves the solvers as they were.
    w9SuitMgr mgr;
    SuitConfigRecord rec;
    rec.suitNumber = 5;
    rec.gloveRightCaliParam = std::vector<float>(hand.begin(), hand.end() - 2);
    mgr.setSuitConfig(rec);
    osg::ref_ptr<ActorModel> a = makeActor(5);
    a->setSuitManager(&mgr);
    // Set after the actor is built and before the refused load, so a load that reset the solver
    // first would be noticed.
    a->getRightThumbSolver()->calibration.fistAngle = 0.7f;
    EXPECT_FALSE(a->loadGloveCaliParam(false, true));
    EXPECT_FLOAT_EQ(a->getRightThumbSolver()->calibration.fistAngle, 0.7f);
}

// The calibration a suit's gloves come with is used only while the suit stores none, for either
// hand; a stored one wins; without either there is nothing to load.
TEST(StoredFingerCalibration, GlovesComeWithTheirCalibrationWhenNoneIsStored)
{
    // Five fingers of nine floats with a blend count of zero, 45 in all. The baseline rises with
    // the finger, so the right pinky, solver 9, must end up with 1.5 + 4 = 5.5.
    std::vector<float> factory;
    for (int f = 0; f < 5; ++f)
        factory.insert(factory.end(), {0.1f, 0.0f, 0.0f, 1.5f + f, -0.27f, 0, 0, 0, 0});
    std::vector<std::pair<std::uint32_t, bool>> asked;
    // The function is stored statically and captures this test's locals by reference, so it must
    // not be called once the test has returned. It records each question, which lets the test see
    // when the source was not consulted at all.
    ActorModel::setFactoryGloveCalibration([&](std::uint32_t suit, bool left) {
        asked.emplace_back(suit, left);
        return suit == 5 ? factory : std::vector<float>();
    });
    w9SuitMgr mgr;
    osg::ref_ptr<ActorModel> a = makeActor(5);
    // The factory values do not depend on a manager or a record; either may be missing and the
    // load still succeeds.
    ASSERT_TRUE(a->loadGloveCaliParam(true, false));  // no suit manager
    a->setSuitManager(&mgr);
    ASSERT_TRUE(a->loadGloveCaliParam(false, true));  // no record
    EXPECT_FLOAT_EQ(a->getRightThumbSolver()->calibration.slope, -0.27f);
    EXPECT_FLOAT_EQ(a->getFingerSolver(9)->calibration.valueBaseline, 5.5f);
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, bool>>{{5, true}, {5, false}}));

    SuitConfigRecord rec;
    rec.suitNumber = 5;
    rec.gloveRightCaliParam = factory;
    rec.gloveRightCaliParam[4] = -0.5f;  // stored: the thumb's slope differs
    mgr.setSuitConfig(rec);
    ASSERT_TRUE(a->loadGloveCaliParam(false, true));
    EXPECT_FLOAT_EQ(a->getRightThumbSolver()->calibration.slope, -0.5f);
    EXPECT_EQ(asked.size(), 2u);  // the stored list was used

    // For suit 6 the source answers with an empty list, which counts as having no calibration.
    osg::ref_ptr<ActorModel> other = makeActor(6);
    EXPECT_FALSE(other->loadGloveCaliParam(true, false));
    // An empty function switches the source off for all actors, and with it the captured locals
    // are out of reach.
    ActorModel::setFactoryGloveCalibration({});
    osg::ref_ptr<ActorModel> b = makeActor(5);
    EXPECT_FALSE(b->loadGloveCaliParam(true, false));
}

#include "actor/SkeletonBias.h"

TEST(SkeletonBias, TemplatesAndArmTriples)
{
    skeletonBias bias;
    // The stored values are handed out unchanged, so the test can compare floats exactly.
    const auto a2 = bias.getArmTriple(skeletonBias::APose);
    EXPECT_EQ(a2, (std::array<float, 3>{0, 0, -45}));
    EXPECT_EQ(bias.getArmTriple(skeletonBias::APoseThumbOpen), (std::array<float, 3>{0, 0, -45}));
    for (int t : {0, 1, 4, 5})
        EXPECT_EQ(bias.getArmTriple(t), (std::array<float, 3>{0, 0, 0})) << t;
    EXPECT_EQ(bias.getBias(4, 11), (std::array<float, 3>{22.057f, 14.495f, 30.255f}));
    EXPECT_EQ(bias.getBias(5, 0), (std::array<float, 3>{1.334021E-08f, 89.99999f, 0.2093658f}));
    EXPECT_EQ(bias.getBias(1, 10)[0], 0.008054549f);
    // Template entries without a value read as zeros, so callers can apply the result without
    // asking whether the bone has a bias.
    EXPECT_EQ(bias.getBias(1, 5), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(bias.getBias(0, 30), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(bias.getBoneName(4, 52), QString("LeftToe"));
    EXPECT_EQ(bias.getBoneName(2, 26), QString("LeftShoulder"));
    // The angle is given as a positive number and stored negated. Only the plain A pose changes;
    // the thumb-open one keeps its own -45.
    bias.initAPose(30);
    EXPECT_EQ(bias.getArmTriple(skeletonBias::APose), (std::array<float, 3>{0, 0, -30}));
    EXPECT_EQ(bias.getArmTriple(skeletonBias::APoseThumbOpen), (std::array<float, 3>{0, 0, -45}));
}

TEST(ActorModel, ReplayChannelsFromTakeFrames)
{
    ActorCreateInfo info;
    info.policy = SuitPolicyReplay;
    osg::ref_ptr<ActorModel> a = new ActorModel(info);
    // No frames have been set yet, so there is nothing to build channels from.
    a->createGlobalPoseChannels(false);
    EXPECT_TRUE(a->getGlobalQuaternionChannels().empty());

    std::vector<ActorModel::TakePoseFrame> frames(3);
    const osg::Quat hand31(0.5, osg::Vec3d(1, 0, 0));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        auto& f = frames[k];
        f.time = 0.01 * static_cast<double>(k);
        for (int i = 0; i < 23; ++i) {
            // Rotations are stored with w first, so {1, 0, 0, 0} is the identity. Each segment's x
            // is its own index, which is how the check of (14, 0, 0) below shows that LeftHand was
            // taken from segment 14.
            f.segmentRotations.insert(f.segmentRotations.end(), {1, 0, 0, 0});
            f.segmentPositions.insert(f.segmentPositions.end(), {static_cast<float>(i), 0, 0});
        }
        if (k == 1) {
            // Only the middle frame carries glove data. The first four floats are the left hand as
            // w, x, y, z, and y and z stay 0 because the turn is about x. The finger list has
            // three floats for each of 30 joints.
            f.handRotations.assign(128, 0.0f);
            f.handRotations[0] = static_cast<float>(hand31.w());
            f.handRotations[1] = static_cast<float>(hand31.x());
            f.fingerPositions.assign(90, 0.5f);
        }
    }
    frames.push_back({});  // a frame without segment data is skipped
    frames.back().time = 1.0;
    a->setTakeFrames(frames);
    a->createGlobalPoseChannels(true);
    EXPECT_EQ(a->getGlobalQuaternionChannels().size(), 53u);
    EXPECT_EQ(a->getGlobalPositionChannels().size(), 53u);
    // The keys belong to the channel in the actor's map, so the pointer is good only until the
    // channels are built again. at() throws for a name without a channel.
    auto keys = [&](const char* target) {
        return static_cast<osgAnimation::QuatSphericalLinearChannel*>(a->getGlobalQuaternionChannels().at(target).get())
            ->getSamplerTyped()
            ->getKeyframeContainerTyped();
    };
    // Four frames went in and three keys came out, because the last one had no segment data.
    ASSERT_EQ(keys("LeftHand")->size(), 3u);
    expectQuatNear((*keys("LeftHand"))[1].getValue(), hand31);  // glove hand from the hand list
    expectQuatNear((*keys("LeftHand"))[0].getValue(), osg::Quat());
    auto* pos = static_cast<osgAnimation::Vec3LinearChannel*>(a->getGlobalPositionChannels().at("LeftHand").get())
                    ->getSamplerTyped()
                    ->getKeyframeContainerTyped();
    EXPECT_EQ((*pos)[1].getValue(), osg::Vec3(14, 0, 0));
    auto* finger = static_cast<osgAnimation::Vec3LinearChannel*>(
                       a->getGlobalPositionChannels().at("LeftHandIndex2").get())
                       ->getSamplerTyped()
                       ->getKeyframeContainerTyped();
    EXPECT_EQ((*finger)[1].getValue(), osg::Vec3(0.5f, 0.5f, 0.5f));
    // Without finger data the fingers follow the hand.
    expectQuatNear((*keys("LeftHandIndex2"))[0].getValue(), osg::Quat());

    // Read from the take's own frames (members 2, 4, 31, 32): the same channels, key for key.
    std::vector<KeyFrameData> takeFrames(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        takeFrames[k].time = frames[k].time;
        takeFrames[k].member2 = frames[k].segmentRotations;
        takeFrames[k].member4 = frames[k].segmentPositions;
        takeFrames[k].member31 = frames[k].handRotations;
        takeFrames[k].member32 = frames[k].fingerPositions;
    }
    osg::ref_ptr<ActorModel> b = new ActorModel(info);
    b->createGlobalPoseChannels(takeFrames, true);
    ASSERT_EQ(b->getGlobalQuaternionChannels().size(), 53u);
    ASSERT_EQ(b->getGlobalPositionChannels().size(), 53u);
    // The first argument carries only the channel type; it is a null pointer and is never
    // dereferenced. Looping over one map is enough, as both were checked above to hold 53 entries.
    auto sameKeys = [](auto* type, ActorModel::ChannelMap& want, ActorModel::ChannelMap& got) {
        using Channel = std::remove_pointer_t<decltype(type)>;
        for (const auto& entry : want) {
            const auto* w = static_cast<Channel*>(entry.second.get())->getSamplerTyped()->getKeyframeContainerTyped();
            const auto* g = static_cast<Channel*>(got.at(entry.first).get())->getSamplerTyped()->getKeyframeContainerTyped();
            // Stops this lambda before the loop can index past the shorter list; the rest of the
            // test goes on.
            ASSERT_EQ(g->size(), w->size()) << entry.first;
            for (std::size_t k = 0; k < w->size(); ++k) {
                EXPECT_EQ((*g)[k].getTime(), (*w)[k].getTime()) << entry.first;
                EXPECT_EQ((*g)[k].getValue(), (*w)[k].getValue()) << entry.first;
            }
        }
    };
    sameKeys(static_cast<osgAnimation::QuatSphericalLinearChannel*>(nullptr), a->getGlobalQuaternionChannels(),
             b->getGlobalQuaternionChannels());
    sameKeys(static_cast<osgAnimation::Vec3LinearChannel*>(nullptr), a->getGlobalPositionChannels(),
             b->getGlobalPositionChannels());

    // Building from an empty take also removes the channels of the previous one, so old motion
    // cannot go on playing.
    a->setTakeFrames({});
    a->createGlobalPoseChannels(true);
    EXPECT_TRUE(a->getGlobalQuaternionChannels().empty());
}

TEST(ActorModel, RestoreSolverStateFromTheTake)
{
    ActorCreateInfo info;
    osg::ref_ptr<ActorModel> a = new ActorModel(info);
    ActorModel::TakeSegmentTable table{};
    // Chosen so that a conversion would show: read as floats, the second word is a NaN and the
    // third is 1.0. They are copied as bytes and compared as integers, because a NaN would not
    // even equal itself.
    const std::uint32_t raw[4] = {1, 0xFFFFFFFFu, 0x3F800000u, 42};
    // Row 23 comes after the 23 segments, 0 to 22, and carries these four words instead of a
    // segment.
    std::memcpy(table[23].data(), raw, sizeof(raw));
    a->setTakeSegmentTable(table);
    ifDerivation d;
    d.leftSupport = true;
    d.useStoredSupport = true;
    // The setters only store the take's data; restoreSolverState passes it to the replay solver.
    // The refused layout does not stop the derivation flags or the four words from being restored.
    a->setTakeSolverState({1.0f, 2.0f}, {true}, d);  // a layout no solver knows: nothing loaded
    a->restoreSolverState();
    ifDerivation back;
    a->getReplaySolver()->getDerivation(back);
    EXPECT_TRUE(back.leftSupport);
    EXPECT_FALSE(back.rightSupport);
    EXPECT_TRUE(back.useStoredSupport);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(a->getReplaySolver()->storedTakeValues[i], raw[i]);
}

TEST(ActorModel, ModeSettersReachTheSolver)
{
    osg::ref_ptr<ActorModel> a = makeActor();
    BodyPoseSolver* s = a->getBodySolver();
    a->setCaptureMode(2);
    EXPECT_EQ(s->captureMode, 0);  // stored only
    // Switches the solver without touching the stored mode, so getCaptureMode still answers 2
    // while the solver runs in 1. The translation mode changes along with it.
    a->setCaptureMode1();
    EXPECT_EQ(a->getCaptureMode(), 2);
    EXPECT_EQ(s->captureMode, 1);
    EXPECT_EQ(s->translationMode, 1);
    // The flag is remembered as given, but the solver's translation mode becomes 2 even for false.
    // setCaptureMode0 then puts it back to 0, so the order of these calls decides the final mode.
    a->setLockHipsLoc(false);
    EXPECT_EQ(s->translationMode, 2);  // whatever the flag
    EXPECT_FALSE(a->isHipsLocationLocked());
    a->setCaptureMode0();
    EXPECT_EQ(s->captureMode, 0);
    EXPECT_EQ(s->translationMode, 0);
    a->backToOrigin();
    EXPECT_TRUE(s->backToOriginRequested);
    a->markSensorLayoutValid();
    EXPECT_EQ(s->sensorLayoutValid, 1);
    a->setFollowCurModel(true);
    EXPECT_EQ(a->getCallback()->followCurModel(), 1);
    a->setRecording(true);
    EXPECT_EQ(a->getCallback()->isRecording(), 1);
    a->getCallback()->setFingerCaliMode(2);
    EXPECT_EQ(a->getCallback()->fingerCaliMode(), 2);
}

TEST(StoredFingerCalibration, SaveBothClearsTheDoneFlags)
{
    w9SuitMgr mgr;
    SuitConfigRecord rec;
    rec.suitNumber = 5;
    mgr.setSuitConfig(rec);
    osg::ref_ptr<ActorModel> a = makeActor(5);
    a->setSuitManager(&mgr);
    // Solvers 0 to 4 are the left hand and 5 to 9 the right. Each one is marked so that a finger
    // left out of the save would keep its flag.
    for (int i = 0; i < 10; ++i)
        a->getFingerSolver(i)->needsSave = true;
    // Has to come before the save, since the fist angles are read from the solvers at that moment.
    a->setFigureFistAngle(-30.0f, 45.0f);
    a->saveBothGloveCaliParams();
    ASSERT_TRUE(mgr.getSuitConfig(5, rec));
    EXPECT_EQ(rec.gloveLeftCaliParam.size(), 45u);  // five fingers without table entries
    EXPECT_EQ(rec.gloveRightCaliParam.size(), 45u);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(a->getFingerSolver(i)->needsSave);
    // The fist angle is at index 1 of each finger's block. With no blend entries a block is nine
    // floats long, so the index finger's is at 9 + 1 = 10.
    EXPECT_NEAR(rec.gloveLeftCaliParam[1], a->getLeftThumbSolver()->calibration.fistAngle, 1e-7);
    EXPECT_NEAR(rec.gloveRightCaliParam[9 + 1], a->getRightIndexSolver()->calibration.fistAngle, 1e-7);
}
