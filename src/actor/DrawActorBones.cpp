/*
 * Keeps one actor's avatar in step with the solved pose. Each frame positionBones receives the
 * body segments and both hands' phalanges and goes through them in index order: a bone that
 * already has a node only gets a new matrix, and a visible bone without one is built on the spot
 * and remembered in its map. Visibility flags, colours and the copied rest joints are the state
 * the builders share. Colours and joints are baked in when a node is built, so a change to them
 * shows only after rebuild() raises the flag that the next accepted frame consumes.
 */
#include "actor/DrawActorBones.h"

#include "actor/ActorModel.h"
#include "core/GlobalContext.h"
#include "core/SceneRevision.h"
#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "scene/avatar/AvatarNodes.h"
#include "solver/OsgRecords.h"

namespace {

// The visibility array is one run of 53 flags, so phalanx a of a hand sits at that hand's first
// flag plus a: right phalanx 4 is flag 38 + 4 = 42, and the last one is 38 + 14 = 52.
constexpr int kFirstLeftFlag = 23;
constexpr int kFirstRightFlag = 38;
constexpr std::size_t kPhalanxCount = static_cast<std::size_t>(avatar::kPhalanxCount);

}  // namespace

// The arrays are filled in the body because m_boneColors is declared before m_defaultBoneColor; an
// initializer list would read the default colour before it is set. The fill also has to come
// before setHandsOnly(true), which clears body flags and leaves the phalanx flags as it finds
// them.
DrawActorBones::DrawActorBones(QObject* parent) : QObject(parent)
{
    m_boneVisible.fill(true);
    m_boneColors.fill(osg::Vec4f(m_defaultBoneColor, 0.0f));
    if (GlobalContext* ctx = GlobalContext::existingInstance(); ctx && ctx->getCaptureMode() == 1)
        setHandsOnly(true);
}

DrawActorBones::~DrawActorBones() = default;

// A null actor leaves the previous joint copy in place, and positionBones then returns at once. No
// node is built here; the copy is taken again whenever a pending rebuild is consumed.
void DrawActorBones::setActorModel(ActorModel* actor)
{
    m_actorModel = actor;
    if (actor)
        actor->getJointPositions(m_jointPositions);
}

void DrawActorBones::setJointColor(float r, float g, float b) { m_jointColor.set(r, g, b, 0.0f); }

void DrawActorBones::setAllBoneColors(float r, float g, float b)
{
    // Each bone keeps its own alpha; only the three colour channels are replaced.
    for (osg::Vec4f& c : m_boneColors)
        c.set(r, g, b, c.a());
}

// The range check comes first, so a bad k leaves an earlier highlight standing. Resetting all
// bones before colouring k means at most one bone is highlighted through this method at a time.
void DrawActorBones::highlightBone(int k, float r, float g, float b)
{
    if (k < 0 || k >= avatar::kBoneCount)
        return;
    for (osg::Vec4f& c : m_boneColors)
        c.set(m_defaultBoneColor.x(), m_defaultBoneColor.y(), m_defaultBoneColor.z(), c.a());
    osg::Vec4f& chosen = m_boneColors[static_cast<std::size_t>(k)];
    chosen.set(r, g, b, chosen.a());
}

// The flags are only consulted while bones are placed. Clearing one does not take an existing node
// out of the group; that node just stops being moved until dropNodes releases it.
void DrawActorBones::setHandsOnly(bool handsOnly)
{
    if (!handsOnly) {
        m_boneVisible.fill(true);
        return;
    }
    for (int s = 0; s < avatar::kSegmentCount; ++s)
        m_boneVisible[static_cast<std::size_t>(s)] = false;
    m_boneVisible[10] = true;
    m_boneVisible[14] = true;
}

void DrawActorBones::rebuild()
{
    // The flag goes up before the revision is touched, so whoever reacts to the new revision
    // already finds the request waiting.
    m_rebuildPending.store(true);
    SceneRevision::touch();
}

// The group is detached from the actor's bones while m_positionBonesGroup still refers to it. The
// three maps must be emptied along with it: a leftover entry would make the placing loops move a
// detached transform instead of building a new node.
void DrawActorBones::dropNodes()
{
    if (m_positionBonesGroup && m_actorModel) {
        if (osg::ref_ptr<osg::Group> bones = m_actorModel->getBonesNode())
            bones->removeChild(m_positionBonesGroup.get());
    }
    m_positionBonesGroup = nullptr;
    m_segmentNodes.clear();
    m_leftFingerNodes.clear();
    m_rightFingerNodes.clear();
}

void DrawActorBones::positionBones(const std::vector<boneOutput>& segments, const std::vector<osg::Quat>& leftRotations,
                                   const std::vector<osg::Quat>& rightRotations,
                                   const std::vector<osg::Vec3f>& leftPositions,
                                   const std::vector<osg::Vec3f>& rightPositions)
{
    // This check stands before the flag is taken, so a frame with a wrong record count, or without
    // an actor, leaves a requested rebuild pending for the next good frame.
    if (segments.size() != static_cast<std::size_t>(avatar::kSegmentCount) || !m_actorModel)
        return;
    // exchange reads and clears the flag in one step. A rebuild() that arrives while this frame is
    // building raises it again and is served by the next frame, not lost.
    if (m_rebuildPending.exchange(false)) {
        dropNodes();
        // The one copy the builders read, taken whole under the actor's joint mutex.
        m_actorModel->getJointPositions(m_jointPositions);
    }
    // True on the first accepted frame and after each dropNodes. The group has to exist before the
    // loops below and placeHand, which add children to it without checking.
    if (!m_positionBonesGroup) {
        m_positionBonesGroup = new osg::Group;
        m_positionBonesGroup->setName("PositionBones");
        if (osg::ref_ptr<osg::Group> bones = m_actorModel->getBonesNode())
            bones->addChild(m_positionBonesGroup.get());
    }

    // The name label floats 0.2 above the posed top of the head.
    if (m_jointPositions.size() == static_cast<std::size_t>(avatar::kRestJointCount)) {
        const boneOutput& head = segments[6];
        // The rest offset from joint 6 to joint 7 is turned by the head's rotation and added to
        // its position. With no rotation, a head at z 1.5 and an offset of 0.2 put the top at 1.7
        // and the label at 1.9.
        const osg::Vec3f top = toOsg(head.position) + toOsg(head.globalRotation) * (m_jointPositions[7] - m_jointPositions[6]);
        m_actorModel->setNamePosition(top + osg::Vec3f(0.0f, 0.0f, 0.2f));
    }

    for (int s = 0; s < avatar::kSegmentCount; ++s) {
        if (!m_boneVisible[static_cast<std::size_t>(s)])
            continue;
        const boneOutput& record = segments[static_cast<std::size_t>(s)];
        const osg::Vec3f p = toOsg(record.position);
        const osg::Quat q = toOsg(record.globalRotation);
        auto it = m_segmentNodes.find(s);
        if (it != m_segmentNodes.end()) {
            it->second->setMatrix(avatar::bonePlacement(q, p));
        } else {
            // Meshes are built only on this path, so the first frame after a rebuild carries the
            // whole cost. The map finds the node again by segment number and the group draws it.
            osg::ref_ptr<osg::MatrixTransform> node = createSegmentNode(p, s, q);
            m_segmentNodes[s] = node;
            m_positionBonesGroup->addChild(node.get());
        }
    }
    placeHand(true, leftRotations, leftPositions);
    placeHand(false, rightRotations, rightPositions);
}

void DrawActorBones::placeHand(bool left, const std::vector<osg::Quat>& rotations,
                               const std::vector<osg::Vec3f>& positions)
{
    // A hand whose lists are short (no finger pose yet) stays where it is this frame.
    if (rotations.size() < kPhalanxCount || positions.size() < kPhalanxCount)
        return;
    // The node maps are keyed by the phalanx number 0-14 within a hand, while the flags use the
    // running index, hence the separate firstFlag offset.
    NodeMap& nodes = left ? m_leftFingerNodes : m_rightFingerNodes;
    const int firstFlag = left ? kFirstLeftFlag : kFirstRightFlag;
    for (int a = 0; a < avatar::kPhalanxCount; ++a) {
        if (!m_boneVisible[static_cast<std::size_t>(firstFlag + a)])
            continue;
        const osg::Quat& q = rotations[static_cast<std::size_t>(a)];
        const osg::Vec3f& p = positions[static_cast<std::size_t>(a)];
        auto it = nodes.find(a);
        if (it != nodes.end()) {
            it->second->setMatrix(avatar::bonePlacement(q, p));
        } else {
            osg::ref_ptr<osg::MatrixTransform> node = left ? createLeftFingerNode(p, a, q) : createRightFingerNode(p, a, q);
            nodes[a] = node;
            m_positionBonesGroup->addChild(node.get());
        }
    }
}

osg::ref_ptr<osg::ShapeDrawable> DrawActorBones::createSegmentJointSphere(int s) const
{
    return avatar::jointSphere(avatar::segmentSphereRadius(s), m_jointColor);
}

osg::ref_ptr<osg::ShapeDrawable> DrawActorBones::createFingerJointSphere(int a) const
{
    return avatar::jointSphere(avatar::phalanxSphereRadius(a), m_jointColor, avatar::kPhalanxSphereDetail);
}

osg::ref_ptr<osg::ShapeDrawable> DrawActorBones::createFarFingerJointSphere(int a) const
{
    return avatar::jointSphere(avatar::phalanxSphereRadius(a), m_jointColor, avatar::kFarPhalanxSphereDetail);
}

osg::ref_ptr<osg::MatrixTransform> DrawActorBones::createSegmentNode(const osg::Vec3f& position, int s,
                                                                     const osg::Quat& rotation)
{
    // Segment 0 gets a fixed name instead of its table entry; a number outside the table gives an
    // empty name rather than a read past its end.
    const std::string name = s == 0 ? std::string("Hips")
                                    : (s > 0 && s < SegmentCount ? RigSegmentNames23[static_cast<std::size_t>(s)] : std::string());
    return avatar::boneNode(name, createSegmentJointSphere(s).get(), createSegmentMesh(s).get(), true, rotation, position);
}

osg::ref_ptr<osg::MatrixTransform> DrawActorBones::createLeftFingerNode(const osg::Vec3f& position, int a,
                                                                        const osg::Quat& rotation)
{
    const std::string name = a >= 0 && a < FingerBoneCount ? LeftFingerNames15[static_cast<std::size_t>(a)].toStdString() : std::string();
    return avatar::phalanxNode(name, createFingerJointSphere(a).get(), createLeftFingerMesh(a).get(),
                               createFarFingerJointSphere(a).get(), createFarLeftFingerMesh(a).get(), rotation, position);
}

osg::ref_ptr<osg::MatrixTransform> DrawActorBones::createRightFingerNode(const osg::Vec3f& position, int a,
                                                                         const osg::Quat& rotation)
{
    const std::string name = a >= 0 && a < FingerBoneCount ? RightFingerNames15[static_cast<std::size_t>(a)].toStdString() : std::string();
    return avatar::phalanxNode(name, createFingerJointSphere(a).get(), createRightFingerMesh(a).get(),
                               createFarFingerJointSphere(a).get(), createFarRightFingerMesh(a).get(), rotation, position);
}
