#pragma once
// An export source without a take: a rest skeleton and rotations generated from the time, for
// tests, benchmarks and the template tool. Stateless between calls apart from the export range;
// exportFrameAtTime may run in another thread than exportAnimationData (they never overlap).

#include "export/ExportSource.h"

#include <functional>

class SyntheticExportSource : public ExportSource
{
public:
    /// restJoints: the 66 rest joints (metres, z up); hasActor false acts like "no replayed take".
    explicit SyntheticExportSource(JointPositionTable restJoints, bool hasActor = true);

    void setExportFrameRate(double rate) override;
    double exportStep() const override { return m_step; }
    bool exportAnimationData(double begin, double end, int frameCount, ExportSink& sink) override;
    void exportFrameAtTime(double t, bool first, ExportSink& sink) override;

    /// The generated local rotation of bone index (0..52 over exportJointOrder() without "Hips")
    /// at take time t, in the model frame (z up).
    static osg::Quat rotationAt(int bone, double t);
    /// The generated Hips translation (metres) added to the reference position at take time t.
    static osg::Vec3f translationAt(double t);
    const JointPositionTable& restJoints() const { return m_rest; }

    /// Called at the start of every exportFrameAtTime with t (tests: cancel or slow down there).
    std::function<void(double)> onStep;
    int stepsSeen() const { return m_steps; }

private:
    JointPositionTable m_rest;
    bool m_hasActor;
    double m_step = 0.0;
    double m_begin = 0.0;
    double m_end = 0.0;
    int m_steps = 0;
};
