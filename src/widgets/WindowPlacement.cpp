#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

void centreOnWindow(QWidget* window, const QWidget* over)
{
    if (!window || !over)
        return;
    const QWidget* host = over->window();
    const QRect frame = host->frameGeometry();
    QRect placed(QPoint(0, 0), window->size());
    placed.moveCenter(frame.center());
    if (const QScreen* screen = host->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
        placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
    }
    window->move(placed.topLeft());
}

void fitIntoScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame is known only once the window is shown: allow for a title bar and thin borders.
    const int border = 2 * window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QSize inside(room.width() - border, room.height() - border - title);
    const QSize size = window->sizeHint().boundedTo(inside).expandedTo(window->minimumSizeHint()).expandedTo(
        window->minimumSize());
    window->resize(size);
    QRect placed(QPoint(0, 0), QSize(size.width() + border, size.height() + border + title));
    placed.moveCenter(room.center());
    window->move(std::max(room.left(), placed.left()), std::max(room.top(), placed.top()));
}
