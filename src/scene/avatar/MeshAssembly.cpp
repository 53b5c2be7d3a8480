/*
 * Lays out tube-like meshes as cap, quads, cap: the append functions add vertices in drawing
 * order, and capQuadsCapGeometry wraps the finished arrays. Its draw ranges come from counts
 * alone, so both caps must have the same length and stand at the two ends.
 */
#include "scene/avatar/MeshAssembly.h"

namespace avatar::detail {

void appendCap16(osg::Vec3Array& out, const Ring16& ring, const osg::Vec3f& centre)
{
    out.push_back(ring[0]);
    // Adds 24 vertices after the first, 25 in all; the modulo brings the last one back to ring[0].
    for (int m = 0; m < 8; ++m) {
        out.push_back(centre);
        out.push_back(ring[static_cast<std::size_t>(2 * m + 1)]);
        out.push_back(ring[static_cast<std::size_t>((2 * m + 2) % 16)]);
    }
}

void appendBands16(osg::Vec3Array& out, const Ring16* rings, int ringCount)
{
    for (int k = 0; k + 1 < ringCount; ++k) {
        const Ring16& a = rings[k];
        const Ring16& b = rings[k + 1];
        for (std::size_t j = 0; j < 15; ++j)
            appendQuad(out, a[j], a[j + 1], b[j + 1], b[j]);
        // Closes the ring from corner 0 to 15, the opposite turn to the other quads.
        appendQuad(out, a[0], a[15], b[15], b[0]);
    }
}

osg::ref_ptr<osg::Geometry> capQuadsCapGeometry(osg::Vec3Array* vertices, osg::Vec4Array* colours,
                                                osg::Vec3Array* normals, int cap)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    const int n = static_cast<int>(vertices->size());
    geometry->setVertexArray(vertices);
    geometry->setColorArray(colours, colours->size() == vertices->size() && colours->size() > 1
                                         ? osg::Array::BIND_PER_VERTEX
                                         : osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, cap));
    // Two caps of 25 around one band of 64 give n = 114, with quads from 25 to 88.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, cap, n - 2 * cap));
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, n - cap, cap));
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    return geometry;
}

}  // namespace avatar::detail
