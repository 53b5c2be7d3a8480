#pragma once
// The dialog in which the user chooses the 3D view's background and floor colours. Save applies the
// background to the main view (through the view manager), the floor colour to the floor square
// and writes the six values to the scene-colour file; restore does the same with the defaults
// (179, 223, 242 and 43, 46, 61). The spin boxes start with the file's values (those defaults when
// absent). When the file cannot be written the colours are still applied for this run, and a
// message box and a run-log line say so.
//
// The colour pickers go through a replaceable function (tests), by default the standard colour
// dialog. GUI thread; created, run modally and destroyed by the 3D view's tool bar.

#include "scene/SceneColors.h"

#include <QColor>
#include <QDialog>

#include <functional>

namespace Ui {
class setBackgroundColor;
}
class MCViewManage;
class QSpinBox;
class ToolkitDraw;

class setBackgroundColor : public QDialog
{
    Q_OBJECT
public:
    /// Gets a colour starting from `initial`; an invalid colour means cancelled.
    using ColorPicker = std::function<QColor(const QColor& initial)>;
    /// Replaces the colour picker; an empty function restores the standard colour dialog.
    static void setColorPicker(ColorPicker picker);

    /// `views` and `floor` receive the colours; when null, those of the viewer widget registered in
    /// the application context (when there is one).
    explicit setBackgroundColor(QWidget* parent = nullptr, MCViewManage* views = nullptr,
                                ToolkitDraw* floor = nullptr);
    ~setBackgroundColor() override;

signals:
    void sigRestorColor(int r, int g, int b);

public slots:
    void slotRestoreColor();
    void slotTransformBackgroundFloorColor();
    void slotExit();
    void onSelectBackgroundColor();
    void onSelectFloorColor();

private:
    void showValues(const SceneRgb& background, const SceneRgb& floor);
    void applyAndWrite(const SceneRgb& background, const SceneRgb& floor);
    void pick(QSpinBox* r, QSpinBox* g, QSpinBox* b);

    Ui::setBackgroundColor* ui;
    ToolkitDraw* m_floor = nullptr;
};
