/*
 * Turns the frames of one suit into calibrated samples for one actor, using a table of entries
 * read from an XML file. load fills two indexes over the same entry objects, by bone name and by
 * sensor type, and must have run before a frame can find its entry. onSensorFrame then filters by
 * suit number and mode, takes the actor, looks up the entry, copies its quaternions under the
 * calibration mutex and hands the result to the actor. Actor and calibration data have separate
 * mutexes, and neither is held while the actor is called.
 */
#include "actor/ModelConnection.h"

#include "actor/ActorModel.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <mutex>

#include <cstdio>
#include <set>

const QString ModelConnection::DefaultFilePath = QStringLiteral("/Resources/Templates/stdBipedModel.mcc");

ModelConnection::ModelConnection(QObject* parent) : QObject(parent) {}

ModelConnection::~ModelConnection()
{
    // Entries replaced in the name index by a later entry of the same name are still owned
    // through the sensor index; delete every entry once.
    std::set<ModelConnectionItem*> all;
    for (auto* item : m_itemsByName)
        all.insert(item);
    for (auto* item : m_itemsBySensor)
        all.insert(item);
    // An entry displaced from both indexes by a single successor is listed twice here, so the set
    // is also what prevents a double delete.
    for (auto* item : m_orphans)
        all.insert(item);
    for (auto* item : all)
        delete item;
}

bool ModelConnection::load(const QString& path)
{
    // The path is kept even when the load fails, so getFilePath reports the last attempt, not the
    // last success.
    m_filePath = path;
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "open file fail!";
        return false;
    }
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &message, &line, &column)) {
        qDebug() << "parse file failed at line" << line << ",column" << column << "," << message;
        file.close();
        return false;
    }
    file.close();
    if (doc.isNull()) {
        qDebug() << "document is null !";
        return false;
    }
    const QDomElement root = doc.documentElement();
    // Finds the first matching tag at any depth below the root. A missing tag ends as empty text,
    // which makes the suit number 0.
    auto firstText = [&root](const char* tag) {
        return root.elementsByTagName(QString::fromLatin1(tag)).item(0).toElement().text();
    };
    m_suitNumber.store(firstText("dataPackageNumber").trimmed().toUInt());
    m_modelFileName = firstText("modelFileName");
    m_internalType = firstText("internaltype");

    const QDomNode list = root.elementsByTagName(QStringLiteral("connectionList")).item(0);
    // Without a connectionList element the node is null, the loop body never runs and load still
    // returns true with no entries added.
    for (QDomNode n = list.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();  // null element for comments: every attribute empty
        // A missing attribute reads as an empty string, which Qt's number conversions turn into 0.
        auto attr = [&e](const char* name) { return e.attribute(QString::fromLatin1(name)); };
        auto* item = new ModelConnectionItem;
        item->sensorType = attr("sensorType").toUInt();
        item->connectedBone = attr("connectedBone");
        item->parentType = attr("parentType").toUInt();
        item->poseQuat.set(attr("qx").toDouble(), attr("qy").toDouble(), attr("qz").toDouble(), attr("qw").toDouble());
        item->rotationpattern = attr("rotationpattern").toInt();
        item->navigatenode = attr("navigatenode").toInt();
        item->RotateYFirst = attr("RotateYFirst") == QLatin1String("No") ? 0 : 1;
        item->PosOneZRotate = attr("PosOneZRotate").toFloat();

        // A later entry with the same key takes that key's place; the entry it displaces stays
        // owned until the connection goes.
        auto oldByName = m_itemsByName.value(item->connectedBone, nullptr);
        auto oldBySensor = m_itemsBySensor.value(item->sensorType, nullptr);
        m_itemsByName.insert(item->connectedBone, item);
        m_itemsBySensor.insert(item->sensorType, item);
        for (auto* old : {oldByName, oldBySensor}) {
            // An entry is orphaned only once neither index refers to it. Example: A is (Hips, 1).
            // Adding B (Hips, 2) takes A's name but leaves A under sensor 1, so it is no orphan.
            // Adding C (Spine, 1) then removes A's last reference, and A goes to the orphans.
            if (old && !m_itemsByName.values().contains(old) && !m_itemsBySensor.values().contains(old))
                m_orphans.push_back(old);
        }
    }
    return true;
}

void ModelConnection::setActorModel(osg::ref_ptr<ActorModel> actor)
{
    // Declared before the inner block so that it outlives the lock guard. The mutex is not
    // recursive, so an actor destructor that called back into this connection's actor accessors
    // under the lock would deadlock.
    osg::ref_ptr<ActorModel> old;
    {
        std::lock_guard<std::mutex> lock(m_actorMutex);
        old = m_actor;
        m_actor = actor;
    }
    // old is released outside the lock (its destructor may run here).
}

osg::ref_ptr<ActorModel> ModelConnection::getActorModel() const
{
    // The returned reference is counted before the guard unlocks, so a concurrent setActorModel
    // cannot destroy the actor in between.
    std::lock_guard<std::mutex> lock(m_actorMutex);
    return m_actor;
}

void ModelConnection::setSuitNumber(std::uint32_t suitNumber)
{
    if (m_suitNumber.load() != suitNumber)
        m_suitNumber.store(suitNumber);
}

ModelConnectionItem* ModelConnection::findItemBySensor(int position) const
{
    // Position 0 maps to key 1. Entries whose sensorType was read as 0 are therefore not reachable
    // from any position of 0 or above.
    return m_itemsBySensor.value(static_cast<std::uint32_t>(position + 1), nullptr);
}

ModelConnectionItem* ModelConnection::findItemByKey(std::uint32_t sensorType) const
{
    return m_itemsBySensor.value(sensorType, nullptr);
}

ModelConnectionItem* ModelConnection::findItemByName(const QString& name) const
{
    return m_itemsByName.value(name, nullptr);
}

void ModelConnection::setItemCalibration(ModelConnectionItem* item, const osg::Quat& caliQuat,
                                         const osg::Quat& sensorBodyCaliQuat)
{
    if (!item)
        return;
    // Both quaternions change under one lock, so a frame never combines a new reference
    // orientation with an old mounting rotation.
    std::lock_guard<std::mutex> lock(m_caliMutex);
    item->caliQuat = caliQuat;
    item->m_sensorBodyCaliQuat = sensorBodyCaliQuat;
}

void ModelConnection::setItemPoseQuat(ModelConnectionItem* item, const osg::Quat& poseQuat)
{
    if (!item)
        return;
    std::lock_guard<std::mutex> lock(m_caliMutex);
    item->poseQuat = poseQuat;
}

void ModelConnection::getItemCalibration(const ModelConnectionItem* item, osg::Quat& caliQuat,
                                         osg::Quat& sensorBodyCaliQuat, osg::Quat& poseQuat) const
{
    // Unlike the setters, this does not check item, so the caller must pass a valid entry. The
    // three values are copied together as one consistent set.
    std::lock_guard<std::mutex> lock(m_caliMutex);
    caliQuat = item->caliQuat;
    sensorBodyCaliQuat = item->m_sensorBodyCaliQuat;
    poseQuat = item->poseQuat;
}

osg::Quat ModelConnection::calibratedOrientation(const osg::Quat& s, const osg::Quat& c, const osg::Quat& m)
{
    // r is the turn away from the reference orientation, and the next line re-expresses it in
    // other axes with its angle unchanged. When s equals c, r is the identity and so is the
    // result, whatever m is.
    const osg::Quat r = s / c;
    return m.inverse() * r * m;
}

void ModelConnection::onSensorFrame(const SensorFrame& frame)
{
    if (frame.getSuitNumber() != m_suitNumber.load())
        return;
    // Read once, so a mode change during the call cannot send one frame down both paths.
    const int mode = m_mode.load();
    if (mode != 1 && mode != 2 && mode != 3)
        return;
    // This local reference keeps the actor alive to the end of the call, even if detachActor runs
    // meanwhile. If it is then the last one, the actor is destroyed on this thread.
    const osg::ref_ptr<ActorModel> actor = getActorModel();
    if (!actor)
        return;
    // Calibration frames are passed on before any entry lookup, so sensors without an entry are
    // delivered too in this mode.
    if (mode == 1) {
        actor->storeRawSensorFrame(frame);
        return;
    }

    float q[4];
    frame.getQuaternionWxyz(q);
    // The frame supplies w first, while osg::Quat takes x, y, z, w.
    const osg::Quat s(q[1], q[2], q[3], q[0]);
    ModelConnectionItem* item = findItemBySensor(static_cast<int>(frame.getSensorPosition()));
    if (!item)
        return;
    osg::Quat c, m, pose;
    getItemCalibration(item, c, m, pose);
    const osg::Quat b = calibratedOrientation(s, c, m);

    auto vec = [](void (SensorFrame::*get)(float*) const, const SensorFrame& f) {
        float v[3];
        (f.*get)(v);
        return osg::Vec3f(v[0], v[1], v[2]);
    };
    std::uint16_t condition = 0;
    std::uint16_t phase = 0;
    osg::Vec3f vectorA(0, 0, 0);
    osg::Vec3f vectorB(0, 0, 0);
    float valueA = 0.0f;
    float valueB = 0.0f;
    // The foot values are read only when the calibration status is 0; otherwise the actor receives
    // the zeros set above.
    if (frame.getCaliStatus() == 0) {
        condition = frame.getFootCondition();
        phase = frame.getFootPhase();
        vectorA = vec(&SensorFrame::getFootVectorA, frame);
        vectorB = vec(&SensorFrame::getFootVectorB, frame);
        valueA = frame.getFootValueA();
        valueB = frame.getFootValueB();
    }
    std::uint32_t fingers[5];
    frame.getFingerValues(fingers);
    // Passes both the calibrated orientation b and the uncorrected s. The item pointer stays owned
    // by this connection.
    actor->pushSensorSample(item, frame.getFrameNumber(), frame.getReceiveTimeMs(), b, frame.getStatusFlag() != 0,
                            vec(&SensorFrame::getFootVector, frame), s, vec(&SensorFrame::getAccel, frame),
                            vec(&SensorFrame::getLinearAccel, frame), vec(&SensorFrame::getMag, frame),
                            vec(&SensorFrame::getGyro, frame), frame.getAuxValue(), condition, phase, vectorA,
                            vectorB, valueA, valueB, fingers);
}

void ModelConnection::detachActor() { setActorModel(nullptr); }
