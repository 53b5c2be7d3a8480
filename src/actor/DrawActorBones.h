#pragma once
// One actor's avatar: a group "PositionBones" under the actor's bone group with 53 transforms
// (23 body segments, then 15 left and 15 right phalanges), each holding a joint sphere and the
// bone's mesh (a phalanx holds two, the full ones drawn up close and coarse ones drawn while it is
// small on screen: avatar::phalanxNode). Meshes are built from a copy of the actor's rest joints
// and the colours below the first time a bone is placed and after every rebuild; every frame only
// moves the transforms.
//
// Threads: everything runs on the GUI thread (positionBones inside the scene's update traversal)
// except rebuild(), which any thread may call: it only raises a flag. The next positionBones
// takes the flag, copies the actor's rest joints (under the actor's joint mutex) and only then
// builds, so the builders read one whole table that nothing else writes.

#include "scene/avatar/AvatarTypes.h"
#include "scene/avatar/SegmentMeshes.h"
#include "solver/SegmentRecords.h"

#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Quat>
#include <osg/ShapeDrawable>
#include <osg/Vec3f>
#include <osg/Vec4f>
#include <osg/ref_ptr>

#include <QObject>

#include <array>
#include <atomic>
#include <map>
#include <vector>

class ActorModel;

class DrawActorBones : public QObject
{
    Q_OBJECT
public:
    static constexpr int VisibleFlagCount = 53;  // 0-22 segments, 23-37 left, 38-52 right phalanges
    using NodeMap = std::map<int, osg::ref_ptr<osg::MatrixTransform>>;

    // All bones visible; hands only when the application runs in glove-only capture mode.
    explicit DrawActorBones(QObject* parent = nullptr);
    ~DrawActorBones() override;

    // Stores the actor (not owned; null detaches) and copies its rest joints.
    void setActorModel(ActorModel* actor);
    // Colours on the 0-255 scale; they reach the meshes at the next rebuild.
    void setJointColor(float r, float g, float b);  // alpha becomes 0
    void setAllBoneColors(float r, float g, float b);
    // Every bone back to the default grey and bone k (0-52) in the colour; other k change nothing.
    void highlightBone(int k, float r, float g, float b);
    // true: only the hands (segments 10 and 14) of the body; the phalanges keep their flags.
    // false: everything. Acts on bones not built yet.
    void setHandsOnly(bool handsOnly);
    // Any thread: the next positionBones drops every node and builds the avatar again from the
    // actor's rest joints and colours current at that moment.
    void rebuild();

    // Per rendered frame (GUI thread): 23 segment records (any other count: nothing happens), and
    // per hand 15 phalanx orientations and positions (a hand with fewer stays where it is).
    void positionBones(const std::vector<boneOutput>& segments, const std::vector<osg::Quat>& leftRotations,
                       const std::vector<osg::Quat>& rightRotations, const std::vector<osg::Vec3f>& leftPositions,
                       const std::vector<osg::Vec3f>& rightPositions);

    // Node builders.
    osg::ref_ptr<osg::MatrixTransform> createSegmentNode(const osg::Vec3f& position, int s, const osg::Quat& rotation);
    osg::ref_ptr<osg::MatrixTransform> createLeftFingerNode(const osg::Vec3f& position, int a, const osg::Quat& rotation);
    osg::ref_ptr<osg::MatrixTransform> createRightFingerNode(const osg::Vec3f& position, int a, const osg::Quat& rotation);
    osg::ref_ptr<osg::ShapeDrawable> createSegmentJointSphere(int s) const;
    osg::ref_ptr<osg::ShapeDrawable> createFingerJointSphere(int a) const;
    // The coarse sphere and tubes a phalanx is drawn with while it is small on screen.
    osg::ref_ptr<osg::ShapeDrawable> createFarFingerJointSphere(int a) const;
    osg::ref_ptr<osg::Geometry> createFarLeftFingerMesh(int a) const { return avatar::phalanxMesh(source(), avatar::Side::Left, a, avatar::kFarPhalanxRingPoints); }
    osg::ref_ptr<osg::Geometry> createFarRightFingerMesh(int a) const { return avatar::phalanxMesh(source(), avatar::Side::Right, a, avatar::kFarPhalanxRingPoints); }
    // Mesh of segment s (empty reference outside 0-22) or phalanx a (empty geometry outside 0-14).
    osg::ref_ptr<osg::Geometry> createSegmentMesh(int s) const { return avatar::segmentMesh(source(), s); }
    osg::ref_ptr<osg::Geometry> createLeftFingerMesh(int a) const { return avatar::phalanxMesh(source(), avatar::Side::Left, a); }
    osg::ref_ptr<osg::Geometry> createRightFingerMesh(int a) const { return avatar::phalanxMesh(source(), avatar::Side::Right, a); }

    // The builders of the single bones.
    osg::ref_ptr<osg::Geometry> createPelvisMesh() const { return createSegmentMesh(0); }
    osg::ref_ptr<osg::Geometry> createL5Mesh() const { return createSegmentMesh(1); }
    osg::ref_ptr<osg::Geometry> createL3Mesh() const { return createSegmentMesh(2); }
    osg::ref_ptr<osg::Geometry> createT12Mesh() const { return createSegmentMesh(3); }
    osg::ref_ptr<osg::Geometry> createT8Mesh() const { return createSegmentMesh(4); }
    osg::ref_ptr<osg::Geometry> createNeckMesh() const { return createSegmentMesh(5); }
    osg::ref_ptr<osg::Geometry> createHeadMesh() const { return createSegmentMesh(6); }
    osg::ref_ptr<osg::Geometry> createRightShoulderMesh() const { return createSegmentMesh(7); }
    osg::ref_ptr<osg::Geometry> createRightUpperArmMesh() const { return createSegmentMesh(8); }
    osg::ref_ptr<osg::Geometry> createRightForeArmMesh() const { return createSegmentMesh(9); }
    osg::ref_ptr<osg::Geometry> createRightHandMesh() const { return createSegmentMesh(10); }
    osg::ref_ptr<osg::Geometry> createLeftShoulderMesh() const { return createSegmentMesh(11); }
    osg::ref_ptr<osg::Geometry> createLeftUpperArmMesh() const { return createSegmentMesh(12); }
    osg::ref_ptr<osg::Geometry> createLeftForeArmMesh() const { return createSegmentMesh(13); }
    osg::ref_ptr<osg::Geometry> createLeftHandMesh() const { return createSegmentMesh(14); }
    osg::ref_ptr<osg::Geometry> createRightUpperLegMesh() const { return createSegmentMesh(15); }
    osg::ref_ptr<osg::Geometry> createRightLowerLegMesh() const { return createSegmentMesh(16); }
    osg::ref_ptr<osg::Geometry> createRightFootMesh() const { return createSegmentMesh(17); }
    osg::ref_ptr<osg::Geometry> createRightToeMesh() const { return createSegmentMesh(18); }
    osg::ref_ptr<osg::Geometry> createLeftUpperLegMesh() const { return createSegmentMesh(19); }
    osg::ref_ptr<osg::Geometry> createLeftLowerLegMesh() const { return createSegmentMesh(20); }
    osg::ref_ptr<osg::Geometry> createLeftFootMesh() const { return createSegmentMesh(21); }
    osg::ref_ptr<osg::Geometry> createLeftToeMesh() const { return createSegmentMesh(22); }
    osg::ref_ptr<osg::Geometry> createLeftHandThumb1Mesh() const { return createLeftFingerMesh(0); }
    osg::ref_ptr<osg::Geometry> createLeftHandThumb2Mesh() const { return createLeftFingerMesh(1); }
    osg::ref_ptr<osg::Geometry> createLeftHandThumb3Mesh() const { return createLeftFingerMesh(2); }
    osg::ref_ptr<osg::Geometry> createLeftHandIndex1Mesh() const { return createLeftFingerMesh(3); }
    osg::ref_ptr<osg::Geometry> createLeftHandIndex2Mesh() const { return createLeftFingerMesh(4); }
    osg::ref_ptr<osg::Geometry> createLeftHandIndex3Mesh() const { return createLeftFingerMesh(5); }
    osg::ref_ptr<osg::Geometry> createLeftHandMiddle1Mesh() const { return createLeftFingerMesh(6); }
    osg::ref_ptr<osg::Geometry> createLeftHandMiddle2Mesh() const { return createLeftFingerMesh(7); }
    osg::ref_ptr<osg::Geometry> createLeftHandMiddle3Mesh() const { return createLeftFingerMesh(8); }
    osg::ref_ptr<osg::Geometry> createLeftHandRing1Mesh() const { return createLeftFingerMesh(9); }
    osg::ref_ptr<osg::Geometry> createLeftHandRing2Mesh() const { return createLeftFingerMesh(10); }
    osg::ref_ptr<osg::Geometry> createLeftHandRing3Mesh() const { return createLeftFingerMesh(11); }
    osg::ref_ptr<osg::Geometry> createLeftHandPinky1Mesh() const { return createLeftFingerMesh(12); }
    osg::ref_ptr<osg::Geometry> createLeftHandPinky2Mesh() const { return createLeftFingerMesh(13); }
    osg::ref_ptr<osg::Geometry> createLeftHandPinky3Mesh() const { return createLeftFingerMesh(14); }
    osg::ref_ptr<osg::Geometry> createRightHandThumb1Mesh() const { return createRightFingerMesh(0); }
    osg::ref_ptr<osg::Geometry> createRightHandThumb2Mesh() const { return createRightFingerMesh(1); }
    osg::ref_ptr<osg::Geometry> createRightHandThumb3Mesh() const { return createRightFingerMesh(2); }
    osg::ref_ptr<osg::Geometry> createRightHandIndex1Mesh() const { return createRightFingerMesh(3); }
    osg::ref_ptr<osg::Geometry> createRightHandIndex2Mesh() const { return createRightFingerMesh(4); }
    osg::ref_ptr<osg::Geometry> createRightHandIndex3Mesh() const { return createRightFingerMesh(5); }
    osg::ref_ptr<osg::Geometry> createRightHandMiddle1Mesh() const { return createRightFingerMesh(6); }
    osg::ref_ptr<osg::Geometry> createRightHandMiddle2Mesh() const { return createRightFingerMesh(7); }
    osg::ref_ptr<osg::Geometry> createRightHandMiddle3Mesh() const { return createRightFingerMesh(8); }
    osg::ref_ptr<osg::Geometry> createRightHandRing1Mesh() const { return createRightFingerMesh(9); }
    osg::ref_ptr<osg::Geometry> createRightHandRing2Mesh() const { return createRightFingerMesh(10); }
    osg::ref_ptr<osg::Geometry> createRightHandRing3Mesh() const { return createRightFingerMesh(11); }
    osg::ref_ptr<osg::Geometry> createRightHandPinky1Mesh() const { return createRightFingerMesh(12); }
    osg::ref_ptr<osg::Geometry> createRightHandPinky2Mesh() const { return createRightFingerMesh(13); }
    osg::ref_ptr<osg::Geometry> createRightHandPinky3Mesh() const { return createRightFingerMesh(14); }

    // State for inspection (GUI thread).
    ActorModel* actorModel() const { return m_actorModel; }
    const avatar::RestJoints& jointPositions() const { return m_jointPositions; }
    const osg::Vec4f& jointColor() const { return m_jointColor; }
    const avatar::BoneColors& boneColors() const { return m_boneColors; }
    bool boneVisible(int i) const { return i >= 0 && i < VisibleFlagCount && m_boneVisible[static_cast<std::size_t>(i)]; }
    bool rebuildPending() const { return m_rebuildPending.load(); }
    osg::Group* positionBonesGroup() const { return m_positionBonesGroup.get(); }
    const NodeMap& segmentNodes() const { return m_segmentNodes; }
    const NodeMap& leftFingerNodes() const { return m_leftFingerNodes; }
    const NodeMap& rightFingerNodes() const { return m_rightFingerNodes; }

private:
    avatar::MeshSource source() const { return {m_jointPositions, m_boneColors, m_jointColor}; }
    void dropNodes();
    void placeHand(bool left, const std::vector<osg::Quat>& rotations, const std::vector<osg::Vec3f>& positions);

    ActorModel* m_actorModel = nullptr;
    std::atomic<bool> m_rebuildPending{false};
    std::array<bool, VisibleFlagCount> m_boneVisible;
    osg::ref_ptr<osg::Group> m_positionBonesGroup;
    NodeMap m_segmentNodes;
    NodeMap m_leftFingerNodes;
    NodeMap m_rightFingerNodes;
    avatar::RestJoints m_jointPositions;  // the actor's rest joints as the builders read them
    osg::Vec4f m_jointColor{255.0f, 85.0f, 0.0f, 0.0f};
    avatar::BoneColors m_boneColors;
    osg::Vec3f m_defaultBoneColor{160.0f, 160.0f, 160.0f};
};
