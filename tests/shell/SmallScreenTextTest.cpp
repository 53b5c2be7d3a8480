// The main window's texts read whole on a laptop's screen in each language: maximised on 1366 x 768
// and on 1280 x 720 logical pixels (1920 x 1080 at scale factor 1.5), with two simulated suits and
// a take open whose name is as a recording names it:
// - the device list shows the take's name in its row's band, shortened with "…" where the band is
//   too narrow, and the information panel's rows whole (key and value side by side, the first three
//   entries without scrolling);
// - the digits of the timeline's numbers stay inside their fields, clear of the frames;
// - the take manager's status, duration and size columns show their headers and values whole;
// - dock titles, along the top or up the side, and the tabs of docks that share a place show whole.
#include "WindowFit.h"
#include "WindowWalk.h"

#include "docks/TimeLineDock.h"
#include "widgets/LCDNumber.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/ShortNames.h"
#include "widgets/TextRoom.h"
#include "widgets/deviceinfowidget.h"

#include <QFrame>
#include <QHeaderView>
#include <QLCDNumber>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

namespace {

const QString recordedTake = QStringLiteral("20261215_203203_Actor SN-1403013E");

// The screens of the laptops the window must serve, in logical pixels.
const QRect laptopScreens[] = {QRect(0, 0, 1366, 768), windowfit::smallScreen()};

QString screenName(const QRect& screen)
{
    return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
}

class SmallScreenText : public WindowWalk
{
protected:
    void measure(const QString&, QWidget*) override {}

    QTreeView* devices = nullptr;
    QTreeWidget* takeTree = nullptr;

    // The main window maximised on `screen`, its suits listed and the recorded take open.
    void openOn(const QRect& screen)
    {
        ASSERT_TRUE(writeSampleTake(takeFolder + recordedTake + QStringLiteral(".RAW"), 300));
        main = &build(2);
        windowfit::showOnScreen(main, screen, true);
        devices = main->actorListDock()->findChild<QTreeView*>();
        ASSERT_NE(devices, nullptr);
        ASSERT_TRUE(waitFor([&] { return devices->model() && devices->model()->rowCount() >= 2; }));
        takeTree = main->animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        ASSERT_NE(takeTree, nullptr);
        ASSERT_GT(takeTree->topLevelItemCount(), 0);
        takeTree->setCurrentItem(takeTree->topLevelItem(0));
        main->animationManagerDock()->findChild<QAbstractButton*>(QStringLiteral("openFileBtn"))->click();
        ASSERT_TRUE(waitFor([&] { return devices->model()->rowCount() >= 3; })) << "the take is not listed";
        settle();
    }

    // Shows the window anew on another screen.
    void moveTo(const QRect& screen)
    {
        main->hide();
        windowfit::showOnScreen(main, screen, true);
        settle();
    }

    QModelIndex rowNamed(const QString& name) const
    {
        QAbstractItemModel* m = devices->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name)
                return m->index(r, 0);
        return {};
    }

    // The cuts the text checker finds in `scope` whose description holds one of `kinds`.
    static QStringList cutsOf(const QString& where, QWidget* scope, const QStringList& kinds)
    {
        textfit::Checker fit;
        fit.checkTree(where, scope);
        QStringList found;
        for (const QString& cut : fit.report())
            for (const QString& kind : kinds)
                if (cut.contains(kind)) {
                    found << cut;
                    break;
                }
        return found;
    }
};

// The take row of the device list shows the take's name in its band: whole where the band holds
// it, otherwise shortened with "…" (never cut by the view's edge); its tooltip holds it whole. The
// name widens no dock: the window keeps within the screen.
TEST_P(SmallScreenText, TheTakeRowOfTheDeviceListShowsItsNameInItsBand)
{
    openOn(laptopScreens[0]);
    for (const QRect& screen : laptopScreens) {
        moveTo(screen);
        const std::string at = screenName(screen).toStdString();
        const QModelIndex take = rowNamed(recordedTake);
        ASSERT_TRUE(take.isValid());
        auto* tree = qobject_cast<QTreeViewCustom*>(devices);
        ASSERT_NE(tree, nullptr);
        const auto* names = dynamic_cast<const ShortNameDelegate*>(tree->itemDelegate(take));
        ASSERT_NE(names, nullptr) << "the device list does not shorten its names";
        // The band the row is painted in holds its icon and its name as shown, in its bold font.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.widget = tree;
        option.rect = tree->visualRect(take);
        const QStyleOptionViewItem band = tree->topLevelRowOption(option, take);
        const QString shown = names->shownText(band, take);
        EXPECT_TRUE(shown == recordedTake || (shown.contains(shortnames::ellipsis()) && shown.size() < recordedTake.size()))
            << at << " " << shown.toStdString();
        const QFontMetrics fm(qvariant_cast<QFont>(take.data(Qt::FontRole)));
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const QIcon icon = qvariant_cast<QIcon>(take.data(Qt::DecorationRole));
        const int need = fm.horizontalAdvance(shown) + 4 * margin +
                         icon.actualSize(QSize(1000, QTreeViewCustom::kTopRowHeight)).width();
        EXPECT_GE(band.rect.width(), need) << at << " " << shown.toStdString();
        EXPECT_LE(band.rect.right(), tree->viewport()->width()) << at;
        EXPECT_EQ(take.data(Qt::ToolTipRole).toString(), recordedTake);
        EXPECT_LE(main->frameGeometry().width(), screen.width()) << at;
    }
}

TEST_P(SmallScreenText, TheInformationPanelShowsItsRowsWhole)
{
    openOn(laptopScreens[0]);
    // A suit chosen: the panel lists its receiver's entries.
    devices->setCurrentIndex(devices->model()->index(0, 0));
    settle();
    deviceinfowidget* info = main->actorListDock()->infoPanel();
    auto* list = info->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(info->shownPairs().size(), 2 * 7) << "no receiver entries";
    for (const QRect& screen : laptopScreens) {
        moveTo(screen);
        const std::string at = screenName(screen).toStdString();
        QTreeWidgetItem* root = list->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        const QRect view = list->viewport()->rect();
        // The root row and the first three entries, whole, without scrolling.
        ASSERT_EQ(list->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(view.contains(list->visualItemRect(root))) << at;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(view.contains(list->visualItemRect(root->child(i))))
                << at << " row " << i + 1 << " " << root->child(i)->text(0).toStdString() << " at "
                << windowfit::rectText(list->visualItemRect(root->child(i))).toStdString() << " in "
                << windowfit::rectText(view).toStdString();
        // Every entry's key and value side by side within the panel's width (the MAC address too).
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < root->childCount(); ++i)
            for (int c = 0; c < 2; ++c) {
                const QRect cell = list->visualRect(list->model()->index(i, c, list->model()->index(0, 0)));
                const int need = list->fontMetrics().horizontalAdvance(root->child(i)->text(c)) + 2 * margin;
                EXPECT_GE(cell.width(), need) << at << " " << root->child(i)->text(c).toStdString();
                EXPECT_LE(cell.left() + need, view.width()) << at << " " << root->child(i)->text(c).toStdString();
            }
    }
}

// Where QLCDNumber paints its digits: sized to its whole widget, centred.
QRect digitsRect(const QLCDNumber* lcd)
{
    const int n = lcd->digitCount();
    const int digitSpace = lcd->smallDecimalPoint() ? 2 : 1;
    const int xSegLen = lcd->width() * 5 / (n * (5 + digitSpace) + digitSpace);
    const int ySegLen = lcd->height() * 5 / 12;
    const int segLen = std::min(xSegLen, ySegLen);
    const int xAdvance = segLen * (5 + digitSpace) / 5;
    const int xOffset = (lcd->width() - n * xAdvance + segLen / 5) / 2;
    const int yOffset = (lcd->height() - segLen * 2) / 2;
    return QRect(xOffset, yOffset, n * xAdvance - segLen / 5, 2 * segLen + 1);
}

TEST_P(SmallScreenText, TheTimelineDigitsStayInsideTheirFields)
{
    openOn(laptopScreens[0]);
    TimeLineDock* timeline = main->timeLineDock();
    auto* recordTime = timeline->findChild<QLCDNumber*>(QStringLiteral("recordTimeShower"));
    ASSERT_NE(recordTime, nullptr);
    const QList<QLCDNumber*> numbers = {recordTime, timeline->getLcdNumber()->wholePart(),
                                        timeline->getLcdNumber()->hundredthsPart()};
    for (const QRect& screen : laptopScreens) {
        moveTo(screen);
        for (QLCDNumber* lcd : numbers) {
            const QString name = lcd->objectName().isEmpty() ? QStringLiteral("position") : lcd->objectName();
            const std::string at = (screenName(screen) + QLatin1Char(' ') + name).toStdString();
            ASSERT_TRUE(lcd->isVisible()) << at;
            const QRect digits = digitsRect(lcd);
            // Inside the field and a pixel clear of a frame drawn round them, its own or its box's.
            const QRect field = lcd->frameWidth() > 0 ? lcd->contentsRect().adjusted(1, 1, -1, -1) : lcd->rect();
            EXPECT_TRUE(field.contains(digits)) << at << ": digits " << windowfit::rectText(digits).toStdString()
                                                << " in " << windowfit::rectText(field).toStdString();
            if (lcd->frameWidth() == 0) {
                auto* box = qobject_cast<QFrame*>(lcd->parentWidget());
                ASSERT_NE(box, nullptr) << at;
                const QRect inBox(lcd->mapTo(box, digits.topLeft()), digits.size());
                EXPECT_TRUE(box->contentsRect().adjusted(1, 1, -1, -1).contains(inBox)) << at;
            }
            // Readable: digits at least as high as the capitals of the field's font.
            EXPECT_GE(digits.height(), lcd->fontMetrics().capHeight()) << at;
        }
    }
}

TEST_P(SmallScreenText, TheTakeManagerShowsItsNumbersWhole)
{
    openOn(laptopScreens[0]);
    main->animationManagerDock()->raise();
    for (const QRect& screen : laptopScreens) {
        moveTo(screen);
        const std::string at = screenName(screen).toStdString();
        QHeaderView* head = takeTree->header();
        const int margin = takeTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, takeTree) + 1;
        // Status, duration and size: as wide as their headers and values.
        for (int c : {0, 2, 3}) {
            const QString header = takeTree->headerItem()->text(c);
            EXPECT_GE(head->sectionSize(c), textroom::sectionWidthForText(head, c)) << at << " " << header.toStdString();
            for (int r = 0; r < takeTree->topLevelItemCount(); ++r) {
                const QString value = takeTree->topLevelItem(r)->text(c);
                EXPECT_GE(head->sectionSize(c), takeTree->fontMetrics().horizontalAdvance(value) + 2 * margin)
                    << at << " " << header.toStdString() << " " << value.toStdString();
            }
        }
        // The name column takes what the others leave: nothing to scroll sideways.
        EXPECT_LE(head->length(), takeTree->viewport()->width()) << at;
        EXPECT_EQ(takeTree->horizontalScrollBar()->maximum(), 0) << at;
        EXPECT_GT(head->sectionSize(1), 0) << at;
    }
}

TEST_P(SmallScreenText, DockTitlesAndTabsShowWhole)
{
    openOn(laptopScreens[0]);
    main->form()->action_Plot->trigger();
    settle();
    for (const QRect& screen : laptopScreens) {
        moveTo(screen);
        const QStringList kinds = {QStringLiteral("(title)"), QStringLiteral("(vertical title)"),
                                   QStringLiteral("(tab)")};
        QStringList cuts;
        for (QDockWidget* dock : main->findChildren<QDockWidget*>())
            if (dock->isVisible())
                cuts << cutsOf(screenName(screen) + QLatin1Char(' ') + dock->objectName(), dock, kinds);
        int tabBars = 0;
        for (QTabBar* bar : main->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible()) {
                ++tabBars;
                cuts << cutsOf(screenName(screen), bar, kinds);
            }
        EXPECT_GT(tabBars, 0) << "no docks share a place";
        EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QLatin1Char('\n')).toStdString();
    }
    // The plot dock closed before the window goes.
    main->form()->action_Plot->trigger();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenText, ::testing::Values(0, 1, 2), languageName);

}  // namespace
