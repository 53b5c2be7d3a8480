#pragma once
// The orientation axes in the lower-left 80 x 80-pixel corner of a 3D view: a camera node placed in
// the view's scene that draws its child (a copy of the axes model) over the picture, turned on every
// cull traversal by the rotation of the view's camera (its translation dropped, scaled by 0.7), so
// the axes show how the scene's axes lie on screen. Events never go to it.
//
// The main camera is observed, not owned: when it goes, the last view matrix stays. Traversed by
// the viewer in the GUI thread.

#include <osg/Camera>
#include <osg/observer_ptr>

class HUDAxis : public osg::Camera
{
public:
    HUDAxis();
    HUDAxis(const HUDAxis& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);

    META_Node(osg, HUDAxis)

    /// The camera whose rotation the axes follow.
    void setMainCamera(osg::Camera* camera) { m_mainCamera = camera; }
    osg::Camera* getMainCamera() const { return m_mainCamera.get(); }

    void traverse(osg::NodeVisitor& nv) override;

protected:
    ~HUDAxis() override;

private:
    osg::observer_ptr<osg::Camera> m_mainCamera;
};
