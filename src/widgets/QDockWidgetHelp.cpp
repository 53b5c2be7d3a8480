#include "widgets/QDockWidgetHelp.h"

#include <QEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QPaintEvent>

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

}  // namespace

QDockWidgetHelp::QDockWidgetHelp(bool horizontalTitleBar, QWidget* parent)
    : QDockWidget(parent, Qt::WindowFlags()), horizontalTitleBar(horizontalTitleBar), helpImage(makeHelpImage())
{
    // Hover-move events reach a widget only with this attribute.
    setAttribute(Qt::WA_Hover);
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
