#include "core/PlatformUtils.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ModalRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Presses the button of the open modal box whose text is `label` once the box runs its loop.
void pressWhenShown(const QString& label, QString* seenTitle, QString* seenText, QStringList* seenButtons)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenTitle = box->windowTitle();
        *seenText = box->text();
        for (QAbstractButton* b : box->buttons()) {
            seenButtons->append(b->text());
            if (b->text() == label) {
                b->click();
                return;
            }
        }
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
        texts.append(box ? box->text() : QString());
        return int(QMessageBox::Yes);
    });
    EXPECT_EQ(showYesNoBox("ask", "head"), QMessageBox::Yes);
    showInfoBox("info");
    showNoticeBox("notice");
    ModalRunner::setDialogRunner({});
    EXPECT_EQ(texts, (QStringList{"ask", "info", "notice"}));
}

TEST(MessageBoxes, InstallPathOfTheTestsPassesQuietly)
{
    if (pathHasChineseCharacters(QCoreApplication::applicationDirPath()))
        GTEST_SKIP() << "build folder has Chinese characters";
    EXPECT_TRUE(checkInstallPathAscii());
}

}  // namespace
