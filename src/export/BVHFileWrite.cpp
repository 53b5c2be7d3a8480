/*
 * Turns rest joints and bone samples into the text of one BVH file. writeHeader looks each bone
 * name up in a fixed table and collects records in joints; the call that completes the set makes
 * writeHierarchy write them. recordData then turns samples into text in m_buffer, which goes to
 * the file in large pieces and finally in close. Neither part sorts anything, so the caller must
 * give bone names depth first and samples in that same order, with Hips ahead of Spine. The output
 * is a temporary file that close commits and abort discards.
 */
#include "export/BVHFileWrite.h"

#include "core/tables/JointTables.h"
#include "export/ExportJoints.h"
#include "export/ExportLog.h"
#include "export/FixedFormat.h"

#include <QCoreApplication>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Rest joint indexes (order of the 66 rest joints).
enum RestIndex {
    P_Hips = 0, P_Spine1, P_Spine2, P_Spine3, P_Spine4, P_Neck, P_Head, P_HeadNub,
    P_LeftShoulder, P_LeftArm, P_LeftForeArm, P_LeftHand,
    P_RightShoulder, P_RightArm, P_RightForeArm, P_RightHand,
    P_LeftUpLeg, P_LeftLeg, P_LeftFoot, P_LeftToeBase, P_LeftToeBaseNub,
    P_RightUpLeg, P_RightLeg, P_RightFoot, P_RightToeBase, P_RightToeBaseNub,
    // Each hand takes 20 entries, five fingers of three joints and a tip: 26 to 45 on the left, 46
    // to 65 on the right.
    P_LeftFingers = 26, P_RightFingers = 46
};

// How one bone name becomes its record(s): offset = P[at] - P[from] (from < 0: P[at] itself).
struct RecordSpec
{
    int level = 0;
    int at = 0;
    int from = -1;
    bool isRoot = false;
    bool hasEndSite = false;
    // Counts the End Site's own brace too, so 2 closes the End Site and the joint that holds it.
    int endCloseCount = 0;
    int endAt = 0;
    std::string endName;
};

RecordSpec joint(int level, int at, int from, bool isRoot = false)
{
    RecordSpec r;
    r.level = level;
    r.at = at;
    r.from = from;
    r.isRoot = isRoot;
    return r;
}

RecordSpec jointWithEnd(int level, int at, int from, int closeCount, int endAt, std::string endName)
{
    RecordSpec r = joint(level, at, from);
    r.hasEndSite = true;
    r.endCloseCount = closeCount;
    r.endAt = endAt;
    r.endName = std::move(endName);
    return r;
}

// Built on the first call and shared by all writers; it is only read after that. Its 53 bones and
// 13 End Sites make up the 66 records writeHeader waits for.
const std::unordered_map<std::string, RecordSpec>& recordSpecs()
{
    static const std::unordered_map<std::string, RecordSpec> specs = [] {
        std::unordered_map<std::string, RecordSpec> m;
        // The root record is filed under Spine but placed at the hips joint. There is no Hips
        // entry, so writeHeader ignores that name.
        m["Spine"] = joint(0, P_Hips, -1, true);
        m["Spine1"] = joint(1, P_Spine1, P_Hips);
        m["Spine2"] = joint(2, P_Spine2, P_Spine1);
        m["Spine3"] = joint(3, P_Spine3, P_Spine2);
        m["Spine4"] = joint(4, P_Spine4, P_Spine3);
        m["Neck"] = joint(5, P_Neck, P_Spine4);
        m["Head"] = jointWithEnd(6, P_Head, P_Neck, 2, P_HeadNub, "HeadNub");
        m["RightShoulder"] = joint(6, P_RightShoulder, P_Neck);
        m["RightArm"] = joint(7, P_RightArm, P_RightShoulder);
        m["RightForeArm"] = joint(8, P_RightForeArm, P_RightArm);
        m["RightHand"] = joint(9, P_RightHand, P_RightForeArm);
        m["LeftShoulder"] = joint(6, P_LeftShoulder, P_Neck);
        m["LeftArm"] = joint(7, P_LeftArm, P_LeftShoulder);
        m["LeftForeArm"] = joint(8, P_LeftForeArm, P_LeftArm);
        m["LeftHand"] = joint(9, P_LeftHand, P_LeftForeArm);
        m["RightUpLeg"] = joint(1, P_RightUpLeg, P_Hips);
        m["RightLeg"] = joint(2, P_RightLeg, P_RightUpLeg);
        m["RightFoot"] = joint(3, P_RightFoot, P_RightLeg);
        m["RightToeBase"] = jointWithEnd(4, P_RightToeBase, P_RightFoot, 5, P_RightToeBaseNub,
                             "RightToeBaseNub");
        m["LeftUpLeg"] = joint(1, P_LeftUpLeg, P_Hips);
        m["LeftLeg"] = joint(2, P_LeftLeg, P_LeftUpLeg);
        m["LeftFoot"] = joint(3, P_LeftFoot, P_LeftLeg);
        // Closes six levels, 5 down to 0, and with them the root, so the left toe has to be the
        // last bone.
        m["LeftToeBase"] = jointWithEnd(4, P_LeftToeBase, P_LeftFoot, 6, P_LeftToeBaseNub,
                            "LeftToeBaseNub");
        static const char* const fingers[5] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 0;
            const auto& names = right ? RightFingerNames15 : LeftFingerNames15;
            const int base = right ? P_RightFingers : P_LeftFingers;
            const int hand = right ? P_RightHand : P_LeftHand;
            for (int f = 0; f < 5; ++f) {
                // For the right middle finger, f is 2 and j is 46 + 8 = 54; the joints are 54, 55
                // and 56 and the tip is 57.
                const int j = base + 4 * f;
                m[names[3 * f].toStdString()] = joint(10, j, hand);
                m[names[3 * f + 1].toStdString()] = joint(11, j + 1, j);
                // The tip sits at level 13. Four braces close levels 13 to 10, ready for the next
                // finger. After the right little finger eight close 13 to 6, ready for the left
                // shoulder at level 6; after the left one thirteen close 13 to 1, ready for the
                // right thigh at level 1.
                const int close = f < 4 ? 4 : (right ? 8 : 13);
                m[names[3 * f + 2].toStdString()] = jointWithEnd(
                    12, j + 2, j + 1, close, j + 3,
                    std::string(right ? "RightHand" : "LeftHand") + fingers[f] + "Nub");
            }
        }
        return m;
    }();
    return specs;
}

const char* rotationText(int order)
{
    static const char* const texts[6] = {
        "Xrotation Yrotation Zrotation", "Xrotation Zrotation Yrotation",
        "Yrotation Xrotation Zrotation", "Yrotation Zrotation Xrotation",
        "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation"};
    return order >= 0 && order < 6 ? texts[order] : nullptr;
}

// Positions of the three angles (0 X, 1 Y, 2 Z) in the written order.
const int kAngleOrder[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

void appendTabs(std::string& s, int count)
{
    s.append(static_cast<size_t>(count > 0 ? count : 0), '\t');
}

void appendVec(std::string& s, const osg::Vec3f& v)
{
    for (int i = 0; i < 3; ++i) {
        s += ' ';
        appendFixed6(s, v[i]);
    }
}

constexpr size_t kFlushSize = 1 << 20;

} // namespace

BVHFileWrite::BVHFileWrite()
{
    setRotationOrder(rotationOrder);
}

BVHFileWrite::~BVHFileWrite()
{
    abort();
}

void BVHFileWrite::setRotationOrder(int order)
{
    // Keeps rotationOrder within 0 to 5, which recordData relies on when it indexes kAngleOrder.
    if (const char* text = rotationText(order)) {
        rotationOrder = order;
        rotationChannels = text;
    }
}

bool BVHFileWrite::open(const std::string& fileName)
{
    // A file still open from an earlier run is dropped here, not completed; close must come first
    // to keep it.
    abort();
    m_fileName = fileName;
    m_error.clear();
    joints.clear();
    headerText.clear();
    m_buffer.clear();
    m_headerWritten = false;
    m_motionLines = 0;
    // Written beside the target and renamed over it when complete, so a cancelled or failed
    // export never destroys an earlier file.
    if (!m_file.create(fileName)) {
        m_error = m_file.errorText();
        return false;
    }
    return true;
}

void BVHFileWrite::writeHeader(const JointPositionTable& restJoints, const std::string& boneName,
                               bool first, const double& frameInterval, int frameCount)
{
    (void)first;
    if (!m_file.isOpen())
        return;
    if (restJoints.size() < static_cast<size_t>(kRestJointCount))
        return;
    const auto& specs = recordSpecs();
    const auto it = specs.find(boneName);
    if (it == specs.end())
        return;
    const RecordSpec& spec = it->second;
    auto P = [&](int index) { return toFile(restJoints[static_cast<size_t>(index)]); };
    const int bone = exportJointBone(boneName);
    const bool renamed = m_options.naming != SkeletonNaming::Own;
    BvhJointNode node;
    node.name = boneName;
    if (renamed)
        node.displayName = skeletonBoneName(m_options.naming, bone);
    node.level = spec.level;
    node.isRoot = spec.isRoot;
    node.channelCount = spec.isRoot ? 6 : 3;
    node.rotationChannels = rotationChannels;
    // The root's offset is its rest position itself; other bones get the vector from their parent
    // joint, already in the file's axes and unit.
    node.offset = spec.from < 0 ? P(spec.at) : P(spec.at) - P(spec.from);
    // Comes after the naming option has set displayName, so a subclass has the last word, and
    // before push_back copies the node.
    nameRecord(node);
    joints.push_back(node);
    if (spec.hasEndSite) {
        BvhJointNode end;
        end.name = renamed ? skeletonEndSiteName(m_options.naming, bone) : spec.endName;
        end.level = spec.level + 1;
        end.isEndSite = true;
        end.closeCount = spec.endCloseCount;
        end.offset = P(spec.endAt) - P(spec.at);
        end.rotationChannels = rotationChannels;
        joints.push_back(end);
    }
    if (joints.size() == static_cast<size_t>(kRestJointCount))
        writeHierarchy(frameInterval, frameCount);
}

void BVHFileWrite::writeHierarchy(const double& frameInterval, int frameCount)
{
    headerText.clear();
    headerText += "HIERARCHY\r\n";
    for (const BvhJointNode& node : joints) {
        if (node.isRoot) {
            headerText += "ROOT ";
            headerText += skeletonBoneName(m_options.naming, 0);
            headerText += "\r\n";
        } else if (node.isEndSite) {
            appendTabs(headerText, node.level);
            headerText += "End Site\r\n";
        } else {
            appendTabs(headerText, node.level);
            headerText += "JOINT ";
            headerText += jointText(node);
            headerText += "\r\n";
        }
        appendTabs(headerText, node.level);
        headerText += "{\r\n";
        appendTabs(headerText, node.level + 1);
        headerText += "OFFSET";
        appendVec(headerText, node.offset);
        headerText += "\r\n";
        if (node.isEndSite) {
            // For the head's End Site, level 7 with closeCount 2, this writes braces at 7 and 6.
            for (int j = node.level; j >= node.level - node.closeCount + 1; --j) {
                appendTabs(headerText, j);
                headerText += "}\r\n";
            }
        } else {
            appendTabs(headerText, node.level + 1);
            headerText += "CHANNELS " + std::to_string(node.channelCount);
            if (node.channelCount == 6)
                headerText += " Xposition Yposition Zposition";
            headerText += ' ';
            headerText += node.rotationChannels;
            headerText += "\r\n";
        }
    }
    // The text has no line break at its end, because recordData puts one before each motion line.
    char tail[96];
    std::snprintf(tail, sizeof tail, "MOTION\r\nFrames: %d\r\nFrame Time: %.06f", frameCount, frameInterval);
    headerText += tail;
    m_file.write(headerText.data(), headerText.size());
    m_headerWritten = true;
    joints.clear();
}

osg::Vec3f BVHFileWrite::toFile(const osg::Vec3f& v) const
{
    // Metres, z up -> centimetres (or metres), y up (or z up), in single precision.
    const float scale = m_options.centimetres ? 100.f : 1.f;
    if (!m_options.yUp)
        return v * scale;
    // With centimetres set, a point at (1, 2, 3) metres becomes (100, 300, -200).
    return osg::Vec3f(v.x() * scale, v.z() * scale, -v.y() * scale);
}

void BVHFileWrite::recordData(BoneSample& sample)
{
    const osg::Quat& q = sample.rotation;
    // The axis part of the quaternion is moved like a position, without the scale; w stays.
    if (m_options.yUp)
        sample.rotation = osg::Quat(q.x(), q.z(), -q.y(), q.w());
    adjustRotation(sample);
    const osg::Vec3f euler = m_converter.quatToEuler(sample.rotation, static_cast<unsigned>(rotationOrder));
    // Order 4 gives {2, 0, 1}, so the Z angle is written first, then X, then Y, as the channel
    // text says.
    const int* order = kAngleOrder[rotationOrder];
    const float angles[3] = {euler[order[0]], euler[order[1]], euler[order[2]]};
    if (std::isnan(angles[0]) || std::isnan(angles[1]) || std::isnan(angles[2]))
        qCDebug(lcExport) << "BVH: the angles of" << sample.name.c_str() << "are not numbers";
    if (sample.name == "Hips") {
        // p is taken before the position is scaled, because toFile scales too; the sample's
        // position keeps its own axes.
        const osg::Vec3f p = toFile(sample.position);
        sample.position *= m_options.centimetres ? 100.f : 1.f;
        for (int i = 0; i < 3; ++i)
            rootPosition[i] = p[i];
        return;
    }
    if (!m_file.isOpen())
        return;
    // Spine is the root's sample, so its line opens with the three position channels remembered
    // from Hips.
    if (sample.name == "Spine") {
        m_buffer += "\r\n";
        for (float v : rootPosition) {
            appendFixed6(m_buffer, v);
            m_buffer += ' ';
        }
        ++m_motionLines;
    }
    for (float v : angles) {
        appendFixed6(m_buffer, v);
        m_buffer += ' ';
    }
    // The test runs per bone, so a write may end in the middle of a motion line; the next one
    // continues it.
    if (m_buffer.size() >= kFlushSize)
        flushBuffer();
}

void BVHFileWrite::flushBuffer()
{
    m_file.write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

bool BVHFileWrite::close()
{
    if (!m_file.isOpen())
        return true;
    flushBuffer();
    headerText.clear();
    joints.clear();
    const bool ok = m_file.commit();
    m_error = m_file.errorText();
    return ok;
}

// Also run by open and the destructor, where there may be no file open. The header flag, line
// count and error text stay readable until the next open.
void BVHFileWrite::abort()
{
    m_file.discard();
    m_buffer.clear();
    headerText.clear();
    joints.clear();
}
