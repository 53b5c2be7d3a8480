#pragma once
// The camera manipulators of the central 3D view. World coordinates are metres, z up; an unrotated
// camera looks along -z with +y up; a quaternion product q1 * q2 applies q1 first; matrices act on
// row vectors.
//
// MCManipulatorBase holds what both have in common: the event history, the scene node, the
// orientation, the matrices handed to the viewer and the event handling (wheel, press/release,
// drag, space = home, "s" swallowed, Esc = the host widget leaves full-window mode).
//
// MCManipulator drives the main view: orbit, pan, side pan and zoom on drags, the wheel and the
// three tool buttons (dragBy), home (0, -10, 3) looking along +y tilted 8.2 degrees down (about
// 3.3 m from the origin in glove-only capture mode), and following an actor.
//
// MCManipulatorForNoMainView drives a secondary view of the four-view layout: pan and zoom only,
// home a fixed front (1), top (2) or side (3) view.
//
// Framing: a view given a framing source (the box of the actors it shows) frames them at home.
// A box smaller than MinFramedSize along an axis counts as that long there, about its middle (a
// pair of hands is framed with room to move). Home is the fixed position above while the box
// lies inside the view and, counted so, spans at least UsefulShare of its width or height; otherwise
// the camera keeps its home direction and moves so that the box's middle is straight ahead, at
// the distance where the box just fits with a free margin at each edge (closer for a small box,
// farther for a wide one). The main view then orbits about the box's middle and zooms towards it.
// Following an actor starts from the framed position: the pan that home added for the framing is
// left out of the follow base, so the camera keeps its framed distance from the followed actor.
//
// Every computation that divides by a height (the z of a vector) skips or falls back when that
// height is below 1e-6, so no drag, wheel or orbit ever puts a non-number into the camera.
//
// GUI thread only: events come from the viewer's event traversal, the tool buttons and the follow
// target from the viewer widget. The host widget is watched, not owned (may be null).

#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventAdapter>

#include <osg/BoundingBox>
#include <osg/Quat>
#include <osg/Vec3f>

#include <QPointer>

#include <functional>

class ViewerWidget;

class MCManipulatorBase : public osgGA::CameraManipulator
{
public:
    /// The box of what home must bring into view (world coordinates); an invalid box: nothing.
    using FramingSource = std::function<osg::BoundingBox()>;
    /// The view's perspective: vertical field of view in degrees and width / height.
    struct Lens
    {
        double fovyDeg = 30.0;
        double aspect = 1.0;
    };
    /// Share of the half field of view left free at each edge around a framed box.
    static constexpr double FramingMargin = 0.2;
    /// A framed box counts as at least this long along each axis (metres).
    static constexpr float MinFramedSize = 0.8f;
    /// Home stays where it is while the framed box spans at least this share of the view's width
    /// or height.
    static constexpr double UsefulShare = 0.25;

    using osgGA::CameraManipulator::handle;
    using osgGA::CameraManipulator::home;

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    void setByMatrix(const osg::Matrixd& matrix) override;
    void setByInverseMatrix(const osg::Matrixd& matrix) override;
    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;
    void setNode(osg::Node* node) override;
    const osg::Node* getNode() const override;
    osg::Node* getNode() override;
    /// Goes to the home position; nothing while no scene node is set.
    void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    /// The camera's position and orientation in the world.
    virtual osg::Vec3f eye() const = 0;

    void setFramingSource(FramingSource source) { m_framing = std::move(source); }
    /// True when every corner of the box lies in front of the camera and inside its field of view,
    /// less `margin` (a share of the half field) at each edge. An invalid box is never in view.
    static bool boxInView(const osg::BoundingBox& box, const osg::Matrixd& viewMatrix, const Lens& lens,
                          double margin = 0.0);
    bool boxInView(const osg::BoundingBox& box, const Lens& lens, double margin = 0.0) const
    {
        return boxInView(box, getInverseMatrix(), lens, margin);
    }
    /// The larger of the shares of the view's width and height that the box's picture spans; 0
    /// when the box is invalid or a corner lies behind the camera.
    static double viewShare(const osg::BoundingBox& box, const osg::Matrixd& viewMatrix, const Lens& lens);
    /// The box grown about its middle to MinFramedSize along every shorter axis.
    static osg::BoundingBox framedBox(const osg::BoundingBox& box);
    /// True when the box is in view and, as framed, spans at least UsefulShare of it: seen at a
    /// useful size, framing does not move the camera.
    bool boxFramed(const osg::BoundingBox& box, const Lens& lens) const;
    /// The least distance along the viewing direction of `orientation` from the box's middle at
    /// which every corner is in view, less `margin` at each edge.
    static double fitDistance(const osg::BoundingBox& box, const osg::Quat& orientation, const Lens& lens,
                              double margin);
    /// The lens of the view behind an action adapter (the default lens when it has none).
    static Lens lensOf(osgGA::GUIActionAdapter& aa);
    /// Home, then the box framed with that lens (what home does with a framing source).
    void homeFraming(const osg::BoundingBox& box, const Lens& lens);
    osg::Quat orientation() const { return m_orientation; }

    /// Modifier bits of Alt and of Ctrl as the view's widget reports them (left and right bits).
    static constexpr unsigned AltAlone = osgGA::GUIEventAdapter::MODKEY_LEFT_ALT | osgGA::GUIEventAdapter::MODKEY_RIGHT_ALT;
    static constexpr unsigned CtrlAlone =
        osgGA::GUIEventAdapter::MODKEY_LEFT_CTRL | osgGA::GUIEventAdapter::MODKEY_RIGHT_CTRL;
    /// True when the held modifiers are exactly those of `modifier` (the lock keys do not count).
    static bool onlyModifier(unsigned modKeyMask, unsigned modifier);

protected:
    explicit MCManipulatorBase(ViewerWidget* host);
    ~MCManipulatorBase() override;

    /// Moves the camera by one drag step (normalised window units, y up); true when it was used.
    virtual bool applyDrag(double dx, double dy, unsigned buttonMask, unsigned modKeyMask) = 0;
    /// One wheel step, inwards or outwards.
    virtual void wheelStep(bool inwards) = 0;
    /// Sets the home position (the scene node is set).
    virtual void goHome() = 0;
    /// From home: puts the camera `distance` back from `middle` along its viewing direction.
    virtual void placeBefore(const osg::Vec3f& middle, double distance) = 0;

    void flushEvents();
    /// The step between the last two events; false when there is none.
    bool calcMovement();

    osg::ref_ptr<const osgGA::GUIEventAdapter> m_previousEvent;
    osg::ref_ptr<const osgGA::GUIEventAdapter> m_currentEvent;
    osg::ref_ptr<osg::Node> m_sceneNode;
    osg::Quat m_orientation;
    QPointer<ViewerWidget> m_hostWidget;
    FramingSource m_framing;
};

class MCManipulator : public MCManipulatorBase
{
public:
    explicit MCManipulator(ViewerWidget* host);

    /// The tool buttons: set while the rotate, pan or zoom button is held.
    void setRollMode(bool on) { m_rollMode = on; }
    void setMoveMode(bool on) { m_moveMode = on; }
    void setScaleMode(bool on) { m_scaleMode = on; }
    /// One drag step of a held tool button (no mouse button, no modifier).
    void dragBy(double dx, double dy);
    /// Following on (from the current side pan, less the framing's part of it) or off.
    void setFollow(bool on);
    /// While following: the side pan becomes the base plus (v.x, -v.y, v.z).
    void setFollowTarget(const osg::Vec3f& v);
    bool isFollowing() const { return m_following; }

    osg::Vec3f eye() const override;
    osg::Vec3f orbitEye() const { return m_orbitEye; }
    osg::Vec3f zoomOffset() const { return m_zoomOffset; }
    osg::Vec3f zoomVector() const { return m_zoomVector; }
    osg::Vec3f panUp() const { return m_panUp; }
    osg::Vec3f panSide() const { return m_panSide; }
    /// The pan the last home added to frame the actors, the middle it orbits about ((0, 0, 0):
    /// none).
    osg::Vec3f framingPan() const { return m_framingPan; }

    /// One zoom step: a step that would leave the zoom vector shorter than 1 m is refused.
    void zoomStep(bool inwards, float step);

    static constexpr float WheelStep = 0.15f;

protected:
    bool applyDrag(double dx, double dy, unsigned buttonMask, unsigned modKeyMask) override;
    void wheelStep(bool inwards) override;
    void goHome() override;
    void placeBefore(const osg::Vec3f& middle, double distance) override;

private:
    void orbit(double dx, double dy);
    void pan(double dx, double dy);
    void sidePanAndZoom(double dx, double dy);
    void recomputeZoomVector();
    float panFactor(const osg::Vec3f& v) const;
    void setOrbitPose(const osg::Vec3f& eye, double angle, const osg::Vec3d& axis);
    osg::Vec3f cameraRight() const;
    osg::Vec3f cameraUp() const;

    osg::Vec3f m_panUp;
    osg::Vec3f m_panSide;
    osg::Vec3f m_orbitEye;
    osg::Vec3f m_zoomOffset;
    osg::Vec3f m_zoomVector;
    bool m_rollMode = false;
    bool m_moveMode = false;
    bool m_scaleMode = false;
    bool m_following = false;
    osg::Vec3f m_followBase;
    osg::Vec3f m_framingPan;
};

class MCManipulatorForNoMainView : public MCManipulatorBase
{
public:
    /// `viewIndex`: 1 front, 2 top, 3 side; any other value behaves as 2.
    MCManipulatorForNoMainView(int viewIndex, ViewerWidget* host);

    osg::Vec3f eye() const override { return m_eyeBase + m_panOffset; }
    int viewIndex() const { return m_viewIndex; }

    /// One zoom step along the camera's viewing direction, without limit.
    void zoomStep(bool inwards, float step);

    static constexpr float WheelStep = 0.5f;

protected:
    bool applyDrag(double dx, double dy, unsigned buttonMask, unsigned modKeyMask) override;
    void wheelStep(bool inwards) override;
    void goHome() override;
    void placeBefore(const osg::Vec3f& middle, double distance) override;

private:
    int m_viewIndex;
    osg::Vec3f m_eyeBase;
    osg::Vec3f m_panOffset;
};
