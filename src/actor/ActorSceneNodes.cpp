// The actor's scene nodes: the name label and the centre-of-mass marker (built and moved), the
// bone group's visibility, and taking the actor out of the scene.
#include "actor/ActorModel.h"

#include "core/SceneRevision.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/MarkerFlash.h"

#include <osg/AutoTransform>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <QFileInfo>

#include <cmath>
#include <limits>

// Detaches the actor from the scene graph without destroying it: m_root still holds its reference,
// so the nodes outlive the removal. With no root nothing changes, and the scene revision is not
// advanced either.
void ActorModel::removeFromScene()
{
    if (!m_root)
        return;
    // This must be a copy. removeChild edits the node's own parent list, so looping over that list
    // directly would invalidate the iteration after the first removal.
    const osg::Node::ParentList parents = m_root->getParents();
    for (osg::Group* parent : parents)
        parent->removeChild(m_root.get());
    SceneRevision::touch();
}

void ActorModel::setShowBone(bool show)
{
    // The flag answers isBoneShown: a panel bound again shows bones or skin as they were left.
    m_boneShown = show;
    // A zero node mask makes traversals skip the whole group while it stays attached, so showing
    // it again is just a mask change with nothing to rebuild.
    m_showBoneGroup->setNodeMask(show ? ~0u : 0u);
    SceneRevision::touch();
}

void ActorModel::setShowSkin(bool show) { (void)show; }

// Builds a transform holding a geode holding the text, and hands it back unattached; the caller
// adds it to the scene. Only the transform's position needs to change later, which is what
// setNamePosition does.
osg::ref_ptr<osg::AutoTransform> ActorModel::createNameLabel(const osg::Vec3f& position, float characterSize,
                                                             const std::wstring& text)
{
    osg::ref_ptr<osg::AutoTransform> at = new osg::AutoTransform;
    at->setName("actorname");
    // Rotation to the screen keeps the text facing the viewer, and scaling to the screen keeps its
    // size constant at any distance, so characterSize works as a size in pixels rather than in
    // scene units.
    at->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    at->setAutoScaleToScreen(true);
    // The limits run from zero to the largest float, so the automatic scale is not clamped when
    // the camera is very near or very far.
    at->setMinimumScale(0.0);
    at->setMaximumScale(std::numeric_limits<float>::max());
    at->setPosition(position);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("geodetext");
    // Without the depth test the text is not hidden by geometry drawn before it, such as the
    // actor's own body.
    geode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    label->setName("text");
    // When the font file is missing, setFont is not called and the text keeps its default font.
    const QString font = resourcePath(FontFilePath);
    if (QFileInfo::exists(font))
        label->setFont(font.toStdString());
    label->setCharacterSize(characterSize);
    label->setText(text.c_str());
    label->setColor(osg::Vec4(1, 1, 1, 1));
    // A dark outline keeps the name readable over the light floor and the actors' colours.
    label->setBackdropType(osgText::Text::OUTLINE);
    label->setBackdropColor(osg::Vec4(0.0f, 0.0f, 0.0f, 0.85f));
    label->setAlignment(osgText::Text::CENTER_CENTER);
    label->setDrawMode(osgText::Text::TEXT);
    geode->addDrawable(label);
    at->addChild(geode);
    return at;
}

// Builds a ball and a flat disc under one group. Their node names are the link to
// moveCentreOfMassMarker, which tells the two apart by name; renaming one here would leave it
// standing still.
osg::ref_ptr<osg::Group> ActorModel::createCentreOfMassMarker()
{
    const osg::Vec4 colour(237.0f / 255.0f, 28.0f / 255.0f, 36.0f / 255.0f, 1.0f);
    osg::ref_ptr<osg::Group> group = new osg::Group;

    osg::ref_ptr<osg::AutoTransform> sphere = new osg::AutoTransform;
    sphere->setName("gravity");
    sphere->setPosition(osg::Vec3(0, 0, 1));
    osg::ref_ptr<osg::Geode> sphereGeode = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> ball = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), 0.07f));
    ball->setColor(colour);
    sphereGeode->addDrawable(ball);
    sphere->addChild(sphereGeode);

    osg::ref_ptr<osg::AutoTransform> disc = new osg::AutoTransform;
    disc->setName("gravityPt");
    disc->setPosition(osg::Vec3(0, 0, 0));
    osg::ref_ptr<osg::Geode> discGeode = new osg::Geode;
    osg::ref_ptr<osg::Geometry> geom = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    // Ten corners 36 degrees apart on a circle of radius 0.1, the first at (0.1, 0, 0.02). They
    // run counter-clockwise seen from above, so the upper side is the front face. The 0.02 lifts
    // the disc off the plane z = 0 on which its transform is placed.
    const float step = 2.0f * static_cast<float>(M_PI) / 10.0f;
    float a = 0.0f;
    for (int i = 0; i < 10; ++i) {
        vertices->push_back(osg::Vec3(0.1f * std::cos(a), 0.1f * std::sin(a), 0.02f));
        a += step;
    }
    geom->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    geom->setNormalArray(normals, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geom->setColorArray(colours, osg::Array::BIND_OVERALL);
    geom->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, 10));
    osg::StateSet* ss = geom->getOrCreateStateSet();
    // Unlit, the disc shows its exact colour. Culling back faces makes it invisible from below.
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    discGeode->addDrawable(geom);
    disc->addChild(discGeode);

    group->addChild(sphere);
    group->addChild(disc);
    return group;
}

void ActorModel::setNamePosition(const osg::Vec3f& position)
{
    // Called by the scene update itself, so it counts no change (the pose that moved it did).
    if (m_nameLabel)
        m_nameLabel->setPosition(position);
}

// Without a label the result is the origin, which a caller cannot tell from a label that really
// stands there.
osg::Vec3f ActorModel::getNamePosition() const
{
    return m_nameLabel ? osg::Vec3f(m_nameLabel->getPosition()) : osg::Vec3f();
}

// Puts the ball at p and the disc straight below it on the floor. For p = (1, 2, 0.9) the ball
// goes to (1, 2, 0.9) and the disc to (1, 2, 0).
void ActorModel::moveCentreOfMassMarker(const osg::Vec3f& p)
{
    if (!m_gravity)
        return;
    for (unsigned i = 0; i < m_gravity->getNumChildren(); ++i) {
        auto* at = dynamic_cast<osg::AutoTransform*>(m_gravity->getChild(i));
        if (!at)
            continue;
        if (at->getName() == "gravity") {
            at->setPosition(p);
            if (at->getNumChildren() > 0) {
                osg::Geode* geode = at->getChild(0)->asGeode();
                auto* shape = geode && geode->getNumDrawables() > 0
                                  ? dynamic_cast<osg::ShapeDrawable*>(geode->getDrawable(0))
                                  : nullptr;
                if (shape) {
                    // exchange reads and clears the flag in one step, so one request turns the
                    // ball red for a single move and the next move without a request paints it
                    // green. The colour given at creation lasts only until the first move.
                    const bool flash = markerFlashFlag().exchange(false);
                    shape->setColor(flash ? osg::Vec4(1, 0, 0, 1) : osg::Vec4(0, 1, 0, 1));
                }
            }
        } else if (at->getName() == "gravityPt") {
            at->setPosition(osg::Vec3f(p.x(), p.y(), 0.0f));
        }
    }
}

