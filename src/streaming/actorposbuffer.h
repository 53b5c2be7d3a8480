#pragma once
// Per-actor pose buffer: gathers one solved or replayed frame into 53-bone tables, serialises it
// by the active transmission rule (JSON text or one of three binary layouts) and hands it to the
// streaming socket, at once or paced by the frame-rate divider.
//
// The actor reaches the buffer with plain values only: its identity (ActorStreamInfo), its 23
// boneOutput records and finger lists per frame. The buffer owns the actor's six pose templates
// (a skeletonBias, its Qt child), which the template layout carries.
//
// Threads: serializeAndSend runs in the single producer thread of this actor (multi-timer thread
// for a live actor, GUI thread for a replayed one); the tables and the output buffer are that
// thread's alone. setStreamInfo and reloadPoseTemplates may run in another thread (GUI): the
// identity and a snapshot of the templates are copied in and out under their own mutexes.
// Lifetime: the buffer keeps a guarded pointer to the socket; the producer thread must be
// stopped (and the buffer destroyed) before the socket is destroyed.
//
// Wiring by the actor: ActorPosBuffer(info, GlobalContext::instance()->getUdpSocket());
// setStreamInfo when the name, colour or connection changes.

#include "solver/SegmentRecords.h"
#include "streaming/frameeuler.h"
#include "streaming/ratelimitedlog.h"
#include "streaming/udptxrule.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <rapidjson/stringbuffer.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class UdpSocket;
class skeletonBias;
struct BinaryFrameWriter;

inline constexpr int kStreamBoneCount = 53;
inline constexpr int kStreamFingerCount = 15;
inline constexpr int kPoseTemplateCount = 6;
inline constexpr int kFrameHeaderBytes = 128;

// Who the frames belong to, as the actor knows it.
struct ActorStreamInfo {
    int liveFlag = 1;                  // 1 live actor (registered by suit number), 0 replayed (by name)
    uint32_t suitNumber = 0;           // the actor's own suit number
    QString actorName;
    int colorIndex = -1;               // index into the 23 actor colours; -1 none
    bool hasConnection = false;        // the actor has a sensor-to-bone connection
    uint32_t connectionSuitNumber = 0; // its suit number (binary header); else suitNumber is used
};

// The six skeleton pose templates of an actor as plain values: per template three angles in
// degrees for each of the 53 bones, and the arm triple (0, 0, -a for the A-pose templates).
struct PoseTemplateSet {
    std::array<std::array<std::array<float, 3>, kStreamBoneCount>, kPoseTemplateCount> bones{};
    std::array<std::array<float, 3>, kPoseTemplateCount> arm{};
};

// The per-bone tables of the 53-bone order.
struct PoseTables {
    std::array<bool, kStreamBoneCount> present{};  // bone set at least once
    std::array<osg::Quat, kStreamBoneCount> globalRotation;
    std::array<osg::Quat, kStreamBoneCount> localRotation;
    std::array<osg::Vec3f, kStreamBoneCount> position;
    std::array<osg::Quat, kStreamBoneCount> sensorRotation;
    std::array<osg::Vec3f, kStreamBoneCount> sensorAccel;
    std::array<osg::Vec3f, kStreamBoneCount> sensorLinearAccel;
    std::array<osg::Vec3f, kStreamBoneCount> sensorGyro;
    std::array<osg::Vec3f, kStreamBoneCount> sensorMag;
    // Finger rotations of the version-1003 layout (local or global by the rule), 15 each.
    std::vector<osg::Quat> leftFingerRotations;
    std::vector<osg::Quat> rightFingerRotations;
};

class ActorPosBuffer : public QObject
{
    Q_OBJECT
public:
    // Builds the pose templates (A-pose arm angle from the settings) and registers with socket
    // (may be null: frames are built but not sent): a live actor under its suit number, a
    // replayed one under its name.
    ActorPosBuffer(const ActorStreamInfo& info, UdpSocket* socket, QObject* parent = nullptr);
    // Removes every registry entry that points at this buffer.
    ~ActorPosBuffer() override;

    // Name, colour or suit numbers changed (the registry key stays as registered).
    void setStreamInfo(const ActorStreamInfo& info);
    ActorStreamInfo streamInfo() const;

    // Serialises one frame and dispatches it: send kind 0 paced by the socket's divider over the
    // frame numbers, 1 at once, 3 (a replay's stream clock, every 10 ms) paced by the divider over
    // the calls of that kind, any other value not sent. Finger lists shorter than 15 are filled with identity
    // rotations and zero positions.
    void serializeAndSend(int sendKind, uint32_t frameNumber, const std::vector<boneOutput>& bones,
                          const std::vector<osg::Quat>& leftLocalFingers,
                          const std::vector<osg::Quat>& rightLocalFingers,
                          const std::vector<osg::Quat>& leftGlobalFingers,
                          const std::vector<osg::Quat>& rightGlobalFingers,
                          const std::vector<osg::Vec3f>& leftFingerPositions,
                          const std::vector<osg::Vec3f>& rightFingerPositions, float legLength,
                          const uint8_t colour[3]);

    // Recomputes the two A-pose templates from the arm angle now in the settings; the next frame
    // carries them.
    void reloadPoseTemplates();
    // The templates the frames carry now.
    PoseTemplateSet poseTemplates() const;

    // --- steps of serializeAndSend, public for tests and benchmarks ---
    void fillBodyBones(const std::vector<boneOutput>& bones);
    void fillFingers(const std::vector<osg::Quat>& leftLocal, const std::vector<osg::Quat>& rightLocal,
                     const std::vector<osg::Quat>& leftGlobal, const std::vector<osg::Quat>& rightGlobal,
                     const std::vector<osg::Vec3f>& leftPositions,
                     const std::vector<osg::Vec3f>& rightPositions, bool relativeRotation);
    // Writes the frame of rule into the output buffer; returns its length, 0 when it was dropped
    // (larger than a datagram).
    quint16 serializeFrame(const UdpTxRule& rule, float legLength, const uint8_t colour[3]);
    // Queues the output buffer's first length bytes by send kind and the pacing.
    void dispatchFrame(int sendKind, uint32_t frameNumber, quint16 length);

    // JSON text frame (rule kind 4 with the text flag); 0 when dropped.
    quint16 genJsonStream_rapidJson(const UdpTxRule& rule);
    // Binary frame (every other case); 0 when dropped.
    quint16 DataSerialize(const UdpTxRule& rule, float legLength, const uint8_t colour[3]);

    // Text values of the kind-4 text body: each value, then one blank. Returns the bytes
    // written, or -1 (nothing written) when they do not fit in capacity.
    int appendTextValues(char* destination, size_t capacity, const float* values, int count, int precision);
    // "%.*f" of value (never padded); out must hold kValueTextBytes. A non-finite value is
    // written as "0" and false is returned. Precision is clamped to 0..15.
    static constexpr int kValueTextBytes = 64;
    static bool formatValueText(char* out, double value, int precision);
    // Cuts after precision decimals, removes trailing zeros and a point left without decimals.
    static void trimTrailingZeros(char* text, int precision);

    // The socket the frames go to (null when none, or once it is gone).
    UdpSocket* socket() const;
    PoseTables& tables() { return m_tables; }
    const PoseTables& tables() const { return m_tables; }
    const char* outputData() const { return m_output.data(); }
    uint32_t frameNumber() const { return m_frameNumber; }
    uint32_t nextSendFrame() const { return m_nextSendFrame; }
    // Non-finite values replaced by 0 in frames so far.
    quint64 nonFiniteValueCount() const { return m_nonFiniteCount.load(); }
    // Frames dropped because they would not fit in one datagram.
    quint64 droppedFrameCount() const { return m_droppedFrames.load(); }

private:
    friend struct BinaryFrameWriter;
    friend struct JsonBoneText;
    // The value, or 0 (counted and reported) when it is not finite.
    double finiteOrZero(double value) { return std::isfinite(value) ? value : replaceNonFinite(); }
    double replaceNonFinite();
    void reportOversize(const char* what, size_t length);
    // Steps of DataSerialize: the header, then the body of the rule's layout.
    void writeFrameHeader(BinaryFrameWriter& w, const UdpTxRule& rule, float legLength, const uint8_t colour[3]);
    void writeUserDefBody(BinaryFrameWriter& w, const UdpTxRule& rule);
    void writeUserDefBlocks(BinaryFrameWriter& w, const UdpTxRule& rule, int bone);
    void writeUserDefText(BinaryFrameWriter& w, const UdpTxRule& rule, int bone);
    void writeTemplateBody(BinaryFrameWriter& w, const UdpTxRule& rule,
                           const std::array<std::array<float, 3>, kStreamBoneCount>* templateRows);
    void writeBody1003(BinaryFrameWriter& w, const UdpTxRule& rule);
    void writeSkeletonBlocks(BinaryFrameWriter& w, const UdpTxRule& rule, int bone);

    QPointer<UdpSocket> m_socket;
    skeletonBias* m_bias = nullptr;  // Qt child

    mutable std::mutex m_infoMutex;
    ActorStreamInfo m_info;

    mutable std::mutex m_templateMutex;
    PoseTemplateSet m_templates;  // copied from m_bias by reloadPoseTemplates

    uint32_t m_frameNumber = 0;
    uint32_t m_nextSendFrame = 0;
    uint32_t m_pacedCalls = 0;  // send kind 3
    PoseTables m_tables;
    std::vector<char> m_output;
    rapidjson::StringBuffer m_jsonText;  // reused by every JSON frame
    // Euler angles of the last frame's skeleton and sensor rotations, per bone (producer thread).
    std::array<FrameEulerMemo, kStreamBoneCount> m_skeletonEuler;
    std::array<FrameEulerMemo, kStreamBoneCount> m_sensorEuler;
    FrameEulerCache m_frameEuler;  // the current frame's conversions, shared by all slots
    std::atomic<quint64> m_nonFiniteCount{0};
    std::atomic<quint64> m_droppedFrames{0};
    RateLimitedLog m_oversizeLog;
    RateLimitedLog m_nonFiniteLog;
};
