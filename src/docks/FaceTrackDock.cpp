#include "docks/FaceTrackDock.h"

FaceTrackDock::FaceTrackDock(QWidget* parent) : DockPanel(QStringLiteral("FaceTrackDock"), tr("RealSense3D"), parent) {}
