#pragma once
// Finds texts that are not shown whole: a label, button, check box, radio button, group title,
// tab, dock title, header section, item of a list, tree or table, combo box or spin box whose text
// (in its font, with the room the style takes for margins, icons and indicators) is wider than the
// room its widget gives it; an item of a view that wraps its items is measured on its lines (each
// line within the width, all of them within the height). Besides:
// - texts a widget paints itself (it offers them through paintedTexts(), see core/PaintedText.h)
//   that reach outside the widget or are clipped by its parents;
// - line edits that do not show their whole value (a name or path the user edits: at least its
//   beginning, in a field as wide as the value up to FieldWidthCap);
// - combo boxes whose list is narrower than its entries;
// - pages in scroll areas that need scrolling sideways;
// - labels and buttons lower than their font's ascent and descent, texts cut at a parent's lower
//   edge, and rows of a view that cannot scroll cut at its lower edge;
// - LCD numbers whose digits do not hold their value;
// - texts whose colour contrasts less than 4.5:1 with their background (as the window renders
//   them).
// Names that a view shortens by design (its ShortNameDelegate cuts them with "…" and keeps them
// whole in the tooltip) are not counted.
// Each cut names the window, the widget and the text.
//
// Windows are measured as they are shown: the caller shows them at their default size first
// (showAtDefaultSize does what the window system does on a screen of the reference size).

#include "widgets/ShortNames.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLCDNumber>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QOpenGLWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace textfit {

// The screen the windows are measured on (the size of a usual desktop).
inline QSize referenceScreen()
{
    return QSize(1600, 1000);
}

// A text as drawn: without the mnemonic marks ("&&" stays one "&").
inline QString drawnText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The widest line of a plain text in the font.
inline int textWidth(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Shows a window as the window system would on the reference screen: a window that was given no
// size gets its size hint, bounded to two thirds of the screen as Qt bounds it; the main window
// is maximised.
inline void showAtDefaultSize(QWidget* window)
{
    const QSize screen = referenceScreen();
    if (window->windowState() & Qt::WindowMaximized) {
        window->resize(screen);
    } else if (!window->testAttribute(Qt::WA_Resized)) {
        if (window->layout())
            window->layout()->activate();
        QSize s = window->sizeHint().expandedTo(window->minimumSizeHint());
        s = s.boundedTo(QSize(std::max(screen.width() * 2 / 3, window->minimumWidth()),
                              std::max(screen.height() * 2 / 3, window->minimumHeight())));
        if (s.isValid())
            window->resize(s);
    }
    window->show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A name or path the user edits may be longer than any field: its field grows with it up to this
// width and then shows its beginning.
constexpr int FieldWidthCap = 360;

// The relative luminance of a colour and the contrast ratio of two colours (as the web's
// accessibility guidelines define them; the text-to-background minimum is 4.5).
inline double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double MinimumContrast = 4.5;

// The contrast of a text in the pixels of its rectangle: its background is their most common
// colour, its colour the one most unlike that.
inline double shownContrast(const QImage& pixels)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[pixels.pixel(x, y) | 0xff000000u];
    if (counts.size() < 2)
        return 1.0;
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(it.key(), background));
    return best;
}

struct Cut
{
    QString where;
    QString text;
    int need = 0;
    int room = 0;
};

class Checker
{
public:
    std::vector<Cut> cuts;

    // Every shown widget of the window (or of the widget) and its descendants.
    void checkTree(const QString& where, QWidget* root)
    {
        if (root->isWindow()) {
            const QSize screen = referenceScreen();
            if (root->width() > screen.width() || root->height() > screen.height())
                cut(where, root->windowTitle() + QStringLiteral(" (window larger than the screen)"),
                    std::max(root->width(), root->height()), std::max(screen.width(), screen.height()));
        }
        // Qt's file chooser lays itself out: only the program's own forms are measured.
        if (root->inherits("QFileDialog"))
            return;
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || hiddenByClip(w, root))
                continue;
            check(where + QStringLiteral(" / ") + name(w), w);
        }
    }

    static QString name(const QObject* o)
    {
        const QString n = o->objectName();
        return QString::fromLatin1(o->metaObject()->className()) + (n.isEmpty() ? QString() : QStringLiteral(" ") + n);
    }

    QStringList report() const
    {
        QStringList out;
        for (const Cut& c : cuts)
            out << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(c.where, c.text).arg(c.need).arg(c.room);
        out.removeDuplicates();
        return out;
    }

private:
    void cut(const QString& where, const QString& text, int need, int room) { cuts.push_back({where, text, need, room}); }

    // A widget whose parent chain leaves it no visible area inside the window (a page scrolled
    // away is still counted: the user can scroll to it).
    static bool hiddenByClip(QWidget* w, QWidget* root)
    {
        for (QWidget* p = w; p && p != root; p = p->parentWidget())
            if (!p->isVisible())
                return true;
        return false;
    }

    // The part of the widget's width (in its own coordinates) that its ancestors up to the window
    // leave visible; empty when it is scrolled or clipped away entirely.
    static std::pair<int, int> visibleSpan(QWidget* w)
    {
        QRect visible = w->rect();
        QPoint offset(0, 0);  // of w within the current ancestor
        QWidget* child = w;
        for (QWidget* p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
            offset += child->pos();
            visible &= p->rect().translated(-offset);
        }
        if (visible.isEmpty())
            return {0, -1};
        return {visible.left(), visible.right()};
    }

    // A text that lies partly inside and partly outside what the widget's ancestors leave visible
    // (a scroll area wider than its dock, say). A text entirely outside is scrolled away.
    void checkClipped(const QString& where, QWidget* w, const QString& text, int left, int right)
    {
        const auto [from, to] = visibleSpan(w);
        if (to < from || right < from || left > to)
            return;
        if (left < from || right > to)
            cut(where + QStringLiteral(" (clipped by its parent)"), text, right - left + 1,
                std::min(right, to) - std::max(left, from) + 1);
    }

    // The part of the widget (in its own coordinates) that its ancestors up to the window leave
    // visible, and whether a scroll area's viewport is among the ancestors that clip it.
    static std::pair<QRect, bool> visibleRect(QWidget* w)
    {
        QRect visible = w->rect();
        bool scrolled = false;
        QPoint offset(0, 0);
        QWidget* child = w;
        for (QWidget* p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
            offset += child->pos();
            const QRect before = visible;
            visible &= p->rect().translated(-offset);
            if (visible != before && qobject_cast<QAbstractScrollArea*>(p->parentWidget()))
                scrolled = true;
        }
        return {visible, scrolled};
    }

    // A text whose lower part its parents cut away (a panel lower than its contents). Inside a
    // scroll area the user scrolls to it.
    void checkClippedBelow(const QString& where, QWidget* w, const QString& text, const QRect& textRect)
    {
        const auto [visible, scrolled] = visibleRect(w);
        if (scrolled || visible.isEmpty() || !visible.intersects(textRect))
            return;
        if (textRect.bottom() > visible.bottom() || textRect.top() < visible.top())
            cut(where + QStringLiteral(" (cut below or above by its parent)"), text, textRect.height(),
                (visible & textRect).height());
    }

    // Whether the widget lies in a GL view (whose pixels the window does not render for us).
    static bool insideGlView(QWidget* w)
    {
        for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
            if (qobject_cast<QOpenGLWidget*>(p))
                return true;
        return false;
    }

    // The text in `rect` (of w) against its background, as the window renders that rectangle.
    void checkContrast(const QString& where, QWidget* w, const QRect& rect, const QString& text)
    {
        if (drawnText(text).trimmed().isEmpty() || insideGlView(w))
            return;
        // Only a text the window shows whole is read (one scrolled or clipped away is not there).
        const auto [visible, scrolled] = visibleRect(w);
        if (!visible.contains(rect))
            return;
        QWidget* window = w->window();
        const QRect inWindow = QRect(w->mapTo(window, rect.topLeft()), rect.size()) & window->rect();
        if (inWindow.width() < 2 || inWindow.height() < 2)
            return;
        QImage pixels(inWindow.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        window->render(&pixels, QPoint(), QRegion(inWindow));
        const double ratio = shownContrast(pixels);
        if (ratio < MinimumContrast)
            cut(where + QStringLiteral(" (contrast %1:1)").arg(ratio, 0, 'f', 1), text, 45, int(ratio * 10));
    }

    // Texts the widget paints itself: inside the widget, not cut by its parents, readable.
    void checkPainted(const QString& where, QWidget* w)
    {
        QVariantList texts;
        if (!QMetaObject::invokeMethod(w, "paintedTexts", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, texts)))
            return;
        for (const QVariant& entry : texts) {
            const QVariantMap m = entry.toMap();
            const QString text = m.value(QStringLiteral("text")).toString();
            const QRect rect = m.value(QStringLiteral("rect")).toRect();
            if (text.trimmed().isEmpty() || rect.isEmpty())
                continue;
            const QString at = where + QStringLiteral(" (painted)");
            if (!w->rect().contains(rect)) {
                const QRect inside = rect & w->rect();
                cut(at + QStringLiteral(" (outside its widget)"), text, rect.width(), inside.width());
                continue;
            }
            checkClipped(at, w, text, rect.left(), rect.right());
            checkClippedBelow(at, w, text, rect);
            checkContrast(at, w, rect, text);
        }
    }

    // A page inside a dialog's scroll area is seen without scrolling sideways at the dialog's
    // size (the main window's panels line up one column per actor and scroll through them).
    void checkScrollArea(const QString& where, QScrollArea* area)
    {
        QWidget* page = area->widget();
        if (!page || !page->isVisible() || area->window()->inherits("QMainWindow"))
            return;
        if (page->width() > area->viewport()->width())
            cut(where + QStringLiteral(" (page scrolls sideways)"), name(page), page->width(), area->viewport()->width());
    }

    void check(const QString& where, QWidget* w)
    {
        if (w->metaObject()->indexOfMethod("paintedTexts()") >= 0)
            checkPainted(where, w);
        if (auto* sa = qobject_cast<QScrollArea*>(w))
            checkScrollArea(where, sa);
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(where, l);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            checkPushButton(where, b);
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            checkIndicatorButton(where, b, QStyle::SE_CheckBoxContents);
        else if (auto* b = qobject_cast<QRadioButton*>(w))
            checkIndicatorButton(where, b, QStyle::SE_RadioButtonContents);
        else if (auto* b = qobject_cast<QToolButton*>(w))
            checkToolButton(where, b);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(where, g);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            checkTabBar(where, t);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            checkHeader(where, h);
        else if (auto* v = qobject_cast<QAbstractItemView*>(w))
            checkItems(where, v, QModelIndex());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            checkCombo(where, c);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            checkSpinBox(where, s);
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            checkLineEdit(where, e, e->displayText(), !e->isReadOnly() || isPath(e->text()));
        else if (auto* n = qobject_cast<QLCDNumber*>(w); n && n->checkOverflow(n->value()))
            cut(where + QStringLiteral(" (digits)"), QString::number(n->value()), 0, n->digitCount());
        if (auto* d = qobject_cast<QDockWidget*>(w))
            checkDockTitle(where, d);
    }

    void checkLabel(const QString& where, QLabel* l)
    {
        if (l->text().trimmed().isEmpty() || !l->pixmap(Qt::ReturnByValue).isNull())
            return;
        // The label's own size hints measure its text in its font, with its margin, indent and frame.
        const QSize need = l->minimumSizeHint();
        {
            const QRect cr = l->contentsRect();
            const int textW = std::min(need.width(), cr.width());
            const Qt::Alignment a = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
            const int left = a & Qt::AlignRight ? cr.right() - textW + 1
                             : a & Qt::AlignHCenter ? cr.left() + (cr.width() - textW) / 2
                                                    : cr.left();
            checkClipped(where, l, l->text(), left, left + textW - 1);
        }
        if (l->isEnabled())
            checkContrast(where, l, l->contentsRect(), l->text());
        checkClippedBelow(where, l, l->text(), l->contentsRect());
        if (!l->wordWrap()) {
            if (l->width() + 1 < need.width())
                cut(where, l->text(), need.width(), l->width());
            if (l->height() + 1 < need.height())
                cut(where + QStringLiteral(" (height)"), l->text(), need.height(), l->height());
            return;
        }
        if (l->width() + 1 < need.width()) {
            cut(where, l->text(), need.width(), l->width());
            return;
        }
        const int high = l->heightForWidth(l->width());
        if (high > l->height() + 1)
            cut(where, l->text() + QStringLiteral(" (height)"), high, l->height());
    }

    static QStyleOptionButton buttonOption(QAbstractButton* b)
    {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (auto* p = qobject_cast<QPushButton*>(b)) {
            if (p->isFlat())
                opt.features |= QStyleOptionButton::Flat;
            if (p->menu())
                opt.features |= QStyleOptionButton::HasMenu;
            if (p->isDefault())
                opt.features |= QStyleOptionButton::DefaultButton;
            if (p->autoDefault())
                opt.features |= QStyleOptionButton::AutoDefaultButton;
        }
        return opt;
    }

    int iconRoom(QAbstractButton* b) const
    {
        return b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    }

    void checkPushButton(const QString& where, QPushButton* b)
    {
        const QString text = drawnText(b->text());
        if (text.trimmed().isEmpty())
            return;
        const QStyleOptionButton opt = buttonOption(b);
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int room = contents.width();
        if (opt.features & QStyleOptionButton::HasMenu)
            room -= b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
        const int need = textWidth(b->fontMetrics(), text) + iconRoom(b);
        if (need > room)
            cut(where, b->text(), need, room);
        const int left = contents.left() + std::max(0, (contents.width() - need) / 2);
        checkClipped(where, b, b->text(), left, left + std::min(need, contents.width()) - 1);
        checkTextHeight(where, b, b->text(), contents.height());
        if (b->isEnabled())
            checkContrast(where, b, contents, b->text());
    }

    // A line of the widget's font is as high as its ascent and descent.
    void checkTextHeight(const QString& where, QWidget* w, const QString& text, int room)
    {
        const QFontMetrics fm = w->fontMetrics();
        const int need = fm.ascent() + fm.descent();
        if (room < need)
            cut(where + QStringLiteral(" (height)"), text, need, room);
    }

    void checkIndicatorButton(const QString& where, QAbstractButton* b, QStyle::SubElement contentsElement)
    {
        const QString text = drawnText(b->text());
        if (text.trimmed().isEmpty())
            return;
        const QStyleOptionButton opt = buttonOption(b);
        const QRect contents = b->style()->subElementRect(contentsElement, &opt, b);
        const int room = std::min(contents.right(), b->width() - 1) - contents.left() + 1;
        const int need = textWidth(b->fontMetrics(), text) + iconRoom(b);
        if (need > room)
            cut(where, b->text(), need, room);
        checkClipped(where, b, b->text(), 0, contents.left() + std::min(need, room) - 1);
        checkTextHeight(where, b, b->text(), b->height());
        checkClippedBelow(where, b, b->text(), b->rect());
        if (b->isEnabled())
            checkContrast(where, b, contents & b->rect(), b->text());
    }

    void checkToolButton(const QString& where, QToolButton* b)
    {
        if (b->toolButtonStyle() == Qt::ToolButtonIconOnly || drawnText(b->text()).trimmed().isEmpty())
            return;
        if (b->toolButtonStyle() == Qt::ToolButtonFollowStyle && !b->icon().isNull())
            return;
        const int need = b->sizeHint().width();
        if (b->width() + 1 < need)
            cut(where, b->text(), need, b->width());
    }

    void checkGroupBox(const QString& where, QGroupBox* g)
    {
        const QString text = drawnText(g->title());
        if (text.trimmed().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = Qt::Alignment(g->alignment());
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        int need = g->fontMetrics().horizontalAdvance(text);
        if (g->isCheckable())
            need += g->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, g) + 6;
        const int room = g->width();
        if (label.left() < 0 || label.right() >= g->width() || need > room)
            cut(where, g->title(), std::max(need, label.width()), room);
    }

    void checkTabBar(const QString& where, QTabBar* t)
    {
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i))
                continue;
            const QString text = drawnText(t->tabText(i));
            if (text.trimmed().isEmpty())
                continue;
            QStyleOptionTab opt;
            opt.initFrom(t);
            opt.shape = t->shape();
            opt.text = t->tabText(i);
            opt.icon = t->tabIcon(i);
            opt.iconSize = t->iconSize();
            opt.rect = t->tabRect(i);
            opt.documentMode = t->documentMode();
            if (QWidget* left = t->tabButton(i, QTabBar::LeftSide))
                opt.leftButtonSize = left->size();
            if (QWidget* right = t->tabButton(i, QTabBar::RightSide))
                opt.rightButtonSize = right->size();
            const bool vertical = opt.shape == QTabBar::RoundedWest || opt.shape == QTabBar::RoundedEast ||
                                  opt.shape == QTabBar::TriangularWest || opt.shape == QTabBar::TriangularEast;
            const QRect textRect = t->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, t);
            const int room = vertical ? textRect.height() : textRect.width();
            const int need = t->fontMetrics().horizontalAdvance(text);
            if (need > room)
                cut(where + QStringLiteral(" (tab)"), t->tabText(i), need, room);
        }
    }

    void checkDockTitle(const QString& where, QDockWidget* d)
    {
        if (d->titleBarWidget())
            return;
        const QString text = d->windowTitle();
        if (text.trimmed().isEmpty())
            return;
        if (d->features().testFlag(QDockWidget::DockWidgetVerticalTitleBar)) {
            // The title runs up the left side, from the bottom to the lowest shown button.
            QStyleOptionDockWidget opt;
            opt.initFrom(d);
            const int margin = d->style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, &opt, d);
            int top = 0;
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (b->isVisible() && b->x() < 30)
                    top = std::max(top, b->geometry().bottom() + 1);
            const int room = d->height() - top - 2 * margin;
            const int need = d->fontMetrics().horizontalAdvance(text);
            if (need > room)
                cut(where + QStringLiteral(" (vertical title)"), text, need, room);
            return;
        }
        // The title runs from the frame's margin to the first shown title-bar button.
        QStyleOptionDockWidget opt;
        opt.initFrom(d);
        const int margin = d->style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, &opt, d);
        const int frame = d->isFloating() ? d->style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, &opt, d) : 0;
        int right = d->width() - frame;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible() && b->y() < 30)
                right = std::min(right, b->x());
        const int room = right - frame - 2 * margin;
        const int need = d->fontMetrics().horizontalAdvance(text);
        if (need > room)
            cut(where + QStringLiteral(" (title)"), text, need, room);
    }

    void checkHeader(const QString& where, QHeaderView* h)
    {
        QAbstractItemModel* model = h->model();
        if (!model)
            return;
        QStyleOptionHeader opt;
        opt.initFrom(h);
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
                continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            QFont font = h->font();
            const QVariant f = model->headerData(i, h->orientation(), Qt::FontRole);
            if (f.canConvert<QFont>())
                font = qvariant_cast<QFont>(f);
            int need = textWidth(QFontMetrics(font), text) + 2 * margin;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                need += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &opt, h) + margin;
            if (!model->headerData(i, h->orientation(), Qt::DecorationRole).isNull())
                need += h->style()->pixelMetric(QStyle::PM_SmallIconSize, &opt, h) + margin;
            const int room = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
            if (need > room)
                cut(where + QStringLiteral(" (header)"), text, need, room);
        }
    }

    void checkItems(const QString& where, QAbstractItemView* v, const QModelIndex& parent)
    {
        QAbstractItemModel* model = v->model();
        if (!model)
            return;
        const QRect viewport = v->viewport()->rect();
        auto* tree = qobject_cast<QTreeView*>(v);
        const int focusMargin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                QRect rect = v->visualRect(index);
                if (rect.isEmpty() || !rect.intersects(viewport) || v->indexWidget(index))
                    continue;
                if (dynamic_cast<const ShortNameDelegate*>(v->itemDelegate(index)))
                    continue;
                // The device tree draws its top-level rows across every column.
                if (tree && !parent.isValid() && v->inherits("QTreeViewCustom")) {
                    if (c > 0)
                        continue;
                    rect.setRight(tree->header()->length() - tree->header()->offset() - 1);
                }
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.trimmed().isEmpty())
                    continue;
                // A row the view cannot scroll to is shown whole.
                if (rect.bottom() > viewport.bottom() && (v->verticalScrollBar()->maximum() == 0 ||
                                                          v->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff))
                    cut(where + QStringLiteral(" (row %1 cut at the lower edge)").arg(r), text, rect.height(),
                        viewport.bottom() - rect.top() + 1);
                QFont font = v->font();
                const QVariant f = index.data(Qt::FontRole);
                if (f.canConvert<QFont>())
                    font = qvariant_cast<QFont>(f);
                int need = textWidth(QFontMetrics(font), text) + 2 * focusMargin;
                if (!index.data(Qt::DecorationRole).isNull()) {
                    const QSize icon = v->iconSize().isValid()
                                           ? v->iconSize()
                                           : QSize(v->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, v), 0);
                    need += icon.width() + 2 * focusMargin;
                }
                if (index.data(Qt::CheckStateRole).isValid())
                    need += v->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v) + 2 * focusMargin;
                if (need <= rect.width())
                    continue;
                const QString at = where + QStringLiteral(" (item %1,%2)").arg(r).arg(c);
                if (!wrapsItems(v)) {
                    cut(at, text, need, rect.width());
                    continue;
                }
                // A view that wraps its items shows a text on several lines: each line within the
                // width (a word longer than the width is cut) and all of them within the height.
                const int around = need - textWidth(QFontMetrics(font), text);
                const auto [widest, high] = wrappedSize(font, text, rect.width() - around);
                if (widest + around > rect.width())
                    cut(at, text, widest + around, rect.width());
                else if (high > rect.height())
                    cut(at + QStringLiteral(" (height)"), text, high, rect.height());
            }
            const QModelIndex first = model->index(r, 0, parent);
            if (tree && model->hasChildren(first) && tree->isExpanded(first))
                checkItems(where, v, first);
        }
    }

    static bool wrapsItems(const QAbstractItemView* v)
    {
        if (auto* t = qobject_cast<const QTableView*>(v))
            return t->wordWrap();
        if (auto* t = qobject_cast<const QTreeView*>(v))
            return t->wordWrap();
        if (auto* l = qobject_cast<const QListView*>(v))
            return l->wordWrap();
        return false;
    }

    // The widest line and the height of a text wrapped at word boundaries to `width`, as an item
    // view lays it out.
    static std::pair<int, int> wrappedSize(const QFont& font, const QString& text, int width)
    {
        QString laid = text;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0, high = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            widest = std::max(widest, line.naturalTextWidth());
            high += line.height();
        }
        layout.endLayout();
        return {int(std::ceil(widest)), int(std::ceil(high))};
    }

    void checkCombo(const QString& where, QComboBox* c)
    {
        checkComboList(where, c);
        if (c->isEditable() || c->currentText().trimmed().isEmpty())
            return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        opt.frame = c->hasFrame();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (!opt.currentIcon.isNull())
            need += c->iconSize().width() + 4;
        if (need > field.width())
            cut(where + QStringLiteral(" (current item)"), c->currentText(), need, field.width());
        // Each entry the user may choose, as the style paints the box showing it, against the box
        // painted wide: the text is not cut by the arrow, the frame or the field's margins.
        for (int r = 0; r < c->count(); ++r) {
            if (c->itemText(r).trimmed().isEmpty())
                continue;
            const int ample = c->width() + c->fontMetrics().horizontalAdvance(c->itemText(r)) + 300;
            const QImage wide = closedBox(c, r, ample);
            const int end = entryEnd(wide, ample - 150);
            if (sameLeft(closedBox(c, r, c->width()), wide, end + 1))
                continue;
            int need2 = c->width();
            while (need2 < ample && !sameLeft(closedBox(c, r, need2), wide, end + 1))
                need2 += 2;
            cut(where + QStringLiteral(" (entry in the box)"), c->itemText(r), need2, c->width());
        }
    }

    // The closed combo box `width` pixels wide, painted by its style showing entry `r`.
    static QImage closedBox(QComboBox* c, int r, int width)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        opt.currentText = c->itemText(r);
        opt.currentIcon = c->itemIcon(r);
        opt.iconSize = c->iconSize();
        opt.subControls = QStyle::SC_All;
        opt.rect = QRect(0, 0, width, c->height());
        QImage pixels(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        QPainter painter(&pixels);
        c->style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &painter, c);
        c->style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &painter, c);
        return pixels;
    }

    // The list a combo box opens shows each entry whole: its row, as the list's delegate paints it
    // at the width the list gives it, shows the entry as a row with ample room does (a list drawn
    // as a menu, say, keeps margins and check and icon columns of its style beside the text, and
    // elides a text that does not fit).
    void checkComboList(const QString& where, QComboBox* c)
    {
        if (c->count() == 0 || !c->isEnabled())
            return;
        c->showPopup();
        QAbstractItemView* v = c->view();
        if (v->isVisible()) {
            const QRect viewport = v->viewport()->rect();
            for (int r = 0; r < c->count(); ++r) {
                if (c->itemText(r).trimmed().isEmpty())
                    continue;
                const QModelIndex index = c->model()->index(r, c->modelColumn(), c->rootModelIndex());
                // The part of the row the list shows (a row may reach past the viewport).
                const QRect row = v->visualRect(index);
                const int room = row.isEmpty() ? viewport.width() : std::min(row.right(), viewport.right()) - row.left() + 1;
                const int ample = room + v->fontMetrics().horizontalAdvance(c->itemText(r)) + c->iconSize().width() + 300;
                const QImage roomy = listRow(c, v, index, ample);
                const int end = entryEnd(roomy, ample - 60);
                if (end < room && sameLeft(listRow(c, v, index, room), roomy, end + 1))
                    continue;
                int need = std::max(room, end + 1);
                while (need < ample && !sameLeft(listRow(c, v, index, need), roomy, end + 1))
                    need += 4;
                cut(where + QStringLiteral(" (list)"), c->itemText(r), need, room);
            }
        }
        c->hidePopup();
    }

    // A row of the combo box's list painted by the list's delegate `width` pixels wide.
    static QImage listRow(QComboBox* c, QAbstractItemView* v, const QModelIndex& index, int width)
    {
        QStyleOptionViewItem opt;
        opt.initFrom(v);
        opt.font = v->font();
        opt.decorationSize = c->iconSize();
        opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        opt.textElideMode = v->textElideMode();
        const int high = std::max({v->fontMetrics().height(), v->sizeHintForIndex(index).height(), 1});
        opt.rect = QRect(0, 0, width, high);
        QImage pixels(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        QPainter painter(&pixels);
        v->itemDelegate(index)->paint(&painter, opt, index);
        return pixels;
    }

    // The last column left of `background` (a column of the row's bare background) that the entry
    // paints.
    static int entryEnd(const QImage& row, int background)
    {
        for (int x = background - 1; x >= 0; --x)
            for (int y = 0; y < row.height(); ++y)
                if (row.pixel(x, y) != row.pixel(background, y))
                    return x;
        return -1;
    }

    static bool sameLeft(const QImage& a, const QImage& b, int columns)
    {
        if (a.width() < columns)
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < columns; ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    }

    void checkSpinBox(const QString& where, QAbstractSpinBox* s)
    {
        if (QLineEdit* edit = s->findChild<QLineEdit*>())
            checkLineEdit(where, edit, s->text());
    }

    // A file path shown in a field: the user's, of any length; the field scrolls.
    static bool isPath(const QString& text) { return text.contains(QLatin1Char('/')); }

    // A value in a field: shown whole; a name or path the user edits (`free`) at least from its
    // beginning, in a field as wide as the value up to FieldWidthCap.
    void checkLineEdit(const QString& where, QLineEdit* edit, const QString& text, bool free = false)
    {
        if (text.isEmpty())
            return;
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        const QRect field = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        const QMargins m = edit->textMargins();
        // A line edit keeps 2 pixels each side of its text.
        const int room = field.width() - m.left() - m.right() - 4;
        const int need = edit->fontMetrics().horizontalAdvance(text);
        const int left = field.left() + m.left() + 2;
        if (need > room) {
            if (!free)
                cut(where, text, need, room);
            else if (room < std::min(need, FieldWidthCap))
                cut(where + QStringLiteral(" (field narrower than its value)"), text, std::min(need, FieldWidthCap), room);
            // Where the text starts, from where the field shows its cursor.
            const int cursor = edit->inputMethodQuery(Qt::ImCursorPosition).toInt();
            const QRect cursorRect = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const int start = cursorRect.center().x() - edit->fontMetrics().horizontalAdvance(text.left(cursor));
            if (start < left - 3)
                cut(where + QStringLiteral(" (its beginning scrolled away)"), text, need, room);
        }
        checkClipped(where, edit, text, left, left + std::min(need, room) - 1);
    }
};

}  // namespace textfit
