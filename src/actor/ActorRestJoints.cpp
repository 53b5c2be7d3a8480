// The actor's rest skeleton: the 66 rest joints (guarded by their own mutex) that the solvers,
// the pose callback and the name label follow, built from bone lengths; and the two-way map
// between segment names and rig names.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "solver/BodyPoseSolver.h"

#include <QThread>

#include <cmath>
#include <mutex>

int ActorModel::getJointPositions(JointPositionTable& out) const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_jointMutex);
    out = m_joints;
    return static_cast<int>(out.size());
}

bool ActorModel::setJointPositions(const JointPositionTable& joints, float legLength)
{
    if (!isValidJointTable(joints) || !std::isfinite(legLength) || legLength <= 0.0f)
        return false;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_jointMutex);
        m_joints = joints;
    }
    for (BodyPoseSolver* solver : {m_solver.get(), m_replaySolver.get()})
        setRestMeasures(*solver, joints);
    m_solver->requestBoneLengthUpdate();
    m_solver->setLegLength(legLength);
    m_callback->invalidateSegments();
    m_callback->rebuildBones();
    // The label belongs to the scene (GUI thread); a change found by the pose step moves it at
    // the next scene update instead.
    const osg::Vec3f label = joints[7] + osg::Vec3f(0, 0, 0.2f);
    if (QThread::currentThread() == m_callback->thread())
        setNamePosition(label);
    else
        m_callback->requestNamePosition(label);
    return true;
}

bool ActorModel::applyBoneLengths(const BoneLengthList& lengths)
{
    if (!checkBoneLengths(lengths))
        return false;
    JointPositionTable table;
    buildJointPositions(lengths, table);
    return setJointPositions(table, hipHeight(lengths));
}

void ActorModel::initBoneNameMap()
{
    for (const auto& row : ActorSegmentTable)
        m_boneNameMap[row.name] = row.rigName;
    for (const auto& row : ActorSegmentTable)
        m_boneNameMap[row.rigName] = row.name;
}

const std::string& ActorModel::mapBoneName(const std::string& name) const
{
    static const std::string none;
    const auto it = m_boneNameMap.find(name);
    return it == m_boneNameMap.end() ? none : it->second;
}
