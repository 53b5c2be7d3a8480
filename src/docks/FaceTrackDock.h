#pragma once
// The face-tracking panel: a dock whose content is the face-tracking component's own panel. The
// dock makes one FaceTrackManager, prepares its panel once and adopts it as its widget; the
// manager lives exactly as long as the dock (showing and hiding the dock leave it alone). Its
// close button reports faceTrackDockClose(), through which the main window keeps its menu entry
// in step. GUI thread only.

#include "widgets/QDockWidgetHelp.h"

#include <memory>

namespace Ui {
class FaceTrackDock;
}
class FaceTrackManager;

class FaceTrackDock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    explicit FaceTrackDock(QWidget* parent = nullptr);
    ~FaceTrackDock() override;

    FaceTrackManager* manager() const { return faceTrackManager; }

signals:
    void faceTrackDockClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override;

private:
    std::unique_ptr<Ui::FaceTrackDock> ui;
    FaceTrackManager* faceTrackManager = nullptr;
};
