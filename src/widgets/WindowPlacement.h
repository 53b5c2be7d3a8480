#pragma once
// Where a window opens and how large: on the screen of the window it was opened from, centred on
// that window, with its frame and title bar inside the screen's available area and no larger than
// that area (a window whose parts need more room lets them scroll, see scrollWhenShort). The
// window system would otherwise put it wherever it likes, often at the screen's top-left corner,
// or leave the title bar and the buttons of a tall dialog off the screen. GUI thread only.

#include <QMargins>
#include <QRect>

#include <functional>

class QObject;
class QScreen;
class QScrollArea;
class QWidget;

/// Moves `window` (at its present size) so that it is centred on the window of `over`, and keeps
/// it inside the available area of that window's screen.
void centreOnWindow(QWidget* window, const QWidget* over);

namespace placement {

/// The part of the screen windows may take: its available geometry, unless a test set another.
QRect availableArea(const QScreen* screen);
/// Replaces the available area of every screen (tests; empty: the screens' own).
void setAvailableAreaHook(std::function<QRect(const QScreen*)> hook);
/// Replaces the frame the window system gives a shown window (tests; empty: the platform's own).
void setFrameHook(std::function<QMargins(const QWidget*)> hook);

/// A window's frame as Qt gives it at a scale of `ratio` device pixels a logical pixel: each side
/// rounded to the nearest logical pixel, so that at a fractional scale (150 %) the frame may be up
/// to a pixel taller or wider than said. Each side that has a width is then counted a pixel wider.
QMargins coverRounding(const QMargins& frame, qreal ratio);

/// The frame the window system draws around `window`: its own once it was shown, otherwise the
/// widest frame of the program's other shown windows; a title bar's height above it when no
/// window shows a frame.
QMargins frameMargins(const QWidget* window);

/// Bounds the window's size so that it with its frame fits the available area (never below its
/// minimum size), centres it on the window of `over` (on the screen when there is none) and keeps
/// its frame inside the area, the title bar first when it cannot fit.
void fitOnScreen(QWidget* window, const QWidget* over);

/// Whether a window `width` wide (its frame not counted) fits the available width of the screen it
/// opens on: that of the window it is opened from, else its own. A window that would not can
/// stand its parts one below the other before it is shown.
bool fitsScreenWidth(const QWidget* window, int width);

/// Puts `body` into a scroll area that takes its place in its parent's layout: the window can then
/// be made lower than `body` needs (the area scrolls it up and down), while the parts outside it
/// (the buttons) stay in view. The area asks for `body`'s whole size and is as wide as `body`'s
/// minimum width. Returns the area.
QScrollArea* scrollWhenShort(QWidget* body);

/// Watches every dialog of the application: when one is shown for the first time it is fitted on
/// the screen of the window it was opened from (fitOnScreen); when it is shown again it is only
/// kept inside its screen. Returns the watcher; it belongs to `app` (deleting it ends the watch).
QObject* installDialogPlacement(QObject* app);

}  // namespace placement

/// Sizes a main window to the available area of its screen (its size hint, no larger than that
/// area less the frame a window manager adds, no smaller than its set minimum) and places it
/// there, centred, its title bar inside the area. Before its first show its frame is not known and
/// room is kept for a title bar; where the window system then shows it without a frame and leaves
/// it where it was put (no window manager), it is centred anew without that room, or fills the
/// area when it asked to be maximised.
void fitIntoScreen(QWidget* window);
