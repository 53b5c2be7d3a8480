#pragma once
// Names shortened to the room of their row: a name that does not fit is cut with "…" so that the
// cut shows, and so that it never reads like another name of its list. Its beginning is kept
// (a take's date and time come first); where that beginning is shared by another name (two actors'
// takes of one recording), as much of its end follows the "…" as tells them apart. The whole
// name stays in the model (and in the row's tooltip). GUI thread only.

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QFontMetrics;
class QLabel;

namespace shortnames {

/// The mark that stands for the characters left out.
QChar ellipsis();

/// `name` as shown `width` pixels wide in `fm`: whole when it fits; otherwise a beginning, "…"
/// and as short an end as tells it from every other of `names` (the list it is shown among; it
/// may hold `name` itself). Where the beginning leaves no room to tell the names apart (takes in a
/// narrow column): "…", the word where the names begin to differ whole (a take's time), "…" and as
/// much of the end as tells it apart or fits (its actor).
QString shorten(const QString& name, const QStringList& names, const QFontMetrics& fm, int width);

/// Shows `text` on `label` shortened to the label's width (shorten), again whenever the label is
/// resized. The label no longer asks for its text's width, so a long name never widens what holds
/// it; its tooltip holds the text whole.
void showShortened(QLabel* label, const QString& text);

}  // namespace shortnames

/// An item delegate that paints its rows' texts shortened with shortnames::shorten among the texts
/// of the rows beside them (same parent, same column). Sizes are measured from the whole texts.
class ShortNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// The text a row is painted with in `option`'s rectangle (exposed for tests).
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The option a row is painted with: prepared for `index`, its text shortened.
    QStyleOptionViewItem shortenedOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Shortens the prepared option's text to the room its style gives it.
    static void shortenText(QStyleOptionViewItem& opt, const QModelIndex& index);
};
