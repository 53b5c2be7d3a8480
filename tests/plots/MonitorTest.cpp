// The pose-computation monitor reading the context's counters.

#include "core/GlobalContext.h"
#include "plots/algMonitorDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

TEST(AlgMonitorDialog, OneLinePerSolvingActorWithItsRate)
{
    GlobalContext* context = GlobalContext::instance();
    auto* dialog = new algMonitorDialog;
    dialog->onClickCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());  // nothing before the first refresh

    context->setSolveTimeMs(1, 2.5f);
    for (int k = 0; k < 3; ++k)
        context->addTotalFrame(1);
    context->addTimeoutFrame(1);
    context->addTotalFrame(0x1403);  // counted but never timed: no line
    dialog->slotUpdateCount();
    EXPECT_TRUE(dialog->text().startsWith(QStringLiteral("SN:13E 帧计算：2.5毫秒|总帧数:4|超时帧数：1|实际帧率：0")))
        << dialog->text().toStdString();
    EXPECT_FALSE(dialog->text().contains(QStringLiteral("14033E")));

    for (int k = 0; k < 5; ++k)
        context->addTotalFrame(1);
    context->setSolveTimeMs(1, 11.25f);
    dialog->slotUpdateCount();
    EXPECT_TRUE(dialog->text().startsWith(QStringLiteral("SN:13E 帧计算：11.25毫秒|总帧数:9|超时帧数：1|实际帧率：5")))
        << dialog->text().toStdString();
    dialog->onClickCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog->text());
    EXPECT_EQ(algMonitorDialog::monitorLine(0x1403, 0.1f, 0, 0, 0),
              QStringLiteral("SN:14033E 帧计算：0.1毫秒|总帧数:0|超时帧数：0|实际帧率：0\r\n"));
    delete dialog;
    GlobalContext::release();
}

TEST(AlgMonitorDialog, ShowsItsTextInTheNormalColourAndReadOnly)
{
    // A disabled text box would grey the figures out; read-only keeps them dark and selectable.
    algMonitorDialog dialog;
    auto* text = dialog.findChild<QTextEdit*>(QStringLiteral("TE_main"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isEnabled());
    EXPECT_TRUE(text->isReadOnly());
    // Escape typed in the text still closes the dialog.
    dialog.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &escape);
    EXPECT_FALSE(dialog.isVisible());
}
