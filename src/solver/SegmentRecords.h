#pragma once
// Plain records shared between the body pose solver and its callers (actor, takes, streaming).
// Quaternions are four floats in the order w, x, y, z; vectors three floats x, y, z.

#include <QMetaType>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using QuatWXYZ = std::array<float, 4>;
using Vec3F = std::array<float, 3>;

inline constexpr QuatWXYZ kIdentityQuat{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec3F kZeroVec3{0.0f, 0.0f, 0.0f};

// Number of body segments the solver works on, in the solver's segment order
// (0 "pelvis" .. 22 "lefttoe").
inline constexpr int kSolverSegmentCount = 23;

// The body solver's input record of one segment; 23 per frame in segment order.
struct SegmentDefinition {
    std::string name;                 // segment name ("pelvis" .. "lefttoe")
    float length = 0.0f;              // segment length, metres
    Vec3F offset = kZeroVec3;         // bone in its own rest frame, proximal to distal joint
    QuatWXYZ orientation = kIdentityQuat;   // calibrated orientation ("MCQuaternion")
    uint8_t status = 1;               // toes: 1 when the foot report's status flag is 0; contact enable
    Vec3F footReport = kZeroVec3;     // toes: foot report vector
    QuatWXYZ rawOrientation = kIdentityQuat; // raw sensor orientation ("MCQuaternionOri")
    QuatWXYZ inverseMounting = kIdentityQuat; // conjugate of the sensor's body calibration rotation
    Vec3F accel = kZeroVec3;          // "MCAccel"
    Vec3F linearAccel = kZeroVec3;    // "MCLAccel"
    Vec3F mag = kZeroVec3;            // "MCMag"
    Vec3F gyro = kZeroVec3;           // "MCGyro"
    int16_t footCondition = 0;        // toes: step condition of the foot report
    int16_t footPhase = 0;            // toes: gait phase of the foot report
    Vec3F footReportA = kZeroVec3;    // toes: first extra foot report vector
    Vec3F footReportB = kZeroVec3;    // toes: second extra foot report vector
    float footValueA = 0.0f;          // toes: first foot report value
    float footValueB = 0.0f;          // toes: second foot report value
    std::array<float, 5> fingerValues{};  // hands: the five glove values of the hand sensor
    uint32_t frameNumber = 0;         // sender's frame number ("MCFrameNumberOri")
};

// The body solver's output record of one segment; 23 per frame in segment order.
// Every field is initialised (the solver overwrites all of them each frame).
struct boneOutput {
    boneOutput() = default;
    explicit boneOutput(const std::string &segmentName) : name(segmentName) {}

    std::string name;
    float length = 0.0f;
    Vec3F position = kZeroVec3;          // proximal joint in the scene (pelvis: the actor's root)
    Vec3F localBoneOffset = kZeroVec3;   // bone in the segment's own frame
    Vec3F boneVector = kZeroVec3;        // bone in the scene
    QuatWXYZ globalRotation = kIdentityQuat;
    QuatWXYZ localRotation = kIdentityQuat;  // relative to the parent segment
    QuatWXYZ sensorRotation = kIdentityQuat; // raw orientation of the segment's sensor
    Vec3F sensorAccel = kZeroVec3;
    Vec3F sensorLinearAccel = kZeroVec3;
    Vec3F sensorMag = kZeroVec3;
    Vec3F sensorGyro = kZeroVec3;
    Vec3F endPosition = kZeroVec3;       // position + bone vector
    Vec3F leftHip = kZeroVec3;           // pelvis only: position - bone vector
    Vec3F rightHip = kZeroVec3;          // pelvis only: position + bone vector
    Vec3F eulerAngles = kZeroVec3;       // of the global rotation, degrees
    int16_t footCondition = 0;           // no reader in the live system
    int16_t footPhase = 0;
    std::array<uint32_t, 2> twoWords{};
    Vec3F vectorD = kZeroVec3;
    Vec3F vectorE = kZeroVec3;
    int32_t contactFlag = 0;             // foot records (17, 21): ground contact
    Vec3F leftFootFilter = kZeroVec3;    // left foot record (21) only
    Vec3F rightFootFilter = kZeroVec3;   // right foot record (17) only
    float threshold = -0.01f;
    // Same in every record of a frame: five left sole offsets, left heel offset, five right sole
    // offsets, right heel offset, five left sole points and the left heel point in the scene,
    // five right sole points and the right heel point in the scene.
    std::array<Vec3F, 24> footPoints{};
};

// The five orientations sampled in one calibration pose: 0 chest ("Spine3"), 1 right upper arm,
// 2 right forearm, 3 left upper arm, 4 left forearm.
struct CaliPoseQuats {
    std::array<QuatWXYZ, 5> quats{kIdentityQuat, kIdentityQuat, kIdentityQuat, kIdentityQuat,
                                  kIdentityQuat};
};

// The twelve body measurements of an actor in metres: head, neck, trunk, hip width, thigh, shank,
// ankle height, foot length, shoulder width, upper arm, forearm, hand. Always 12 entries when
// made by this program; readers use the first 12.
inline constexpr int kBoneLengthCount = 12;
using BoneLengthList = std::vector<float>;

// The three support flags of one solver frame; stored with takes byte by byte.
struct ifDerivation {
    bool leftSupport = false;
    bool rightSupport = false;
    bool useStoredSupport = false;
};
static_assert(sizeof(ifDerivation) == 3, "ifDerivation is stored as three bytes");

Q_DECLARE_METATYPE(std::vector<boneOutput>)
