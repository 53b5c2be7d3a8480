#pragma once
// The actor's pose slot and scene update callback. The pose slot runs on the multi-timer thread
// (direct connection, live actors only) and publishes its outputs under the output mutex; the
// scene update callback runs on the GUI thread and draws the last published outputs.
// This class holds the lifecycle, flags and published outputs; the pose step itself plugs into
// slotThreadCalculatePose (runPoseStep).
//
// Threads:
//  - Flags (paused, recording, segments-ready, modes) are atomics written by the GUI thread and
//    read by the pose slot.
//  - Published outputs: written by the pose slot (or setOutputs for replay) and copied out by
//    the scene callback and other readers, all under the output mutex.
//  - The actor pointer is not counted (the actor owns this callback through its root group);
//    the actor calls detachActor() in its destructor, which waits for a running pose step.

#include "solver/SegmentRecords.h"

#include <osg/NodeCallback>
#include <osg/Quat>
#include <osg/Vec3f>

#include <QMutex>
#include <QObject>

#include <atomic>
#include <vector>

class ActorModel;

class ActorModelCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    // Published outputs of one frame.
    struct Outputs
    {
        std::vector<boneOutput> bones;             // 23 records
        std::vector<osg::Quat> leftFingerJoints;   // 15, relative to the parent joint
        std::vector<osg::Quat> rightFingerJoints;
        std::vector<osg::Quat> leftFingerSkeleton; // 15, global
        std::vector<osg::Quat> rightFingerSkeleton;
        std::vector<osg::Vec3f> leftFingerPositions;  // 15
        std::vector<osg::Vec3f> rightFingerPositions;
    };

    ActorModelCallback(ActorModel* actor, bool connect);

    // Scene update callback (GUI thread).
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

    void pause() { m_paused.store(1); }
    void resume() { m_paused.store(0); }
    bool isPaused() const { return m_paused.load() != 0; }
    void setRecording(int flag) { m_recording.store(flag); }
    int isRecording() const { return m_recording.load(); }
    void invalidateSegments() { m_segmentsReady.store(false); }
    bool segmentsReady() const { return m_segmentsReady.load(); }
    void rebuildBones() { m_bonesDirty.store(true); }
    bool bonesDirty() const { return m_bonesDirty.load(); }
    void setActorColor(int r, int g, int b);
    void setFingerCaliMode(int mode);
    int fingerCaliMode() const { return m_fingerCaliMode.load(); }
    void lockHipsLocation();
    void setCaptureMode0();
    void setCaptureMode1();
    void backToOrigin();
    void setFollowCurModel(int flag) { m_followCurModel.store(flag); }
    int followCurModel() const { return m_followCurModel.load(); }
    bool isConnectedToTimer() const { return m_connected; }

    // Copy of the published outputs / replacing them (replay).
    Outputs getOutputs() const;
    void setOutputs(const Outputs& outputs);

    // Called by the actor's destructor: no later pose step touches the actor.
    void detachActor();

public slots:
    // The multi-timer's arrival: runs one pose step for the default timer id while not paused.
    void slotThreadCalculatePose(int id);

protected:
    ~ActorModelCallback() override;

    // One pose step; called with the step mutex held and a live actor. Nothing yet.
    virtual void runPoseStep(ActorModel* actor) { (void)actor; }

private:
    QMutex m_stepMutex;  // held by a running pose step and by detachActor
    ActorModel* m_actor;
    bool m_connected = false;
    int m_defaultTimerId = -1;
    std::atomic<int> m_paused{1};
    std::atomic<int> m_recording{0};
    std::atomic<bool> m_segmentsReady{false};
    std::atomic<bool> m_bonesDirty{true};
    std::atomic<int> m_fingerCaliMode{0};
    std::atomic<int> m_leftFingerCaliPending{0};
    std::atomic<int> m_rightFingerCaliPending{0};
    std::atomic<int> m_followCurModel{0};
    unsigned char m_color[3] = {0, 0, 0};
    unsigned int m_lastSceneFrame = 0;
    mutable QMutex m_outputMutex;
    Outputs m_outputs;
};
