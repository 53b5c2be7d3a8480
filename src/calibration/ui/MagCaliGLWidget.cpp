/*
 * Shows a grid of 17 sensor tiles and carries a calibration from incoming frames to the node
 * calls. Each accepted frame updates its sensor's receiving flag; calibration frames also fill
 * that sensor's display ring and the fitting thread. The slots only record timestamped requests,
 * and commandTick turns them into node calls until their window ends. The status list gates all of
 * this: until it has 17 entries, no sensor counts as present. Mouse hits rely on the pixel
 * rectangles from layoutTiles, which must use the same view size as the projection set in
 * resizeGL.
 */
#include "calibration/ui/MagCaliGLWidget.h"

#include "calibration/CalibrationConsole.h"
#include "calibration/MagCalculateThread.h"
#include "calibration/MagNodeCalls.h"
#include "core/tables/SensorTables.h"
#include "widgets/ModalRunner.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QTimerEvent>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Lengths here are view units, not pixels: the view is always 240 units high and a tile is 48
// wide. The largest accepted sample value, 100, scales by 0.24 to 24 units, which is exactly half
// a tile.
constexpr float kTile = 48.0f;
constexpr float kHalfView = 120.0f;
// The animation runs faster than the repaint, so about three 12 ms steps are merged into one 40 ms
// redraw.
constexpr int kAnimationMs = 12;
constexpr int kRepaintMs = 40;
constexpr int kCommandMs = 100;

// Tiles in three rows (6, 6, 5), centred on the view.
QVector3D tileCentre(int i)
{
    // Sensors 0 to 5 fill the top row, 6 to 11 the middle and 12 to 16 the bottom. Sensor 0 lands
    // at (-150, 70); sensor 16 is row 2, column 4 of 5, so x = (4 - 2) * 60 = 120 and y = -70.
    const int row = i / 6;
    const int column = i % 6;
    const int inRow = row < 2 ? 6 : 5;
    const float x = (column - (inRow - 1) / 2.0f) * 60.0f;
    const float y = 70.0f - row * 70.0f;
    return QVector3D(std::trunc(x), std::trunc(y), 0.0f);
}

// Takes components from 0 to 255. The colour stays current in the GL state, so it applies to all
// vertices drawn until the next call.
void colour(float r, float g, float b) { glColor3f(r / 255.0f, g / 255.0f, b / 255.0f); }

}  // namespace

// writeIndex is the slot written next. The 3000th sample goes to index 2999, wraps the index to 0
// and sets full; from then on count() stays at 3000 and each new sample replaces the oldest.
void MagDisplayBuffer::add(const QVector3D& v)
{
    samples[static_cast<std::size_t>(writeIndex)] = v;
    if (writeIndex == Capacity - 1) {
        writeIndex = 0;
        full = true;
    } else {
        ++writeIndex;
    }
}

// Leaves receiving alone, because that flag mirrors the last accepted frame and not the contents
// of the ring.
void MagDisplayBuffer::reset()
{
    std::fill(samples.begin(), samples.end(), QVector3D());
    writeIndex = 0;
    full = false;
}

MagCaliGLWidget::MagCaliGLWidget(QWidget* parent, std::uint32_t suitNumber, std::function<std::int64_t()> nowMs,
                                 MagNodeCalls* calls, bool startThreads)
    : QOpenGLWidget(parent),
      m_suitNumber(suitNumber),
      m_calculateThread(std::make_unique<MagCalculateThread>()),
      m_nowMs(std::move(nowMs)),
      m_calls(calls)
{
    // The format must be set before the widget creates its GL context. The drawing uses glBegin,
    // the matrix stack and client arrays, which a core profile doesn't offer.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    setFormat(format);
    for (int i = 0; i < SensorCount; ++i)
        m_tileCentres[static_cast<std::size_t>(i)] = tileCentre(i);
    if (startThreads) {
        m_calculateThread->start();
        m_animationTimer.start(kAnimationMs, this);
        m_repaintTimer.start(kRepaintMs, this);
        m_commandTimer.start(kCommandMs, this);
    }
}

MagCaliGLWidget::~MagCaliGLWidget()
{
    // The thread has to be finished before the unique_ptr member destroys its object, which
    // happens after this body.
    m_calculateThread->stop();
    m_calculateThread->wait();
}

std::int64_t MagCaliGLWidget::nowMs() const
{
    if (m_nowMs)
        return m_nowMs();
    using namespace std::chrono;
    // Only differences of these times are used, so the clock's origin doesn't matter, and a steady
    // clock keeps a change of the system time from stretching or cutting a command window.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool MagCaliGLWidget::isPresent(int sensor) const
{
    // The range and list checks come first, so the element access can't run past the list. An
    // absent or short list makes every sensor absent.
    return sensor >= 0 && sensor < SensorCount && hasStatusList() &&
           m_statusList[static_cast<std::size_t>(sensor)].raw[0] == 1;
}

bool MagCaliGLWidget::fitDone(int sensor) const
{
    // The fit itself is discarded; only the return value, whether there is one, is of interest.
    MagCalculateThread::FitResult fit;
    return m_calculateThread->fitResult(sensor, fit);
}

// ---------------------------------------------------------------------------------------------
// Frames and node commands

void MagCaliGLWidget::onNewUsbData(const SensorFrame& frame) { onNewNetData(frame); }

void MagCaliGLWidget::onNewNetData(const SensorFrame& frame)
{
    float m[3];
    frame.getMag(m);
    // Values beyond the tile (|v| > 100) and non-numbers are dropped; so are sensors without a tile.
    for (float v : m) {
        // One bad component drops the whole frame before the buffer is touched, so the receiving
        // flag also keeps its earlier value.
        if (!std::isfinite(v) || std::fabs(v) > 100.0f) {
            ++m_droppedFrames;
            return;
        }
    }
    // The low byte of the id is the tile index, so 0x0205 gives tile 5. The node calls below build
    // their addresses in the same form, suit * 256 + sensor.
    const int index = static_cast<int>(frame.getSensorId() & 0xFF);
    if (index >= SensorCount) {
        ++m_droppedFrames;
        return;
    }
    MagDisplayBuffer& buffer = m_display[static_cast<std::size_t>(index)];
    if (frame.getModeFlags() & SensorFrame::ModeFlagMagCaliData) {
        // commandTick stops repeating the begin call while this flag is set, so the arrival of
        // calibration frames acts as the node's acknowledgement.
        buffer.receiving = true;
        buffer.add(QVector3D(m[0], m[1], m[2]) * DisplayScale);
        // The fit gets the raw values; only the copy for display is scaled.
        m_calculateThread->addSample(index, m[0], m[1], m[2]);
    } else {
        buffer.receiving = false;
    }
}

void MagCaliGLWidget::slotBeginMagCalculate()
{
    if (!hasStatusList())
        return;
    for (int i = 0; i < SensorCount; ++i)
        slotBeginMagCalculate(i);
}

void MagCaliGLWidget::slotBeginMagCalculate(int sensor)
{
    if (!hasStatusList() || sensor < 0 || sensor >= SensorCount)
        return;
    // Old samples are cleared for the fit and the display together, so that both start from the
    // same data. This happens for an absent sensor too, but only a present one gets a node
    // command.
    m_calculateThread->resetSensor(sensor);
    m_display[static_cast<std::size_t>(sensor)].reset();
    if (isPresent(sensor)) {
        MagNodeCommand& c = m_commands[static_cast<std::size_t>(sensor)];
        // Asking again restarts the 3000 ms window.
        c.beginTime = nowMs();
        c.beginPending = true;
        c.sendCount = 0;
    }
}

// Without a selected tile the index is -1, which the range check of the called overload rejects.
void MagCaliGLWidget::slotActionBeginMagCalculate() { slotBeginMagCalculate(m_selectedTile); }

void MagCaliGLWidget::slotSendMagCalData()
{
    for (int i = 0; i < SensorCount; ++i)
        slotSendMagCalData(i);
}

void MagCaliGLWidget::slotSendMagCalData(int sensor)
{
    if (!isPresent(sensor))
        return;
    MagNodeCommand& c = m_commands[static_cast<std::size_t>(sensor)];
    // Nothing is sent here. Whether a fit exists is checked at each tick, so a fit that finishes
    // within the window after the request still goes out.
    c.sendTime = nowMs();
    c.sendPending = true;
    c.sendCount = 0;
}

void MagCaliGLWidget::beginNodeCalibration(int sensor)
{
    // Suit number 0 blocks the call. The address of sensor 5 on suit 2 is 2 * 256 + 5 = 517.
    if (m_suitNumber != 0 && isPresent(sensor))
        (m_calls ? m_calls : MagNodeCalls::instance())->beginNodeCalibrationData(m_suitNumber * 256u + std::uint32_t(sensor));
}

void MagCaliGLWidget::sendFitData(int sensor)
{
    MagCalculateThread::FitResult fit;
    // The order of the tests matters: isPresent proves that the list has 17 entries before raw[31]
    // is read from it.
    if (m_suitNumber == 0 || !isPresent(sensor) || m_statusList[static_cast<std::size_t>(sensor)].raw[31] != 0 ||
        !m_calculateThread->fitResult(sensor, fit))
        return;
    (m_calls ? m_calls : MagNodeCalls::instance())
        ->sendNodeMagCalculateData(m_suitNumber * 256u + std::uint32_t(sensor), fit.correctionMatrix.data(),
                                   fit.centre.data(), 1);
    MagNodeCommand& c = m_commands[static_cast<std::size_t>(sensor)];
    // Counts the calls made for the current request; slotSendMagCalData sets it back to 0.
    ++c.sendCount;
    CalibrationConsole::print("send %d %s %d\r\n", sensor, SensorPositionNames47[static_cast<std::size_t>(sensor)].c_str(),
                              c.sendCount);
}

void MagCaliGLWidget::commandTick()
{
    const std::int64_t now = nowMs();
    for (int i = 0; i < SensorCount; ++i) {
        MagNodeCommand& c = m_commands[static_cast<std::size_t>(i)];
        // While calibration frames arrive, the request is held, neither repeated nor expired. If
        // they stop inside the window, the calls resume; if they stop later, the next tick clears
        // the request.
        if (c.beginPending && !m_display[static_cast<std::size_t>(i)].receiving) {
            // The limit itself still sends: a request stamped 5000 is repeated at 8000 and cleared
            // at the first tick after that.
            if (now - c.beginTime > CommandWindowMs)
                c.beginPending = false;
            else
                beginNodeCalibration(i);
        }
    }
    for (int i = 0; i < SensorCount; ++i) {
        MagNodeCommand& c = m_commands[static_cast<std::size_t>(i)];
        // A nonzero raw[31] holds the request without ending it. A missing list counts as idle, so
        // that the request can still expire.
        const bool idle = !hasStatusList() || m_statusList[static_cast<std::size_t>(i)].raw[31] == 0;
        if (c.sendPending && idle) {
            if (now - c.sendTime > CommandWindowMs)
                c.sendPending = false;
            else
                sendFitData(i);
        }
    }
}

void MagCaliGLWidget::animationTick()
{
    for (MagTileRotation& r : m_rotations) {
        // Each tick keeps 99.9 % of the speed. A spin of 1 degree per tick falls below 0.01 after
        // about 4600 ticks, some 55 seconds, and is then set to rest.
        r.speed *= 0.999;
        if (r.speed < 0.01)
            r.speed = 0.0;
        else
            r.rotation = QQuaternion::fromAxisAndAngle(r.axis, float(r.speed)) * r.rotation;
    }
    // Set even when no tile turns, because arriving samples don't ask for a repaint themselves and
    // become visible through this flag.
    m_repaintDue = true;
}

void MagCaliGLWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_animationTimer.timerId())
        animationTick();
    else if (event->timerId() == m_commandTimer.timerId())
        commandTick();
    else if (event->timerId() == m_repaintTimer.timerId() && m_repaintDue) {
        m_repaintDue = false;
        update();
    } else
        QOpenGLWidget::timerEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void MagCaliGLWidget::mousePressEvent(QMouseEvent* event)
{
    // A press with any button selects anew, and a press outside the tiles clears the selection.
    // The release handler and the menu slots then work on this index.
    m_selectedTile = -1;
    for (int i = 0; i < SensorCount; ++i) {
        const MagTileRect& r = m_tileRects[static_cast<std::size_t>(i)];
        const QPoint p = event->pos();
        if (p.x() >= r.left && p.x() <= r.right && p.y() >= r.top && p.y() <= r.bottom) {
            m_selectedTile = i;
            MagTileRotation& rot = m_rotations[static_cast<std::size_t>(i)];
            // Stops a spinning tile under the cursor, so the release adds its speed to zero.
            rot.speed = 0.0;
            rot.pressTick = nowMs();
            rot.pressPos = event->localPos();
            break;
        }
    }
}

void MagCaliGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_selectedTile < 0)
        return;
    MagTileRotation& rot = m_rotations[static_cast<std::size_t>(m_selectedTile)];
    if (event->button() == Qt::LeftButton) {
        const QPointF d = rot.pressPos - event->localPos();
        const double length = std::hypot(d.x(), d.y());
        const std::int64_t elapsed = nowMs() - rot.pressTick;
        // A release in the same millisecond has no speed to give (and a still release no axis).
        if (elapsed > 0 && length > 0.0) {
            // The axis is perpendicular to the drag in the y-up view. A drag of 30 pixels to the
            // right in 100 ms gives d = (-30, 0), axis (0, -1, 0) and speed 0.3, taken as degrees
            // per animation tick.
            rot.axis = QVector3D(float(d.y()), float(d.x()), 0.0f).normalized();
            rot.speed += length / double(elapsed);
        }
    } else if (event->button() == Qt::RightButton) {
        QMenu menu(this);
        QAction* begin = menu.addAction(tr("校准节点"));
        begin->setEnabled(hasStatusList() && isPresent(m_selectedTile));
        connect(begin, &QAction::triggered, this, &MagCaliGLWidget::slotActionBeginMagCalculate);
        QAction* send = menu.addAction(tr("下发拟合数据"));
        send->setEnabled(fitDone(m_selectedTile));
        connect(send, &QAction::triggered, this, &MagCaliGLWidget::slotActionSendMagCalData);
        if (QAction* chosen = ModalRunner::runMenu(menu, event->globalPos()))
            chosen->trigger();
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void MagCaliGLWidget::initializeGL()
{
    // Must come before the other GL calls, since it resolves the functions for the context that Qt
    // has made current here.
    initializeOpenGLFunctions();
    glShadeModel(GL_SMOOTH);
    glClearColor(80 / 255.0f, 80 / 255.0f, 80 / 255.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void MagCaliGLWidget::resizeGL(int w, int h)
{
    if (h == 0)
        h = 1;
    const double aspect = double(w) / double(h);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With these limits z = -80 maps to depth 0 and z = 80 to depth 1, so smaller z is nearer and
    // wins under GL_LEQUAL.
    glOrtho(-kHalfView * aspect, kHalfView * aspect, -kHalfView, kHalfView, 80.0, -80.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    layoutTiles(w, h);
}

void MagCaliGLWidget::layoutTiles(int w, int h)
{
    w = std::max(1, w);
    h = std::max(1, h);
    const double aspect = double(w) / double(h);
    const double viewWidth = 2.0 * kHalfView * aspect;
    const double left = -kHalfView * aspect;
    const double top = kHalfView;
    for (int i = 0; i < SensorCount; ++i) {
        const QVector3D& c = m_tileCentres[static_cast<std::size_t>(i)];
        // In an 800 x 400 view the width is 480 units. Tile 0 at (-150, 70) gets px = 90 / 480 *
        // 800 = 150, py = 50 / 240 * 400 = 83.3 and half sizes of 40, hence left 110, right 190,
        // top 43, bottom 123.
        const int halfW = int(kTile / 2.0 / viewWidth * w);
        const int halfH = int(kTile / 2.0 / (2.0 * kHalfView) * h);
        const double px = std::fabs(left - std::trunc(c.x())) / viewWidth * w;
        const double py = std::fabs(top - std::trunc(c.y())) / (2.0 * kHalfView) * h;
        MagTileRect& r = m_tileRects[static_cast<std::size_t>(i)];
        r.left = int(px - halfW);
        r.right = int(px + halfW);
        r.top = int(py - halfH);
        r.bottom = int(py + halfH);
    }
}

void MagCaliGLWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int i = 0; i < SensorCount; ++i) {
        const bool present = isPresent(i);
        drawTileFrame(m_tileCentres[static_cast<std::size_t>(i)], kTile, kTile, 1.0f, i == m_selectedTile, present);
        drawSampleCloud(i, m_tileCentres[static_cast<std::size_t>(i)], present, present && fitDone(i));
    }
    // Labels come last, so that the text lies on top and QPainter's changes to the GL state can't
    // affect this frame's tiles.
    drawLabels();
}

void MagCaliGLWidget::drawTileFrame(const QVector3D& c, float w, float h, float f, bool selected, bool present)
{
    // Selection takes precedence over presence, so a selected absent tile also shows the selection
    // colour.
    if (selected)
        colour(142, 241, 134);
    else if (present)
        colour(34, 177, 76);
    else
        colour(197, 197, 207);
    const float x = c.x(), y = c.y();
    auto quad = [](float x0, float y0, float x1, float y1) {
        glVertex3f(x0, y0, 0);
        glVertex3f(x1, y0, 0);
        glVertex3f(x1, y1, 0);
        glVertex3f(x0, y1, 0);
    };
    glBegin(GL_QUADS);
    // Four strips of thickness f lie outside the tile, and the two side strips are longer by f at
    // both ends to close the corners. For tile 0 the left strip spans x -175 to -174 and y 45 to
    // 95.
    quad(x - w / 2, y - h / 2 - f, x + w / 2, y - h / 2);
    quad(x - w / 2, y + h / 2, x + w / 2, y + h / 2 + f);
    quad(x - w / 2 - f, y - (h / 2 + f), x - w / 2, y + (h / 2 + f));
    quad(x + w / 2, y - (h / 2 + f), x + w / 2 + f, y + (h / 2 + f));
    glEnd();
}

void MagCaliGLWidget::drawSampleCloud(int sensor, const QVector3D& c, bool present, bool fitted)
{
    if (!present)
        colour(197, 197, 207);
    else if (fitted)
        colour(255, 127, 39);
    else
        colour(34, 177, 76);
    const MagDisplayBuffer& buffer = m_display[static_cast<std::size_t>(sensor)];
    const QQuaternion& q = m_rotations[static_cast<std::size_t>(sensor)].rotation;
    glPushMatrix();
    glTranslatef(c.x(), c.y(), c.z());
    // The scalar is the cosine of half the angle; 0.7071 gives about 90 degrees. Clamping keeps a
    // value rounded just above 1 from making acos return NaN.
    const float angle = std::acos(std::max(-1.0f, std::min(1.0f, q.scalar()))) * 2.0f / 3.14f * 180.0f;
    // A tile never turned has a zero vector part and thus no axis to rotate about.
    if (q.vector().lengthSquared() > 0.0f)
        glRotatef(angle, q.x(), q.y(), q.z());
    // The cloud goes in one vertex array. Only the faces towards the viewer are drawn: the depth
    // range is reversed (near z -80), so they wind clockwise on the screen.
    const int n = buffer.count();
    m_cloudVertices.resize(static_cast<std::size_t>(n) * CubeFloats);
    float* out = m_cloudVertices.data();
    for (int i = 0; i < n; ++i)
        out = appendSampleCube(buffer.samples[static_cast<std::size_t>(i)], out);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL reads this memory during glDrawArrays, so the vector must not be resized between the two
    // calls.
    glVertexPointer(3, GL_FLOAT, 0, m_cloudVertices.data());
    glDrawArrays(GL_QUADS, 0, n * CubeVertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The frame strips of the next tile are drawn without culling.
    glDisable(GL_CULL_FACE);
    glPopMatrix();
}

float* MagCaliGLWidget::appendSampleCube(const QVector3D& c, float* out)
{
    // Half the edge, so each cube is 0.8 units wide. The caller must provide room for 72 floats at
    // out.
    const float h = 0.4f;
    const float x0 = c.x() - h, x1 = c.x() + h, y0 = c.y() - h, y1 = c.y() + h, z0 = c.z() - h, z1 = c.z() + h;
    // Six faces, each counter-clockwise seen from outside the cube.
    const float faces[CubeVertices][3] = {
        {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0},
        {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
        {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0},
    };
    std::memcpy(out, faces, sizeof faces);
    return out + CubeFloats;
}

void MagCaliGLWidget::drawLabels()
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    const double aspect = double(width()) / std::max(1, height());
    const double viewWidth = 2.0 * kHalfView * aspect;
    for (int i = 0; i < SensorCount; ++i) {
        const QVector3D& c = m_tileCentres[static_cast<std::size_t>(i)];
        // The inverse of the projection, with y flipped for the painter. In an 800 x 400 view tile
        // 0's text starts at x = 66 / 480 * 800 = 110, with its baseline at y = 24 / 240 * 400 =
        // 40, two units above the tile.
        const double x = (c.x() - kTile / 2 + kHalfView * aspect) / viewWidth * width();
        const double y = (kHalfView - (c.y() + kTile / 2 + 2)) / (2.0 * kHalfView) * height();
        painter.drawText(QPointF(x, y), QString::fromStdString(SensorPositionNames47[static_cast<std::size_t>(i)]));
    }
}
