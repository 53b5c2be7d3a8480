#pragma once
// Whether a widget's user can see it: widgets that only show numbers or fit their texts skip that
// work while they cannot be seen and catch up once they can.

#include <QWidget>
#include <QWindow>

namespace onscreen {

/// True for a widget whose window has been shown and that is not on screen now: hidden itself, or
/// its window minimised, unmapped or on another desktop. A widget whose window was never shown is
/// not counted (layouts and tests measure widgets before the first show).
inline bool notOnScreen(const QWidget* widget)
{
    const QWindow* shown = widget->window()->windowHandle();
    return shown && (!shown->isExposed() || !widget->isVisible());
}

}  // namespace onscreen
