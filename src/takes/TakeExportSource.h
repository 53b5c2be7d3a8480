#pragma once
// The export pass over the current replayed take: announces the 54 joints and, step by step,
// samples the take's replay animation for the export writers (through the export driver's
// ExportSink).
//
// Threads: setTake/clearTake, setExportFrameRate and exportAnimationData run in the GUI thread;
// exportFrameAtTime runs in the export thread, between exportAnimationData and the end of the
// export, while the GUI thread may pose the same take. It only reads the animation's key
// containers (TakeAnimation's samplers); the take must not be replaced while an export runs.

#include "export/ExportSource.h"

#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgAnimation/Animation>

class TakeExportSource : public ExportSource
{
public:
    /// The replayed take to export: its animation, its rest joints, its root reference and its
    /// replay offset (seconds added to the export time).
    void setTake(osg::ref_ptr<osgAnimation::Animation> animation, const JointPositionTable& restJoints,
                 const osg::Vec3f& rootReference, double replayOffsetS);
    void clearTake();
    bool hasTake() const { return m_animation.valid(); }
    /// Take time of the first frame (the first key of the pelvis position); 0 without a take.
    double firstKeyTime() const;

    void setExportFrameRate(double rate) override;
    double exportStep() const override { return m_step; }
    bool exportAnimationData(double begin, double end, int frameCount, ExportSink& sink) override;
    void exportFrameAtTime(double t, bool first, ExportSink& sink) override;

private:
    osg::ref_ptr<osgAnimation::Animation> m_animation;
    JointPositionTable m_rest;
    osg::Vec3f m_reference;
    double m_offset = 0.0;
    double m_step = 0.0;
    double m_begin = 0.0;
    double m_end = 0.0;
};
