// The tracker chooser and the tracker monitor, offscreen, on a simulated runtime.
#include "TrackerRig.h"

#include "trackers/ViveMonitorWidget.h"
#include "trackers/selectTrackerSNDialog.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The same index as an int, because button ids and table rows are ints. Calls on the simulated
// runtime cast it back to an unsigned value.
constexpr int kTracker1 = int(SimulatedVrRuntime::FirstTrackerIndex);

// Button ids equal device indexes. button() returns null for an id that is not in the group.
QAbstractButton* row(const selectTrackerSNDialog& d, int i)
{
    return d.buttonGroup()->button(i);
}

// Gives the device index of the checked row, or -1 when no row is checked.
int checkedRow(const selectTrackerSNDialog& d)
{
    return d.buttonGroup()->checkedId();
}

}  // namespace

// Checks a sample of the 16 rows for a rig with two trackers: tracker rows can be chosen, while
// connected devices of other kinds are shown but disabled.
TEST(TrackerChooser, RowsAndWhatCanBeChosen)
{
    TrackerRig rig(2);
    ASSERT_TRUE(rig.reachTracking());
    selectTrackerSNDialog dialog(nullptr, QString(), rig.tracker.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择VIVE Tracker 序列号"));
    // There is one row per device slot, however few devices are connected. This must hold before
    // rows are looked up by index.
    ASSERT_EQ(dialog.buttonGroup()->buttons().size(), 16);
    const struct {
        int index;
        const char* text;
        bool enabled;
        bool icon;
    } rows[] = {
        {0, "LHR-SIMHMD00", false, true},   // headset: shown, not choosable
        {1, "LHB-SIM0001", false, true},    // base stations
        {2, "LHB-SIM0002", false, true},
        {3, "LHR-SIM0001", true, true},     // trackers
        {4, "LHR-SIM0002", true, true},
        {5, "No Device", false, false},     // nothing there: nothing to bind
        {15, "No Device", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        QAbstractButton* b = row(dialog, r.index);
        // Stops here on a missing button, since the checks below dereference it.
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), QString::fromLatin1(r.text));
        EXPECT_EQ(b->isEnabled(), r.enabled);
        EXPECT_EQ(b->styleSheet().contains(QStringLiteral("image: url(./Resources/Images/SteamVR/htc/resources/icons/")),
                  r.icon);
    }
    EXPECT_EQ(checkedRow(dialog), -1);
    EXPECT_EQ(dialog.getSelectedSerial(), QString());
}

// The choice is held as a serial, and the checked row is worked out from it at each reload. That
// is why the choice can outlive its row and find it again later.
TEST(TrackerChooser, KeepsItsChoiceAcrossReloads)
{
    TrackerRig rig(2);
    ASSERT_TRUE(rig.reachTracking());
    selectTrackerSNDialog dialog(nullptr, QStringLiteral("LHR-GONE0001"), rig.tracker.get());
    // A serial that matches no row: nothing checked, kept as it is.
    EXPECT_EQ(checkedRow(dialog), -1);
    EXPECT_EQ(dialog.getSelectedSerial(), QStringLiteral("LHR-GONE0001"));

    // Row 4, the second tracker. The click replaces the unmatched serial the dialog was opened
    // with.
    row(dialog, kTracker1 + 1)->click();
    EXPECT_EQ(dialog.getSelectedSerial(), QStringLiteral("LHR-SIM0002"));
    dialog.onRefresh();
    EXPECT_EQ(checkedRow(dialog), kTracker1 + 1);
    dialog.onReloadTimer();
    EXPECT_EQ(checkedRow(dialog), kTracker1 + 1);
    EXPECT_TRUE(button(dialog, "PB_Refresh")->isEnabled());

    // The chosen tracker goes away: its row reads "No Device", nothing is checked, the choice stays.
    rig.runtime->setDeviceConnected(std::uint32_t(kTracker1 + 1), false);
    // The dialog takes its rows from the tracker object, so a turn has to carry the disconnection
    // there before the refresh can show it.
    rig.turn();
    dialog.onRefresh();
    EXPECT_EQ(row(dialog, kTracker1 + 1)->text(), QStringLiteral("No Device"));
    EXPECT_FALSE(row(dialog, kTracker1 + 1)->isEnabled());
    EXPECT_EQ(checkedRow(dialog), -1);
    EXPECT_EQ(dialog.getSelectedSerial(), QStringLiteral("LHR-SIM0002"));
    // Back again: checked again.
    rig.runtime->setDeviceConnected(std::uint32_t(kTracker1 + 1), true);
    rig.turn();
    rig.turn(1000.0);  // the device list is refreshed at most once a second
    dialog.onRefresh();
    EXPECT_EQ(checkedRow(dialog), kTracker1 + 1);
}

// Covers the three ways out: accept after clicking another row, cancel after clicking, and accept
// without clicking, which returns the serial passed in as current.
TEST(TrackerChooser, ChooseRunsThroughTheHook)
{
    TrackerRig rig(2);
    ASSERT_TRUE(rig.reachTracking());
    const struct {
        bool accept;
        int click;
        bool result;
        const char* chosen;
    } cases[] = {{true, kTracker1, true, "LHR-SIM0001"}, {false, kTracker1, false, "before"},
                 {true, -1, true, "LHR-SIM0002"}};
    for (const auto& c : cases) {
        // The hook stands in for the modal loop, which would otherwise wait for a user. It refers
        // to the loop's current case, so it is set anew in each round.
        selectTrackerSNDialog::setExecHook([&c](selectTrackerSNDialog& d) {
            EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
            // -1 means that no row is clicked and the preselected one stands.
            if (c.click >= 0)
                d.buttonGroup()->button(c.click)->click();
            button(d, c.accept ? "PB_OK" : "PB_Cancel")->click();
            return d.result();
        });
        // A marker that is no device serial, so the cancelled case can show that the output was
        // left untouched.
        QString chosen = QStringLiteral("before");
        const bool accepted =
            selectTrackerSNDialog::choose(nullptr, QStringLiteral("LHR-SIM0002"), chosen, rig.tracker.get());
        EXPECT_EQ(accepted, c.result);
        EXPECT_EQ(chosen, QString::fromLatin1(c.chosen));
    }
    // The hook is static and would outlast this test, holding a reference to a case that no longer
    // exists.
    selectTrackerSNDialog::setExecHook({});
}

// Three decimals, with a space where a minus would stand so that columns line up. The sign follows
// the value before rounding: -0.0004 gives "-0.000", while negative zero is not below zero and
// gets the space.
TEST(TrackerMonitor, FormatCoordinate)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {{-1.5f, "-1.500"}, {2.0f, " 2.000"}, {-0.0004f, "-0.000"}, {0.0f, " 0.000"},
                 {-0.0f, " 0.000"}, {std::nanf(""), " nan"}, {0.125f, " 0.125"}};
    for (const auto& c : cases)
        EXPECT_EQ(ViveMonitorWidget::formatCoordinate(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(TrackerMonitor, RowsBeforeAndAfterTheFirstTick)
{
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    VrMatrix34 pose = VrMatrix34::identity();
    // The fourth column of the matrix holds the position. These three values are exact in binary
    // and have at most three decimals, so the expected text involves no rounding.
    pose.m[0][3] = 0.125f;
    pose.m[1][3] = -1.0f;
    pose.m[2][3] = 2.5f;
    rig.runtime->setFixedPose(std::uint32_t(kTracker1), pose);
    rig.runtime->setDeviceConnected(2, false);
    // Brings the fixed pose and the disconnected base station into the tracker before the monitor
    // reads its first rows.
    rig.turn();
    ViveMonitorWidget monitor(nullptr, QString(), rig.tracker.get());
    QTableWidget* table = findTable(monitor, "TW_viveMonitor");
    ASSERT_EQ(table->rowCount(), 16);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("序列号"));
    EXPECT_EQ(table->item(kTracker1, 0)->text(), QStringLiteral("LHR-SIM0001"));
    EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("No Device"));  // disconnected
    EXPECT_EQ(table->item(9, 0)->text(), QStringLiteral("No Device"));
    EXPECT_EQ(table->item(kTracker1, 2)->text(), QStringLiteral("(0,0,0)"));

    // The handler is called directly, so the result does not depend on when the widget's own timer
    // fires.
    monitor.onTimerCheckStandardStatus();  // not on screen: nothing to refresh
    EXPECT_EQ(table->item(kTracker1, 2)->text(), QStringLiteral("(0,0,0)"));

    monitor.show();
    // The refresh depends on the widget being on screen, so the test waits for that before calling
    // the handler again.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    monitor.onTimerCheckStandardStatus();
    EXPECT_EQ(table->item(kTracker1, 0)->text(), QStringLiteral("LHR-SIM0001"));
    EXPECT_EQ(table->item(kTracker1, 1)->text(), QStringLiteral("( 0.000, 0.000, 0.000)"));
    // The position is shown as stored, so x keeps its sign: 0.125 and not -0.125.
    EXPECT_EQ(table->item(kTracker1, 2)->text(), QStringLiteral("( 0.125,-1.000, 2.500)"));
    EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("LHB-SIM0002"));  // the stored serial stays
    EXPECT_EQ(table->item(9, 0)->text(), QString());                       // never filled
    // An unused row gets its numbers formatted too, which replaces the plain "(0,0,0)" from
    // construction even though no device was ever there.
    EXPECT_EQ(table->item(9, 2)->text(), QStringLiteral("( 0.000, 0.000, 0.000)"));
}
