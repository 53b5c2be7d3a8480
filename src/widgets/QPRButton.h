#pragma once
// A push button that reports press and release as signals of its own and takes no focus. The
// standard press and release handling does not run: the button never goes down, shows no pressed
// look from the mouse and never emits clicked or toggled. Its mouse moves are left unhandled, so
// they reach its parents (the 3D view's tool bar turns them into camera drags). GUI thread.

#include <QPushButton>

class QMouseEvent;

class QPRButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QPRButton(QWidget* parent = nullptr);

signals:
    void pressedBtn(QMouseEvent* event);
    void releasedBtn();

protected:
    /// Emits pressed, then pressedBtn with the event.
    void mousePressEvent(QMouseEvent* event) override;
    /// Emits releasedBtn, then released.
    void mouseReleaseEvent(QMouseEvent* event) override;
};
