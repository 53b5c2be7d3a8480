#include "widgets/QDockWidgetHelp.h"

#include "widgets/TextRoom.h"

#include <QChildEvent>
#include <QEvent>
#include <QHoverEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QTabBar>

#include <algorithm>

namespace {

constexpr int HelpImageSize = 13;

// A small round "?" mark, drawn once.
QPixmap makeHelpImage()
{
    QPixmap pixmap(HelpImageSize, HelpImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 122, 204), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(0.5, 0.5, HelpImageSize - 1.0, HelpImageSize - 1.0));
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, HelpImageSize, HelpImageSize), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

// The tabs a main window shows for docks that share a place keep their titles whole: a tab bar too
// short for them scrolls (its arrow buttons) instead of eliding every title. The main window makes
// such tab bars when docks are put together and reuses them; each is set when it is first polished.
class DockTabTitles : public QObject
{
public:
    explicit DockTabTitles(QMainWindow* window) : QObject(window)
    {
        setObjectName(QStringLiteral("dockTabTitles"));
        window->installEventFilter(this);
        for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            keepWhole(bar);
    }

    static void keepWhole(QTabBar* bar)
    {
        bar->setElideMode(Qt::ElideNone);
        bar->setUsesScrollButtons(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished && watched == parent())
            if (auto* bar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child()))
                keepWhole(bar);
        return false;
    }
};

void keepDockTabTitlesWhole(QWidget* parent)
{
    auto* window = qobject_cast<QMainWindow*>(parent);
    if (window && !window->findChild<DockTabTitles*>(QStringLiteral("dockTabTitles"), Qt::FindDirectChildrenOnly))
        new DockTabTitles(window);
}

}  // namespace

QDockWidgetHelp::QDockWidgetHelp(bool horizontalTitleBar, QWidget* parent)
    : QDockWidget(parent, Qt::WindowFlags()), horizontalTitleBar(horizontalTitleBar), helpImage(makeHelpImage())
{
    // Hover-move events reach a widget only with this attribute.
    setAttribute(Qt::WA_Hover);
    keepDockTabTitlesWhole(parent);
}

QDockWidgetHelp::~QDockWidgetHelp() = default;

bool QDockWidgetHelp::isOverHelpSpot(bool horizontal, int w, const QPoint& pos)
{
    const int x = pos.x();
    const int y = pos.y();
    if (horizontal)
        return x > w - 48 && x < w - 35 && y > 2 && y < 15;
    return x >= 2 && x <= 15 && y >= 35 && y <= 48;
}

QRect QDockWidgetHelp::helpRepaintRect(bool horizontal, int w)
{
    return horizontal ? QRect(w - 49, 0, 16, 16) : QRect(1, 34, 16, 16);
}

QRect QDockWidgetHelp::repaintRect() const
{
    return helpRepaintRect(horizontalTitleBar, rect().width());
}

bool QDockWidgetHelp::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        keepDockTabTitlesWhole(parentWidget());
        break;
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::WindowTitleChange:
        keepTitleLength();
        break;
    case QEvent::HoverMove: {
        const auto* hover = static_cast<QHoverEvent*>(event);
        if (isOverHelpSpot(horizontalTitleBar, rect().width(), hover->pos())) {
            helpHovered = true;
        } else {
            helpHovered = false;
            helpPressed = false;
        }
        repaint(repaintRect());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (helpHovered) {
            helpPressed = false;
            repaint(repaintRect());
            onClickHelp();
        }
        break;
    case QEvent::MouseButtonPress:
        if (helpHovered) {
            helpPressed = true;
            repaint(repaintRect());
        }
        break;
    default:
        break;
    }
    return QDockWidget::event(event);
}

void QDockWidgetHelp::paintEvent(QPaintEvent* event)
{
    QDockWidget::paintEvent(event);
    // The mark sits in the repaint square; hovered and pressed states get a light backing.
    const QRect square = repaintRect();
    if (!helpShown || !event->rect().intersects(square))
        return;
    QPainter painter(this);
    if (helpPressed)
        painter.fillRect(square, QColor(204, 228, 247));
    else if (helpHovered)
        painter.fillRect(square, QColor(229, 243, 255));
    painter.drawPixmap(square.x() + (square.width() - HelpImageSize) / 2,
                       square.y() + (square.height() - HelpImageSize) / 2, helpImage);
}

void QDockWidgetHelp::setHelpShown(bool shown)
{
    if (helpShown == shown)
        return;
    helpShown = shown;
    update(repaintRect());
}

void QDockWidgetHelp::onClickHelp() {}

void QDockWidgetHelp::keepTitleLength()
{
    // A title running up the dock's side is as long as the dock is high: the dock is not made
    // lower than its title needs.
    if (!features().testFlag(QDockWidget::DockWidgetVerticalTitleBar))
        return;
    const int need = textroom::dockLengthForTitle(this);
    if (minimumHeight() < need)
        setMinimumHeight(std::min(need, maximumHeight()));
}
