#pragma once
// Base of the program's dock panels: a dock widget with a 16 by 16 help spot near the end of its
// title bar. Releasing a mouse button over the spot calls onClickHelp(), which docks override
// (the base does nothing). The spot consumes no event: every event still reaches QDockWidget.
// Its mark is drawn only for a dock that says it has a page to open (setHelpShown).
//
// A dock whose title runs up its side is kept at least as high as its title needs; the tabs of
// docks that share a place in the main window show their titles whole (their bar scrolls).
//
// A dock whose title bar runs along its top edge passes horizontalTitleBar = true; docks with a
// vertical title bar (down the left edge) pass false.
//
// GUI thread only. A derived dock that overrides event() and calls QDockWidget::event() directly
// has no working spot.

#include <QDockWidget>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QDockWidgetHelp : public QDockWidget
{
    Q_OBJECT
public:
    explicit QDockWidgetHelp(bool horizontalTitleBar, QWidget* parent = nullptr);
    ~QDockWidgetHelp() override;

    bool isHelpHovered() const { return helpHovered; }
    /// Whether the spot's mark is drawn: set by a dock that has a help page to open (none by default).
    void setHelpShown(bool shown);
    bool isHelpShown() const { return helpShown; }
    bool isHelpPressed() const { return helpPressed; }
    bool hasHorizontalTitleBar() const { return horizontalTitleBar; }

    // Whether pos (dock coordinates) is over the spot of a dock of the given width.
    static bool isOverHelpSpot(bool horizontalTitleBar, int dockWidth, const QPoint& pos);
    // The square repainted for the spot.
    static QRect helpRepaintRect(bool horizontalTitleBar, int dockWidth);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Called once for each release over the spot.
    virtual void onClickHelp();

private:
    QRect repaintRect() const;
    void keepTitleLength();

    bool helpHovered = false;
    bool helpPressed = false;
    bool helpShown = false;
    const bool horizontalTitleBar;
    QPixmap helpImage;
};
