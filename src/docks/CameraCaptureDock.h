#pragma once
// The camera panel of the main window: shows the reference camera beside the 3D view, records it
// beside every take, and during a replay shows the take's video at the take time.
//
// The dock owns the capture thread (CameraForOpenCV) and the video player (MovieForOpenCV) and
// only passes signals on to them: the recorder's begin and end of a take to the capture thread,
// the replay's loaded video and the timeline's play time to the player. It shows the frames of
// the current mode: the camera's in live mode (0), the player's in replay mode (1).
//
// The device row (device list, check and close buttons) is all the user sees above the picture.
// The form's frame slider and frame-control grid are hidden; they stay wired, so the slider
// follows the player's frame index and a changed value goes back to the player.
//
// Cameras are listed only when the check button is pressed: V4L2 cameras 0 to 9 that deliver a
// frame ("Camera<n>", device 200 + n), then "TestPattern" when the program runs simulated. The
// first one listed starts at once. Stopping the camera (check, close, another selection) leaves a
// running recording's state alone; closeDevices (the program is closing) ends it and hands its
// video over. A stop waits at most CameraForOpenCV::kStopWaitMs; a loop that has not ended by then
// is logged and ends by itself.
//
// GUI thread only. The capture thread's frames and tips arrive queued from its loop.

#include "video/FrameSource.h"
#include "widgets/QDockWidgetHelp.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace Ui {
class CameraCaptureDock;
}
class CameraForOpenCV;
class MovieForOpenCV;

class CameraCaptureDock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    explicit CameraCaptureDock(QWidget* parent = nullptr);
    ~CameraCaptureDock() override;

    Ui::CameraCaptureDock* form() const { return ui.get(); }
    CameraForOpenCV* cameraThread() const { return m_camera; }
    MovieForOpenCV* moviePlayer() const { return m_player; }
    /// 0 live (camera frames shown), 1 replay (video frames shown); other values show nothing.
    int playMode() const { return m_playMode; }

    /// Where the check button looks for cameras and the capture thread opens them (default: the
    /// program's sources). Set while no camera runs.
    void setCameraSources(video::FrameSourceFactory factory);
    /// Whether the check button lists the test pattern after the cameras (the program runs
    /// simulated).
    void setTestPatternListed(bool listed) { m_withTestPattern = listed; }

    /// Enables or disables the device row (disabled while a take records).
    void setCaptureControlsEnabled(bool enabled);
    bool captureControlsEnabled() const;
    /// Releases the loaded video (a take is about to be copied over it).
    void releaseMovie();
    /// The program is closing: releases the video, then stops the camera, handing over the video
    /// of a recording in progress.
    void closeDevices();

    /// Where a frame of imageSize is shown in an image area of areaSize (a 10-pixel margin, the
    /// frame keeping its shape, centred); empty when the area or the result is empty.
    static QRect frameFit(QSize areaSize, QSize imageSize);
    /// Where the picture goes when the image area is resized (16:9, no margin, centred); empty
    /// when the area is empty.
    static QRect resizeFit(QSize areaSize);

public slots:
    void slotClickCheckDevice();
    void slotClickCloseDevice();
    void slotSelectDevice(int index);
    void slotRecordData(QString filePath);
    void slotEndRecordData();
    void slotLoadMovieFile(QString filePath, double totleTime);
    void slotSetReplayTime(float time);
    void slotShowTips(QString tips);
    void slotShowImage(QImage img);
    void slotSetPlayMode(int mode);
    void slotSetCurrentIndex(uint index);
    void slotSetBeginIndex();
    void slotResetOffset();
    void slotStateChange_newPos(int state);
    void slotStateChange_readALL(int state);
    void slotFrameRateIndexChanged(int index);
    void slotPlayFrame0();
    void slotPlayUp();
    void slotPlayNext();
    void slotPlayUp10();
    void slotPlayNext10();

signals:
    void sigCameraCaptureDockClose();
    void sigBeginRecordMovie(QString filePath);
    void sigEndRecordMovie();
    void sigLoadMovieFile(QString pathName, double time);
    void sigPalyFrameTime(double time);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override;

private:
    /// Ends the capture loop (bounded wait) without touching the recording state.
    void stopCamera();
    void stepSlider(int delta);
    void fitPictureToArea();

    std::unique_ptr<Ui::CameraCaptureDock> ui;
    CameraForOpenCV* m_camera = nullptr;
    MovieForOpenCV* m_player = nullptr;
    int m_playMode = 0;
    video::FrameSourceFactory m_sources;
    bool m_withTestPattern = false;
};
