/*
 * Builds the axes from one arrow shape that is generated along +z and turned onto each axis. Every
 * arrow is a plain triangle list with its own normal per vertex and a single colour for the whole
 * geometry. The three geometries share one Geode, whose state set switches the lighting off for
 * all of them.
 */
#include "scene/AxesModel.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PrimitiveSet>
#include <osg/StateSet>

#include <cmath>

const char* const AxesModelFileName = "axes.osgt";
const char* const ModelsFolder = "./Resources/Models";

namespace {

constexpr int Segments = 16;
constexpr float ShaftRadius = 0.035f;
// ShaftLength and TipLength must add up to 1, because the cone's apex is placed at a fixed (0, 0,
// 1).
constexpr float ShaftLength = 0.75f;
constexpr float TipRadius = 0.09f;
constexpr float TipLength = 0.25f;

// An arrow along +z from the origin to (0, 0, 1): a closed shaft and a cone, as triangles, then
// turned onto the requested axis by `toAxis` (applied to every vertex and normal).
osg::ref_ptr<osg::Geometry> arrow(const osg::Matrixd& toAxis, const osg::Vec4& color, const char* name)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    auto add = [&](const osg::Vec3& p, const osg::Vec3& normal) {
        v->push_back(p * toAxis);
        // Only the rotation part applies to a normal. It is normalized because the cone normals
        // come in longer than 1.
        osg::Vec3 turned = osg::Matrixd::transform3x3(normal, toAxis);
        turned.normalize();
        n->push_back(turned);
    };
    const double step = 2.0 * M_PI / Segments;
    for (int i = 0; i < Segments; ++i) {
        const double a0 = i * step;
        // The last segment ends at 16 * step, a full turn, which closes the ring.
        const double a1 = (i + 1) * step;
        const osg::Vec3 d0(std::cos(a0), std::sin(a0), 0);
        const osg::Vec3 d1(std::cos(a1), std::sin(a1), 0);
        // Shaft side.
        add(d0 * ShaftRadius, d0);
        add(d1 * ShaftRadius, d1);
        add(d1 * ShaftRadius + osg::Vec3(0, 0, ShaftLength), d1);
        add(d0 * ShaftRadius, d0);
        add(d1 * ShaftRadius + osg::Vec3(0, 0, ShaftLength), d1);
        add(d0 * ShaftRadius + osg::Vec3(0, 0, ShaftLength), d0);
        // Shaft bottom.
        add(osg::Vec3(0, 0, 0), osg::Vec3(0, 0, -1));
        // d1 comes before d0 so that the triangle winds counter-clockwise seen from below and its
        // front faces the way its normal points.
        add(d1 * ShaftRadius, osg::Vec3(0, 0, -1));
        add(d0 * ShaftRadius, osg::Vec3(0, 0, -1));
        // Cone base.
        add(osg::Vec3(0, 0, ShaftLength), osg::Vec3(0, 0, -1));
        add(d1 * TipRadius + osg::Vec3(0, 0, ShaftLength), osg::Vec3(0, 0, -1));
        add(d0 * TipRadius + osg::Vec3(0, 0, ShaftLength), osg::Vec3(0, 0, -1));
        // Cone side.
        const float slope = TipRadius / TipLength;
        // The slope, 0.09 / 0.25 = 0.36, makes the normal perpendicular to the cone's side: along
        // (-0.09, 0.25) the product is -0.09 + 0.25 * 0.36 = 0.
        osg::Vec3 s0 = d0 + osg::Vec3(0, 0, slope);
        osg::Vec3 s1 = d1 + osg::Vec3(0, 0, slope);
        add(d0 * TipRadius + osg::Vec3(0, 0, ShaftLength), s0);
        add(d1 * TipRadius + osg::Vec3(0, 0, ShaftLength), s1);
        // The apex has no single normal, so each triangle uses the middle of its two side normals.
        add(osg::Vec3(0, 0, 1), (s0 + s1) * 0.5f);
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setName(name);
    g->setVertexArray(v);
    g->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(color);
    g->setColorArray(c, osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v->size())));
    return g;
}

}  // namespace

osg::ref_ptr<osg::Node> buildAxesModel()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("Axes");
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    const osg::Vec3 z(0, 0, 1);
    geode->addDrawable(arrow(osg::Matrixd::rotate(z, osg::Vec3(1, 0, 0)), osg::Vec4(1, 0, 0, 1), "XAxis"));
    geode->addDrawable(arrow(osg::Matrixd::rotate(z, osg::Vec3(0, 1, 0)), osg::Vec4(0, 1, 0, 1), "YAxis"));
    geode->addDrawable(arrow(osg::Matrixd::identity(), osg::Vec4(0, 0, 1, 1), "ZAxis"));
    return geode;
}
