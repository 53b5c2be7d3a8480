#pragma once
// Runs the program's modal dialogs, message boxes and pop-up menus. By default a dialog runs
// with exec() and a menu at the given point; tests install runners that drive the dialog or choose
// a menu entry instead of blocking. GUI thread only.

#include <QPoint>

#include <functional>

class QAction;
class QDialog;
class QMenu;

class ModalRunner
{
public:
    using DialogRunner = std::function<int(QDialog& dialog)>;
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

    /// Runs `dialog` modally and returns its result code.
    static int run(QDialog& dialog);
    /// Runs `menu` at `globalPos` and returns the chosen action (null: none).
    static QAction* runMenu(QMenu& menu, const QPoint& globalPos);

    /// Replaces the dialog runner (empty: exec()).
    static void setDialogRunner(DialogRunner runner);
    /// Replaces the menu runner (empty: QMenu::exec).
    static void setMenuRunner(MenuRunner runner);
};
