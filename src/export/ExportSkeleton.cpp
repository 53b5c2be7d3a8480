/*
 * Turns the samples of an export step into joint centres with the help of fixed bone tables. The
 * tables are built once, on first use, and hold the parent, rest joint and name lookup that the
 * free functions and ExportBoneChain read. ExportPoseCollector gathers samples into a pose and
 * hands it over when the next step begins, so a caller must also call finish after the last sample
 * to get the final pose. ExportBoneChain then walks a pose from the pelvis outwards.
 */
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
        // A bone hangs under the one before it unless a line below says otherwise; the same rule
        // gives the pelvis its -1.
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
        // Rest joints advance by four per finger, bones by three. Right middle finger: f = 2 gives
        // bones 17 to 19 on rest joints 54 to 56, with bone 17 under the hand (10) instead of
        // under bone 16.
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

ExportJointCentres exportJointCentres(const JointPositionTable& rest, const ExportPose& pose)
{
    ExportJointCentres centre;
    ExportBoneChain(rest).centres(pose, centre);
    return centre;
}

ExportBoneChain::ExportBoneChain(const JointPositionTable& rest)
    : m_valid(rest.size() == size_t(kRestJointCount))
{
    for (int k = 0; k < kExportBoneCount; ++k) {
        const int p = exportBoneParent(k);
        m_parent[size_t(k)] = p;
        // With a table of the wrong size the offsets stay zero and rest is not read, as the index
        // could lie past its end.
        if (p >= 0 && m_valid)
            m_offset[size_t(k)] = rest[size_t(exportBoneRestJoint(k))] - rest[size_t(exportBoneRestJoint(p))];
    }
}

void ExportBoneChain::centres(const ExportPose& pose, ExportJointCentres& centre) const
{
    std::array<osg::Quat, kExportBoneCount> global;
    // One pass is enough: each parent has a lower index than its child, so its centre and global
    // turn are ready.
    for (size_t k = 0; k < size_t(kExportBoneCount); ++k) {
        const int p = m_parent[k];
        const osg::Quat& local = pose.local[k];
        if (p < 0) {
            centre[k] = pose.root;
            global[k] = local;
            continue;
        }
        // osg's product a * b turns by a first, then by b: the parent's turn comes last.
        global[k] = local * global[size_t(p)];
        centre[k] = m_valid ? centre[size_t(p)] + global[size_t(p)] * m_offset[k] : pose.root;
    }
}

const ExportPose* ExportPoseCollector::add(const std::string& name, double time, const osg::Quat& rotation,
                                           const osg::Vec3f& position)
{
    if (name.size() == 4 && name == "Hips") {
        // Copies the finished step out before m_current is overwritten. The pointer refers to
        // m_done, whose contents change when the next step is finished.
        const ExportPose* done = finish();
        m_current.time = time;
        m_current.root = position;
        m_current.local.fill(osg::Quat());
        m_pending = true;
        m_nextBone = 0;
        return done;
    }
    // The samples of a step come in the export order: the expected name saves the hash lookup.
    const auto& order = exportJointOrder();
    const int expected = m_nextBone;
    // Entry 0 of the order is Hips, so bone k is entry k + 1. After bone 52 the expected index is
    // 53, and the range test prevents a read past the end.
    const int k = expected < kExportBoneCount && order[size_t(expected) + 1] == name ? expected
                                                                                      : exportBoneOfSample(name);
    // An unknown name gives k = -1 and sets the expectation back to bone 0; the next known bone is
    // then found by lookup and the fast path resumes.
    m_nextBone = k + 1;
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
