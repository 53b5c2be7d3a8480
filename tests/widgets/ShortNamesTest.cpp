// Names shortened to their room: whole when they fit; otherwise cut with "…", within the room,
// keeping their beginning (a take's date and time), and never reading like another name of their
// list (two actors' takes of one recording, takes of one actor a second apart). A view paints its
// rows so through ShortNameDelegate and keeps the whole name in its model.
#include "widgets/ShortNames.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

const QString take = QStringLiteral("20261216_130316_Actor SN-1403013E");
const QString sameRecording = QStringLiteral("20261216_130316_Actor SN-1403013F");
const QString secondLater = QStringLiteral("20261216_130317_Actor SN-1403013E");

TEST(ShortNames, ANameIsWholeWhereItFitsAndCutWithAMarkWhereNot)
{
    const QFontMetrics fm(QApplication::font());
    const int whole = fm.horizontalAdvance(take);
    const QStringList names = {take, sameRecording, secondLater};
    EXPECT_EQ(shortnames::shorten(take, names, fm, whole + 1), take);
    for (int width = fm.horizontalAdvance(QStringLiteral("20261216_130316")); width < whole - 1; width += 3) {
        QSet<QString> shown;
        for (const QString& name : names) {
            const QString text = shortnames::shorten(name, names, fm, width);
            EXPECT_TRUE(text.contains(shortnames::ellipsis())) << width << " " << text.toStdString();
            EXPECT_LE(fm.horizontalAdvance(text), width) << text.toStdString();
            // The beginning is the name's own: no date is made of two parts of it.
            const QString head = text.left(text.indexOf(shortnames::ellipsis()));
            EXPECT_TRUE(name.startsWith(head)) << text.toStdString();
            EXPECT_GE(head.size(), QStringLiteral("20261216").size()) << width << " " << text.toStdString();
            shown.insert(text);
        }
        EXPECT_EQ(shown.size(), names.size()) << "names read alike at " << width << " px";
    }
}

TEST(ShortNames, TheEndShowsOnlyWhereTheBeginningIsShared)
{
    const QFontMetrics fm(QApplication::font());
    const int width = fm.horizontalAdvance(QStringLiteral("20261216_130316_Actor…"));
    // Alone, or beside takes of other times: the end is cut off.
    EXPECT_TRUE(shortnames::shorten(take, {take, secondLater}, fm, width).endsWith(shortnames::ellipsis()));
    // Beside the other actor's take of the same recording: as much of the end as tells them apart.
    const QString text = shortnames::shorten(take, {take, sameRecording}, fm, width);
    EXPECT_TRUE(text.endsWith(QStringLiteral("…E"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("20261216_130316"))) << text.toStdString();
}

// Six takes (three recordings of two actors) in a column too narrow for their date and time:
// each row keeps its time whole and the end of its actor, so that the recordings read apart
// (before, every row read "20261217_020…").
TEST(ShortNames, InANarrowColumnTheTimeAndActorStay)
{
    const QFontMetrics fm(QApplication::font());
    QStringList names;
    for (const char* time : {"020512", "020547", "020633"})
        for (const char* actor : {"1403013E", "1503013E"})
            names << QStringLiteral("20261217_%1_Actor SN-%2").arg(QLatin1String(time), QLatin1String(actor));
    const struct
    {
        const char* room;
        int distinct;  // rows that read differently
    } rooms[] = {{"20261217_020", 3}, {"20261217_02", 3}, {"20261217_", 3}};
    for (const auto& r : rooms) {
        const int width = int(fm.horizontalAdvance(QString::fromLatin1(r.room) + shortnames::ellipsis()));
        QSet<QString> shown;
        for (const QString& name : names) {
            const QString text = shortnames::shorten(name, names, fm, width);
            EXPECT_LE(fm.horizontalAdvance(text), width) << text.toStdString();
            EXPECT_TRUE(text.contains(name.mid(9, 6))) << r.room << ": " << text.toStdString();
            EXPECT_TRUE(text.endsWith(name.right(1))) << r.room << ": " << text.toStdString();
            shown.insert(text);
        }
        EXPECT_GE(shown.size(), r.distinct) << "rows read alike at " << r.room;
    }
}

TEST(ShortNames, EdgeCases)
{
    const QFontMetrics fm(QApplication::font());
    EXPECT_EQ(shortnames::shorten(QString(), {}, fm, 10), QString());
    // No room even for a character and the mark: Qt's own cut (nothing or the mark alone).
    EXPECT_LE(fm.horizontalAdvance(shortnames::shorten(take, {take}, fm, 2)), 2);
    // A name that is another's shortened form does not make them read alike.
    const QString mark = QStringLiteral("20261216_130316") + shortnames::ellipsis();
    const QString text = shortnames::shorten(take, {take, mark}, fm, fm.horizontalAdvance(mark));
    EXPECT_NE(text, mark);
    // A pair of surrogates (an emoji) is never split.
    const QString emoji = QStringLiteral("Take ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" long name");
    for (int width = 10; width < fm.horizontalAdvance(emoji); width += 2) {
        const QString cut = shortnames::shorten(emoji, {emoji}, fm, width);
        for (int i = 0; i < cut.size(); ++i)
            EXPECT_FALSE(cut.at(i).isHighSurrogate() && (i + 1 == cut.size() || !cut.at(i + 1).isLowSurrogate()))
                << width;
    }
}

// The view keeps the whole names; the delegate paints them shortened among their siblings.
TEST(ShortNames, TheDelegateShortensAmongTheRowsBeside)
{
    QStandardItemModel model;
    for (const QString& name : {take, sameRecording, secondLater})
        model.appendRow(new QStandardItem(name));
    QTreeView view;
    view.setModel(&model);
    auto* delegate = new ShortNameDelegate(&view);
    view.setItemDelegateForColumn(0, delegate);
    view.resize(view.fontMetrics().horizontalAdvance(take) * 2 / 3, 200);
    view.show();
    QCoreApplication::processEvents();
    QSet<QString> shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = view.visualRect(index);
        const QString text = delegate->shownText(option, index);
        EXPECT_TRUE(text.contains(shortnames::ellipsis())) << text.toStdString();
        EXPECT_EQ(index.data().toString().size(), take.size());
        shown.insert(text);
    }
    EXPECT_EQ(shown.size(), 3);
}

// A label showing a name shortened: narrower than its text, "…" in it, the whole name in its
// tooltip; it asks for no more room with a longer name.
TEST(ShortNames, ALabelShowsItsNameShortenedToItsWidth)
{
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    auto* label = new QLabel;
    layout->addWidget(label);
    shortnames::showShortened(label, QStringLiteral("Actor"));
    const int least = holder.minimumSizeHint().width();
    shortnames::showShortened(label, take);
    EXPECT_EQ(holder.minimumSizeHint().width(), least);
    EXPECT_EQ(label->text(), take);  // not shown yet: whole
    holder.resize(label->fontMetrics().horizontalAdvance(take) / 2, 40);
    holder.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->text().contains(shortnames::ellipsis())) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), take);
    holder.resize(label->fontMetrics().horizontalAdvance(take) + 40, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), take);
}

}  // namespace
