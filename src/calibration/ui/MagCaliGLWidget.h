#pragma once
// The magnetometer calibration view of one suit's 17 body sensors: one tile per sensor with its
// recent magnetometer samples as a cloud of small cubes the user spins with the mouse, coloured by
// the sensor's state. Every sample with the node's calibration bit goes to the ellipsoid fit
// (MagCalculateThread); the node calls (start sending calibration data, send a finished fit) go
// through MagNodeCalls and are repeated every command tick for at most 3000 ms.
//
// Drawing: OpenGL compatibility profile (immediate mode), labels with QPainter.
// Time: a millisecond clock (injectable) stamps presses and command requests; tests run the
// command and animation steps directly (commandTick, animationTick).
// Thread rule: GUI thread; the fitting thread shares only its sample buffers, under its mutex.

#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <QBasicTimer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QQuaternion>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MagCalculateThread;
class MagNodeCalls;

struct MagDisplayBuffer
{
    static constexpr int Capacity = 3000;
    std::vector<QVector3D> samples = std::vector<QVector3D>(Capacity);  // display units (raw x 0.24)
    int writeIndex = 0;
    bool full = false;
    bool receiving = false;
    void add(const QVector3D& v);
    void reset();
    int count() const { return full ? Capacity : writeIndex; }
};

struct MagTileRect
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct MagTileRotation
{
    std::int64_t pressTick = 0;
    QPointF pressPos;
    QVector3D axis{0, 0, 1};
    double speed = 0.0;  // degrees per animation tick
    QQuaternion rotation;
};

struct MagNodeCommand
{
    bool beginPending = false;
    bool sendPending = false;
    int sendCount = 0;
    std::int64_t beginTime = 0;
    std::int64_t sendTime = 0;
};

class MagCaliGLWidget : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 17;
    static constexpr int CommandWindowMs = 3000;
    static constexpr float DisplayScale = 0.24f;
    static constexpr int CubeVertices = 24;
    static constexpr int CubeFloats = CubeVertices * 3;

    // nowMs null: a steady clock; calls null: the installed node calls; startThreads false: the
    // fitting thread and the timers stay off (tests drive the steps).
    MagCaliGLWidget(QWidget* parent, std::uint32_t suitNumber, std::function<std::int64_t()> nowMs = {},
                    MagNodeCalls* calls = nullptr, bool startThreads = true);
    ~MagCaliGLWidget() override;

    void setStatusList(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses) { m_statusList = statuses; }
    const MagDisplayBuffer& displayBuffer(int sensor) const { return m_display[static_cast<std::size_t>(sensor)]; }
    const MagTileRect& tileRect(int sensor) const { return m_tileRects[static_cast<std::size_t>(sensor)]; }
    const MagTileRotation& tileRotation(int sensor) const { return m_rotations[static_cast<std::size_t>(sensor)]; }
    const MagNodeCommand& nodeCommand(int sensor) const { return m_commands[static_cast<std::size_t>(sensor)]; }
    int selectedTile() const { return m_selectedTile; }
    MagCalculateThread& calculateThread() { return *m_calculateThread; }
    int droppedFrames() const { return m_droppedFrames; }
    bool isPresent(int sensor) const;
    bool fitDone(int sensor) const;

    // The tiles' rectangles on the screen for a view of w x h pixels (every resize does it).
    void layoutTiles(int w, int h);

    // One command step (repeats pending node calls) and one animation step (spins the tiles).
    void commandTick();
    void animationTick();

public slots:
    void onNewUsbData(const SensorFrame& frame);
    void onNewNetData(const SensorFrame& frame);
    void slotBeginMagCalculate();
    void slotBeginMagCalculate(int sensor);
    void slotActionBeginMagCalculate();
    void slotSendMagCalData();
    void slotSendMagCalData(int sensor);
    void slotActionSendMagCalData() {}

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int64_t nowMs() const;
    bool hasStatusList() const { return static_cast<int>(m_statusList.size()) >= SensorCount; }
    void beginNodeCalibration(int sensor);
    void sendFitData(int sensor);
    void drawTileFrame(const QVector3D& centre, float w, float h, float frame, bool selected, bool present);
    void drawSampleCloud(int sensor, const QVector3D& centre, bool present, bool fitted);
    // Writes the 24 vertices (72 floats) of one sample's cube; returns the end.
    static float* appendSampleCube(const QVector3D& c, float* out);
    void drawLabels();

    std::vector<MotionCaptureSuit::ZKR5SensorStatus> m_statusList;
    std::uint32_t m_suitNumber = 0;
    std::array<QVector3D, SensorCount> m_tileCentres;
    std::array<MagDisplayBuffer, SensorCount> m_display;
    std::array<MagTileRect, SensorCount> m_tileRects;
    std::array<MagTileRotation, SensorCount> m_rotations;
    std::array<MagNodeCommand, SensorCount> m_commands;
    int m_selectedTile = -1;
    QBasicTimer m_animationTimer;
    QBasicTimer m_repaintTimer;
    QBasicTimer m_commandTimer;
    std::unique_ptr<MagCalculateThread> m_calculateThread;
    std::function<std::int64_t()> m_nowMs;
    MagNodeCalls* m_calls = nullptr;
    int m_droppedFrames = 0;
    bool m_repaintDue = false;
    std::vector<float> m_cloudVertices;  // scratch of drawSampleCloud, keeps its capacity
};
