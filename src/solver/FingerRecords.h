#pragma once
// Records of the finger solvers (ten per actor) and the solver class that holds them.
// Orientations are four floats w, x, y, z; angles are radians unless a name says degrees.

#include "solver/MathCalculate.h"
#include "solver/SegmentRecords.h"

#include <osg/Quat>

#include <array>
#include <cstdint>
#include <vector>

// One frame of input for one finger, built by the finger step for every finger and frame.
struct FingerFrameInput {
    QuatWXYZ handQuat = kIdentityQuat;    // hand sensor's raw orientation
    QuatWXYZ fingerQuat = kIdentityQuat;  // raw orientation of the finger's (third joint) sensor
    Vec3F handGyro = kZeroVec3;           // rad/s
    Vec3F fingerGyro = kZeroVec3;         // rad/s
    Vec3F handAccel{0.0f, 0.0f, 1.0f};    // m/s^2
    Vec3F fingerAccel{0.0f, 0.0f, 1.0f};  // m/s^2
    float bendValue = 0.0f;               // the glove's value for this finger
    bool isLeft = true;                   // left-hand finger
    int32_t fingerIndex = 2;              // 0 thumb, 1 index, 2 middle, 3 ring, 4 pinky
    QuatWXYZ spareQuat = kIdentityQuat;   // reference orientation, carried along with the finger
};

// Calibration state of one finger; moved to and from the suit settings by the actor.
struct FingerCalibrationRecord {
    float stretchAngle = 0.0f;     // spread with the hand open, radians
    float fistAngle = 0.0f;        // spread with the fist closed, radians
    float bendValue = 0.0f;        // copy of the current input's finger value
    float angleOffset = 0.0f;      // angle added after the value mapping
    float valueBaseline = 0.0f;    // finger value at the start of a calibration
    float slope = -229.18312f;     // value units per radian (-4 per degree)
    int32_t blendCount = 0;        // entries of the calibration table
    std::array<int32_t, 3> poseDegrees{0, 0, 0};  // pose angles in whole degrees
    std::vector<float> blendAngles;  // calibration table: angles
    std::vector<float> blendValues;  // calibration table: value differences
};
using FingerCaliParams = FingerCalibrationRecord;

// Limits of the finger solver; the calibration angle margin bounds the accepted joint angles
// to [margin, 180 - margin] degrees.
struct FingerLimitRecord {
    float calibrationMarginDeg = 10.0f;
};

// Result of one finger for one frame.
struct FingerOutputRecord {
    float bendAngle = 0.0f;  // 0 while the finger is not calibrated
    QuatWXYZ handOut = kIdentityQuat;
    std::array<QuatWXYZ, 3> jointOut{kIdentityQuat, kIdentityQuat, kIdentityQuat};
};
using FingerSolverOutput = FingerOutputRecord;

// The glove's bend reading of a finger arrives as a 32-bit word holding the bit pattern of a
// float; this gives the float back (a non-number stays a non-number; the solver holds its last
// good reading then).
float fingerValueFromWord(uint32_t word);

// Solver of one finger: fuses the finger sensor's motion relative to the hand sensor with the
// glove's bend reading into one bend angle (a one-state Kalman filter), spreads it over the three
// joints and gives the joints' orientations. A calibration (modes below) teaches it how the bend
// reading maps to an angle; until then the bend is 0.
//
// Finger calibration modes: 0 idle, 1 restart (forget the calibration), 2 wait, 3 thumb sampling,
// 4 wait (ends the thumb sampling), 5 finger sampling, 6 wait (ends the finger sampling).
// Calibration states: 0 idle, 1 sampling, 2 finished, 3 restored by the owner.
//
// Threads: every member function runs in the caller's thread and the solver locks nothing. The
// actor's pose thread runs the per-frame calls; writes from another thread (angle settings,
// needsSave, the calibration record and its lists) must be guarded by the owner against a running
// step. The per-frame path allocates nothing (the sample lists and the blend map grow only while
// a calibration samples or ends).
class FingerSolver {
public:
    FingerSolver();

    // Owner set-up.
    void setJointFactors(float a, float b, float c);  // kept for the owner's call; stores nothing
    void setBaseAngles(float xDeg, float yDeg, float zDeg);
    void setPoseAngles(bool useX, float xDeg, bool useY, float yDeg, bool useZ, float zDeg);
    void getPoseAngles(float out[3]) const;
    void setStretchAngle(float degrees);
    void setFistAngle(float degrees);

    // Per frame, in this order.
    void setFrameInput(FingerFrameInput input);
    void setCalibrationMode(int mode);
    void clearCalibrationMargin();
    void calculate();
    void setHandRotation(const osg::Quat &hand);
    void setHandRotation(const QuatWXYZ &hand);

    void finishCalibration() {}
    void resetState();

    // ---- Steps (public so that tests can drive them) ----
    void alignInputFrames();
    void calibrationStep();
    float thumbCalibrationAngle() const;
    float fingerCalibrationAngle() const;
    bool buildBlendMap();
    float blendMapLookup(float valueDifference) const;
    void solveBend();
    float propagateBend() const;
    void predictVariance();
    void scaleProcessNoise();
    float sensorBendAngle() const;
    void computeInnovation();
    void computeGain();
    void updateState();
    void updateVariance();
    void solveFingerPose();
    void solveThumbPose();

    // Base process noise of the bend filter (rad^2) and the measurement noise (1 degree squared).
    static constexpr float kBaseProcessNoise = 2.4369394e-5f;
    static constexpr float kMeasurementNoise = 3.0461742e-4f;
    // Variance of a freshly calibrated bend (0.1 degree squared).
    static constexpr float kCalibratedVariance = 3.0461742e-6f;
    static constexpr float kMaxBend = 0.17453292f;     // 10 degrees of overextension
    static constexpr float kMinBend = -4.712389f;      // -3 pi / 2

    // Fields the owner reads and writes directly.
    int32_t firstBone = 53;          // first phalanx in the 53-bone order; 53 = none
    int32_t calibrationState = 0;    // 0 idle, 1 sampling, 2 finished, 3 restored
    bool needsSave = false;          // a completed calibration waits to be stored
    FingerCalibrationRecord calibration;
    FingerOutputRecord output;

    // Solver state.
    FingerFrameInput input;
    FingerFrameInput previousInput;
    FingerLimitRecord limits;
    bool solved = false;
    bool blendMapOk = false;
    int32_t calibrationMode = 0;
    std::array<float, 3> thumbJointWeights{1.0f, 2.0f, 3.0f};
    std::array<float, 3> fingerJointWeights{1.0f, 1.0f, 2.0f / 3.0f};
    std::array<float, 3> poseAngles{0.0f, 0.0f, 0.0f};
    std::array<float, 3> baseAngles{0.0f, 0.0f, 0.0f};
    float maxBendAngle = 0.0f;
    QuatWXYZ refHandQuat = kIdentityQuat;
    QuatWXYZ refFingerQuat = kIdentityQuat;
    std::vector<float> calibrationAngles;
    std::vector<float> calibrationValues;
    // Bend filter (one-state Kalman filter; 1 x 1 matrices as scalars). bend and variance are
    // seeded by a calibration; before one they hold 0 and the calibrated variance.
    float bend = 0.0f;
    float variance = kCalibratedVariance;
    float priorBend = 0.0f;
    float priorVariance = 0.0f;
    float transition = 1.0f;
    float processNoise = kBaseProcessNoise;
    float sensorAngle = 0.0f;
    float predicted = 0.0f;
    float innovation = 0.0f;
    float observation = 1.0f;
    float measurementNoise = kMeasurementNoise;
    float gain = 0.0f;

    mathCalculate math;

private:
    // Last usable raw sensor values, held when a frame brings broken ones.
    QuatWXYZ m_lastHandRaw = kIdentityQuat;
    QuatWXYZ m_lastFingerRaw = kIdentityQuat;
    QuatWXYZ m_lastSpareRaw = kIdentityQuat;
    float m_lastBendValue = 0.0f;
    bool m_hasPrevious = false;
};
