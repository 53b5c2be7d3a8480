// Every text is shown whole in each language: the main window with its docks, and every window,
// dialog and settings page that its menus, tool bars, view buttons, context menus, take manager
// and status bar open, each at its default size on a usual screen. A label, button, check box, group
// title, tab, dock title, header section or item given less room than its text needs fails the
// test with the window, the widget and the text.
#include "WindowWalk.h"

#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {

class TextRoom : public WindowWalk
{
protected:
    textfit::Checker fit;

    // The pages of the stacked widgets and tab widgets inside `scope`, each shown in turn.
    void checkPages(const QString& where, QWidget* scope)
    {
        for (QStackedWidget* stack : scope->findChildren<QStackedWidget*>()) {
            if (!stack->isVisible())
                continue;
            // A tab widget whose tabs are hidden offers only the page it shows.
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && !tabs->tabBar()->isVisible())
                continue;
            const int current = stack->currentIndex();
            for (int i = 0; i < stack->count(); ++i) {
                if (i == current)
                    continue;
                stack->setCurrentIndex(i);
                settle();
                QWidget* page = stack->widget(i);
                const QString at = where + QStringLiteral(" / page ") + textfit::Checker::name(page);
                fit.checkTree(at, page);
                checkPages(at, page);
            }
            stack->setCurrentIndex(current);
            settle();
        }
    }

    void measure(const QString& where, QWidget* window) override
    {
        textfit::showAtDefaultSize(window);
        fit.checkTree(where, window);
        checkPages(where, window);
        // Choices that show more of a page: the streaming rules' own selection of data.
        for (QRadioButton* choice : window->findChildren<QRadioButton*>(QStringLiteral("RB_userDefine"))) {
            if (choice->isChecked())
                continue;
            choice->setChecked(true);
            // The pages and tabs that hold it are shown.
            std::vector<std::pair<QStackedWidget*, int>> shown;
            for (QWidget* p = choice; p && p != window; p = p->parentWidget())
                if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
                    shown.emplace_back(stack, stack->currentIndex());
                    stack->setCurrentWidget(p);
                }
            settle();
            fit.checkTree(where + QStringLiteral(" / ") + textfit::Checker::name(choice), window);
            for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                it->first->setCurrentIndex(it->second);
            settle();
        }
    }

};

TEST_P(TextRoom, EveryTextIsShownWhole)
{
    walk();
    const QStringList cuts = fit.report();
    EXPECT_TRUE(cuts.isEmpty()) << cuts.size() << " texts not shown whole:\n  "
                                << cuts.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TextRoom, ::testing::Values(0, 1, 2), languageName);

}  // namespace
