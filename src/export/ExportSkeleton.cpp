#include "export/ExportSkeleton.h"

#include "export/ExportJoints.h"

#include <unordered_map>

namespace {

struct BoneTables
{
    std::array<int, kExportBoneCount> parent{};
    std::array<int, kExportBoneCount> restJoint{};
    std::unordered_map<std::string, int> byName;
};

// Rest joints of one side's arm (shoulder .. hand), leg (upper leg .. toe) and first finger joint.
constexpr int kRightArmJoint = 12, kLeftArmJoint = 8;
constexpr int kRightLegJoint = 21, kLeftLegJoint = 16;
constexpr int kRightFingerJoint = 46, kLeftFingerJoint = 26;

const BoneTables& tables()
{
    static const BoneTables t = [] {
        BoneTables b;
        for (int k = 0; k < kExportBoneCount; ++k)
            b.parent[size_t(k)] = k - 1;
        b.parent[7] = 5;    // RightShoulder under Neck
        b.parent[26] = 5;   // LeftShoulder under Neck
        b.parent[45] = 0;   // RightUpLeg under the pelvis
        b.parent[49] = 0;   // LeftUpLeg under the pelvis
        for (int k = 0; k <= 6; ++k)
            b.restJoint[size_t(k)] = k;
        for (int i = 0; i < 4; ++i) {
            b.restJoint[size_t(7 + i)] = kRightArmJoint + i;
            b.restJoint[size_t(26 + i)] = kLeftArmJoint + i;
            b.restJoint[size_t(45 + i)] = kRightLegJoint + i;
            b.restJoint[size_t(49 + i)] = kLeftLegJoint + i;
        }
        for (int f = 0; f < 5; ++f) {
            b.parent[size_t(11 + 3 * f)] = 10;
            b.parent[size_t(30 + 3 * f)] = 29;
            for (int p = 0; p < 3; ++p) {
                b.restJoint[size_t(11 + 3 * f + p)] = kRightFingerJoint + 4 * f + p;
                b.restJoint[size_t(30 + 3 * f + p)] = kLeftFingerJoint + 4 * f + p;
            }
        }
        const auto& order = exportJointOrder();
        for (size_t i = 1; i < order.size(); ++i)
            b.byName[order[i]] = int(i) - 1;
        return b;
    }();
    return t;
}

}  // namespace

int exportBoneParent(int k)
{
    return k >= 0 && k < kExportBoneCount ? tables().parent[size_t(k)] : -1;
}

int exportBoneRestJoint(int k)
{
    return k >= 0 && k < kExportBoneCount ? tables().restJoint[size_t(k)] : -1;
}

int exportBoneOfSample(const std::string& name)
{
    const auto& byName = tables().byName;
    const auto it = byName.find(name);
    return it == byName.end() ? -1 : it->second;
}

std::array<osg::Vec3f, kExportBoneCount> exportJointCentres(const JointPositionTable& rest, const ExportPose& pose)
{
    std::array<osg::Vec3f, kExportBoneCount> centre;
    std::array<osg::Quat, kExportBoneCount> global;
    const bool valid = rest.size() == size_t(kRestJointCount);
    for (int k = 0; k < kExportBoneCount; ++k) {
        const int p = exportBoneParent(k);
        const osg::Quat& local = pose.local[size_t(k)];
        if (p < 0 || !valid) {
            centre[size_t(k)] = pose.root;
            global[size_t(k)] = p < 0 ? local : local * global[size_t(p)];
            continue;
        }
        // osg's product a * b turns by a first, then by b: the parent's turn comes last.
        global[size_t(k)] = local * global[size_t(p)];
        const osg::Vec3f offset = rest[size_t(exportBoneRestJoint(k))] - rest[size_t(exportBoneRestJoint(p))];
        centre[size_t(k)] = centre[size_t(p)] + global[size_t(p)] * offset;
    }
    return centre;
}

const ExportPose* ExportPoseCollector::add(const std::string& name, double time, const osg::Quat& rotation,
                                           const osg::Vec3f& position)
{
    if (name == "Hips") {
        const ExportPose* done = finish();
        m_current.time = time;
        m_current.root = position;
        m_current.local.fill(osg::Quat());
        m_pending = true;
        return done;
    }
    const int k = exportBoneOfSample(name);
    if (k >= 0 && m_pending)
        m_current.local[size_t(k)] = rotation;
    return nullptr;
}

const ExportPose* ExportPoseCollector::finish()
{
    if (!m_pending)
        return nullptr;
    m_pending = false;
    m_done = m_current;
    return &m_done;
}
