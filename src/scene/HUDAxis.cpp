/*
 * Draws its children after the main picture in a fixed viewport, taking over the main camera's
 * rotation before each cull goes down to them.
 */
#include "scene/HUDAxis.h"

HUDAxis::HUDAxis()
{
    setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    setViewMatrix(osg::Matrix::identity());
    // Only depth is cleared: the picture stays, and its depth values cannot hide the axes.
    setClearMask(GL_DEPTH_BUFFER_BIT);
    setRenderOrder(osg::Camera::POST_RENDER, 0);
    setAllowEventFocus(false);
    setViewport(0, 0, 80, 80);
}

HUDAxis::HUDAxis(const HUDAxis& other, const osg::CopyOp& copyop)
    : osg::Camera(other, copyop), m_mainCamera(other.m_mainCamera)
{
}

HUDAxis::~HUDAxis() = default;

void HUDAxis::traverse(osg::NodeVisitor& nv)
{
    setProjectionMatrixAsOrtho(-1, 1, -1, 1, 0, 0);
    osg::ref_ptr<osg::Camera> main;
    if (nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR && m_mainCamera.lock(main)) {
        osg::Matrixd view = main->getViewMatrix();
        view.setTrans(0, 0, 0);
        setViewMatrix(view * osg::Matrixd::scale(0.7, 0.7, 0.7));
    }
    osg::Group::traverse(nv);
}
