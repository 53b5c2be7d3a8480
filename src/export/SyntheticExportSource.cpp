/*
 * Produces export frames from formulas of time and bone index, so equal inputs give equal poses.
 * exportAnimationData opens the sink, announces the joints and keeps the range start;
 * exportFrameAtTime then sends one sample per joint, with times counted from that start.
 */
#include "export/SyntheticExportSource.h"

#include "export/ExportJoints.h"

#include <cmath>

SyntheticExportSource::SyntheticExportSource(JointPositionTable restJoints, bool hasActor)
    : m_rest(std::move(restJoints)), m_hasActor(hasActor)
{
}

void SyntheticExportSource::setExportFrameRate(double rate)
{
    // A rate near zero gives step 0 instead of a huge or infinite quotient; 100 Hz gives 0.01 s.
    m_step = std::fabs(rate) < 0.001 ? 0.0 : 1.0 / rate;
}

bool SyntheticExportSource::exportAnimationData(double begin, double end, int frameCount, ExportSink& sink)
{
    m_begin = begin;
    m_end = end;
    m_steps = 0;
    if (!m_hasActor)
        return false;
    if (!sink.openOutput(m_rest))
        return false;
    announceExportJoints(sink, m_rest, m_step, frameCount, end - begin);
    return true;
}

osg::Quat SyntheticExportSource::rotationAt(int bone, double t)
{
    // A different axis, amplitude, rate and phase per bone; the root turns right round slowly.
    const double b = bone;
    osg::Vec3d axis(std::sin(b * 1.3 + 0.2), std::cos(b * 0.7 + 0.4), std::sin(b * 2.1 + 1.0) + 0.3);
    axis.normalize();
    double angle;
    // Bone 8, for example, swings by up to 0.3 + 0.05 * 1 = 0.35 rad at 0.25 + 0.24 = 0.49 Hz.
    if (bone == 0)
        angle = 0.9 * t;   // rad: passes +-180 degrees after 3.5 s
    else
        angle = (0.3 + 0.05 * (bone % 7)) * std::sin(2.0 * 3.141592653589793 * (0.25 + 0.03 * bone) * t + b);
    return osg::Quat(angle, axis);
}

osg::Vec3f SyntheticExportSource::translationAt(double t)
{
    return osg::Vec3f(static_cast<float>(0.3 * std::sin(0.5 * t)), static_cast<float>(0.2 * t),
                      static_cast<float>(0.05 * std::sin(3.0 * t)));
}

void SyntheticExportSource::exportFrameAtTime(double t, bool first, ExportSink& sink)
{
    if (!m_hasActor)
        return;
    ++m_steps;
    if (onStep)
        onStep(t);
    const auto& names = exportJointOrder();
    BoneSample hips(names[0]);
    hips.time = t - m_begin;
    hips.position = m_rest.empty() ? osg::Vec3f() : m_rest[0];
    // The first frame leaves out the generated motion, here and in the loop below, so the Hips sit
    // at rest joint 0.
    if (!first)
        hips.position += translationAt(t);
    sink.recordData(hips);
    for (size_t i = 1; i < names.size(); ++i) {
        BoneSample sample(names[i]);
        sample.time = t - m_begin;
        // Joint i takes the rotation of bone i - 1, because index 0 of the order is the Hips,
        // which get no rotation here.
        if (!first)
            sample.rotation = rotationAt(static_cast<int>(i) - 1, t);
        sink.recordData(sample);
    }
}
