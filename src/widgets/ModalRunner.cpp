/*
 * Sends dialogs and menus to an installed runner, or to their own exec() when that runner is
 * empty.
 */
#include "widgets/ModalRunner.h"

#include <QDialog>
#include <QMenu>

namespace {
// A function-local static is built on first use, so a runner can be installed even during static
// initialisation. It starts empty, which selects exec().
ModalRunner::DialogRunner& dialogRunner()
{
    static ModalRunner::DialogRunner runner;
    return runner;
}
ModalRunner::MenuRunner& menuRunner()
{
    static ModalRunner::MenuRunner runner;
    return runner;
}
}  // namespace

int ModalRunner::run(QDialog& dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog.exec();
}

QAction* ModalRunner::runMenu(QMenu& menu, const QPoint& globalPos)
{
    if (menuRunner())
        return menuRunner()(menu, globalPos);
    return menu.exec(globalPos);
}

void ModalRunner::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void ModalRunner::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}
