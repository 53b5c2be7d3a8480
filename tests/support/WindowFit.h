#pragma once
// Finds windows that do not fit a screen and widgets that cover or leave each other:
// - a window whose least size (its minimum, its layout's minimum, its frame) is larger than the
//   screen, or whose frame (title bar included) reaches outside the screen;
// - a widget reaching outside its parent (so outside its window when the parent is the window), but
//   for the pages a scroll area scrolls; a scroll area whose page is larger than its view in a
//   direction it has no scroll bar for;
// - shown sibling widgets (docks among them) whose rectangles overlap.
// Each problem names the window and the widget(s) with their rectangles.
//
// Screens are given in logical pixels: 1920 x 1080 at scale factor 1.5 is the logical screen
// 1280 x 720. The window system is stood in for (showOnScreen), so the check runs alike on the
// offscreen platform and under a real display.
// GUI thread only.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusFrame>
#include <QLayout>
#include <QMainWindow>
#include <QRect>
#include <QRubberBand>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace windowfit {

// The screens the windows must fit, in logical pixels.
inline QRect smallScreen()
{
    return QRect(0, 0, 1280, 720);
}

// A widget's name for a report: its object name, else its class.
inline QString widgetName(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : w->objectName() + QLatin1Char('(') + cls + QLatin1Char(')');
}

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y());
}

// The least size the window can be given: its minimum, what its layout needs, its frame.
inline QSize leastSize(QWidget* window)
{
    QSize least = window->minimumSize();
    if (QLayout* layout = window->layout()) {
        layout->activate();
        least = least.expandedTo(layout->totalMinimumSize());
    }
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return least + frame.expandedTo(QSize(0, 0));
}

// Shows the window as a window manager would on `screen`: a maximised window (or one asked to be)
// fills it, or takes its least size when that is larger; another window that was given no size
// gets its size hint, bounded to two thirds of the screen as Qt bounds it, at least its minimum;
// a window that was not placed is centred.
inline void showOnScreen(QWidget* window, const QRect& screen, bool maximised = false)
{
    maximised = maximised || (window->windowState() & Qt::WindowMaximized);
    QRect room;  // where a maximised window goes, less its frame
    const auto fill = [&] {
        window->setGeometry(QRect(room.topLeft(),
                                  room.size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize())));
    };
    if (maximised) {
        // The window manager's part is played here: the platform's own maximising would size the
        // window to the platform's screen.
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        if (window->layout())
            window->layout()->activate();
        window->winId();  // the platform window, with its frame
        const QRect frame = window->frameGeometry(), inner = window->geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        room = screen.marginsRemoved(margins);
        fill();
    } else {
        if (!window->testAttribute(Qt::WA_Resized)) {
            if (window->layout())
                window->layout()->activate();
            QSize s = window->sizeHint().boundedTo(screen.size() * 2 / 3);
            s = s.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
            if (s.isValid())
                window->resize(s);
        }
        if (!window->testAttribute(Qt::WA_Moved)) {
            QRect placed(QPoint(0, 0), window->size());
            placed.moveCenter(screen.center());
            window->move(std::max(screen.left(), placed.left()), std::max(screen.top(), placed.top()));
        }
    }
    window->show();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // A window's layout settles once it is shown: maximised, it then takes the screen again.
        if (pass == 0 && maximised)
            fill();
    }
}

namespace detail {

// Widgets that lie over others by design: Qt's focus frames and rubber bands, and the splitter
// handles (a handle is grabbed a little beyond the line it draws).
inline bool overlaysByDesign(const QWidget* w)
{
    return qobject_cast<const QFocusFrame*>(w) || qobject_cast<const QRubberBand*>(w) ||
           qobject_cast<const QSplitterHandle*>(w);
}

// The shown child widgets of `parent` that are part of its window. A main window parks the docks
// of a tab group that are not in front (and tab bars it does not use) outside itself.
inline std::vector<QWidget*> shownChildren(const QWidget* parent)
{
    const bool parks = qobject_cast<const QMainWindow*>(parent) != nullptr;
    std::vector<QWidget*> out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->geometry().isEmpty() || overlaysByDesign(w))
            continue;
        if (parks && !parent->rect().intersects(w->geometry()))
            continue;
        out.push_back(w);
    }
    return out;
}

// Whether the parent places the child: by its layout, or as a main window or splitter does. The
// children of a widget that places them by hand may lie over each other by design (a label on a
// slider's handle, say).
inline bool layoutHolds(const QLayout* layout, const QWidget* child)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == child || (item->layout() && layoutHolds(item->layout(), child)))
            return true;
    }
    return false;
}

inline bool placedByParent(const QWidget* parent, QWidget* child)
{
    if (qobject_cast<const QMainWindow*>(parent) || qobject_cast<const QSplitter*>(parent))
        return true;
    return parent->layout() && layoutHolds(parent->layout(), child);
}

// A page the scroll area scrolls: children of its view move with its scroll bars.
inline bool isScrolledView(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

inline void checkScrolling(const QString& where, const QAbstractScrollArea* area, QStringList& problems)
{
    const QWidget* view = area->viewport();
    for (const QWidget* page : shownChildren(view)) {
        const QRect r = page->geometry();
        if (r.width() > view->width() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            problems << where + QStringLiteral(": %1 is %2 wide in a view %3 wide without a scroll bar")
                                    .arg(widgetName(page))
                                    .arg(r.width())
                                    .arg(view->width());
        if (r.height() > view->height() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            problems << where + QStringLiteral(": %1 is %2 high in a view %3 high without a scroll bar")
                                    .arg(widgetName(page))
                                    .arg(r.height())
                                    .arg(view->height());
    }
}

inline void walk(const QString& window, QWidget* parent, QStringList& problems)
{
    const QString where = window + QStringLiteral(" / ") + widgetName(parent);
    const std::vector<QWidget*> children = shownChildren(parent);
    const bool stacked = qobject_cast<QStackedLayout*>(parent->layout()) != nullptr;
    const bool scrolled = isScrolledView(parent);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QRect r = children[i]->geometry();
        if (!scrolled && !parent->rect().contains(r))
            problems << where + QStringLiteral(": %1 at %2 reaches outside its parent (%3)")
                                    .arg(widgetName(children[i]), rectText(r), rectText(parent->rect()));
        for (std::size_t k = i + 1; k < children.size() && !stacked; ++k) {
            const QRect s = children[k]->geometry();
            if (r.intersects(s) && placedByParent(parent, children[i]) && placedByParent(parent, children[k]))
                problems << where + QStringLiteral(": %1 at %2 overlaps %3 at %4")
                                        .arg(widgetName(children[i]), rectText(r), widgetName(children[k]),
                                             rectText(s));
        }
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
        checkScrolling(where, area, problems);
    for (QWidget* child : children)
        walk(window, child, problems);
}

}  // namespace detail

// Everything about the shown window that does not fit `screen` (logical pixels); empty when all
// fits. Show the window first (showOnScreen stands in for the window system).
inline QStringList fitProblems(QWidget* window, const QRect& screen)
{
    QStringList problems;
    const QString name = widgetName(window);
    const QSize least = leastSize(window);
    if (least.width() > screen.width() || least.height() > screen.height())
        problems << name + QStringLiteral(": least size %1x%2 is larger than the screen %3x%4")
                               .arg(least.width())
                               .arg(least.height())
                               .arg(screen.width())
                               .arg(screen.height());
    const QRect frame = window->frameGeometry();
    if (!screen.contains(frame))
        problems << name + QStringLiteral(": at %1 reaches outside the screen %2").arg(rectText(frame), rectText(screen));
    detail::walk(name, window, problems);
    return problems;
}

}  // namespace windowfit
