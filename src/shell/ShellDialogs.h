#pragma once
// Every dialog the main window's commands open goes through one runner, so a test can catch it
// instead of showing it (or running exec()). The default runner shows a modeless dialog, shows a
// window-modal one and returns, or runs an application-modal one with exec() and deletes it.
// GUI thread only.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

enum class DialogShow {
    Modeless,     // show(); the dialog deletes itself when closed
    Modal,        // setModal + show(); the dialog deletes itself when closed
    Exec,         // exec() through ModalRunner, then the runner deletes the dialog unless it deleted itself
};

using DialogRunner = std::function<void(QWidget* dialog, DialogShow how)>;

/// Installs a runner (an empty one restores the default).
void setDialogRunner(DialogRunner runner);
/// Shows the dialog through the runner.
void runDialog(QWidget* dialog, DialogShow how);

/// The yes/no question of the main window's commands (the runner's counterpart for questions):
/// tests install an answer. Returns true for Yes.
using QuestionHook = std::function<bool(const QString& title, const QString& text)>;
void setQuestionHook(QuestionHook hook);
bool askYesNo(const QString& title, const QString& text);
