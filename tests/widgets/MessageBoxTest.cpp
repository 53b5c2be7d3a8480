/*
 * Checks the message box functions by answering their boxes from code, since a modal box holds the
 * call until it is closed. The first tests let a real box open and press one of its buttons
 * through a queued timer. The later ones set a dialog runner on ModalRunner, which gets the dialog
 * and returns the answer in place of a user. That runner is shared state, so each test that sets
 * it puts an empty one back before it ends.
 */
#include "core/PlatformUtils.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ModalRunner.h"

#include "YesNoBoxLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Presses the button of the open modal box whose text is `label` once the box runs its loop.
void pressWhenShown(const QString& label, QString* seenTitle, QString* seenText, QStringList* seenButtons)
{
    // Call this before the box is shown: the timer is only queued here and fires inside the box's
    // own event loop. The pointers are copied into the lambda, so the variables behind them must
    // outlive the box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenTitle = box->windowTitle();
        *seenText = box->text();
        // The loop stops at the match, so seenButtons holds the buttons up to and including the
        // pressed one.
        for (QAbstractButton* b : box->buttons()) {
            seenButtons->append(b->text());
            if (b->text() == label) {
                b->click();
                return;
            }
        }
        // With no matching button the box is still closed, otherwise the caller would wait
        // forever.
        box->reject();
    });
}

TEST(MessageBoxes, YesNoBoxReturnsThePressedButton)
{
    QString title, text;
    QStringList buttons;
    pressWhenShown(QString::fromUtf8("取消"), &title, &text, &buttons);
    EXPECT_EQ(showYesNoBox("body", "head"), QMessageBox::No);
    EXPECT_EQ(title, QString("head"));
    EXPECT_EQ(text, QString("body"));
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("确定")));

    // The helper appends to the list, so names from the first box would remain.
    buttons.clear();
    pressWhenShown(QString::fromUtf8("确定"), &title, &text, &buttons);
    EXPECT_EQ(showYesNoBox("body", "head"), QMessageBox::Yes);
}

TEST(MessageBoxes, InfoBoxHasOneButton)
{
    QString title, text;
    QStringList buttons;
    pressWhenShown(QString::fromUtf8("确定"), &title, &text, &buttons);
    showInfoBox("note");
    EXPECT_EQ(text, QString("note"));
    EXPECT_EQ(buttons, QStringList{QString::fromUtf8("确定")});
}

// A test's dialog runner answers every box, so no code path can block a test on a box.
TEST(MessageBoxes, BoxesRunThroughTheDialogRunner)
{
    QStringList texts;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        // A dialog of another kind leaves an empty string, which makes the final comparison fail.
        texts.append(box ? box->text() : QString());
        return int(QMessageBox::Yes);
    });
    EXPECT_EQ(showYesNoBox("ask", "head"), QMessageBox::Yes);
    showInfoBox("info");
    showNoticeBox("notice");
    // The runner refers to local variables, so it must be gone before they are.
    ModalRunner::setDialogRunner({});
    EXPECT_EQ(texts, (QStringList{"ask", "info", "notice"}));
}

TEST(MessageBoxes, InstallPathOfTheTestsPassesQuietly)
{
    if (pathHasChineseCharacters(QCoreApplication::applicationDirPath()))
        GTEST_SKIP() << "build folder has Chinese characters";
    EXPECT_TRUE(checkInstallPathAscii());
}

// A folder with kana alone passes; one with a common ideograph gets the shared yes/no box, whose
// answer (either) changes nothing.
TEST(MessageBoxes, InstallPathWithIdeographsGetsTheSharedYesNoBox)
{
    std::vector<YesNoBoxLook> shown;
    // The runner reads this by reference, so the loop below changes what the next box returns.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box)
            shown.push_back(YesNoBoxLook::of(*box));
        return int(answer);
    });
    EXPECT_TRUE(checkInstallPathAscii(QString::fromUtf8("/opt/かなカナ/Kinovara")));
    EXPECT_TRUE(shown.empty());
    for (QMessageBox::StandardButton a : {QMessageBox::Yes, QMessageBox::No}) {
        answer = a;
        EXPECT_FALSE(checkInstallPathAscii(QString::fromUtf8("/opt/中/Kinovara")));
    }
    ModalRunner::setDialogRunner({});

    // One box for each of the two answers; the kana path added none.
    ASSERT_EQ(shown.size(), 2u);
    for (const YesNoBoxLook& look : shown) {
        expectInstallPathWarning(look);
        EXPECT_TRUE(look.buttons.contains(QString::fromUtf8("确定")));
        EXPECT_TRUE(look.buttons.contains(QString::fromUtf8("取消")));
    }
}

}  // namespace
