#pragma once
// The floor of the 3D scene: a filled 50 m x 50 m square centred on the origin (seen from above
// only), a 1 m grid over it, a red x and a green y axis line, a small red disc at the origin and
// four finer grids (0.1, 0.2, 0.25, 0.5 m) of which at most one is shown. Metres, z up, the floor
// in the plane z = 0, the lines and the disc 1 mm above it.
//
// The viewer widget creates one ToolkitDraw, puts the node of createFloor() into its floor group
// (shared by every view) and registers it in the application context; the view's tool bar hides
// the square and picks the fine grid, the colour dialog recolours the square.
//
// GUI thread only (the setters change nodes the update and draw traversals read).

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ref_ptr>

#include <QObject>

#include <array>

class ToolkitDraw : public QObject
{
public:
    ToolkitDraw();
    ~ToolkitDraw() override;

    /// Builds the floor node: one Geode named "Floor" holding, in this order, the square, the axis
    /// cross, the 1 m grid, the 0.1, 0.2, 0.25 and 0.5 m grids and the origin disc. The square's
    /// colour is read here from the scene-colour file (default 72, 78, 87). Every fine grid starts
    /// hidden. Call once, before any setter.
    osg::ref_ptr<osg::Geode> createFloor();

    /// Shows (true) or hides the filled square; the lines and the disc stay.
    void setFloorVisible(bool visible);
    /// Hides every fine grid, then shows grid n: 1 the 0.1 m, 2 the 0.2 m, 3 the 0.25 m, 4 the
    /// 0.5 m grid; 0 or any other value shows none.
    void setSmallGrid(int n);
    /// Colours the square (r, g, b on 0-255). The colour file is not written here.
    void setFloorColor(int r, int g, int b);

    /// Builds the grid with n lines per metre: 50 n + 1 lines parallel to x, then as many parallel
    /// to y, across the whole square at z = 0.001, as one line list.
    static osg::ref_ptr<osg::Vec3Array> gridVertices(int linesPerMetre);

private:
    osg::ref_ptr<osg::Geometry> m_floorQuad;
    std::array<osg::ref_ptr<osg::Geometry>, 4> m_fineGrids;
};
