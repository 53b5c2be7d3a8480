#pragma once
// Helpers of the 3D view tests: private settings and colour files, OpenGL availability, driving
// frames and reading pixels back.

#include "core/ConfigReadWrite.h"
#include "scene/SceneColors.h"
#include "scene/ViewGLWidget.h"
#include "scene/ViewerWidget.h"

#include <osg/Camera>
#include <osgViewer/View>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Points the settings file and the scene-colour file into a fresh temporary folder; the settings
// ask for `samples` samples per pixel.
class SceneFiles
{
public:
    explicit SceneFiles(int samples = 0)
    {
        configPath = dir.filePath("config.ini");
        colorPath = dir.filePath("colorConfig.ini");
        QFile f(configPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("[View]\nMultiSamples=") + QByteArray::number(samples) + "\n");
        ConfigReadWrite::setSettingsFilePath(configPath);
        SceneColors::setFilePath(colorPath);
    }
    ~SceneFiles()
    {
        ConfigReadWrite::setSettingsFilePath(QString());
        SceneColors::setFilePath(QString());
    }
    void writeColors(const QByteArray& text)
    {
        QFile f(colorPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    QTemporaryDir dir;
    QString configPath;
    QString colorPath;
};

// True when an OpenGL context can be made (under xvfb-run); GL tests skip otherwise.
inline bool glAvailable()
{
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.create();
        return context.makeCurrent(&surface);
    }();
    return available;
}

#define REQUIRE_GL()                                                    \
    do {                                                                \
        if (!glAvailable())                                             \
            GTEST_SKIP() << "no OpenGL display (run under xvfb-run)";   \
    } while (0)

// Shows `window` and waits until the viewer's main view has its OpenGL context; stops the repaint
// timer so frames are driven by the test.
inline bool showForRendering(QWidget* window, ViewerWidget* viewer)
{
    viewer->setRepaintTimerActive(false);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    for (int i = 0; i < 100 && !viewer->getMainViewWidget()->isValid(); ++i)
        QTest::qWait(10);
    return viewer->getMainViewWidget()->isValid();
}

// Renders `frames` frames (events in between) and returns the main view's picture.
inline QImage renderAndGrab(ViewerWidget* viewer, ViewGLWidget* widget = nullptr, int frames = 2)
{
    for (int i = 0; i < frames; ++i) {
        QCoreApplication::processEvents();
        viewer->renderFrame();
    }
    return (widget ? widget : viewer->getMainViewWidget())->grabFramebuffer();
}

// Where a world point appears in a view's picture (pixels, y down); (-1, -1) behind the camera.
inline QPoint projectToPixel(const osgViewer::View* view, const osg::Vec3d& world)
{
    const osg::Camera* camera = view->getCamera();
    const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix() *
                           camera->getViewport()->computeWindowMatrix();
    const osg::Vec4d clip = osg::Vec4d(world, 1.0) * camera->getViewMatrix() * camera->getProjectionMatrix();
    if (clip.w() <= 0)
        return QPoint(-1, -1);
    const osg::Vec3d window = world * m;
    const int height = static_cast<int>(camera->getViewport()->height());
    return QPoint(static_cast<int>(std::lround(window.x())), height - 1 - static_cast<int>(std::lround(window.y())));
}

// Average colour of the (2 r + 1)^2 pixels around p.
inline QColor averageColor(const QImage& image, QPoint p, int r = 1)
{
    long sr = 0, sg = 0, sb = 0, n = 0;
    for (int y = p.y() - r; y <= p.y() + r; ++y)
        for (int x = p.x() - r; x <= p.x() + r; ++x) {
            if (!image.valid(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            sr += c.red();
            sg += c.green();
            sb += c.blue();
            ++n;
        }
    if (n == 0)
        return QColor();
    return QColor(int(sr / n), int(sg / n), int(sb / n));
}

inline bool colorNear(const QColor& c, int r, int g, int b, int tolerance = 3)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

inline std::string describe(const QColor& c)
{
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// Pixels of the region that differ (by more than a trace) between two pictures of the same view.
inline int changedPixels(const QImage& with, const QImage& without, const QRect& region)
{
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!with.valid(x, y) || !without.valid(x, y))
                continue;
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                ++n;
        }
    return n;
}

// The wheel turned over the middle of a view: notches > 0 away from the user (in), < 0 towards
// the user (out).
inline void turnWheel(QWidget* view, int notches)
{
    const QPointF middle(view->width() / 2.0, view->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent turn(middle, QPointF(view->mapToGlobal(middle.toPoint())), QPoint(),
                         QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &turn);
    }
}
