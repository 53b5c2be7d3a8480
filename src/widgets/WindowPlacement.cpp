#include "widgets/WindowPlacement.h"

#include <QScreen>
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
