/*
 * Builds the link help window, checks its icon, title and the commands named in its steps, then
 * closes it by its button and expects it to be gone.
 */
#include "docks/kd3440LinkHelpWidget.h"

#include "core/tables/ResourcePaths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

TEST(LinkHelp, BuildsWithItsIconAndStepsAndDeletesItselfOnClose)
{
    ASSERT_TRUE(QFileInfo::exists(WindowIconPath)) << WindowIconPath.toStdString();
    QPointer<kd3440LinkHelpWidget> page = new kd3440LinkHelpWidget;
    EXPECT_FALSE(page->windowIcon().pixmap(16, 16).isNull());
    EXPECT_EQ(page->windowTitle(), QStringLiteral("网络设备连接向导"));
    auto* steps = page->findChild<QTextBrowser*>(QStringLiteral("TB_steps"));
    ASSERT_NE(steps, nullptr);
    EXPECT_TRUE(steps->toPlainText().contains(QStringLiteral("ip link set")));
    EXPECT_TRUE(steps->toPlainText().contains(QStringLiteral("--simulate")));

    page->show();
    auto* close = page->findChild<QPushButton*>(QStringLiteral("PB_close"));
    ASSERT_NE(close, nullptr);
    close->click();
    // A deferred deletion waits for an event loop that this test does not run, so it is delivered
    // by hand; the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}
