#pragma once
// Where a window without parent opens: centred on the window it was opened from, inside that
// window's screen (the window system would otherwise put it wherever it likes, often at the
// screen's top-left corner). GUI thread only; call before the window is shown.

class QWidget;

/// Moves `window` (at its present size) so that it is centred on the window of `over`, and keeps
/// it inside the available area of that window's screen.
void centreOnWindow(QWidget* window, const QWidget* over);

/// Sizes a main window to the available area of its screen (its size hint, no larger than that
/// area less the frame a window manager adds, no smaller than its minimum) and places it there,
/// centred, its title bar inside the area.
void fitIntoScreen(QWidget* window);
