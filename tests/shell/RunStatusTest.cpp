// Run Status opened from the status bar's figures and closed the ways a user closes it: the
// dialog runs through its real exec(), which deletes a dialog that deletes itself on close, and
// the program goes on.

#include "ShellFixture.h"

#include "shell/StatusBarWidget.h"
#include "widgets/ModalRunner.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

struct ModalReset
{
    ~ModalReset() { ModalRunner::setDialogRunner({}); }
};

enum class CloseBy { Escape, Ok };

}  // namespace

using RunStatus = ShellFixture;

TEST_F(RunStatus, ClosedWithEscapeOrOkTheProgramGoesOn)
{
    const ModalReset reset;
    MotionSimple& w = build(1);
    setDialogRunner({});  // the program's own runner: exec() and delete
    auto* figures = w.statusBarWidget()->findChild<QPushButton*>(QStringLiteral("PB_currentProcMs_t"));
    ASSERT_NE(figures, nullptr);

    for (CloseBy how : {CloseBy::Escape, CloseBy::Ok, CloseBy::Escape}) {
        QPointer<QDialog> shown;
        ModalRunner::setDialogRunner([&](QDialog& dialog) {
            shown = &dialog;
            // Closed from inside the dialog's own loop, as a key press or a click would close it.
            QTimer::singleShot(0, &dialog, [&dialog, how] {
                if (how == CloseBy::Escape) {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                } else if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("PB_OK"))) {
                    ok->click();
                }
                if (dialog.isVisible())  // never left waiting
                    dialog.done(QDialog::Rejected);
            });
            return dialog.exec();
        });
        QTest::mouseClick(figures, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the closed dialog is deleted once";
        EXPECT_TRUE(w.isEnabled());
    }
}
