#pragma once
// What the 3D views need of Qt before the application object exists: a default surface format with
// depth and stencil buffers, and contexts shared with Qt's global one, so a view moved into a
// full-screen window keeps its context. Called by main() (and the test and benchmark programs)
// before QApplication is constructed.

#include <QCoreApplication>
#include <QSurfaceFormat>

inline void prepareOpenGLForViews()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
