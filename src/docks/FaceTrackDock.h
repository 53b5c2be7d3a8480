#pragma once
// The face-tracking panel (placeholder until its capture view is built). GUI thread only.

#include "docks/DockPanel.h"

class FaceTrackDock : public DockPanel
{
    Q_OBJECT
public:
    explicit FaceTrackDock(QWidget* parent = nullptr);

signals:
    void faceTrackDockClose();

protected:
    void emitCloseSignal() override { emit faceTrackDockClose(); }
};
