/*
 * Sends dialogs and yes/no questions through two replaceable functions, one for each kind. An
 * empty function selects the built-in behaviour, so installing an empty one is also the way back
 * to it.
 */
#include "shell/ShellDialogs.h"

#include "widgets/ModalRunner.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

DialogRunner& runner()
{
    static DialogRunner r;
    return r;
}

QuestionHook& questionHook()
{
    static QuestionHook h;
    return h;
}

}  // namespace

void setDialogRunner(DialogRunner r)
{
    runner() = std::move(r);
}

void runDialog(QWidget* dialog, DialogShow how)
{
    // Checked before the runner is looked up, so an installed runner is not handed null.
    if (!dialog)
        return;
    if (runner()) {
        runner()(dialog, how);
        return;
    }
    switch (how) {
    case DialogShow::Modeless:
        dialog->show();
        break;
    case DialogShow::Modal:
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        break;
    case DialogShow::Exec: {
        // exec() itself deletes a dialog that deletes itself on close; the guard sees that.
        QPointer<QWidget> alive(dialog);
        if (auto* box = qobject_cast<QDialog*>(dialog))
            ModalRunner::run(*box);
        // The guard is null if the dialog has deleted itself, and deleting null does nothing;
        // otherwise the dialog is freed here.
        delete alive.data();
        break;
    }
    }
}

void setQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}

bool askYesNo(const QString& title, const QString& text)
{
    if (questionHook())
        return questionHook()(title, text);
    QMessageBox box(QMessageBox::Question, title, text);
    QPushButton* yes = box.addButton(QObject::tr("确定"), QMessageBox::YesRole);
    box.addButton(QObject::tr("取消"), QMessageBox::NoRole);
    box.exec();
    // Anything but the first button, Escape included, counts as no.
    return box.clickedButton() == yes;
}
