// The actor's construction and destruction (identity, rest skeleton, scene nodes, solvers, finger
// solvers, pose callback, suit object), its modes and its companions. The sensor channels are in
// ActorChannels.cpp, the calibration in ActorCalibration.cpp and FingerCalibrationRecords.cpp,
// the rest skeleton in ActorRestJoints.cpp, the scene nodes in ActorSceneNodes.cpp, the colours
// in ActorColours.cpp and the replay channels in ReplayPoseChannels.cpp.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "actor/FootReportBuffer.h"
#include "actor/PoseFrameSink.h"
#include "core/ConfigReadWrite.h"
#include "core/ExportRawBasicConfig.h"
#include "core/GlobalContext.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"

#include <osg/AutoTransform>

#include <mutex>

namespace {

std::mutex g_hookMutex;
ActorModel::SuitFinder& suitFinder()
{
    static ActorModel::SuitFinder finder;
    return finder;
}
ActorModel::GloveCalibrationSource& gloveCalibrationSource()
{
    static ActorModel::GloveCalibrationSource source;
    return source;
}
std::atomic<bool> g_gravityShown{false};

// Finger solver set-up: first phalanx in the 53-bone order, joint factors, pose and base angles.
struct FingerSetup
{
    int firstBone;
    float factors[3];
    float pose[3];
    float base[3];
};
const FingerSetup kFingerSetup[10] = {
    {30, {3, 2, 1}, {-35, -30, 70}, {-40, -20, 70}},  // left thumb
    {33, {1, 1, 1}, {-10, 0, 0}, {0, 0, 0}},
    {36, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    {39, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}},
    {42, {1, 1, 1}, {20, 0, 0}, {0, 0, 0}},
    {11, {1, 2, 3}, {35, -30, -70}, {40, -20, -70}},  // right thumb
    {14, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}},
    {17, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    {20, {1, 1, 1}, {-10, 0, 0}, {0, 0, 0}},
    {23, {1, 1, 1}, {-20, 0, 0}, {0, 0, 0}},
};

}  // namespace

void ActorModel::setSuitFinder(SuitFinder finder)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    suitFinder() = std::move(finder);
}

void ActorModel::setFactoryGloveCalibration(GloveCalibrationSource source)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    gloveCalibrationSource() = std::move(source);
}

std::vector<float> ActorModel::factoryGloveCalibration(std::uint32_t suitNumber, bool left)
{
    GloveCalibrationSource source;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        source = gloveCalibrationSource();
    }
    return source ? source(suitNumber, left) : std::vector<float>();
}

void ActorModel::setGravityShownByDefault(bool shown) { g_gravityShown.store(shown); }

ActorModel::ActorModel(const ActorCreateInfo& info)
{
    // 1-2: identity and live flag.
    m_live = (info.suitNumber != 0 || info.live) ? 1 : 0;
    m_ordinal = info.ordinal;
    m_reserved = info.reserved;
    m_replaySolver = std::make_unique<BodyPoseSolver>();
    m_clockStartTick.store(nowTick());

    // 3: rest skeleton.
    initDefaultJointPositions(m_joints);

    // 4-8: scene nodes.
    m_root = new osg::Group;
    m_bones = new osg::Group;
    m_showBoneGroup = new osg::Group;
    m_nameLabel = createNameLabel(m_joints[7] + osg::Vec3f(0, 0, 0.2f), 15.0f, info.name.toStdWString());
    m_gravity = createCentreOfMassMarker();
    m_root->addChild(m_bones);
    m_root->addChild(m_nameLabel);
    m_root->addChild(m_gravity);
    m_gravity->setNodeMask(g_gravityShown.load() ? 1u : 0u);

    // 9-10: the live and the replay solver with the default lengths and the rest-table measures
    // they need; both follow every later rest table (setJointPositions).
    m_solver = std::make_unique<BodyPoseSolver>();
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    for (BodyPoseSolver* solver : {m_solver.get(), m_replaySolver.get()}) {
        solver->setBoneLengths(lengths);
        solver->setLegLength(hipHeight(lengths));
        setRestMeasures(*solver, m_joints);
    }

    // 11-13.
    m_name = info.name;
    m_suitNumber = info.suitNumber;
    m_policy = info.policy;
    m_unboundNames = {QStringLiteral("Spine1"), QStringLiteral("Spine2"), QStringLiteral("Spine4"),
                      QStringLiteral("Neck"), QStringLiteral("RightToeBase"), QStringLiteral("LeftToeBase")};

    // 14: finger solvers, left thumb .. pinky, then right thumb .. pinky.
    for (int i = 0; i < 10; ++i) {
        const FingerSetup& s = kFingerSetup[i];
        m_fingers[static_cast<std::size_t>(i)] = std::make_unique<FingerSolver>();
        FingerSolver* f = m_fingers[static_cast<std::size_t>(i)].get();
        f->firstBone = s.firstBone;
        f->setJointFactors(s.factors[0], s.factors[1], s.factors[2]);
        f->setPoseAngles(true, s.pose[0], true, s.pose[1], true, s.pose[2]);
        f->setBaseAngles(s.base[0], s.base[1], s.base[2]);
    }

    // 16-19.
    initBoneNameMap();
    m_callback = new ActorModelCallback(this, info.live);
    m_animationManager = new osgAnimation::BasicAnimationManager;
    m_animation = new osgAnimation::Animation;
    m_animation->setPlayMode(m_live == 1 ? osgAnimation::Animation::ONCE : osgAnimation::Animation::LOOP);
    m_root->addUpdateCallback(m_callback.get());

    ExportRawBasicConfig exportConfig;
    ConfigReadWrite().getExportRawBasic(exportConfig);
    setRotationOrder(exportConfig.axisOrder);

    // 20: suit object and suit settings.
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (suitFinder() && m_suitNumber != 0)
            m_suit.store(suitFinder()(m_suitNumber));
    }
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        m_suitMgr.store(ctx->getW9SuitMgr());
}

ActorModel::~ActorModel()
{
    // A sink shared elsewhere (a stream thread) asks nothing more of us.
    if (const std::shared_ptr<PoseFrameSink> sink = getPoseFrameSink())
        sink->actorGone();
    // No pose step may run on a half-destroyed actor; the callback may outlive us in a scene.
    if (m_callback) {
        m_callback->detachActor();
        if (m_root)
            m_root->removeUpdateCallback(m_callback.get());
    }
    m_footBuffer.reset();
    m_solver.reset();
    for (auto& f : m_fingers)
        f.reset();
}

void ActorModel::setCaptureMode0() { m_callback->setCaptureMode0(); }
void ActorModel::setCaptureMode1() { m_callback->setCaptureMode1(); }

void ActorModel::setLockHipsLoc(bool locked)
{
    m_callback->lockHipsLocation();
    m_hipsLocked.store(locked);
}

void ActorModel::backToOrigin() { m_callback->backToOrigin(); }
void ActorModel::setFollowCurModel(bool follow) { m_callback->setFollowCurModel(follow ? 1 : 0); }

FingerSolver* ActorModel::getFingerSolver(int index) const
{
    if (index < 0 || index >= 10)
        return nullptr;
    return m_fingers[static_cast<std::size_t>(index)].get();
}

void ActorModel::setPoseFrameSink(std::shared_ptr<PoseFrameSink> sink)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_sinkMutex);
    m_poseSink = std::move(sink);
}

std::shared_ptr<PoseFrameSink> ActorModel::getPoseFrameSink() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_sinkMutex);
    return m_poseSink;
}

void ActorModel::setRecording(bool recording) { m_callback->setRecording(recording ? 1 : 0); }
