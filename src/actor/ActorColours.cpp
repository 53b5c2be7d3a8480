// Colours of an actor: the avatar's joint colour and bone highlight (on the pose callback's bone
// drawing), the colour bytes the pose stream carries, and the name label's colour (the actor's
// colour-table entry for a live actor, the take's stored colour for a replay actor).
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"

#include "core/SceneRevision.h"
#include "core/tables/ActorColors.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osgText/Text>

void ActorModelCallback::setActorColor(int r, int g, int b)
{
    // Packs the low eight bits of each component with red highest: 255, 128, 0 becomes 0xFF8000.
    m_colorRgb.store((std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(b & 0xFF));
    m_boneDrawing.setJointColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

void ActorModelCallback::setBoneColor(int index, int r, int g, int b)
{
    // An index outside the avatar's bones is ignored, without a rebuild.
    if (index < 0 || index >= avatar::kBoneCount)
        return;
    m_boneDrawing.highlightBone(index, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

// Changes only the drawing; the packed m_colorRgb keeps what setActorColor last stored.
void ActorModelCallback::setTakeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    m_boneDrawing.setJointColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

namespace {
// The label's text must be the first drawable of a Geode that is its first child. Any other
// layout, or no label, gives null, which callers treat as nothing to update.
osgText::Text* labelText(osg::AutoTransform* label)
{
    if (!label || label->getNumChildren() == 0)
        return nullptr;
    osg::Geode* geode = label->getChild(0)->asGeode();
    if (!geode || geode->getNumDrawables() == 0)
        return nullptr;
    return dynamic_cast<osgText::Text*>(geode->getDrawable(0));
}
}  // namespace

void ActorModel::setActorName(const QString& name)
{
    m_name = name;
    if (osgText::Text* text = labelText(m_nameLabel.get()))
        text->setText(name.toStdWString().c_str());
    SceneRevision::touch();
}

// Takes components from 0 to 255 and scales them to OSG's 0 to 1, so 51 becomes 0.2; the label is
// always opaque.
void ActorModel::setNameLabelStyle(float r, float g, float b)
{
    if (osgText::Text* text = labelText(m_nameLabel.get()))
        text->setColor(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    SceneRevision::touch();
}

osg::Vec4 ActorModel::getNameLabelColor() const
{
    // Returns components from 0 to 1, not the 0 to 255 that setNameLabelStyle takes; without a
    // label all four are zero.
    const osgText::Text* text = labelText(m_nameLabel.get());
    return text ? text->getColor() : osg::Vec4();
}

void ActorModel::setTakeLabelColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Stored for live actors too, but only a replay actor's drawing takes it. The label itself
    // changes at the next refreshNameColor.
    m_takeLabelColor.set(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    if (m_live == 0 && m_callback)
        m_callback->setTakeColor(r, g, b);
}

void ActorModel::refreshNameColor()
{
    if (!labelText(m_nameLabel.get()))
        return;
    if (m_live == 1) {
        const int index = m_colorIndex.load();
        // An index outside the colour table leaves the label's present colour.
        if (!isActorColorIndex(index))
            return;
        const auto& c = actorColorTable[static_cast<std::size_t>(index)];
        setNameLabelStyle(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    } else {
        setNameLabelStyle(m_takeLabelColor.x(), m_takeLabelColor.y(), m_takeLabelColor.z());
    }
}
