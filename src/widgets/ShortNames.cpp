#include "widgets/ShortNames.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace shortnames {

namespace {

// A shortened name: its pieces, each "…" between two of them standing for at least one character.
// The first piece is the name's beginning, the last its end (empty when it ends with "…").
QString joined(const QStringList& pieces)
{
    return pieces.join(ellipsis());
}

// Whether `other` could be shown as `pieces`.
bool fits(const QString& other, const QStringList& pieces)
{
    if (!other.startsWith(pieces.front()))
        return false;
    int at = pieces.front().size();
    for (int i = 1; i + 1 < pieces.size(); ++i) {
        const int found = other.indexOf(pieces[i], at + 1);
        if (found < 0)
            return false;
        at = found + pieces[i].size();
    }
    const QString& last = pieces.back();
    return other.size() - last.size() >= at + 1 && other.endsWith(last);
}

// Whether another of `names` could read as `pieces` too, or is that very text.
bool readsAlike(const QString& name, const QStringList& names, const QStringList& pieces)
{
    const QString shown = joined(pieces);
    for (const QString& other : names)
        if (other != name && (other == shown || fits(other, pieces)))
            return true;
    return false;
}

// The end of `name` holding `count` characters or one more, so that no surrogate pair is split.
QString endOf(const QString& name, int count)
{
    int from = name.size() - count;
    if (from > 0 && from < name.size() && name.at(from).isLowSurrogate())
        --from;
    return name.mid(from);
}

// The beginning of `name` of at most `count` characters that splits no surrogate pair.
int headLength(const QString& name, int count)
{
    if (count > 0 && count < name.size() && name.at(count - 1).isHighSurrogate())
        --count;
    return count;
}

// The longest beginning of `name`, at most `most` characters, that fits `width` before `rest`.
int fittingHead(const QString& name, int most, const QString& rest, const QFontMetricsF& fm, int width)
{
    int head = headLength(name, most);
    while (head > 0 && fm.horizontalAdvance(name.left(head) + rest) > width)
        head = headLength(name, head - 1);
    return head;
}

// The length of the beginning two names share.
int sharedLength(const QString& a, const QString& b)
{
    int i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    return i;
}

// The first character of `name` that none of the other names sharing its beginning holds there;
// the name's length when it begins another name.
int telling(const QString& name, const QStringList& names)
{
    int shared = 0;
    for (const QString& other : names)
        if (other != name)
            shared = std::max(shared, sharedLength(name, other));
    return shared;
}

// Keeps a label's text shortened to its width.
class LabelShortener : public QObject
{
public:
    explicit LabelShortener(QLabel* label) : QObject(label), m_label(label) { label->installEventFilter(this); }

    void show(const QString& text)
    {
        m_text = text;
        m_label->setToolTip(text);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_label && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange ||
                                   type == QEvent::StyleChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        // Not laid out yet: whole until it is shown at its width.
        const int room = m_label->contentsRect().width() - 2 * m_label->margin() - std::max(m_label->indent(), 0);
        const QString shown =
            m_label->isVisible() ? shorten(m_text, {m_text}, m_label->fontMetrics(), room) : m_text;
        if (m_label->text() != shown)
            m_label->setText(shown);
    }

    QLabel* m_label;
    QString m_text;
};

// A beginning, "…" and as short an end as tells the name apart; empty when none does in `width`.
QString withEnd(const QString& name, const QStringList& names, const QFontMetricsF& fm, int width, QString* first)
{
    int head = name.size() - 1;
    // Each longer end leaves room for a shorter beginning: the beginning only shrinks.
    for (int count = 0; count < name.size(); ++count) {
        const QString tail = endOf(name, count);
        head = fittingHead(name, std::min(head, name.size() - tail.size() - 1), ellipsis() + tail, fm, width);
        if (head <= 0)
            break;
        const QStringList pieces = {name.left(head), tail};
        if (first->isEmpty())
            *first = joined(pieces);
        if (!readsAlike(name, names, pieces))
            return joined(pieces);
    }
    return QString();
}

// A beginning, "…", the characters up to the one that tells the name apart, and "…": for names
// that differ inside a beginning too long for the room (takes of one actor a second apart).
QString withMiddle(const QString& name, const QStringList& names, const QFontMetricsF& fm, int width)
{
    const int tell = telling(name, names);
    if (tell + 1 >= name.size())
        return QString();
    for (int count = 1; count < tell; ++count) {
        const QString middle = name.mid(tell - count + 1, count);
        const QString rest = ellipsis() + middle + ellipsis();
        const int head = fittingHead(name, tell - count, rest, fm, width);
        if (head <= 0)
            break;
        const QStringList pieces = {name.left(head), middle, QString()};
        if (!readsAlike(name, names, pieces))
            return joined(pieces);
    }
    return QString();
}

// The length of the beginning `name` shares with every other of `names`; -1 without others.
int sharedByAll(const QString& name, const QStringList& names)
{
    int shared = -1;
    for (const QString& other : names)
        if (other != name)
            shared = shared < 0 ? sharedLength(name, other) : std::min(shared, sharedLength(name, other));
    return shared;
}

// "…", the word where the names of the list begin to differ (for takes: the time) whole, "…" and
// as much of the end as tells the name apart, or fits (for takes: the actor): for a room too
// narrow to keep the beginning up to that word (a take's date and time). Empty when the names
// differ in their first word or the word does not fit.
QString fromDifferingWord(const QString& name, const QStringList& names, const QFontMetricsF& fm, int width)
{
    int from = sharedByAll(name, names);
    if (from <= 0 || from >= name.size())
        return QString();
    const QString separators = QStringLiteral("_ -.");
    while (from > 0 && !separators.contains(name.at(from - 1)))
        --from;
    int to = from;
    while (to < name.size() && !separators.contains(name.at(to)))
        ++to;
    // Where the beginning up to that word fits, the beginning is kept (shorten's last resort).
    if (from == 0 || to >= name.size() - 1 || fm.horizontalAdvance(name.left(to)) <= width)
        return QString();
    const QString word = name.mid(from, to - from);
    QString shown;
    for (int count = 1; to + count < name.size(); ++count) {
        const QString tail = endOf(name, count);
        const QStringList pieces = {QString(), word, tail};
        if (fm.horizontalAdvance(joined(pieces)) > width)
            break;
        shown = joined(pieces);
        if (!readsAlike(name, names, pieces))
            break;
    }
    return shown;
}

}  // namespace

QChar ellipsis()
{
    return QChar(0x2026);
}

QString shorten(const QString& name, const QStringList& names, const QFontMetrics& metrics, int width)
{
    // Measured as the text is laid out when painted, in fractions of a pixel.
    const QFontMetricsF fm(metrics);
    if (fm.horizontalAdvance(name) <= width)
        return name;
    QString first;  // the end cut off alone, for names that nothing tells apart in this room
    QString shown = withEnd(name, names, fm, width, &first);
    if (shown.isEmpty())
        shown = withMiddle(name, names, fm, width);
    if (shown.isEmpty())
        shown = fromDifferingWord(name, names, fm, width);
    if (shown.isEmpty())
        shown = first;
    return shown.isEmpty() ? metrics.elidedText(name, Qt::ElideRight, width) : shown;
}

void showShortened(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Found by its name: the shortener has no meta-object of its own.
    const QString name = QStringLiteral("shortnames_label");
    auto* shortener = static_cast<LabelShortener*>(label->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!shortener) {
        shortener = new LabelShortener(label);
        shortener->setObjectName(name);
        label->setMinimumWidth(1);
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
    }
    shortener->show(text);
}

}  // namespace shortnames

void ShortNameDelegate::shortenText(QStyleOptionViewItem& opt, const QModelIndex& index)
{
    if (!(opt.features & QStyleOptionViewItem::HasDisplay) || opt.text.isEmpty() || !index.isValid())
        return;
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // As the style lays the text out: its rectangle less a margin on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() - 2 * margin;
    const QFontMetrics metrics(opt.font);
    // Most rows fit: the other rows' texts are gathered only for one that does not.
    if (QFontMetricsF(metrics).horizontalAdvance(opt.text) <= room)
        return;
    const QAbstractItemModel* model = index.model();
    QStringList names;
    for (int r = 0; r < model->rowCount(index.parent()); ++r)
        names << model->index(r, index.column(), index.parent()).data(Qt::DisplayRole).toString();
    opt.text = shortnames::shorten(opt.text, names, metrics, room);
}

QStyleOptionViewItem ShortNameDelegate::shortenedOption(const QStyleOptionViewItem& option,
                                                        const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    shortenText(opt, index);
    return opt;
}

QString ShortNameDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return shortenedOption(option, index).text;
}

void ShortNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem opt = shortenedOption(option, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
