/*
 * Builds the floor as separate flat, unlit geometries under one node and keeps handles to the
 * parts that change later: the filled square and the four fine grids. createFloor() fills those
 * handles; the setters then switch node masks or replace the colour array on the same objects, so
 * every view that shares the node sees the change. Before createFloor() the handles are null and
 * the setters skip them. Setters that change the floor end by touching the scene revision.
 */
#include "scene/ToolkitDraw.h"

#include "core/SceneRevision.h"
#include "scene/SceneColors.h"

#include <osg/CullFace>
#include <osg/LineWidth>
#include <osg/PrimitiveSet>
#include <osg/StateSet>

#include <cmath>

namespace {

constexpr float HalfSize = 25.0f;     // the square runs from -25 to 25 m
constexpr float LineHeight = 0.001f;  // lines and disc lie 1 mm above the square

// Scales 0-255 channels to OSG's 0-1 range, so 72 becomes about 0.282. The alpha is already on
// 0-1, and nothing is clamped.
osg::Vec4 rgba(int r, int g, int b, float a = 1.0f)
{
    return osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

// A geometry with one normal (0, 0, 1) and one colour for all its vertices, lighting off.
osg::ref_ptr<osg::Geometry> flatGeometry(osg::Vec3Array* vertices, GLenum mode, const osg::Vec4& color)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    g->setNormalArray(normals, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    colors->push_back(color);
    g->setColorArray(colors, osg::Array::BIND_OVERALL);
    // The vertex count is fixed here, so the caller must fill the array before the call; vertices
    // added later would not be drawn.
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
    g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return g;
}

// Which side is the back follows from the vertex order: by OpenGL's default, counter-clockwise
// vertices face the viewer.
void cullBackFaces(osg::Geometry* g)
{
    osg::StateSet* s = g->getOrCreateStateSet();
    s->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
}

}  // namespace

ToolkitDraw::ToolkitDraw() = default;
ToolkitDraw::~ToolkitDraw() = default;

// linesPerMetre must be at least 1, as it divides. With 10 the step is 0.1 m and there are 501
// lines each way, from -25 to -25 + 500 * 0.1 = 25, which makes 2004 vertices.
osg::ref_ptr<osg::Vec3Array> ToolkitDraw::gridVertices(int linesPerMetre)
{
    const int lines = 50 * linesPerMetre + 1;
    const float step = 1.0f / static_cast<float>(linesPerMetre);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->reserve(4 * lines);
    for (int i = 0; i < lines; ++i) {
        // Computed from the index instead of adding up steps, so rounding errors do not build up
        // across the square.
        const float y = -HalfSize + i * step;
        v->push_back(osg::Vec3(-HalfSize, y, LineHeight));
        v->push_back(osg::Vec3(HalfSize, y, LineHeight));
    }
    for (int j = 0; j < lines; ++j) {
        const float x = -HalfSize + j * step;
        v->push_back(osg::Vec3(x, -HalfSize, LineHeight));
        v->push_back(osg::Vec3(x, HalfSize, LineHeight));
    }
    return v;
}

osg::ref_ptr<osg::Geode> ToolkitDraw::createFloor()
{
    osg::ref_ptr<osg::Geode> floor = new osg::Geode;
    floor->setName("Floor");

    // 1. The filled square, seen from above only.
    osg::ref_ptr<osg::Vec3Array> quad = new osg::Vec3Array;
    // Counter-clockwise as seen from above, which makes the top the front face; the reverse order
    // would hide the square from above.
    quad->push_back(osg::Vec3(-HalfSize, -HalfSize, 0));
    quad->push_back(osg::Vec3(HalfSize, -HalfSize, 0));
    quad->push_back(osg::Vec3(HalfSize, HalfSize, 0));
    quad->push_back(osg::Vec3(-HalfSize, HalfSize, 0));
    const SceneRgb c = SceneColors::readFloor(SceneColors::DefaultFloor);
    m_floorQuad = flatGeometry(quad, GL_QUADS, rgba(c.r, c.g, c.b));
    cullBackFaces(m_floorQuad);
    floor->addDrawable(m_floorQuad);

    // 2. The axis cross: x red, y green, one colour per vertex.
    osg::ref_ptr<osg::Vec3Array> cross = new osg::Vec3Array;
    cross->push_back(osg::Vec3(-HalfSize, 0, LineHeight));
    cross->push_back(osg::Vec3(HalfSize, 0, LineHeight));
    cross->push_back(osg::Vec3(0, -HalfSize, LineHeight));
    cross->push_back(osg::Vec3(0, HalfSize, LineHeight));
    // The colour passed here is a placeholder; the per-vertex array below replaces it.
    osg::ref_ptr<osg::Geometry> axes = flatGeometry(cross, GL_LINES, osg::Vec4());
    osg::ref_ptr<osg::Vec4Array> crossColors = new osg::Vec4Array;
    crossColors->push_back(rgba(212, 25, 26));
    crossColors->push_back(rgba(212, 25, 26));
    crossColors->push_back(rgba(87, 166, 74));
    crossColors->push_back(rgba(87, 166, 74));
    axes->setColorArray(crossColors, osg::Array::BIND_PER_VERTEX);
    axes->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(2.0f));
    floor->addDrawable(axes);

    // 3. The 1 m grid.
    floor->addDrawable(flatGeometry(gridVertices(1), GL_LINES, rgba(0, 122, 204)));

    // 4-7. The fine grids, hidden until chosen.
    const int linesPerMetre[4] = {10, 5, 4, 2};
    for (int i = 0; i < 4; ++i) {
        m_fineGrids[i] = flatGeometry(gridVertices(linesPerMetre[i]), GL_LINES, rgba(129, 137, 150, 0.3f));
        m_fineGrids[i]->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(1.0f));
        floor->addDrawable(m_fineGrids[i]);
    }

    // 8. The origin disc, 0.1 m across, seen from above only.
    osg::ref_ptr<osg::Vec3Array> disc = new osg::Vec3Array;
    // 36 points, 10 degrees apart, on a circle of radius 0.1 m. The polygon closes itself, so the
    // first point is not repeated.
    double angle = 0.0;
    for (int i = 0; i < 36; ++i) {
        disc->push_back(osg::Vec3(0.1f * std::cos(angle), 0.1f * std::sin(angle), LineHeight));
        angle += 2.0 * M_PI / 36.0;
    }
    osg::ref_ptr<osg::Geometry> origin = flatGeometry(disc, GL_POLYGON, rgba(237, 28, 36));
    cullBackFaces(origin);
    floor->addDrawable(origin);

    // New nodes are visible by default, so the fine grids must be masked out once they all exist.
    setSmallGrid(0);
    return floor;
}

void ToolkitDraw::setFloorVisible(bool visible)
{
    if (m_floorQuad)
        m_floorQuad->setNodeMask(visible ? 1 : 0);
    SceneRevision::touch();
}

// Clearing all masks first keeps at most one grid visible. For example, n = 3 shows entry 2, built
// with 4 lines per metre, so 0.25 m apart.
void ToolkitDraw::setSmallGrid(int n)
{
    for (const auto& grid : m_fineGrids)
        if (grid)
            grid->setNodeMask(0);
    if (n >= 1 && n <= 4 && m_fineGrids[n - 1])
        m_fineGrids[n - 1]->setNodeMask(1);
    SceneRevision::touch();
}

void ToolkitDraw::setFloorColor(int r, int g, int b)
{
    if (!m_floorQuad)
        return;
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    colors->push_back(rgba(r, g, b));
    m_floorQuad->setColorArray(colors, osg::Array::BIND_OVERALL);
    // Discards the compiled GL objects, so the next draw rebuilds them with the new colour.
    m_floorQuad->dirtyGLObjects();
    SceneRevision::touch();
}
