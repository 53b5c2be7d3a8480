#pragma once
// Per-actor body pose solver: turns one frame of 23 segment orientations into joint positions,
// foot support, root translation and the 23 output records.
//
// Frames are fixed 0.01 s steps. Positions are metres, z up, the floor at z = 0; quaternions are
// w, x, y, z (Hamilton). Three frames meet here:
//   body frame      - the body built from the orientations, standing with its support foot's
//                     lowest point on the floor (`bodyPosition`);
//   tracking frame  - the 17 body sensors tracked per axis by Kalman filters held to the ground
//                     anchors of the supporting feet and hands (`worldPosition`, the output);
//   output frame    - the tracking frame moved by the origin rules (back to origin, in place).
//
// Stored solver state, newest layout (10): where each stored index lives in this class. ("+7k":
// every calibrated limb adds 7 floats after index 437, so later indexes move by 7 per limb;
// "cm": component-major, all x values, then all y, then all z.)
//   floats   0-413  per segment i, 18 floats: referenceBone, previousFootTrack,
//                   previousFootReport, footTrack, previousBodyPosition, bodyPosition
//          414-419  referenceHeel[0], referenceHeel[1]
//          420-425  previousHeelBody[0], previousHeelBody[1]
//          426-431  heelBody[0], heelBody[1]
//          432-437  toeTipCheck[0], toeTipCheck[1]
//          (438..)  limbCalibration[k].values of each calibrated limb k, order 0,2,1,3,4,5,6
//          438-439  backToOriginReference
//          440-442  inPlaceReference
//          443-445  originOffset
//          446-455  ten integers: leftGrounded, rightGrounded, lastCondition[0..1],
//                   stepEvent[0..1], contactEnable of LeftFoot and RightFoot, footHold[0..1]
//              456  sensorLayoutValid
//          457-780  pointFilters[0], [1], [2]: per bank the units' x (34), p (68), storedTriples (6)
//          781-786  footAnchor[0..1]
//          787-798  contactFootAnchor[0..1], contactReportOffset[0..1]
//          799-804  previousContact[0..3], footContact[0..1]
//          805-808  footContactKind[0..1], footFallback[0..1]
//          809-820  toeAnchor[0..1], heelAnchor[0..1]
//          821-822  footSupport[0..1]
//          823-828  heelWorld[0..1]
//          829-830  verticalTrend[0..1]
//          831-850  verticalHistory[0], verticalHistory[1], trendLowBand, trendHighBand
//          851-865  soleAnchor[0][0..4] (cm)
//          866-880  soleAnchor[1][0..4] (cm)
//          881-892  handAnchor[0..1], spareHandAnchor[0..1]
//          893-894  handContact[0..1]
//          895-896  handSupport[0..1]
//          897-898  handAnchorState[0..1]
//          899-928  soleWorld[0][0..4], soleWorld[1][0..4] (cm over all ten)
//          929-934  worldPosition of LeftToe, of RightToe
//          935-938  lastInverseMounting
//          939-950  footTrail[0], footTrail[1]: x current, x previous, y ..., z ...
//          951-956  footFallVelocity[0], footFallVelocity[1]
//          957-971  soleBody[0][0..4] (cm)
//          972-986  soleBody[1][0..4] (cm)
//         987-1009  sensorPlacement[0..22] (layout 10 only)
//   bools       0   resetRequested
//               1   boneLengthUpdateRequested
//             2-5   limbCalibrated[0..3]
//               6   backToOriginRequested
//               7   captureMode != 0
//            8-58   pointFilters[0..2].unitOn[0..16]
//           59-60   contactMarks[0..1]
// Vectors not marked cm are stored x, y, z per vector. Integers are stored as floats.
//
// Layout 9 is layout 10 without sensorPlacement (987 floats + 7k, 61 bools). The older layouts
// are built from the same head, filter part, contact part and tail:
//   head     layouts 1-7: floats 0-442 as above, then the ten integers at 443-452 and
//            sensorLayoutValid at 453 (no originOffset); layout 8: the layout-10 head (0-456)
//   filter   1: none; 2-5: storedFilters14[0..2] (KalmanFilter14::saveState: 244 floats plus the
//            list values); 7: storedFilters34[0..2] form A (1204 each); 8: form B (1460 each)
//   contact  1: none; 2, 3: footAnchor .. heelWorld as at 781-828, then filteredAuxPoints[0..1],
//            verticalTrend, verticalHistory/bands (76 floats); 4, 5: that, then soleAnchor[0],
//            soleAnchor[1], soleWorld[0], soleWorld[1], each cm over five (136 floats);
//            7, 8: floats 781-934 of layout 10
//   tail     1: none; 2: lastInverseMounting; 3: that, footTrail, footFallVelocity;
//            4, 5, 7, 8: that, soleBody[0], soleBody[1] (cm)
//   bools    1-5: 0-7; 7: 0-7, contactMarks[0..1]; 8: 0-7, flags[0] of the three
//            storedFilters34, contactMarks[0..1]
// Sizes without limb groups: 1: 454/8, 2: 1266/8, 3: 1284/8, 4: 1374/8 (5: 25915/8, the shape of
// 4 with 24541 list values), 7: 4272/10, 8: 5043/13.

#include "solver/KalmanRecords.h"
#include "solver/MathCalculate.h"
#include "solver/PointFilter.h"
#include "solver/SegmentRecords.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Segment indexes of the solver's segment order.
namespace Seg {
enum : int {
    Pelvis = 0, L5, L3, T12, T8, Neck, Head,
    RightShoulder, RightUpperArm, RightForeArm, RightHand,
    LeftShoulder, LeftUpperArm, LeftForeArm, LeftHand,
    RightUpperLeg, RightLowerLeg, RightFoot, RightToe,
    LeftUpperLeg, LeftLowerLeg, LeftFoot, LeftToe,
};
}

// Segment carrying each of the 17 tracked body sensors.
inline constexpr int kSensorSegment[17] = {
    Seg::Pelvis, Seg::T12, Seg::Head, Seg::LeftShoulder, Seg::LeftUpperArm, Seg::LeftForeArm,
    Seg::LeftHand, Seg::RightShoulder, Seg::RightUpperArm, Seg::RightForeArm, Seg::RightHand,
    Seg::LeftUpperLeg, Seg::LeftLowerLeg, Seg::LeftFoot, Seg::RightUpperLeg, Seg::RightLowerLeg,
    Seg::RightFoot};

// The solver's working record of one segment.
struct SegmentState {
    std::string name;
    float length = 0.0f;
    QuatWXYZ orientation = kIdentityQuat;   // current global orientation
    Vec3F boneVector = kZeroVec3;           // orientation applied to referenceBone
    Vec3F referenceBone = kZeroVec3;        // bone in the reference pose
    uint8_t contactEnable = 0;
    Vec3F footTrack = kZeroVec3;            // toes: toe point moved by the foot reports
    Vec3F previousFootTrack = kZeroVec3;
    Vec3F footReport = kZeroVec3;           // toes: report vector in the solver frame
    Vec3F previousFootReport = kZeroVec3;
    Vec3F bodyPosition = kZeroVec3;         // proximal joint in the body frame
    Vec3F previousBodyPosition = kZeroVec3;
    Vec3F spareVectorA = kZeroVec3;         // not used by the live steps
    Vec3F spareVectorB = kZeroVec3;
    Vec3F worldPosition = kZeroVec3;        // proximal joint in the tracking frame
    std::array<float, 3> spareFloats{};
    int16_t footCondition = 0;              // toes: step condition counter, -1 none
    int16_t footPhase = 0;
    Vec3F footReportA = kZeroVec3;
    Vec3F footReportB = kZeroVec3;
    float footValueA = 0.0f;
    float footValueB = 0.0f;
    std::array<float, 5> spareFloats5{};
    Vec3F sensorLever = kZeroVec3;          // limbs: sensor to bone axis, global frame
    QuatWXYZ inverseMounting = kIdentityQuat;
};

// Per-limb axis calibration: c0..c3, azimuth of pose A, polar angle of pose A, stretch.
struct LimbAxisCalibration {
    float values[7] = {0, 0, 0, 0, 0, 0, 0};
};

// The reference (standard) pose: arms hanging, legs slightly bent, for a leg angle in degrees.
using StandardPoseTable = std::array<QuatWXYZ, kSolverSegmentCount>;
void fillStandardPoseTable(StandardPoseTable &table, float legAngleDeg);
// The table with the default leg angle (6 degrees), built once; read by the finger step.
const StandardPoseTable &standardPoseQuats();

class BodyPoseSolver {
public:
    BodyPoseSolver();
    ~BodyPoseSolver();
    BodyPoseSolver(const BodyPoseSolver &) = delete;
    BodyPoseSolver &operator=(const BodyPoseSolver &) = delete;

    // One solver frame. `inputs` must hold the 23 records in segment order; the caller's records
    // are not changed. `outputs` is resized to 23 and filled. A wrong input count leaves the
    // outputs as they were.
    void calculate(const std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs);
    // The same step, for re-running recorded frames.
    void recalculate(const std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs);
    // One step with the given support flags; the flags of the step are copied back.
    void calculateWithDerivation(ifDerivation &d, const std::vector<SegmentDefinition> &inputs,
                                 std::vector<boneOutput> &outputs);

    // Requests and options; each takes effect at the next step. The interface calls them from the
    // GUI thread while the pose thread may be inside a step: every entry point takes the solver's
    // lock, so a step never sees a half-written value.
    void requestReset() { Lock l(m_mutex); resetRequested = true; }
    void requestBoneLengthUpdate() { Lock l(m_mutex); boneLengthUpdateRequested = true; }
    void requestBackToOrigin() { Lock l(m_mutex); backToOriginRequested = true; }
    void setReplayMode() { Lock l(m_mutex); replayMode = true; }
    void setCaptureMode(int mode) { Lock l(m_mutex); captureMode = mode; }
    void setTranslationMode(int mode) { Lock l(m_mutex); translationMode = mode; }
    void setOriginOffset(float x, float y, float z) { Lock l(m_mutex); originOffset = {x, y, z}; }
    void setTrackerPosition(float x, float y, float z) { Lock l(m_mutex); trackerPosition = {x, y, z}; }
    void setSensorLayoutValid(int flag) { Lock l(m_mutex); sensorLayoutValid = flag; }
    void setDerivation(const ifDerivation &d) { Lock l(m_mutex); derivation = d; }
    void getDerivation(ifDerivation &d) const { Lock l(m_mutex); d = derivation; }
    void setBoneLengths(const BoneLengthList &lengths) { Lock l(m_mutex); boneLengths = lengths; }
    bool hasNewBoneLengths() const { Lock l(m_mutex); return newBoneLengthsReady; }
    void takeNewBoneLengths(BoneLengthList &out);
    void setLegLength(float length) { Lock l(m_mutex); m_legLength = length; }
    // The two rest-table measures the geometry step reads (`lowerSpineLength`, `shoulderOffset`);
    // setRestMeasures in BoneLengths.h takes them from a rest table.
    void setRestMeasures(float lowerSpine, const Vec3F &shoulder)
    {
        Lock l(m_mutex);
        lowerSpineLength = lowerSpine;
        shoulderOffset = shoulder;
    }
    float legLength() const { Lock l(m_mutex); return m_legLength; }
    float getLegLength() const { return legLength(); }
    void setInclineAngle(float degrees) { Lock l(m_mutex); inclineAngle = degrees; }
    void beginHandStandard() { Lock l(m_mutex); handStandard = true; }
    void endHandStandard() { Lock l(m_mutex); handStandard = false; }
    void calibrateLimbAxes(bool enable, const CaliPoseQuats &first, const CaliPoseQuats &second);

    // Stored state (see the index tables above). saveBasicData appends the layout last loaded (10
    // for a solver that never loaded one), saveBasicDataLatest always layout 10. loadBasicData takes
    // the layout that the float count names; when the block does not have that layout's shape it
    // tries the others, and takes the one layout whose shape the block has exactly: every count,
    // limb flag and filter list length checked before anything is read, float and bool counts
    // matching to the last entry, no value that is not a number. A block that fits no layout is
    // refused with false (loadError() says why); the solver then keeps its state and its layout.
    void saveBasicData(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataLatest(std::vector<float> &floats, std::vector<bool> &bools);
    bool loadBasicData(const std::vector<float> &floats, const std::vector<bool> &bools);
    std::string loadError() const;
    // One saver and one loader per layout. A loader takes only a block of exactly its layout (it
    // does not change layoutVersion); a saver appends that layout, whatever was loaded.
    void saveBasicDataV1(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV2(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV3(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV4(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV5(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV7(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV8(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV9(std::vector<float> &floats, std::vector<bool> &bools);
    void saveBasicDataV10(std::vector<float> &floats, std::vector<bool> &bools);
    bool loadBasicDataV1(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV2(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV3(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV4(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV5(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV7(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV8(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV9(const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadBasicDataV10(const std::vector<float> &floats, const std::vector<bool> &bools);
    // The layout named by a float count (0 for a count in no row of the table).
    static int layoutForFloatCount(size_t count);

    // ---- Steps (public so that tests can drive them one by one) ----
    void substituteIdentityLimbInputs(std::vector<SegmentDefinition> &inputs);
    void takeSegmentInput(const std::vector<SegmentDefinition> &inputs);
    void computeSensorLevers();
    void computeSensorLever(float radius, int segment);
    void prepareFootReports(const std::vector<SegmentDefinition> &inputs);
    void integrateFootReports();
    void detectAirborne();
    void updateContacts();
    void detectFootStrikes();
    void shiftVerticalHistory();
    void classifyVerticalTrend(int foot);
    void resetVerticalTrend();
    void detectHandContacts();
    void detectFootContacts();
    void anchorHands();
    void anchorFeet();
    // Stands the legs on the support foot and turns the upper body's bones; the trunk's, head's
    // and arms' body positions stay as the last reset laid them out (nothing reads them between
    // resets but the stored state).
    void placeBody();
    void updateFootPoints();
    void updateUpperBones();
    void standOnFoot(int foot);
    // Grounds the lower foot (the left on a tie) and returns it.
    int groundLowestFoot();
    void groundFoot(int foot);
    void followFootReport();
    void correctLimbTwist();
    void trackSensorPositions(const std::vector<SegmentDefinition> &inputs);
    void correctToes();
    void writeOutput(const std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs);
    void correctOutputToes(std::vector<boneOutput> &outputs);
    void applyOriginOffset(std::vector<boneOutput> &outputs);
    void resetPose(const std::vector<SegmentDefinition> &inputs);
    void resetTracking();
    void setupGeometry(const std::vector<SegmentDefinition> &inputs);
    void refreshGeometry(const std::vector<SegmentDefinition> &inputs) { setupGeometry(inputs); }

    // Body-frame placement from one candidate point of a foot (0 toe joint, 1 heel, 2-6 sole
    // points), from a toe joint, and of the whole body from the left toe.
    void placeFromPoint(int foot, int candidate);
    void placeFromToe(int foot);
    Vec3F placeLegsFromFoot(int foot, const Vec3F &footJoint);
    void rebuildBodyFromLeftToe();
    void layOutUpperBody();

    // Candidate heights of a foot in the body frame (0 toe joint, 1 heel, 2-6 sole points).
    void bodyCandidateHeights(int foot, float out[7]) const;
    // The foot's lowest body-frame point is on the floor (within 1e-5 m).
    bool onFloor(int foot) const;
    // The first two derivation flags: the body stands on this foot.
    void setSupportFlags(int foot);
    void worldCandidateHeights(int foot, float out[7]) const;
    // The heights the contact steps judge a foot by: tracked points for a foot with step reports,
    // this frame's body for a foot without them.
    void contactCandidateHeights(int foot, float out[7]) const;
    // The foot's sensor sends no step reports (condition -1): it is grounded by height alone.
    bool heightOnly(int foot) const;
    static int lowestIndex(const float h[7]);
    // Offset of candidate k of a foot from its foot joint (global frame).
    Vec3F candidateOffset(int foot, int k) const;

    // World linear acceleration of a segment's sensor (m/s^2) in the tracking frame.
    Vec3F worldLinearAcceleration(const SegmentDefinition &input, int segment) const;

    // ---- Members ----
    std::array<SegmentState, kSolverSegmentCount> segments{};
    StandardPoseTable standardPose{};

    // Foot reports and airborne detection (foot 0 left, 1 right).
    QuatWXYZ footAlignment[2] = {kIdentityQuat, kIdentityQuat};
    Vec3F footDisplacement[2] = {};
    float risingRing[2][5] = {};
    int risingIndex = 0;
    float risingSum[2] = {0.0f, 0.0f};
    bool airborne = false;

    // Ground contact and anchors (tracking frame).
    int lastCondition[2] = {0, 0};
    int stepEvent[2] = {0, 0};
    int footHold[2] = {0, 0};
    int footContact[2] = {0, 0};
    int footContactKind[2] = {0, 0};  // 0 none, 2 step event, 3 low without reports, 4 lower foot
    int footFallback[2] = {0, 0};
    int footSupport[2] = {0, 0};
    int previousSupport[2] = {0, 0};  // footSupport as the previous frame left it (not stored)
    int handContact[2] = {0, 0};
    int handSupport[2] = {0, 0};
    int previousContact[4] = {0, 0, 0, 0};
    float verticalHistory[2][5] = {};
    int verticalTrend[2] = {0, 0};
    float trendLowBand[5] = {};
    float trendHighBand[5] = {};
    Vec3F toeAnchor[2] = {};
    Vec3F heelAnchor[2] = {};
    Vec3F soleAnchor[2][5] = {};
    Vec3F footAnchor[2] = {};
    Vec3F handAnchor[2] = {};
    Vec3F spareHandAnchor[2] = {};
    Vec3F contactFootAnchor[2] = {};
    Vec3F contactReportOffset[2] = {};
    int handAnchorState[2] = {0, 0};      // carried in stored states only
    Vec3F footFallVelocity[2] = {};       // carried in stored states only
    Vec3F filteredAuxPoints[2] = {};      // carried in stored states of layouts 2 to 5 only
    bool contactMarks[4] = {false, false, false, false};  // carried in stored states only

    // Body placement (body frame).
    Vec3F referenceHeel[2] = {};
    Vec3F referenceSole[2][5] = {};
    Vec3F heelOffset[2] = {};
    Vec3F soleOffset[2][5] = {};
    Vec3F heelBody[2] = {};
    Vec3F soleBody[2][5] = {};
    Vec3F previousHeelBody[2] = {};
    Vec3F pelvisOffset = kZeroVec3;
    Vec3F pelvisOffsetNow = kZeroVec3;
    Vec3F neckToShoulder[2] = {};
    Vec3F neckToShoulderNow[2] = {};
    bool leftGrounded = true;
    bool rightGrounded = false;

    // Tracking frame foot points and toe checks.
    Vec3F heelWorld[2] = {};
    Vec3F soleWorld[2][5] = {};
    Vec3F toeTipCheck[2] = {};
    float footTrail[2][3][2] = {};   // per foot, per axis: current, previous

    // Sensor tracking.
    std::array<PointFilterBank, 3> pointFilters{};
    std::array<KalmanFilter34, 3> storedFilters34{};
    std::array<KalmanFilter14, 3> storedFilters14{};
    std::array<float, kSolverSegmentCount> sensorPlacement{};

    // Geometry constants.
    float thighRadius;
    float shankRadius;
    float upperArmRadius;
    float forearmRadius;
    float leftFootRadius = 0.06f;
    float rightFootRadius = 0.06f;
    float soleToeWidth = 0.05f;
    float soleHeelWidth = 0.05f;
    float soleMidDistance = 0.02f;
    float lowerSpineLength = 0.0f;        // Hips to Spine2 of the actor's rest table
    Vec3F shoulderOffset = kZeroVec3;     // LeftShoulder minus Neck of the rest table
    float inclineAngle = 6.0f;            // reference leg angle, degrees

    // Limb axis calibration (limbs: 0 right upper arm, 1 right forearm, 2 left upper arm,
    // 3 left forearm).
    std::array<LimbAxisCalibration, 4> limbCalibration{};
    bool limbCalibrated[4] = {false, false, false, false};
    Vec3F limbAxis[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    bool limbInputSeen[4] = {true, true, true, true};
    CaliPoseQuats caliPoseA;
    CaliPoseQuats caliPoseB;

    // Requests, modes and references.
    bool resetRequested = true;
    bool boneLengthUpdateRequested = false;
    bool backToOriginRequested = false;
    bool replayMode = false;
    bool handStandard = false;
    int captureMode = 0;
    int translationMode = 0;
    int sensorLayoutValid = 0;
    int layoutVersion = 10;
    std::array<float, 2> backToOriginReference{0.0f, 0.0f};
    Vec3F inPlaceReference = kZeroVec3;
    Vec3F originOffset = kZeroVec3;
    Vec3F trackerPosition = kZeroVec3;
    QuatWXYZ lastInverseMounting{0.0f, 0.0f, 0.0f, 0.0f};
    ifDerivation derivation;
    bool leftFootPlanted = false;
    bool rightFootPlanted = false;
    int handSampleCount = 0;              // hand contact samples; never filled, so hands stay off

    float m_legLength = 0.94f;
    BoneLengthList boneLengths;
    BoneLengthList newBoneLengths;
    bool newBoneLengthsReady = false;
    std::array<uint32_t, 4> storedTakeValues{0, 0, 0, 0};

    mathCalculate math;
    mathCalculate footMath;

private:
    using Lock = std::lock_guard<std::mutex>;
    mutable std::mutex m_mutex;

    void saveLayout(int version, std::vector<float> &floats, std::vector<bool> &bools);
    bool fitsLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools, std::string *why);
    void readLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools);
    bool loadLayout(int version, const std::vector<float> &floats, const std::vector<bool> &bools);
    std::string m_loadError;

    // Copies the caller's 23 records into m_work and repairs them there.
    void takeFrame(const std::vector<SegmentDefinition> &inputs);
    void pipeline(std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs, bool storedSupport);
    void sanitizeInputs(std::vector<SegmentDefinition> &inputs);
    Vec3F leverArm(int sensor) const;
    // This frame's lever arm as trackSensorPositions gave it to the banks (zero for sensors 0, 1).
    Vec3F frameLeverArm(int sensor) const;
    void buildSupportMeasurements();
    void reconstructWorldJoints();
    void settleFoot(int foot);
    void correctLimbTwistOne(int side, const QuatWXYZ &parent, QuatWXYZ &limb,
                             const LimbAxisCalibration &cal, Vec3F &axis);
    void computeLimbCalibration(int side, const QuatWXYZ &refA, const QuatWXYZ &refB,
                                const QuatWXYZ &limbA, const QuatWXYZ &limbB, LimbAxisCalibration &out);
    void limbDirection(int side, const QuatWXYZ &parent, const QuatWXYZ &limb, Vec3F &v, float &polar,
                       float &azimuth) const;
    bool bendToe(const Vec3F &start, float length, const Vec3F &bone, QuatWXYZ &rotation, Vec3F &tip) const;

    // Last good per-segment input values, held when a frame brings broken ones.
    std::array<SegmentDefinition, kSolverSegmentCount> m_lastGoodInput{};
    std::vector<boneOutput> m_lastGoodOutput;        // without their foot points:
    std::array<Vec3F, 24> m_lastGoodFootPoints{};   // the points every record of that frame had
    std::vector<SegmentDefinition> m_work;  // this frame's records, 23 from the start
    int m_storedSupportFoot = -1;  // foot named by the stored flags during a stored-support step
};
