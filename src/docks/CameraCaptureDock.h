#pragma once
// The camera panel (placeholder until its capture view is built). GUI thread only.

#include "docks/DockPanel.h"

class CameraCaptureDock : public DockPanel
{
    Q_OBJECT
public:
    explicit CameraCaptureDock(QWidget* parent = nullptr);

    /// Releases the loaded video and stops the camera (the program is closing).
    void closeDevices() {}
    void setCaptureControlsEnabled(bool enabled) { m_controlsEnabled = enabled; }
    bool captureControlsEnabled() const { return m_controlsEnabled; }

public slots:
    void slotLoadMovieFile(QString path, double offset);
    void slotRecordData(QString takePath);
    void slotEndRecordData();
    void slotSetReplayTime(float seconds);
    void onSetPlayMode(int mode);

signals:
    void sigCameraCaptureDockClose();

protected:
    void emitCloseSignal() override { emit sigCameraCaptureDockClose(); }

private:
    bool m_controlsEnabled = true;
};
