/*
 * Feeds an export sink from a take's replay animation. exportAnimationData() opens the sink,
 * announces the hips and the bones, and stores the begin time; exportFrameAtTime() then walks the
 * animation's channels for one time step and records a sample for each channel it uses. The take
 * and the frame rate have to be set beforehand, because the headers already carry the rest joints
 * and the step.
 */
#include "takes/TakeExportSource.h"

#include "takes/TakeAnimation.h"

#include <cmath>

void TakeExportSource::setTake(osg::ref_ptr<osgAnimation::Animation> animation, const JointPositionTable& restJoints,
                               const osg::Vec3f& rootReference, double replayOffsetS)
{
    m_animation = std::move(animation);
    m_rest = restJoints;
    m_reference = rootReference;
    m_offset = replayOffsetS;
}

void TakeExportSource::clearTake()
{
    // Dropping the animation is what makes hasTake() false; the reference and the offset keep
    // their values until the next setTake().
    m_animation = nullptr;
    m_rest.clear();
}

double TakeExportSource::firstKeyTime() const
{
    if (!m_animation.valid())
        return 0.0;
    // Without such a channel, or with no keys in it, the search ends in the 0.0 below.
    for (const osg::ref_ptr<osgAnimation::Channel>& channel : m_animation->getChannels())
        if (channel->getName() == "MCTranslate" && channel->getTargetName() == "Hips")
            if (const auto* c = dynamic_cast<const osgAnimation::Vec3LinearChannel*>(channel.get()))
                if (const auto* keys = c->getSamplerTyped()->getKeyframeContainerTyped())
                    if (!keys->empty())
                        return keys->front().getTime();
    return 0.0;
}

void TakeExportSource::setExportFrameRate(double rate)
{
    // A rate near zero gives step 0 instead of a huge or infinite one; a rate of 50 gives 0.02 s.
    m_step = std::fabs(rate) < 0.001 ? 0.0 : 1.0 / rate;
}

bool TakeExportSource::exportAnimationData(double begin, double end, int frameCount, ExportSink& sink)
{
    m_begin = begin;
    m_end = end;
    // The sink is opened only when there is a take, and gets no headers if it cannot open.
    if (!m_animation.valid() || !sink.openOutput(m_rest))
        return false;
    const double duration = end - begin;
    sink.writeHeader(m_rest, BoneSample("Hips"), true, m_step, frameCount, duration);
    for (const std::string& name : takeanimation::boneNames())
        sink.writeHeader(m_rest, BoneSample(name), true, m_step, frameCount, duration);
    return true;
}

void TakeExportSource::exportFrameAtTime(double t, bool first, ExportSink& sink)
{
    if (!m_animation.valid())
        return;
    // The offset moves only the place that is sampled, not the time that is reported. With t =
    // 2.0, begin 1.5 and offset -0.25 the channels are read at 1.75 and the sample is stamped 0.5.
    double at = t + m_offset;
    if (at < 0.0)
        at = 0.0;
    for (const osg::ref_ptr<osgAnimation::Channel>& channel : m_animation->getChannels()) {
        const std::string& target = channel->getTargetName();
        if (channel->getName() == "MCTranslate" && target == "Hips") {
            BoneSample hips("Hips");
            hips.time = t - m_begin;
            hips.position = m_reference;
            // The channel holds the displacement from the root reference, so the first frame,
            // which skips the sampling, stands exactly on the reference.
            if (!first)
                if (const auto* c = dynamic_cast<const osgAnimation::Vec3LinearChannel*>(channel.get()))
                    hips.position += takeanimation::sampleVec3(*c, at);
            sink.recordData(hips);
            continue;
        }
        // A rotation channel of the hips ends here too, so the hips sample carries a sampled
        // position but no sampled rotation.
        if ((channel->getName() != "MCTranslate" && channel->getName() != "MCQuaternion") || target == "Hips" ||
            target == "LeftFootReporter" || target == "RightFootReporter")
            continue;
        BoneSample bone(target);
        bone.time = t - m_begin;
        if (!first)
            if (const auto* c = dynamic_cast<const osgAnimation::QuatSphericalLinearChannel*>(channel.get()))
                bone.rotation = takeanimation::sampleQuat(*c, at);
        sink.recordData(bone);
    }
}
