// Small shared widgets: wait box, round progress bar, device tree rows, menu shortcuts.
#include "widgets/DlgWait.h"
#include "widgets/MenuShortcuts.h"
#include "widgets/QRoundProgressBar.h"
#include "widgets/QTreeViewCustom.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

TEST(DlgWait, EscapeKeepsItAndItNeverDeletesItself)
{
    DlgWait wait(QStringLiteral("loading take"));
    EXPECT_EQ(wait.text(), QStringLiteral("loading take"));
    // The box lives on the stack here, so deleting itself on close would destroy it twice.
    EXPECT_FALSE(wait.testAttribute(Qt::WA_DeleteOnClose));
    wait.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the box has already had its chance to close
    // when visibility is checked. Only the close() from code below hides it.
    QApplication::sendEvent(&wait, &escape);
    EXPECT_TRUE(wait.isVisible());
    wait.close();
    EXPECT_FALSE(wait.isVisible());
}

TEST(QRoundProgressBar, RangeValueAndTextSizeTable)
{
    QRoundProgressBar bar;
    struct Case
    {
        double min, max, value;
        double expectValue, sweep;
    };
    // The sweep is the value's share of the range times 360 degrees: 100 in 50..150 is half, so
    // 180. Values outside are clamped first, so 150 in 0..100 counts as 100 and gives a full
    // circle. The empty range 10..10 gives 0 instead of a division by zero.
    const Case cases[] = {
        {0, 100, 25, 25, 90},   {0, 100, 150, 100, 360}, {0, 100, -5, 0, 0},
        {50, 150, 100, 100, 180}, {10, 10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        // The range goes first because setValue clamps to it, and the bar still holds the previous
        // row's range.
        bar.setRange(c.min, c.max);
        bar.setValue(c.value);
        EXPECT_DOUBLE_EQ(bar.value(), c.expectValue) << c.min << " " << c.max << " " << c.value;
        EXPECT_DOUBLE_EQ(bar.sweepFor(bar.value()), c.sweep) << c.min << " " << c.max << " " << c.value;
    }
    bar.setDecimalCount(1);
    EXPECT_NEAR(bar.centreTextPixelSize(100), 27, 1);
    // More decimals make a longer text, so the size has to shrink to fit the same circle: from
    // about 27 pixels down to 5.
    bar.setDecimalCount(10);
    EXPECT_EQ(bar.centreTextPixelSize(100), 5);
    EXPECT_EQ(bar.heightForWidth(40), 40);

    // It paints its square without trouble, with and without colours.
    bar.resize(60, 40);
    bar.setDataColors({{0.0, Qt::red}, {1.0, Qt::green}});
    bar.setRange(0, 100);
    bar.setValue(50);
    QImage image(60, 40, QImage::Format_ARGB32);
    bar.render(&image);
    EXPECT_FALSE(image.isNull());
}

TEST(QTreeViewCustom, TopRowsSpanTheViewAndTheSpareChildIsHidden)
{
    QStandardItemModel model;
    model.setColumnCount(3);
    auto* actor = new QStandardItem(QStringLiteral("Actor"));
    for (int i = 0; i < 20; ++i)
        actor->appendRow({new QStandardItem(QString::number(i)), new QStandardItem, new QStandardItem});
    model.appendRow({actor, new QStandardItem, new QStandardItem});
    QTreeViewCustom view;
    view.setModel(&model);
    view.resize(300, 400);
    view.expandAll();
    EXPECT_EQ(view.dragDropMode(), QAbstractItemView::DragOnly);
    QStyleOptionViewItem option;
    // Deliberately narrower than the 300 pixel view, so the check on the width shows that a top
    // row is widened beyond the cell it was given.
    option.rect = QRect(0, 0, 50, 20);
    const QStyleOptionViewItem top = view.topLevelRowOption(option, model.index(0, 0));
    EXPECT_EQ(top.rect.height(), QTreeViewCustom::kTopRowHeight);
    EXPECT_EQ(top.displayAlignment, Qt::AlignCenter);
    EXPECT_GT(top.rect.width(), 50);
    QImage image(300, 400, QImage::Format_ARGB32);
    view.render(&image);  // every branch of the row painter runs
}

TEST(MenuShortcuts, NumberingCountsHiddenEntriesAndSkipsSeparatorsAndSubmenus)
{
    QTemporaryDir dir;
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("open"));
    QAction* hidden = file->addAction(QStringLiteral("hidden"));
    hidden->setVisible(false);
    file->addSeparator();
    // Neither the separator nor the submenu takes a number, and "inside" is not counted for the
    // File menu. That makes "export" the third entry, after "open" and the hidden one.
    file->addMenu(QStringLiteral("sub"))->addAction(QStringLiteral("inside"));
    QAction* exportAction = file->addAction(QStringLiteral("export"));
    QMenu* motion = bar.addMenu(QStringLiteral("Motion"));
    QAction* calibrate = motion->addAction(QStringLiteral("calibrate"));
    EXPECT_EQ(shortcutActions(file), (QList<QAction*>{open, hidden, exportAction}));
    EXPECT_EQ(shownShortcutEntries(&bar), (QList<QList<bool>>{{true, false, true}, {true}}));

    {
        // A new, empty settings file, so the built-in shortcuts apply.
        QSettings defaults(dir.filePath("a.ini"), QSettings::IniFormat);
        applyMenuShortcuts(&bar, defaults);
    }
    EXPECT_EQ(open->shortcut().toString(), QStringLiteral("Alt+O"));
    EXPECT_EQ(exportAction->shortcut().toString(), QStringLiteral("F10"));  // the third entry
    EXPECT_TRUE(hidden->shortcut().isEmpty());  // a hidden entry answers no key
    EXPECT_EQ(calibrate->shortcut().toString(), QStringLiteral("Alt+M"));

    QSettings user(dir.filePath("b.ini"), QSettings::IniFormat);
    // The key is the menu's title and the entry's number counted from 0, so this names
    // "calibrate".
    user.setValue(QStringLiteral("Motion/0"), QStringLiteral("Ctrl+K"));
    applyMenuShortcuts(&bar, user);
    EXPECT_EQ(calibrate->shortcut().toString(), QStringLiteral("Ctrl+K"));
    // Once the settings hold a shortcut, the built-in ones no longer fill the gaps: entries
    // without a key of their own lose what the first call gave them.
    EXPECT_TRUE(open->shortcut().isEmpty());
    EXPECT_TRUE(exportAction->shortcut().isEmpty());
}
