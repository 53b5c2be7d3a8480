/*
 * Turns an actor's solved bones and fingers into one datagram and queues it on the socket. Each
 * frame passes through three steps: the tables are filled, the output buffer is written under one
 * transmission rule, and the result is queued according to its send kind. Tables and output buffer
 * are reused between frames, so a bone missing from a frame keeps its last values. Identity and
 * pose templates can change from another thread and are therefore copied under locks.
 */
#include "streaming/actorposbuffer.h"

#include "actor/SkeletonBias.h"
#include "core/tables/SegmentTables.h"
#include "solver/OsgRecords.h"
#include "streaming/udpsocket.h"

#include <mutex>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

// Bone index by lower-case bone name.
const std::unordered_map<std::string, int>& lowerCaseBoneIndex()
{
    // Built on the first call; the language makes this initialisation safe across threads, and
    // later calls only read the map.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> map;
        for (int i = 0; i < kStreamBoneCount; ++i) {
            std::string name = SkeletonBoneNames53[size_t(i)];
            // The cast matters: tolower is undefined for negative char values.
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            map.emplace(name, i);
        }
        return map;
    }();
    return index;
}

// The bone whose sensor channels carry the sensor of the given bone's segment. The torso sensor is
// worn on the back and drives the solver's T12 segment; the stream carries it on T8, the bone the
// stream's sensor flags name, and T12 takes T8's segment's channels (it has no sensor: the
// identity and zero vectors).
int sensorBoneOf(int bone)
{
    // A plain swap of 3 and 4, so applying it twice gives the bone back; other bones map to
    // themselves.
    constexpr int kT12 = 3, kT8 = 4;
    return bone == kT12 ? kT8 : bone == kT8 ? kT12 : bone;
}

// Returns a reference, possibly to the fallback, so the fallback must outlive the use of the
// result. fillFingers passes locals and copies at once.
template <typename T>
const T& entryOr(const std::vector<T>& list, size_t i, const T& fallback)
{
    return i < list.size() ? list[i] : fallback;
}

}  // namespace

ActorPosBuffer::ActorPosBuffer(const ActorStreamInfo& info, UdpSocket* socket, QObject* parent)
    : QObject(parent), m_socket(socket), m_bias(new skeletonBias(this)), m_info(info),
      m_output(size_t(kMaxDatagramBytes), '\0')
{
    m_tables.leftFingerRotations.assign(kStreamFingerCount, osg::Quat());
    m_tables.rightFingerRotations.assign(kStreamFingerCount, osg::Quat());
    // The bias reads the arm angle as it is built; copy all six templates once.
    PoseTemplateSet templates;
    // No lock is needed yet, since the buffer is registered with the socket only after the
    // snapshot is stored.
    for (int t = 0; t < kPoseTemplateCount; ++t) {
        for (int b = 0; b < kStreamBoneCount; ++b)
            templates.bones[size_t(t)][size_t(b)] = m_bias->getBias(t, b);
        templates.arm[size_t(t)] = m_bias->getArmTriple(t);
    }
    m_templates = templates;
    if (m_socket) {
        // A live flag other than 0 or 1 registers nothing.
        if (info.liveFlag == 1)
            m_socket->registerLivePosBuffer(info.suitNumber, this);
        else if (info.liveFlag == 0)
            m_socket->registerReplayPosBuffer(info.actorName, this);
    }
}

ActorPosBuffer::~ActorPosBuffer()
{
    // By pointer: a changed name or suit number, or another buffer registered under the same
    // name, cannot leave a stale entry or remove someone else's.
    if (m_socket)
        m_socket->unregisterPosBuffer(this);
    std::printf("delete ActorPosBuffer.\r\n");
    std::fflush(stdout);
}

// Replaces the identity as a whole under the lock, so streamInfo returns either the old or the new
// one, not a mixture.
void ActorPosBuffer::setStreamInfo(const ActorStreamInfo& info)
{
    std::lock_guard<std::mutex> lock(m_infoMutex);
    m_info = info;
}

ActorStreamInfo ActorPosBuffer::streamInfo() const
{
    std::lock_guard<std::mutex> lock(m_infoMutex);
    return m_info;
}

// The angles are recomputed before the lock is taken, which keeps the producer's wait down to
// copying two triples. The mutex covers m_templates but not m_bias, so reloads must not overlap
// each other.
void ActorPosBuffer::reloadPoseTemplates()
{
    m_bias->initAPose();
    m_bias->initAPoseThumbOpen();
    // Only the arm triples change; the rows stay as built.
    const std::array<float, 3> aPose = m_bias->getArmTriple(skeletonBias::APose);
    const std::array<float, 3> aPoseThumbOpen = m_bias->getArmTriple(skeletonBias::APoseThumbOpen);
    std::lock_guard<std::mutex> lock(m_templateMutex);
    m_templates.arm[skeletonBias::APose] = aPose;
    m_templates.arm[skeletonBias::APoseThumbOpen] = aPoseThumbOpen;
}

PoseTemplateSet ActorPosBuffer::poseTemplates() const
{
    std::lock_guard<std::mutex> lock(m_templateMutex);
    return m_templates;
}

void ActorPosBuffer::serializeAndSend(int sendKind, uint32_t frameNumber, const std::vector<boneOutput>& bones,
                                      const std::vector<osg::Quat>& leftLocalFingers,
                                      const std::vector<osg::Quat>& rightLocalFingers,
                                      const std::vector<osg::Quat>& leftGlobalFingers,
                                      const std::vector<osg::Quat>& rightGlobalFingers,
                                      const std::vector<osg::Vec3f>& leftFingerPositions,
                                      const std::vector<osg::Vec3f>& rightFingerPositions, float legLength,
                                      const uint8_t colour[3])
{
    m_frameNumber = frameNumber;
    // The rule is fetched once per frame so that the finger choice and the layout agree. Without a
    // socket a default rule is used and the frame is still built.
    const UdpTxRule rule = m_socket ? m_socket->getTxRule() : UdpTxRule();
    // Body bones go first; the fingers then overwrite their own slots, whatever a body record may
    // have put there.
    fillBodyBones(bones);
    fillFingers(leftLocalFingers, rightLocalFingers, leftGlobalFingers, rightGlobalFingers, leftFingerPositions,
                rightFingerPositions, rule.relativeRotation);
    const quint16 length = serializeFrame(rule, legLength, colour);
    dispatchFrame(sendKind, frameNumber, length);
}

// Matches records to table slots by name, ignoring case, and skips names outside the 53 bones.
void ActorPosBuffer::fillBodyBones(const std::vector<boneOutput>& bones)
{
    const auto& index = lowerCaseBoneIndex();
    std::string lower;
    for (const boneOutput& bone : bones) {
        lower.assign(bone.name);
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const auto it = index.find(lower);
        if (it == index.end())
            continue;
        const size_t s = size_t(it->second);
        m_tables.present[s] = true;
        m_tables.position[s] = toOsg(bone.position);
        m_tables.globalRotation[s] = toOsg(bone.globalRotation);
        m_tables.localRotation[s] = toOsg(bone.localRotation);
        // Pose values go to the bone's own slot, sensor values to the swapped one: the record of
        // bone 3 fills the sensor channels of slot 4.
        const size_t sensor = size_t(sensorBoneOf(it->second));
        m_tables.sensorRotation[sensor] = toOsg(bone.sensorRotation);
        m_tables.sensorAccel[sensor] = toOsg(bone.sensorAccel);
        m_tables.sensorLinearAccel[sensor] = toOsg(bone.sensorLinearAccel);
        m_tables.sensorGyro[sensor] = toOsg(bone.sensorGyro);
        m_tables.sensorMag[sensor] = toOsg(bone.sensorMag);
    }
}

void ActorPosBuffer::fillFingers(const std::vector<osg::Quat>& leftLocal, const std::vector<osg::Quat>& rightLocal,
                                 const std::vector<osg::Quat>& leftGlobal, const std::vector<osg::Quat>& rightGlobal,
                                 const std::vector<osg::Vec3f>& leftPositions,
                                 const std::vector<osg::Vec3f>& rightPositions, bool relativeRotation)
{
    const osg::Quat identity;
    const osg::Vec3f zero(0.0f, 0.0f, 0.0f);
    auto fillHand = [&](int firstBone, const std::vector<osg::Quat>& local, const std::vector<osg::Quat>& global,
                        const std::vector<osg::Vec3f>& positions) {
        // Writes 15 slots whatever the list lengths, so a short list cannot leave values from an
        // earlier frame behind.
        for (int i = 0; i < kStreamFingerCount; ++i) {
            const size_t s = size_t(firstBone + i);
            m_tables.present[s] = true;
            m_tables.position[s] = entryOr(positions, size_t(i), zero);
            m_tables.localRotation[s] = entryOr(local, size_t(i), identity);
            m_tables.globalRotation[s] = entryOr(global, size_t(i), identity);
            m_tables.sensorRotation[s] = identity;
            m_tables.sensorAccel[s] = zero;
            m_tables.sensorLinearAccel[s] = zero;
            m_tables.sensorGyro[s] = zero;
            m_tables.sensorMag[s] = zero;
        }
    };
    // Right fingers take slots 11 to 25 and left fingers 30 to 44.
    fillHand(11, rightLocal, rightGlobal, rightPositions);
    fillHand(30, leftLocal, leftGlobal, leftPositions);

    // Only these separate lists depend on the rule; the tables above hold both local and global
    // rotations.
    const std::vector<osg::Quat>& left = relativeRotation ? leftLocal : leftGlobal;
    const std::vector<osg::Quat>& right = relativeRotation ? rightLocal : rightGlobal;
    for (int i = 0; i < kStreamFingerCount; ++i) {
        m_tables.leftFingerRotations[size_t(i)] = entryOr(left, size_t(i), identity);
        m_tables.rightFingerRotations[size_t(i)] = entryOr(right, size_t(i), identity);
    }
}

quint16 ActorPosBuffer::serializeFrame(const UdpTxRule& rule, float legLength, const uint8_t colour[3])
{
    // Both conditions are needed: a user-defined rule without the text flag is written as a binary
    // frame.
    if (rule.kind == UdpTxRule::UserDef && rule.text)
        return genJsonStream_rapidJson(rule);
    return DataSerialize(rule, legLength, colour);
}

// Pacing decides only about queueing; a frame held back here has already been serialised. A length
// of 0 marks a dropped frame and leaves the pacing state untouched.
void ActorPosBuffer::dispatchFrame(int sendKind, uint32_t frameNumber, quint16 length)
{
    if (!m_socket || length == 0)
        return;
    if (sendKind == 0) {
        const int interval = m_socket->getSendInterval();
        // With an interval of 3, sending frame 10 sets the next to 13, so 11 and 12 are held back.
        // If 13 never arrives, the first later frame goes out instead.
        if (frameNumber >= m_nextSendFrame) {
            m_socket->enqueuePacket(0, frameNumber, m_output.data(), length);
            m_nextSendFrame = frameNumber + uint32_t(interval);
        }
    } else if (sendKind == 1) {
        m_socket->enqueuePacket(1, frameNumber, m_output.data(), length);
    } else if (sendKind == 3) {
        // At least 1, because the modulo below would otherwise divide by zero.
        const uint32_t interval = uint32_t(std::max(1, m_socket->getSendInterval()));
        // Counts calls instead of frame numbers, which suits a replay clock that may repeat or
        // skip frames. With an interval of 4, calls 0, 4 and 8 are queued, marked as kind 1.
        if (m_pacedCalls++ % interval == 0)
            m_socket->enqueuePacket(1, frameNumber, m_output.data(), length);
    }
}

// Slow path of finiteOrZero. The counter rises for each value, while the warning is rate limited
// and reports how many were held back.
double ActorPosBuffer::replaceNonFinite()
{
    ++m_nonFiniteCount;
    uint64_t suppressed = 0;
    if (m_nonFiniteLog.shouldLog(&suppressed))
        qWarning("ActorPosBuffer: non-finite pose value streamed as 0 (%llu more since last report)",
                 static_cast<unsigned long long>(suppressed));
    return 0.0;
}

// Records the drop and reports the length the frame would have had. The count includes drops whose
// message is suppressed.
void ActorPosBuffer::reportOversize(const char* what, size_t length)
{
    ++m_droppedFrames;
    uint64_t suppressed = 0;
    if (m_oversizeLog.shouldLog(&suppressed)) {
        std::printf("%s length exceed maxLength:%d\r\n", what, int(length));
        std::fflush(stdout);
        qWarning("ActorPosBuffer: frame of %zu bytes exceeds one datagram (%d), dropped (%llu more since "
                 "last report)",
                 length, kMaxDatagramBytes, static_cast<unsigned long long>(suppressed));
    }
}

UdpSocket* ActorPosBuffer::socket() const
{
    // The guarded pointer turns null once the socket object is destroyed.
    return m_socket.data();
}
