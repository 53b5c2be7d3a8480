#pragma once
// The link from one live suit's sensor frames to the body parts of one actor, read from the
// sensor-to-bone connection file (stdBipedModel.mcc): one ModelConnectionItem per sensor,
// indexed by connected bone name and by sensor type (sensor position + 1), and the intake mode
// (0 off, 1 calibrating, 2 and 3 live).
//
// Threads:
//  - load, setSuitNumber and the indexes: GUI thread, before the first frame; read-only after.
//  - onSensorFrame: the network capture thread (through the actor's list item).
//  - mode: atomic, written by the GUI thread at any time.
//  - The calibration quaternions of an entry (caliQuat, poseQuat, m_sensorBodyCaliQuat) are
//    read by the intake under the connection's calibration mutex; while the connection may be
//    live (mode 2 or 3) write them only through setItemCalibration/setItemPoseQuat. Direct
//    writes to the members are safe only in mode 0 or 1 (the intake does not read them then).
//  - The actor reference is guarded by its own mutex; the intake takes a counted copy per frame.
//
// Lifetime: the connection owns its entries. It holds its actor by counted reference and the
// actor holds the connection by shared pointer; detachActor() (or ActorModel::detachConnection)
// breaks that cycle when the actor leaves the list.

#include "platform/SensorFrame.h"

#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <QMap>
#include <mutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class ActorModel;

class ModelConnectionItem
{
public:
    QString connectedBone;
    std::uint32_t sensorType = 0;
    std::uint32_t parentType = 0;
    std::int32_t navigatenode = 0;
    std::int32_t RotateYFirst = 1;
    float PosOneZRotate = 0.0f;
    // The sensor's orientation in the reference pose (the I-Pose of the last body calibration).
    osg::Quat caliQuat{0, 0, 0, 1};
    // The connection file's attributes qx, qy, qz, qw (turns the foot sensor's step vector).
    osg::Quat poseQuat{0, 0, 0, 1};
    // 0: the calibration takes the mounting from the heading; other values: from two gravity
    // samples, the value selecting the body axis the second one maps to.
    std::int32_t rotationpattern = 0;
    // Rotation from the sensor's axes into the axes of its body segment.
    osg::Quat m_sensorBodyCaliQuat{0, 0, 0, 1};
    osg::Vec3f sensorBodyCaliEuler{0, 0, 0};  // degrees, order sensorBodyEulerOrder

    // Values the calibration computes on the way.
    osg::Vec3f referenceEuler{0, 0, 0};    // degrees, caliQuat in order referenceEulerOrder
    std::int32_t referenceEulerOrder = 5;  // ZYX
    std::int32_t sensorBodyEulerOrder = 4; // ZXY
    osg::Quat headingQuat{0, 0, 0, 1};     // heading of a pattern-0 sensor in the reference pose
    // Mean accelerations (g, sensor axes) of the poses: Z-, I-, T- and S-Pose.
    osg::Vec3f zPoseGravity{0, 0, 0};
    osg::Vec3f iPoseGravity{0, 0, 0};
    osg::Vec3f tPoseGravity{0, 0, 0};
    osg::Vec3f sPoseGravity{0, 0, 0};
};

class ModelConnection : public QObject
{
    Q_OBJECT
public:
    // The connection file every live suit is loaded from, relative to the current directory
    // after a leading ".".
    static const QString DefaultFilePath;  // "/Resources/Templates/stdBipedModel.mcc"

    explicit ModelConnection(QObject* parent = nullptr);
    ~ModelConnection() override;

    // Reads the file into new entries; problems only print debug lines. Returns whether a
    // document was read (a missing file reads nothing and is not reported).
    bool load(const QString& path);
    QString getFilePath() const { return m_filePath; }

    void setActorModel(osg::ref_ptr<ActorModel> actor);
    osg::ref_ptr<ActorModel> getActorModel() const;
    void detachActor();

    void setSuitNumber(std::uint32_t suitNumber);
    std::uint32_t getSuitNumber() const { return m_suitNumber.load(); }
    void setMode(int mode) { m_mode.store(mode); }
    int getMode() const { return m_mode.load(); }
    QString getModelFileName() const { return m_modelFileName; }
    QString getInternalType() const { return m_internalType; }

    ModelConnectionItem* findItemBySensor(int position) const;
    ModelConnectionItem* findItemByKey(std::uint32_t sensorType) const;
    ModelConnectionItem* findItemByName(const QString& name) const;
    QMap<QString, ModelConnectionItem*> getItemsByName() const { return m_itemsByName; }

    // Calibration writes that are safe against the capture thread's reads.
    void setItemCalibration(ModelConnectionItem* item, const osg::Quat& caliQuat, const osg::Quat& sensorBodyCaliQuat);
    void setItemPoseQuat(ModelConnectionItem* item, const osg::Quat& poseQuat);
    void getItemCalibration(const ModelConnectionItem* item, osg::Quat& caliQuat, osg::Quat& sensorBodyCaliQuat,
                            osg::Quat& poseQuat) const;

    // The calibrated body-part orientation b = m * c^-1 * s * m^-1 (Hamilton products), computed
    // with the osg operators as m.inverse() * (s * c.inverse()) * m.
    static osg::Quat calibratedOrientation(const osg::Quat& s, const osg::Quat& caliQuat,
                                           const osg::Quat& sensorBodyCaliQuat);

    // Frame intake (capture thread).
    void onSensorFrame(const SensorFrame& frame);

public slots:
    void onPrintfNodeRate() {}

private:
    mutable std::mutex m_actorMutex;
    osg::ref_ptr<ActorModel> m_actor;
    QString m_filePath;
    std::atomic<std::uint32_t> m_suitNumber{0};
    QString m_modelFileName;
    QString m_internalType;
    QMap<QString, ModelConnectionItem*> m_itemsByName;  // owning
    QMap<std::uint32_t, ModelConnectionItem*> m_itemsBySensor;
    std::vector<ModelConnectionItem*> m_orphans;  // owning: entries displaced from both indexes
    std::atomic<int> m_mode{0};
    mutable std::mutex m_caliMutex;
};
