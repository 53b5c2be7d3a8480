/*
 * Turns the text rows of the skeleton templates into float angles once, at construction, and
 * serves them by template and bone index. The constructor fills the rows of each template, then
 * derives the arm triples of the two A-pose templates from the configured arm angle. Later
 * initAPose and initAPoseThumbOpen calls replace just those triples, so the getters for rows take
 * no lock while getArmTriple does.
 */
#include "actor/SkeletonBias.h"

#include "actor/SkeletonBiasData.h"
#include "core/ConfigReadWrite.h"


// Indexed by the Template enum, so the order here must follow its values.
const char* const skeletonBias::TemplateNames[TemplateCount] = {
    "T-Pose", "T-Pose ( Thumb Open )", "A-Pose", "A-Pose ( Thumb Open )", "Adobe Mixamo", "SK_Mannequin"};

namespace {
const BiasRowText* tableOf(int templateIndex)
{
    switch (templateIndex) {
    case skeletonBias::TPoseThumbOpen:
        return skeleton_bias_data::TPoseThumbOpen;
    case skeletonBias::AdobeMixamo:
        return skeleton_bias_data::AdobeMixamo;
    case skeletonBias::SkMannequin:
        return skeleton_bias_data::SkMannequin;
    // TPose, APose and APoseThumbOpen land here: their bone rows are all zero, and the A-poses
    // differ only by their arm triple.
    default:
        return skeleton_bias_data::ZeroTemplate;
    }
}
}  // namespace

skeletonBias::skeletonBias(QObject* parent) : QObject(parent)
{
    for (int t = 0; t < TemplateCount; ++t)
        fill(t);
    // Read once, so both A-pose templates start from the same angle.
    const int a = configuredArmAngle();
    initAPose(a);
    initAPoseThumbOpen(a);
}

void skeletonBias::fill(int templateIndex)
{
    BiasSet& set = m_sets[static_cast<std::size_t>(templateIndex)];
    const BiasRowText* table = tableOf(templateIndex);
    for (int i = 0; i < BoneCount; ++i) {
        BiasRow& row = set.rows[static_cast<std::size_t>(i)];
        row.name = QString::fromLatin1(skeleton_bias_data::BoneNames53[i]);
        // QString::toFloat parses in the C locale, so the decimal point is read correctly whatever
        // the user's language.
        row.angles = {QString::fromLatin1(table[i].x).toFloat(), QString::fromLatin1(table[i].y).toFloat(),
                      QString::fromLatin1(table[i].z).toFloat()};
    }
}

int skeletonBias::configuredArmAngle()
{
    ConfigReadWrite config;
    return config.getUnity3DSkeletonTemplateAposeArmAngle();
}

void skeletonBias::initAPose() { initAPose(configuredArmAngle()); }
void skeletonBias::initAPoseThumbOpen() { initAPoseThumbOpen(configuredArmAngle()); }

void skeletonBias::initAPose(int armAngleDeg)
{
    // Comes to minus the arm angle: 45 gives (90 - 45) - 90 = -45.
    const float z = (90.0f - static_cast<float>(armAngleDeg)) - 90.0f;
    std::lock_guard<std::mutex> lock(m_armMutex);
    m_sets[APose].armTriple = {0.0f, 0.0f, z};
}

void skeletonBias::initAPoseThumbOpen(int armAngleDeg)
{
    const float z = (90.0f - static_cast<float>(armAngleDeg)) - 90.0f;
    std::lock_guard<std::mutex> lock(m_armMutex);
    m_sets[APoseThumbOpen].armTriple = {0.0f, 0.0f, z};
}

std::array<float, 3> skeletonBias::getBias(int templateIndex, int bone) const
{
    if (templateIndex < 0 || templateIndex >= TemplateCount || bone < 0 || bone >= BoneCount)
        return {0, 0, 0};
    return m_sets[static_cast<std::size_t>(templateIndex)].rows[static_cast<std::size_t>(bone)].angles;
}

QString skeletonBias::getBoneName(int templateIndex, int bone) const
{
    if (templateIndex < 0 || templateIndex >= TemplateCount || bone < 0 || bone >= BoneCount)
        return QString();
    return m_sets[static_cast<std::size_t>(templateIndex)].rows[static_cast<std::size_t>(bone)].name;
}

std::array<float, 3> skeletonBias::getArmTriple(int templateIndex) const
{
    if (templateIndex < 0 || templateIndex >= TemplateCount)
        return {0, 0, 0};
    // The returned copy is made before the lock is released, so a reader can't get a half-written
    // triple. Templates other than the two A-poses keep zeros.
    std::lock_guard<std::mutex> lock(m_armMutex);
    return m_sets[static_cast<std::size_t>(templateIndex)].armTriple;
}
