#pragma once
// The computations that turn the samples of the held poses into each sensor's calibration:
// the rotation from the sensor's axes into its body segment's axes (the entry's
// m_sensorBodyCaliQuat, S) and the sensor's orientation in the reference pose (its caliQuat, R),
// which the connection applies to every live frame as S * R^-1 * q * S^-1; the five arm-pose
// records of the limb-axis calibration; the suit's stored record of S and R per bone.
//
// An entry whose sensor sent no usable sample of a pose it needs, or moved during that pose (a
// sample more than 5 degrees from the hold's last), keeps all its values and its stored list;
// such a sensor is listed in failedSensors() when the calibration expects it (every body sensor,
// and the sensors of a glove any of whose sensors delivered a frame).
//
// Thread rule: GUI thread (the calibration sequence's slots). Entries are written through the
// connection's calibration setters; during a calibration the connection is in mode 1.

#include "calibration/CaliPoseSamples.h"
#include "solver/SegmentRecords.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <set>

class ActorModel;
class ModelConnection;
class ModelConnectionItem;
class w9SuitMgr;

class StandingPoseCalc
{
public:
    // A sample further than this from the hold's last makes the sensor count as moving.
    static constexpr double MovingLimitDegrees = 5.0;
    // Gravity pairs closer than this are parallel: the pose gives no second direction.
    static constexpr double ParallelLimitDegrees = 1.0;
    // The five slots of the arm-pose records: the bones whose sensors fill them.
    static const std::array<const char*, 5> ArmPoseBones;  // "Spine3", "RightArm", ...

    explicit StandingPoseCalc(CaliPoseSamples& samples) : m_samples(samples) {}

    // The panel's capture mode (2: relative to the VR tracker) and the placement threshold (g).
    void setCaptureMode(int mode) { m_captureMode = mode; }
    int captureMode() const { return m_captureMode; }
    void setPlacementThreshold(float g) { m_placementThreshold = g; }

    // Sensors whose entries failed in this calibration, and the reset at a calibration's start.
    const std::set<int>& failedSensors() const { return m_failed; }
    void clearResults();
    // Whether the calibration expects a frame of sensor index i.
    bool isExpected(int i) const;
    // The last body computation's log text (also written to the console).
    const QByteArray& logText() const { return m_log; }

    // Standard sequence. Z-Pose end: mean accelerations into zPoseGravity. I-Pose end: S, R and
    // their Euler angles of every entry, the suit's stored record; empties poseQuatSamples.
    // T- and S-Pose end: the arm records into the actor (first and second record).
    void onPushZPosStandard(ModelConnection& connection);
    void onPushIPosStandard(ModelConnection& connection, w9SuitMgr* suitMgr, std::uint32_t suitNumber);
    void onPushTPosStandard(ModelConnection& connection, ActorModel* actor);
    void onPushSPosStandard(ModelConnection& connection, ActorModel* actor);
    // The gravity-pair rotation: gI onto +z and the Z-Pose lean onto -t(pattern). 1 with out
    // written, 0 with out unchanged.
    int calcSensorBodyQuat(int index, osg::Vec3f zPoseGravity, osg::Vec3f iPoseGravity, int pattern,
                           osg::Quat& out) const;
    // Fills the records (w, x, y, z) of the slots whose sensors held still in the pose just held.
    void collectCaliPoseQuats(ModelConnection& connection, std::array<QuatWXYZ, 5>& records);

    // Substitute calibration: the suit's stored S and R per bone back into the entries. A list
    // of another length than 8 gives both the identity; a list with non-finite numbers or a zero
    // quaternion leaves its entry alone. No stored record: nothing changes.
    void restoreSensorBodyCaliQuat(ModelConnection& connection, w9SuitMgr* suitMgr, std::uint32_t suitNumber);

    // Four-pose variant (Z-, I-, T-, S-Pose in a row).
    void onNewCaliZPoseEnd() {}
    void onNewCaliIPoseEnd(ModelConnection& connection);
    void onNewCaliTPoseEnd(ModelConnection& connection);
    void onNewCaliSPoseEnd(ModelConnection& connection);
    // Methods 1, 2, 3 (others: nothing); then collectNewCaliPoseQuats.
    void computeNewCalibration(ModelConnection& connection, ActorModel* actor, int method);
    void collectNewCaliPoseQuats(ModelConnection& connection, ActorModel* actor);
    // As calcSensorBodyQuat with a for the Z-Pose and b for the I-Pose gravity, targets (0,-1,0),
    // (0,1,0), (-1,0,0), (1,0,0) for patterns 1..4; other patterns fail.
    int calcSensorBodyQuatFromPoses(int index, osg::Vec3f a, osg::Vec3f b, int pattern, osg::Quat& out) const;

    // Helpers (also used by the tests).
    static int sensorIndex(const ModelConnectionItem& item);  // sensorType - 1
    static osg::Quat hamilton(const osg::Quat& a, const osg::Quat& b);  // a (x) b
    static osg::Quat roundToFloat(const osg::Quat& q);
    static bool isUsable(const osg::Quat& q);  // finite and not zero
    static double angleDegrees(const osg::Quat& a, const osg::Quat& b);
    // Whether any sample lies further than MovingLimitDegrees from the last one.
    static bool moved(const std::vector<CaliPoseSamples::QuatSample>& samples);
    static bool moved(const std::vector<osg::Quat>& samples);
    // The rotation by (180 - mean node angle) degrees about +z; identity without an angle.
    static osg::Quat headingFromNodeAngle(const std::vector<float>* angles);
    // Gravity-pair rotation with the second target t (shared by both standing computations).
    static int gravityPairRotation(const osg::Vec3f& gZ, const osg::Vec3f& gI, const osg::Vec3f& t, osg::Quat& out);

private:
    void logLine(const char* prefix, const ModelConnectionItem& item, const osg::Quat& s, const osg::Vec3f& euler,
                 bool compact);
    void fail(int index);
    bool fillArmRecords(ModelConnection& connection, std::array<QuatWXYZ, 5>& records,
                        const CaliPoseSamples::Lists<osg::Quat>* holdSamples,
                        const CaliPoseSamples::Lists<CaliPoseSamples::QuatSample>* wxyzSamples);

    CaliPoseSamples& m_samples;
    int m_captureMode = 0;
    float m_placementThreshold = 0.3f;
    std::set<int> m_failed;
    // Per pose (Z, I, T, S): the sensors whose samples of that pose were usable.
    std::array<std::set<int>, 4> m_poseOk;
    // Z-Pose gravities replaced at the end of the Z-Pose, put back when the entry fails.
    std::map<int, osg::Vec3f> m_zPoseGravityBefore;
    QByteArray m_log;
};
