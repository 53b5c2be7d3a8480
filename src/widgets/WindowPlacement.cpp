#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

void centreOnWindow(QWidget* window, const QWidget* over)
{
    if (!window || !over)
        return;
    const QWidget* host = over->window();
    const QRect frame = host->frameGeometry();
    QRect placed(QPoint(0, 0), window->size());
    placed.moveCenter(frame.center());
    if (const QScreen* screen = host->screen()) {
        const QRect room = placement::availableArea(screen);
        placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
        placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
    }
    window->move(placed.topLeft());
}

namespace placement {

namespace {

// The title bar of a usual window system, for windows whose frame is not known.
constexpr int AssumedTitleBarHeight = 30;

std::function<QRect(const QScreen*)>& areaHook()
{
    static std::function<QRect(const QScreen*)> hook;
    return hook;
}

std::function<QMargins(const QWidget*)>& frameHook()
{
    static std::function<QMargins(const QWidget*)> hook;
    return hook;
}

QMargins windowFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return QMargins();
    return frameHook() ? frameHook()(window) : coverRounding(handle->frameMargins(), handle->devicePixelRatio());
}

// Keeps `outer` (a window with its frame) inside `area`; where it cannot fit, its top-left corner
// (the title bar and the window's menu) stays inside.
QRect clampInto(QRect outer, const QRect& area)
{
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    return outer;
}

// The frame of the window or of the other shown windows; `assumed` tells when none is known and
// room for a title bar is kept all the same.
QMargins knownFrame(const QWidget* window, bool* assumed)
{
    if (assumed)
        *assumed = false;
    QMargins frame = windowFrame(window);
    // Once the window system shows the window, its frame is known, none at all included.
    const QWindow* handle = window->windowHandle();
    if (!frame.isNull() || (handle && window->isVisible() && handle->isExposed()))
        return frame;
    bool known = false;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip)
            continue;
        const QMargins other = windowFrame(top);
        known = known || !other.isNull();
        frame = QMargins(std::max(frame.left(), other.left()), std::max(frame.top(), other.top()),
                         std::max(frame.right(), other.right()), std::max(frame.bottom(), other.bottom()));
    }
    if (known)
        return frame;
    if (assumed)
        *assumed = true;
    return QMargins(0, AssumedTitleBarHeight, 0, 0);
}

// The window a window was opened from: its parent's, else the active one, else any shown one.
const QWidget* hostOf(const QWidget* window)
{
    if (const QWidget* parent = window->parentWidget())
        return parent->window();
    if (const QWidget* active = QApplication::activeWindow(); active && active != window)
        return active;
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<const QMainWindow*>(top))
            return top;
    return nullptr;
}

void place(QWidget* window, const QWidget* over, bool centre)
{
    const QWidget* host = over ? over->window() : nullptr;
    if (host == window)
        host = nullptr;
    const QScreen* screen = host ? host->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = availableArea(screen);
    bool assumed = false;
    const QMargins frame = knownFrame(window, &assumed);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QRect outer(QPoint(0, 0), QSize(size.width() + frame.left() + frame.right(),
                                    size.height() + frame.top() + frame.bottom()));
    if (centre)
        outer.moveCenter(host ? host->frameGeometry().center() : area.center());
    else
        outer.moveTopLeft(assumed ? window->pos() - QPoint(frame.left(), frame.top()) : window->pos());
    // A window's position is its frame's; where no frame is known, its own (below the room kept
    // for a title bar).
    QPoint at = clampInto(outer, area).topLeft();
    if (assumed)
        at += QPoint(frame.left(), frame.top());
    window->move(at);
}

bool isPlacedWindow(const QWidget* widget)
{
    if (!widget->isWindow() || qobject_cast<const QMainWindow*>(widget))
        return false;
    // A window that fills the screen (a view in full-screen mode) is the window system's to place.
    if (widget->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Window;
}

// Watches a main window that was placed below the room kept for a title bar before its frame was
// known. Once the window system shows it, the frame is known: where it has none and the window
// stands where it was put (no window manager took it), the room kept above it would stay an empty
// band. It is then centred anew without it, or fills the area when it asked to be maximised.
class UnframedPlacement : public QObject
{
public:
    UnframedPlacement(QWidget* window, const QRect& placed) : QObject(window), m_window(window), m_placed(placed)
    {
        window->installEventFilter(this);
    }

    void setPlaced(const QRect& placed) { m_placed = placed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_handle) {
            m_handle = m_window->windowHandle();
            if (m_handle)
                m_handle->installEventFilter(this);
        } else if (m_handle && watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
            settle();
            m_window->removeEventFilter(this);
            m_handle->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void settle()
    {
        // A window manager that gives no frame may still have moved the window (its layouts may
        // have sized it anew meanwhile).
        const bool left = m_window->geometry().topLeft() == m_placed.topLeft() ||
                          m_window->frameGeometry().topLeft() == m_placed.topLeft();
        if (!windowFrame(m_window).isNull() || !left)
            return;
        const QScreen* screen = m_window->screen();
        const QRect area = availableArea(screen ? screen : QGuiApplication::primaryScreen());
        if (area.isEmpty())
            return;
        if (m_window->windowState() & Qt::WindowMaximized) {
            m_window->setGeometry(QRect(area.topLeft(), area.size().expandedTo(m_window->minimumSize())));
            return;
        }
        QRect outer(QPoint(0, 0), m_placed.size());
        outer.moveCenter(area.center());
        m_window->move(clampInto(outer, area).topLeft());
    }

    QWidget* m_window;
    QRect m_placed;
    QWindow* m_handle = nullptr;
};

constexpr const char* PlacedProperty = "placement_placed";
constexpr const char* FramedRefitName = "placement_framed_refit";

// Watches a dialog placed before the window system showed it: its frame was then taken from the
// other windows (a maximised window's frame has no sides and no bottom edge) or assumed. Once the
// window system shows it, its own frame is known, and it is fitted again, where it stands, so that
// the frame too stays inside the area.
class FramedRefit : public QObject
{
public:
    explicit FramedRefit(QWidget* window) : QObject(window), m_window(window), m_handle(window->windowHandle())
    {
        setObjectName(QString::fromLatin1(FramedRefitName));
        if (m_handle)
            m_handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
            m_handle->removeEventFilter(this);
            if (m_window->isVisible() && isPlacedWindow(m_window))
                place(m_window, hostOf(m_window), false);
            setObjectName(QString());  // a show before it is gone watches anew
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    QPointer<QWindow> m_handle;
};

// Dialogs are placed when they are about to be shown: after Qt sized them, before the dialog's
// own show handling (which leaves a window alone once it was moved) and before the window system
// maps them.
class DialogPlacement : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!isPlacedWindow(widget))
            return false;
        const bool first = !widget->property(PlacedProperty).toBool();
        widget->setProperty(PlacedProperty, true);
        place(widget, hostOf(widget), first);
        if (!widget->findChild<QObject*>(QString::fromLatin1(FramedRefitName), Qt::FindDirectChildrenOnly))
            new FramedRefit(widget);
        return false;
    }
};

// A scroll area that asks for the whole size of what it holds, and for its minimum width beside
// the vertical scroll bar, so that it scrolls only up and down and only when its window is low.
class BodyScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return body->sizeHint().expandedTo(least(body)) + QSize(f, f);
    }

    QSize minimumSizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::minimumSizeHint();
        const int f = 2 * frameWidth();
        const int bar = verticalScrollBar()->sizeHint().width();
        const QSize need = least(body);
        return QSize(need.width() + bar + f, std::min(QScrollArea::minimumSizeHint().height(), need.height() + f));
    }

private:
    static QSize least(const QWidget* body)
    {
        return body->minimumSizeHint().expandedTo(body->minimumSize()).expandedTo(QSize(0, 0));
    }
};

}  // namespace

QRect availableArea(const QScreen* screen)
{
    if (areaHook())
        return areaHook()(screen);
    return screen ? screen->availableGeometry() : QRect();
}

void setAvailableAreaHook(std::function<QRect(const QScreen*)> hook)
{
    areaHook() = std::move(hook);
}

void setFrameHook(std::function<QMargins(const QWidget*)> hook)
{
    frameHook() = std::move(hook);
}

QMargins coverRounding(const QMargins& frame, qreal ratio)
{
    if (ratio == std::floor(ratio))
        return frame;
    const auto wider = [](int side) { return side > 0 ? side + 1 : side; };
    return QMargins(wider(frame.left()), wider(frame.top()), wider(frame.right()), wider(frame.bottom()));
}

QMargins frameMargins(const QWidget* window)
{
    return knownFrame(window, nullptr);
}

void fitOnScreen(QWidget* window, const QWidget* over)
{
    if (window)
        place(window, over, true);
}

bool fitsScreenWidth(const QWidget* window, int width)
{
    if (!window)
        return true;
    const QWidget* host = hostOf(window);
    const QScreen* screen = host ? host->screen() : window->screen();
    const QRect area = availableArea(screen ? screen : QGuiApplication::primaryScreen());
    if (area.isEmpty())
        return true;
    const QMargins frame = knownFrame(window, nullptr);
    return width + frame.left() + frame.right() <= area.width();
}

QScrollArea* scrollWhenShort(QWidget* body)
{
    QWidget* parent = body ? body->parentWidget() : nullptr;
    if (!parent || !parent->layout())
        return nullptr;
    auto* area = new BodyScrollArea(parent);
    area->setObjectName(body->objectName() + QStringLiteral("_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(body->sizePolicy());
    QLayoutItem* old = parent->layout()->replaceWidget(body, area);
    if (!old) {
        delete area;
        return nullptr;
    }
    delete old;
    const bool hidden = body->isHidden();
    area->setWidget(body);
    body->setVisible(!hidden);
    // A minimum height raised earlier to hold the whole body (fitting its texts, say) no longer
    // holds. The layouts measure their parts anew from the area up.
    area->updateGeometry();
    for (QWidget* w = parent; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->layout())
            continue;
        w->layout()->invalidate();
        w->updateGeometry();
        const int least = w->layout()->totalMinimumSize().height();
        if (w->minimumHeight() > least)
            w->setMinimumHeight(least);
    }
    return area;
}

QObject* installDialogPlacement(QObject* app)
{
    if (!app)
        return nullptr;
    auto* watcher = new DialogPlacement(app);
    app->installEventFilter(watcher);
    return watcher;
}

}  // namespace placement

void fitIntoScreen(QWidget* window)
{
    if (!window)
        return;
    // The least size the layouts give before the first show counts docks and panels that the
    // window then stacks or hides: Qt holds the window to its real minimum once it is shown.
    if (window->sizeHint().isValid())
        window->resize(window->sizeHint());
    bool assumed = false;
    placement::knownFrame(window, &assumed);
    placement::fitOnScreen(window, nullptr);
    // One watcher a window (found by its name: it has no meta-object of its own). Placed again
    // before the window system showed it (its docks laid out), it was put here.
    const QString name = QStringLiteral("placement_unframed");
    if (QObject* watcher = window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        static_cast<placement::UnframedPlacement*>(watcher)->setPlaced(window->geometry());
    else if (assumed && !window->isVisible())
        (new placement::UnframedPlacement(window, window->geometry()))->setObjectName(name);
}
