// The magnetic calibration guide: rows and panels per listed suit, selection, the start button,
// the clearing countdown of a suit panel against a fake suit and against the simulated router.
#include "panel_support.h"

#include "NetRig.h"
#include "calibration/ui/CalibrationNoticeDialog.h"
#include "calibration/ui/w9SuitMagCali.h"
#include "devices/net/sim/SimulatedSource.h"
#include "widgets/WindowPlacement.h"
#include "widgets/sensorCaliStatus.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace panel_test;

namespace {

struct GuideHost : FakeHost
{
    QMap<std::uint32_t, QSharedPointer<ActorItem>> getActorMap() const override
    {
        // QMap iterates in key order, so the dialog receives the suits by ascending number
        // whatever the order in which they were added.
        QMap<std::uint32_t, QSharedPointer<ActorItem>> map;
        for (const auto& entry : items)
            map.insert(entry.first, entry.second);
        return map;
    }
};

// Listed suits with their live actors and colour indexes.
struct GuideRig
{
    // Held by pointer so that a LiveRig keeps its address when the vector grows.
    std::vector<std::unique_ptr<LiveRig>> rigs;
    GuideHost host;
    RouterDevices devices;

    void add(std::uint32_t suit, int colorIndex)
    {
        rigs.push_back(std::make_unique<LiveRig>(suit));
        rigs.back()->actor->setColorIndex(colorIndex);
        host.items[suit] = rigs.back()->item;
    }
    // The dialog deletes itself when closed; tests hold it until then.
    CalibrationNoticeDialog* open(std::uint32_t current = 7)
    {
        // The dialog keeps pointers to this rig's host and devices, so it has to be gone before
        // the rig is. Tests therefore delete it or close it with the finish button, never both.
        auto* dialog = new CalibrationNoticeDialog(nullptr, &host, &devices);
        dialog->onSetCurActor(current, QStringLiteral("current"), 1, 0, 1);
        return dialog;
    }
};

std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses(int caliState, int disturbedSensor = -1)
{
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list(47);
    for (int i = 0; i < 47; ++i) {
        list[static_cast<std::size_t>(i)].raw[0] = 1;
        // With value 1 here the panel shows a sensor as calibrated, and with 3 as not calibrated.
        // A 1 in raw[25], set below for one sensor, makes it disturbed even when raw[31] is 1; the
        // default of -1 disturbs none.
        list[static_cast<std::size_t>(i)].raw[31] = static_cast<std::uint8_t>(caliState);
    }
    if (disturbedSensor >= 0)
        list[static_cast<std::size_t>(disturbedSensor)].raw[25] = 1;
    return list;
}

}  // namespace

TEST(MagneticGuide, RowsAndPanelsFollowSuitNumbersWithTheirColours)
{
    GuideRig g;
    // Added out of order on purpose for the check: 7, 3, 12 must come out as rows 0, 1, 2 for
    // suits 3, 7, 12. The button id is the row's position, and the suit number travels in the
    // RowSuitProperty.
    g.add(7, 1);
    g.add(3, 2);
    g.add(12, -1);
    auto* dialog = g.open();
    ASSERT_EQ(dialog->panels().size(), 3u);
    const std::uint32_t order[] = {3, 7, 12};
    for (int id = 0; id < 3; ++id) {
        auto* box = qobject_cast<QCheckBox*>(dialog->rowGroup()->button(id));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property(CalibrationNoticeDialog::RowSuitProperty).toUInt(), order[id]);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(dialog->panels().at(order[id])->suitNumber(), order[id]);
    }
    // Row 0 is suit 3 with colour index 2, white text on blue; row 1 is suit 7 with index 1, black
    // text on yellow.
    EXPECT_TRUE(dialog->rowGroup()->button(0)->styleSheet().startsWith(
        QStringLiteral("QCheckBox{ background-color:rgb(0,0,255); color:rgb(255,255,255);")));
    EXPECT_TRUE(dialog->rowGroup()->button(1)->styleSheet().startsWith(
        QStringLiteral("QCheckBox{ background-color:rgb(255,255,0); color:rgb(0,0,0);")));
    EXPECT_TRUE(dialog->rowGroup()->button(2)->styleSheet().isEmpty()) << "no colour: the default look";
    // The panels appear in the same order as the rows.
    QWidget* container = dialog->findChild<QWidget*>(QStringLiteral("scrollAreaWidgetContents_2"));
    const QList<w9SuitMagCali*> panels = container->findChildren<w9SuitMagCali*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->suitNumber(), 3u);
    EXPECT_EQ(panels[2]->suitNumber(), 12u);
    delete dialog;
}

TEST(MagneticGuide, SelectionHidesDeselectsAndSelectAllFollows)
{
    GuideRig g;
    g.add(3, 2);
    g.add(7, 1);
    auto* dialog = g.open();
    // Needed for the isVisible() checks, which would be false for all panels of a hidden dialog.
    dialog->show();
    ConsoleCapture console;
    dialog->rowGroup()->button(1)->setChecked(false);
    w9SuitMagCali* seven = dialog->panels().at(7);
    EXPECT_FALSE(seven->isVisible());
    EXPECT_FALSE(seven->isSelected());
    // The line holds the row id and the new state, so 1 is the second row, suit 7, and 0 means
    // unchecked.
    EXPECT_EQ(console.count("index:1 0\r\n"), 1);
    auto* all = dialog->findChild<QCheckBox*>(QStringLiteral("CBX_selectAllSuits"));
    // Clearing one row leaves this box checked. The setChecked(false) that follows is therefore a
    // real change that emits its signal; on a box already cleared it would do nothing.
    EXPECT_TRUE(all->isChecked());

    all->setChecked(false);
    EXPECT_FALSE(dialog->panels().at(3)->isSelected());
    EXPECT_FALSE(dialog->panels().at(3)->isVisible());
    all->setChecked(true);
    for (const auto& entry : dialog->panels()) {
        EXPECT_TRUE(entry.second->isSelected());
        EXPECT_TRUE(entry.second->isVisible());
    }
    dialog->findChild<QPushButton*>(QStringLiteral("finishBtn"))->click();  // closes and deletes itself
}

// The steps and the legend's entries stand side by side on a wide screen, one below the other on a
// screen too narrow for them (the window then fits it), and side by side again when the window is
// shown on a wide screen once more.
TEST(MagneticGuide, StepsStackOnlyOnANarrowScreen)
{
    GuideRig g;
    g.add(3, 2);
    g.add(7, 1);
    auto* dialog = g.open();
    auto* legend = dialog->findChild<QGridLayout*>(QStringLiteral("gridLayout_2"));
    auto* entry = dialog->findChild<QLabel*>(QStringLiteral("label_20"));
    ASSERT_TRUE(legend && entry);
    // Gives the cell as a point, column first: {7, 1} is column 7 in row 1, and the stacked layout
    // moves the same label to column 4 in row 3.
    const auto cellOf = [&](QWidget* w) {
        int row = -1, column = -1, rows = 0, columns = 0;
        legend->getItemPosition(legend->indexOf(w), &row, &column, &rows, &columns);
        return QPoint(column, row);
    };
    struct Case
    {
        QSize screen;
        bool stacked;
        QPoint entryCell;
    };
    for (const Case& c : {Case{{1600, 1000}, false, {7, 1}}, Case{{960, 540}, true, {4, 3}},
                          Case{{1600, 1000}, false, {7, 1}}}) {
        // Set before show(), because the arrangement is chosen for the screen on which the dialog
        // appears. The hook holds a reference to the current case.
        placement::setAvailableAreaHook([&c](const QScreen*) { return QRect(QPoint(0, 0), c.screen); });
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->partsStacked(), c.stacked) << c.screen.width();
        EXPECT_EQ(cellOf(entry), c.entryCell) << c.screen.width();
        if (c.stacked) {
            EXPECT_LE(dialog->minimumSize().width(), c.screen.width());
        }
        // Hidden so that the next round shows the window anew; the third case repeats the first to
        // prove that stacking is undone.
        dialog->hide();
    }
    // The hook outlives the loop while the case it refers to does not, so it has to be cleared
    // before anything asks for the screen area again.
    placement::setAvailableAreaHook({});
    delete dialog;
}

// In a window lower than its page the page scrolls: it opens with "开始校准" in view.
TEST(MagneticGuide, OpensWithItsStartButtonInView)
{
    GuideRig g;
    g.add(3, 2);
    g.add(7, 1);
    for (int height : {480, 600, 1000}) {
        SCOPED_TRACE(height);
        auto* dialog = g.open();
        dialog->resize(1200, height);
        dialog->show();
        // Several rounds, so that events posted while handling earlier ones are delivered too
        // before positions are read.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        auto* start = dialog->findChild<QPushButton*>(QStringLiteral("clearAllMagneticButton"));
        auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("showCalibrationStepsWidget_scroll"));
        ASSERT_TRUE(start && area);
        // The button's rectangle in viewport coordinates. contains() wants all of it inside, so a
        // button cut off at an edge fails; a negative y means it was scrolled out above the top.
        const QRect at(start->mapTo(area->viewport(), QPoint(0, 0)), start->size());
        EXPECT_TRUE(area->viewport()->rect().contains(at)) << at.y() << " in " << area->viewport()->height();
        delete dialog;
    }
}

TEST(MagneticGuide, StartReachesSelectedLiveSuitsOnlyAndNoCurrentActorKeepsItDisabled)
{
    GuideRig g;
    g.add(3, 2);
    g.add(7, 1);
    MotionCaptureSuit suit3(3), suit7(7);
    // Both suits are live and uncalibrated, so the cleared row alone explains why suit 7 gets no
    // command.
    suit3.setSensorStatusVec(statuses(3));
    suit7.setSensorStatusVec(statuses(3));
    g.devices.suits[3] = &suit3;
    g.devices.suits[7] = &suit7;
    auto* dialog = g.open();
    dialog->rowGroup()->button(1)->setChecked(false);  // suit 7
    dialog->findChild<QPushButton*>(QStringLiteral("clearAllMagneticButton"))->click();
    ASSERT_EQ(g.devices.sent.size(), 1u);
    EXPECT_EQ(g.devices.sent[0].suit, 3u);
    EXPECT_EQ(g.devices.sent[0].json, QStringLiteral("{\"stacmd\":\"magcali -start\"}"));
    EXPECT_EQ(g.devices.sent[0].target, 255);
    delete dialog;

    // Suit 0 stands for no current actor: the button stays disabled although two suits are listed
    // and selected.
    auto* none = g.open(0);
    auto* start = none->findChild<QPushButton*>(QStringLiteral("clearAllMagneticButton"));
    EXPECT_FALSE(start->isEnabled());
    delete none;
}

TEST(MagneticGuide, CountdownClearsOrTimesOut)
{
    RouterDevices devices;
    MotionCaptureSuit suit(5);
    suit.setSensorStatusVec(statuses(3));
    devices.suits[5] = &suit;
    w9SuitMagCali panel;
    panel.setDevices(&devices);
    panel.setCurrentActor(5, QStringLiteral("A"), 1, -1, 2);
    // Already filled in at this point: binding the actor takes over the statuses the suit holds,
    // without a separate onSensorStatus call.
    EXPECT_EQ(panel.sensorPicture(0), QStringLiteral("./Resources/Images/magnetno.png"));
    ConsoleCapture console;

    panel.onClearAllSensorMag();  // first tick at once
    EXPECT_TRUE(panel.isCountingDown());
    // The number is the sensor that caused the command. All are uncalibrated here, so it is sensor
    // 0.
    EXPECT_EQ(console.count("clear all because of 0 mag!\r\n"), 1);
    panel.onClearAllSensorMag();
    EXPECT_EQ(console.count("Already in active timer status.\r\n"), 1);
    suit.setSensorStatusVec(statuses(1));
    panel.onMagCaliTick();
    EXPECT_FALSE(panel.isCountingDown());
    EXPECT_EQ(console.count("Finally all sensor cleared.\r\n"), 1);
    // One command in total: the second request is refused while the countdown runs, and the tick
    // that finds all sensors calibrated ends it without sending.
    EXPECT_EQ(devices.sent.size(), 1u);

    // A sensor that stays disturbed: one command per tick until the 4 ticks are spent.
    suit.setSensorStatusVec(statuses(1, 4));
    // Handed over directly, since the countdown has ended and the changed statuses would otherwise
    // not reach the pictures.
    panel.onSensorStatus(suit.getSensorStatusVec());
    EXPECT_EQ(panel.sensorPicture(4), QStringLiteral("./Resources/Images/magnetdisurb.png"));
    EXPECT_EQ(panel.sensorPicture(5), QStringLiteral("./Resources/Images/magnetyes.png"));
    // Each sensor's state is shown by a sensorCaliStatus: full bar once calibrated, empty otherwise.
    const QList<sensorCaliStatus*> widgets = panel.findChildren<sensorCaliStatus*>();
    ASSERT_EQ(widgets.size(), w9SuitMagCali::SensorCount);
    for (int i : {4, 5}) {
        auto* w = panel.findChild<sensorCaliStatus*>(QStringLiteral("sensorCaliStatus_%1").arg(i));
        ASSERT_TRUE(w) << i;
        EXPECT_EQ(w->findChild<QProgressBar*>(QStringLiteral("PB_main"))->value(), i == 5 ? 100 : 0) << i;
    }
    // The start makes a tick of its own, so with the loop there are five in all, yet four commands
    // are expected: the limit counts the first one too. The number 4 in the logged text is the
    // disturbed sensor and equals the command count by coincidence.
    panel.onClearAllSensorMag();
    for (int i = 0; i < 4; ++i)
        panel.onMagCaliTick();
    EXPECT_FALSE(panel.isCountingDown());
    EXPECT_EQ(console.count("Finally Timeout.\r\n"), 1);
    EXPECT_EQ(console.count("clear all because of 4 mag!\r\n"), 4);

    // A sensor's own button names it.
    panel.findChild<QPushButton*>(QStringLiteral("PB_clearSensor_2"))->click();
    EXPECT_EQ(devices.sent.back().json, QStringLiteral("{\"stacmd\":\"magcali -start\",\"staname\":\"Head\"}"));
}

TEST(MagneticGuide, SimulatedRouterReceivesTheCommand)
{
    constexpr std::uint32_t kSuit = 0x140300;
    NetRig net(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    NetCalibrationDevices devices(&net.net, &net.monitor);
    // The suit becomes known to the devices through its announcements, so findSuit() needs these
    // steps first.
    net.steps(120);  // announces and a status report
    ASSERT_NE(devices.findSuit(kSuit), nullptr);
    w9SuitMagCali panel;
    panel.setDevices(&devices);
    panel.setCurrentActor(kSuit, QStringLiteral("Sim"), 1, -1, 0);
    panel.onClearAllSensorMag();
    // Gives the command time to travel through the network layer to the simulator before its log
    // is read.
    net.steps(5);
    bool received = false;
    // The log may hold other commands as well, so one entry with exactly this text is enough.
    for (const SimCommandRecord& c : net.sim->simulator().commandLog())
        received = received || c.text == QStringLiteral("{\"stacmd\":\"magcali -start\"}");
    EXPECT_TRUE(received);
}
