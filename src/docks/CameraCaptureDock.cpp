#include "docks/CameraCaptureDock.h"

CameraCaptureDock::CameraCaptureDock(QWidget* parent)
    : DockPanel(QStringLiteral("CameraCaptureDock"), tr("相机录制"), parent)
{
}

void CameraCaptureDock::slotLoadMovieFile(QString, double) {}
void CameraCaptureDock::slotRecordData(QString) {}
void CameraCaptureDock::slotEndRecordData() {}
void CameraCaptureDock::slotSetReplayTime(float) {}
void CameraCaptureDock::onSetPlayMode(int) {}
