#include "docks/FaceTrackDock.h"

#include "ui_FaceTrackDock.h"

#include "platform/facetrack/FaceTrackManager.h"

#include <QCloseEvent>

FaceTrackDock::FaceTrackDock(QWidget* parent)
    : QDockWidgetHelp(parent != nullptr, parent), ui(std::make_unique<Ui::FaceTrackDock>())
{
    ui->setupUi(this);
    faceTrackManager = new FaceTrackManager;
    faceTrackManager->showTaceTrackDlg(false);
    if (QWidget* panel = faceTrackManager->getMainWidget())
        setWidget(panel);  // replaces the form's placeholder; the dock now owns the panel
}

FaceTrackDock::~FaceTrackDock()
{
    // The manager goes before the dock's widgets (its panel among them).
    delete faceTrackManager;
    faceTrackManager = nullptr;
}

void FaceTrackDock::closeEvent(QCloseEvent* event)
{
    emit faceTrackDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void FaceTrackDock::onClickHelp() {}
