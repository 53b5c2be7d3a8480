/*
 * Turns mouse, wheel and key events into camera poses for the main view and the secondary views.
 * handle() keeps the last two events and passes their difference to the concrete class's
 * applyDrag(), while wheel ticks go to its wheelStep(); these change the orientation and the eye
 * offsets from which the matrices are built. home() returns to the home pose and, if a box is
 * supplied that is not yet usefully in view, moves the camera back or forth with placeBefore().
 * The home pose has to be set first, since the fit keeps its orientation.
 */
#include "scene/MCManipulator.h"

#include "core/GlobalContext.h"
#include "scene/ViewerWidget.h"

#include <osg/Camera>
#include <osg/View>

#include <algorithm>
#include <cmath>

namespace {

using osgGA::GUIEventAdapter;

// Below this a height is treated as zero (no division by it).
constexpr float TinyHeight = 1e-6f;

const osg::Vec3f XAxis(1, 0, 0);
const osg::Vec3f YAxis(0, 1, 0);

}  // namespace

// ---- common part ----

MCManipulatorBase::MCManipulatorBase(ViewerWidget* host) : m_hostWidget(host) {}

MCManipulatorBase::~MCManipulatorBase() = default;

// Num Lock and Caps Lock are masked out, so they do not disturb a combination. Any further
// modifier does: Ctrl with Shift is not Ctrl alone.
bool MCManipulatorBase::onlyModifier(unsigned modKeyMask, unsigned modifier)
{
    const unsigned locks = GUIEventAdapter::MODKEY_NUM_LOCK | GUIEventAdapter::MODKEY_CAPS_LOCK;
    return (modKeyMask & ~locks) == modifier;
}

void MCManipulatorBase::setByMatrix(const osg::Matrixd&)
{
    // The camera moves only through this manipulator's own operations.
}

void MCManipulatorBase::setByInverseMatrix(const osg::Matrixd& matrix)
{
    setByMatrix(osg::Matrixd::inverse(matrix));
}

// With row vectors the left factor applies first: turn, then move to the eye. getInverseMatrix()
// undoes the two in reverse order, and a change to one needs the matching change in the other.
osg::Matrixd MCManipulatorBase::getMatrix() const
{
    return osg::Matrixd::rotate(m_orientation) * osg::Matrixd::translate(eye());
}

osg::Matrixd MCManipulatorBase::getInverseMatrix() const
{
    return osg::Matrixd::translate(-eye()) * osg::Matrixd::rotate(m_orientation.inverse());
}

void MCManipulatorBase::setNode(osg::Node* node) { m_sceneNode = node; }
const osg::Node* MCManipulatorBase::getNode() const { return m_sceneNode.get(); }
osg::Node* MCManipulatorBase::getNode() { return m_sceneNode.get(); }

void MCManipulatorBase::home(const GUIEventAdapter&, osgGA::GUIActionAdapter& aa)
{
    if (!m_sceneNode)
        return;
    if (m_framing)
        homeFraming(m_framing(), lensOf(aa));
    else
        goHome();
    aa.requestRedraw();
}

void MCManipulatorBase::homeFraming(const osg::BoundingBox& box, const Lens& lens)
{
    goHome();
    if (!box.valid() || boxFramed(box, lens))
        return;
    // Both the centre and the distance come from the grown box. A single point would otherwise
    // give a distance of only about 0.001 and put the camera right on it.
    const osg::BoundingBox framed = framedBox(box);
    placeBefore(framed.center(), fitDistance(framed, m_orientation, lens, FramingMargin));
}

// Widens each axis shorter than MinFramedSize evenly about the middle, so the centre stays where
// it was and longer axes keep their size.
osg::BoundingBox MCManipulatorBase::framedBox(const osg::BoundingBox& box)
{
    if (!box.valid())
        return box;
    osg::BoundingBox grown = box;
    const osg::Vec3f middle = box.center();
    for (int axis = 0; axis < 3; ++axis) {
        if (box._max[axis] - box._min[axis] >= MinFramedSize)
            continue;
        grown._min[axis] = middle[axis] - MinFramedSize / 2.0f;
        grown._max[axis] = middle[axis] + MinFramedSize / 2.0f;
    }
    return grown;
}

bool MCManipulatorBase::boxFramed(const osg::BoundingBox& box, const Lens& lens) const
{
    return boxInView(box, lens) && viewShare(framedBox(box), getInverseMatrix(), lens) >= UsefulShare;
}

// Projects the eight corners and returns the larger of the width and height they span, as a share
// of the picture. The picture runs from -1 to 1, hence the halving: corners from -0.5 to 0.5 give
// 0.5. A corner beside or behind the camera gives 0, which boxFramed() takes as not framed.
double MCManipulatorBase::viewShare(const osg::BoundingBox& box, const osg::Matrixd& viewMatrix, const Lens& lens)
{
    if (!box.valid())
        return 0.0;
    const double tanY = std::tan(osg::DegreesToRadians(lens.fovyDeg) / 2.0);
    const double tanX = tanY * lens.aspect;
    double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
    for (unsigned i = 0; i < 8; ++i) {
        const osg::Vec3d p = osg::Vec3d(box.corner(i)) * viewMatrix;
        const double depth = -p.z();
        if (!(depth > TinyHeight))
            return 0.0;
        // Where the corner lands on the picture, -1 to 1 across and up.
        const double x = p.x() / (depth * tanX), y = p.y() / (depth * tanY);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    return std::max(right - left, top - bottom) / 2.0;
}

double MCManipulatorBase::fitDistance(const osg::BoundingBox& box, const osg::Quat& orientation, const Lens& lens,
                                      double margin)
{
    // A corner r (camera axes, from the box's middle) seen from distance D lies at depth D - r.z;
    // it is in view when |r.x| <= halfX (D - r.z) and |r.y| <= halfY (D - r.z).
    const double halfY = std::tan(osg::DegreesToRadians(lens.fovyDeg) / 2.0) * (1.0 - margin);
    const double halfX = halfY * lens.aspect;
    const osg::Matrixd toCamera = osg::Matrixd::rotate(orientation.inverse());
    const osg::Vec3d middle = box.center();
    double distance = 0.0;
    // A zero or negative half extent skips the loop, which keeps the divisions below valid.
    for (unsigned i = 0; i < 8 && halfX > 0.0 && halfY > 0.0; ++i) {
        const osg::Vec3d r = (osg::Vec3d(box.corner(i)) - middle) * toCamera;
        // With half extents of 1, the corner (1, 1, 1) needs 1 + 1 / 1 = 2: at that distance its
        // depth is 1 and it lies just on the edge. The term with TinyHeight keeps every corner in
        // front of the camera.
        distance = std::max({distance, r.z() + TinyHeight, r.z() + std::fabs(r.x()) / halfX,
                             r.z() + std::fabs(r.y()) / halfY});
    }
    // A millimetre more, so that the corners at the edge stay inside after rounding.
    return distance + 1e-3;
}

// The default lens stays in use when there is no camera, or when its projection is not a
// perspective with a usable angle and aspect.
MCManipulatorBase::Lens MCManipulatorBase::lensOf(osgGA::GUIActionAdapter& aa)
{
    Lens lens;
    const osg::View* view = aa.asView();
    const osg::Camera* camera = view ? view->getCamera() : nullptr;
    if (!camera)
        return lens;
    double fovy = 0.0, aspect = 0.0, zNear = 0.0, zFar = 0.0;
    if (camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar) && fovy > 0.0 && fovy < 180.0 &&
        aspect > 0.0 && std::isfinite(aspect)) {
        lens.fovyDeg = fovy;
        lens.aspect = aspect;
    }
    return lens;
}

// The view volume is convex, so the whole box is inside when its eight corners are. The margin
// narrows the allowed extent: 0.1 leaves 90 % of the half width and half height.
bool MCManipulatorBase::boxInView(const osg::BoundingBox& box, const osg::Matrixd& viewMatrix, const Lens& lens,
                                  double margin)
{
    if (!box.valid())
        return false;
    const double halfY = std::tan(osg::DegreesToRadians(lens.fovyDeg) / 2.0) * (1.0 - margin);
    const double halfX = halfY * lens.aspect;
    for (unsigned i = 0; i < 8; ++i) {
        // Camera coordinates: the camera looks along -z.
        const osg::Vec3d p = osg::Vec3d(box.corner(i)) * viewMatrix;
        const double depth = -p.z();
        // Written as a negation so that a NaN depth is rejected as well.
        if (!(depth > TinyHeight))
            return false;
        if (std::fabs(p.x()) > halfX * depth || std::fabs(p.y()) > halfY * depth)
            return false;
    }
    return true;
}

void MCManipulatorBase::init(const GUIEventAdapter&, osgGA::GUIActionAdapter&) { flushEvents(); }

void MCManipulatorBase::flushEvents()
{
    m_previousEvent = nullptr;
    m_currentEvent = nullptr;
}

bool MCManipulatorBase::calcMovement()
{
    if (!m_previousEvent || !m_currentEvent)
        return false;
    const double dx = m_currentEvent->getXnormalized() - m_previousEvent->getXnormalized();
    const double dy = m_currentEvent->getYnormalized() - m_previousEvent->getYnormalized();
    if (dx == 0.0 && dy == 0.0)
        return false;
    // Buttons and modifiers come from the earlier event, the state in which this stretch of
    // movement began.
    return applyDrag(dx, dy, m_previousEvent->getButtonMask(), m_previousEvent->getModKeyMask());
}

bool MCManipulatorBase::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    if (ea.getEventType() == GUIEventAdapter::SCROLL) {
        if (ea.getScrollingMotion() == GUIEventAdapter::SCROLL_UP)
            wheelStep(true);
        else if (ea.getScrollingMotion() == GUIEventAdapter::SCROLL_DOWN)
            wheelStep(false);
        return true;
    }
    switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
    case GUIEventAdapter::RELEASE:
        // Forgetting the older event makes a press the start of a new pair, so the next drag is
        // measured from here and not from where the last one ended.
        flushEvents();
        m_currentEvent = &ea;
        calcMovement();
        aa.requestContinuousUpdate(false);
        return true;
    case GUIEventAdapter::DRAG:
        // The pair moves on by one event, so each drag applies only the movement since the one
        // before.
        m_previousEvent = m_currentEvent;
        m_currentEvent = &ea;
        if (calcMovement())
            aa.requestRedraw();
        aa.requestContinuousUpdate(false);
        return true;
    case GUIEventAdapter::KEYDOWN:
        if (ea.getKey() == GUIEventAdapter::KEY_Space) {
            flushEvents();
            home(ea, aa);
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
            return true;
        }
        if (ea.getKey() == 's')
            return true;
        if (ea.getKey() == GUIEventAdapter::KEY_Escape) {
            if (m_hostWidget)
                m_hostWidget->onExitFullWindow();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- main view ----

MCManipulator::MCManipulator(ViewerWidget* host) : MCManipulatorBase(host) {}

// Orbit eye and zoom offset are the arm that orbit() turns; the two pans add up to the point it
// turns about.
osg::Vec3f MCManipulator::eye() const { return m_orbitEye + m_zoomOffset + m_panUp + m_panSide; }

osg::Vec3f MCManipulator::cameraRight() const { return XAxis * osg::Matrixd::rotate(m_orientation); }

osg::Vec3f MCManipulator::cameraUp() const { return YAxis * osg::Matrixd::rotate(m_orientation); }

// No button is passed on, so the mode flags alone decide what the movement does.
void MCManipulator::dragBy(double dx, double dy) { applyDrag(dx, dy, 0, 0); }

// The base is the side pan without the framing's share. With a framing pan of (0, 0, 1) and a side
// pan of (0.5, 0, 1) it is (0.5, 0, 0), and a target of (2, 3, 1) then gives (2.5, -3, 1), its y
// negated.
void MCManipulator::setFollow(bool on)
{
    // The followed position replaces the framing's pan (both are the points the camera orbits
    // about).
    if (on)
        m_followBase = m_panSide - m_framingPan;
    m_following = on;
}

void MCManipulator::setFollowTarget(const osg::Vec3f& v)
{
    if (!m_following)
        return;
    m_panSide = m_followBase + osg::Vec3f(v.x(), -v.y(), v.z());
}

bool MCManipulator::applyDrag(double dx, double dy, unsigned buttonMask, unsigned modKeyMask)
{
    const bool left = buttonMask & GUIEventAdapter::LEFT_MOUSE_BUTTON;
    const bool middle = buttonMask & GUIEventAdapter::MIDDLE_MOUSE_BUTTON;
    const bool right = buttonMask & GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    // While following, drags count as handled but change nothing, so the target alone moves the
    // camera.
    if (m_following)
        return true;
    // Tested before the plain middle button, since Alt with the middle button orbits and would
    // otherwise pan.
    if (m_rollMode || left || (middle && onlyModifier(modKeyMask, AltAlone))) {
        orbit(dx, dy);
        return true;
    }
    if (m_moveMode || middle) {
        pan(dx, dy);
        return true;
    }
    if (right && onlyModifier(modKeyMask, CtrlAlone)) {
        sidePanAndZoom(dx, dy);
        return true;
    }
    if (m_scaleMode) {
        zoomStep(dy > 0, static_cast<float>(std::fabs(dy)));
        return true;
    }
    return false;
}

void MCManipulator::orbit(double dx, double dy)
{
    // Yaw turns about the world's z axis and pitch about the camera's right axis after that yaw,
    // which keeps the horizon level. Angles are in radians: a drag across the full width, dx = 2,
    // yaws by about 115 degrees.
    const osg::Quat yaw(-dx, osg::Vec3d(0, 0, 1));
    osg::Vec3d pitchAxis = osg::Vec3d(1, 0, 0) * osg::Matrixd::rotate(m_orientation * yaw);
    pitchAxis.normalize();
    const osg::Quat pitch(dy, pitchAxis);
    m_orientation = m_orientation * yaw * pitch;
    const osg::Matrixd turn = osg::Matrixd::rotate(yaw * pitch);
    // The arm gets the same turn as the orientation, so the camera keeps its view of the orbit
    // point.
    m_orbitEye = m_orbitEye * turn;
    m_zoomOffset = m_zoomOffset * turn;
    recomputeZoomVector();
}

float MCManipulator::panFactor(const osg::Vec3f& v) const
{
    // 5 % of the vector's length stretched to the pan's height; 1 when the vector lies flat.
    if (std::fabs(v.z()) < TinyHeight)
        return 1.0f;
    const float length = v.length();
    const float k = 0.05f * (length + length * m_panUp.z() / v.z());
    return std::isfinite(k) ? k : 1.0f;
}

void MCManipulator::pan(double dx, double dy)
{
    // The factor never drops below 1, so panning does not slow down close to the scene. At the
    // home eye (0, -10, 3) the length is 10.4 and 5 % of it, 0.52, is raised to 1.
    const float k = std::max(panFactor(m_zoomVector), 1.0f);
    m_panSide += cameraRight() * static_cast<float>(k * -2.0 * dx);
    m_panUp += cameraUp() * static_cast<float>(k * -2.0 * dy);
    recomputeZoomVector();
}

void MCManipulator::sidePanAndZoom(double dx, double dy)
{
    const float k = panFactor(m_orbitEye);
    m_panSide += cameraRight() * static_cast<float>(k * -2.0 * dx);
    zoomStep(dy > 0, static_cast<float>(std::fabs(dy)));
}

void MCManipulator::recomputeZoomVector()
{
    // The eye's orbit vector stretched until its height gains the pan's height.
    const osg::Vec3f s = m_orbitEye + m_zoomOffset;
    if (std::fabs(s.z()) < TinyHeight)
        return;
    // For example (0, -10, 3) with a pan height of 3 is doubled to (0, -20, 6). A vector lying
    // flat never gets here and the old zoom vector stays.
    m_zoomVector = s * ((s.z() + m_panUp.z()) / s.z());
}

// Moves the eye along the zoom vector by a share of its length, so steps shrink as the camera
// comes closer. A step of 0.1 inwards from (0, -10, 3) leaves (0, -9, 2.7). Inwards shortens the
// vector when it and the orbit eye are on the same side of z = 0; outwards does so when they are
// on opposite sides.
void MCManipulator::zoomStep(bool inwards, float step)
{
    const osg::Vec3f z = m_zoomVector;
    const osg::Vec3f b = m_orbitEye;
    const osg::Vec3f d = z * std::fabs(step);
    bool closer;
    if (inwards)
        closer = (z.z() > 0 && b.z() > 0) || (z.z() <= 0 && b.z() < 0);
    else
        closer = (z.z() > 0 && b.z() < 0) || (z.z() <= 0 && b.z() > 0);
    if (closer) {
        // A step that would leave less than one unit is dropped whole, which keeps the camera from
        // reaching the orbit point.
        if ((z - d).length() < 1.0f)
            return;
        m_zoomOffset -= d;
        m_zoomVector -= d;
    } else {
        m_zoomOffset += d;
        m_zoomVector += d;
    }
}

void MCManipulator::wheelStep(bool inwards)
{
    if (m_following)
        return;
    zoomStep(inwards, WheelStep);
}

void MCManipulator::setOrbitPose(const osg::Vec3f& eye, double angle, const osg::Vec3d& axis)
{
    // The zoom offset is not reset here; goHome() clears it beforehand, as it would otherwise be
    // added to this eye.
    m_orbitEye = eye;
    m_zoomVector = eye;
    m_orientation = osg::Quat();
    m_orientation.makeRotate(angle, axis);
    m_panSide = osg::Vec3f();
    m_panUp = osg::Vec3f();
}

void MCManipulator::goHome()
{
    m_orbitEye = osg::Vec3f();
    m_zoomOffset = osg::Vec3f();
    m_zoomVector = osg::Vec3f();
    // The turn is about 82 degrees from looking straight down, so the camera looks along +y and
    // slightly downwards.
    setOrbitPose(osg::Vec3f(0, -10, 3), M_PI / 2.2, osg::Vec3d(1, 0, 0));
    m_framingPan = osg::Vec3f();
    const GlobalContext* context = GlobalContext::existingInstance();
    // These steps scale the zoom vector, so they must follow setOrbitPose(), which sets it.
    if (context && context->getCaptureMode() == 1)
        for (int i = 0; i < 7; ++i)
            zoomStep(true, WheelStep);
}

void MCManipulator::placeBefore(const osg::Vec3f& middle, double distance)
{
    // The camera orbits about the middle from now on and zooms towards it.
    const osg::Vec3f back = osg::Vec3f(0, 0, 1) * osg::Matrixd::rotate(m_orientation);
    // Subtracting the orbit eye makes the arm exactly distance long along the viewing axis. With
    // the pans cleared by goHome(), the eye ends at middle + back * distance.
    m_zoomOffset = back * static_cast<float>(distance) - m_orbitEye;
    m_framingPan = middle;
    m_panSide += middle;
    recomputeZoomVector();
}

// ---- secondary views ----

MCManipulatorForNoMainView::MCManipulatorForNoMainView(int viewIndex, ViewerWidget* host)
    : MCManipulatorBase(host), m_viewIndex(viewIndex)
{
}

// There is no orbiting here: a left drag is reported as unhandled and the orientation stays as
// goHome() set it. Pans use a fixed factor of 2, whatever the distance.
bool MCManipulatorForNoMainView::applyDrag(double dx, double dy, unsigned buttonMask, unsigned modKeyMask)
{
    const osg::Matrixd r = osg::Matrixd::rotate(m_orientation);
    if (buttonMask & GUIEventAdapter::MIDDLE_MOUSE_BUTTON) {
        m_panOffset += (XAxis * r) * static_cast<float>(-2.0 * dx);
        m_panOffset += (YAxis * r) * static_cast<float>(-2.0 * dy);
        return true;
    }
    if ((buttonMask & GUIEventAdapter::RIGHT_MOUSE_BUTTON) && onlyModifier(modKeyMask, CtrlAlone)) {
        m_panOffset += (XAxis * r) * static_cast<float>(-2.0 * dx);
        zoomStep(dy > 0, static_cast<float>(2.0 * std::fabs(dy)));
        return true;
    }
    return false;
}

// The step is a distance along the viewing axis, not a share of the way as in the main view, so
// all steps are equally long.
void MCManipulatorForNoMainView::zoomStep(bool inwards, float step)
{
    const osg::Vec3f backward = osg::Vec3f(0, 0, step) * osg::Matrixd::rotate(m_orientation);
    if (inwards)
        m_panOffset -= backward;
    else
        m_panOffset += backward;
}

void MCManipulatorForNoMainView::wheelStep(bool inwards) { zoomStep(inwards, WheelStep); }

void MCManipulatorForNoMainView::goHome()
{
    m_eyeBase = osg::Vec3f(0, 0, 10);
    m_panOffset = osg::Vec3f();
    m_orientation = osg::Quat();
    if (m_viewIndex == 1) {
        m_orientation = osg::Quat(M_PI / 2, osg::Vec3d(1, 0, 0));
    } else if (m_viewIndex == 3) {
        m_orientation = osg::Quat(M_PI / 2, osg::Vec3d(1, 0, 0)) * osg::Quat(M_PI / 2, osg::Vec3d(0, 0, 1));
    }
    // The eye turns with the orientation and so keeps looking at the origin: index 1 gives (0,
    // -10, 0), index 3 gives (10, 0, 0), and any other index stays above at (0, 0, 10).
    m_eyeBase = m_eyeBase * osg::Matrixd::rotate(m_orientation);
}

void MCManipulatorForNoMainView::placeBefore(const osg::Vec3f& middle, double distance)
{
    const osg::Vec3f back = osg::Vec3f(0, 0, 1) * osg::Matrixd::rotate(m_orientation);
    // The base is subtracted so that base plus offset comes to the point at the wanted distance
    // from the middle; an earlier pan is replaced, not added to.
    m_panOffset = middle + back * static_cast<float>(distance) - m_eyeBase;
}
