// The fault indicator and list: a fault that ended is shown ended; when it happens again the
// indicator lights again and the row counts it; Clear empties the list.

#include "core/FaultLog.h"
#include "widgets/FaultIndicator.h"
#include "widgets/FaultListDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

FaultReport silentSuit()
{
    FaultReport r;
    r.key = QStringLiteral("silent:7");
    r.subject = QStringLiteral("Suit SN-0000073E stopped sending");
    r.reason = QStringLiteral("no frame for 3 s");
    return r;
}

TEST(FaultList, AFaultThatComesBackLightsTheIndicatorAgainAndClearEmptiesTheList)
{
    FaultLog log;
    FaultIndicator indicator(&log);
    log.add(silentSuit());
    EXPECT_TRUE(indicator.isLit());
    indicator.showList();
    FaultListDialog* list = indicator.listDialog();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(indicator.isLit());

    log.end(QStringLiteral("silent:7"));  // the suit is back
    ASSERT_EQ(list->tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(list->rowText(0).contains(FaultListDialog::tr("（已于 %1 结束）").section(QLatin1Char('%'), 0, 0)))
        << list->rowText(0).toStdString();
    EXPECT_FALSE(indicator.isLit());

    log.add(silentSuit());  // silent a second time
    EXPECT_TRUE(indicator.isLit());
    ASSERT_EQ(list->tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(list->rowText(0).contains(FaultListDialog::tr("（又出现一次）"))) << list->rowText(0).toStdString();
    EXPECT_FALSE(list->rowText(0).contains(FaultListDialog::tr("（已于 %1 结束）").section(QLatin1Char('%'), 0, 0)));

    QPushButton* clear = list->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Reset);
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(list->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(log.faults().empty());
    EXPECT_FALSE(indicator.isLit());
    list->close();
}

}  // namespace
