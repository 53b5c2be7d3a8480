#pragma once
// Common ground of the main window's dock panels while their contents are being built: a dock with
// an object name, a title and a placeholder body, which reports the use of its close button through
// closeRequested() (each dock forwards it as its own close signal). A close from the title bar is
// reported while the dock is still visible; the main window's handler hides it and clears its
// Window-menu mark. GUI thread only.

#include <QDockWidget>

class DockPanel : public QDockWidget
{
    Q_OBJECT
public:
    DockPanel(const QString& objectName, const QString& title, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Emits the dock's own close signal.
    virtual void emitCloseSignal() {}
};
