// The plot dock driven as an operator drives it: layouts, rotation order, halt/start, replay time,
// live areas fed at 100 Hz while the 3D view ticks at 250 Hz on an injected clock, and an actor
// list plot fed end to end by the simulated router.

#include "ListRig.h"
#include "NetRig.h"

#include "actor/ActorModel.h"
#include "docks/KinematicsDock.h"
#include "docks/PlotShowerDock.h"
#include "plots/KineTreeModel.h"
#include "plots/PlotAreaMgr.h"
#include "plots/PlotChart.h"
#include "plots/kinematicsTreeView.h"
#include "plots/core/LiveSamples.h"
#include "plots/core/PlotLayouts.h"
#include "plots/core/PlotRequests.h"


#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The one suit number for which the fixture's liveActor returns an actor; another number, such as
// 0x999, stands for a suit that is gone.
constexpr uint32_t kSuit = 0x1403;

// A dock with a single live actor as its source and a clock that reads now, so time stands at 0
// until a test moves it. The actor is declared before the dock and therefore outlives it.
struct PlotDock : ::testing::Test
{
    PlotDock()
    {
        ActorCreateInfo info;
        info.name = QStringLiteral("Act");
        info.suitNumber = kSuit;
        actor = new ActorModel(info);
        PlotSources sources;
        sources.liveActor = [this](uint32_t n) { return n == kSuit ? actor.get() : nullptr; };
        dock.setPlotSources(sources);
        dock.setClock([this] { return now; });
    }
    template <typename T> T* find(const char* name) { return dock.findChild<T*>(QString::fromLatin1(name)); }
    QGridLayout* grid() { return find<QGridLayout>("gridLayout"); }
    // QLayout::indexOf gives -1 for a widget the layout does not hold, so this tells a chart that
    // is laid out from one that merely exists.
    bool inGrid(int area) { return grid()->indexOf(dock.areas().at(area)->chart()) >= 0; }

    osg::ref_ptr<ActorModel> actor;
    double now = 0.0;
    PlotShowerDock dock;
};

}  // namespace

// All four areas exist from the start and only their place in the grid changes, which is why other
// tests can reach areas 1 to 3 without creating them.
TEST_F(PlotDock, StartsWithOneAreaAndTheDefaults)
{
    ASSERT_EQ(dock.areas().size(), 4);
    EXPECT_TRUE(inGrid(0));
    EXPECT_FALSE(inGrid(1));
    EXPECT_EQ(find<QComboBox>("CBX_SplitWin")->currentText(), QStringLiteral("1x1 单窗口"));
    EXPECT_EQ(find<QComboBox>("comboBox_axis")->currentText(), QStringLiteral("ZXY"));
    EXPECT_EQ(dock.getAxisOrder(), 4);
    EXPECT_EQ(find<QLabel>("LBL_currentTime")->text(), QStringLiteral("时间"));
    auto* button = find<QPushButton>("PB_HaltStart");
    EXPECT_EQ(button->text(), QStringLiteral("开始"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(find<QCheckBox>("CBX_snapOnFrame")->isHidden());
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("制图"));
}

// An empty area says how to start: drag an item onto it. A plotted one says nothing.
TEST_F(PlotDock, AnEmptyAreaSaysHowToStart)
{
    PlotAreaMgr* area = dock.areas().at(0);
    EXPECT_TRUE(area->emptyNote().contains(QStringLiteral("拖到这里"))) << area->emptyNote().toStdString();
    KineTMMime request = makePlotRequest(10, 1, 6, kSuit, QStringLiteral("Act"));
    area->setPlotSource(request);
    EXPECT_TRUE(area->emptyNote().isEmpty()) << area->emptyNote().toStdString();
    // No actor answers for 0x999, so the request resolves to nothing and the area falls back from
    // its plot to the note.
    area->setPlotSource(makePlotRequest(10, 1, 6, 0x999, QStringLiteral("Gone")));
    EXPECT_FALSE(area->emptyNote().isEmpty());  // nothing to plot: how to start again
}

// The charts' texts (axis labels, graph names, captions, the title of an area without a source)
// have an entry in each catalogue; the English ones hold no Chinese.
TEST(PlotTexts, FollowTheInstalledCatalogue)
{
    QStringList sources{QString::fromUtf8(kNoSourceTitle)};
    // Matches blank texts and lone symbols, which are left out of the check: "X" or "7" is
    // skipped, while "10" is kept because only a single digit matches.
    static const QRegularExpression symbol(QStringLiteral("^\\s*(X|Y|Z|W|MOD|\\d)?\\s*$"));
    auto add = [&](const QString& text) {
        if (!symbol.match(text).hasMatch() && !sources.contains(text))
            sources << text;
    };
    // A number without a layout gives null and is passed over, so the range may contain gaps.
    for (int layout = 0; layout <= 20; ++layout)
        if (const PlotLayoutSpec* spec = plotLayoutSpec(layout)) {
            add(spec->label);
            for (const PlotGraphSpec& g : spec->graphs)
                add(g.name);
        }
    for (int type = 31; type <= 55; ++type)
        for (const QString& caption : replayCaptions(type))
            add(caption);
    // Guards against passing on nearly nothing: if the layout and caption tables came back empty,
    // the loops below would check the one title only.
    EXPECT_GE(sources.size(), 25);
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        QTranslator catalogue;
        ASSERT_TRUE(catalogue.load(QStringLiteral("kinovara_%1.qm").arg(QLatin1String(lang))));
        for (const QString& source : sources) {
            // Asks the catalogue itself. QTranslator::translate returns an empty string for a
            // missing entry, whereas QCoreApplication::translate would fall back to the source
            // text and hide the gap.
            const QString shown = catalogue.translate("PlotText", source.toUtf8().constData());
            EXPECT_FALSE(shown.isEmpty()) << source.toStdString();
            if (QLatin1String(lang) == QLatin1String("en")) {
                EXPECT_FALSE(shown.contains(han)) << shown.toStdString();
            }
        }
        // plotTitle and liveLegendName take no catalogue, so theirs has to be installed while they
        // run. It is removed straight after, before it goes out of scope and before the next
        // language is loaded.
        QCoreApplication::installTranslator(&catalogue);
        const QString title = plotTitle(KineTMMime(), 0);
        const QString legend = liveLegendName(5, 0, 1.0);
        QCoreApplication::removeTranslator(&catalogue);
        EXPECT_EQ(title, catalogue.translate("PlotText", kNoSourceTitle));
        EXPECT_TRUE(legend.startsWith(catalogue.translate("PlotText", "横滚 "))) << legend.toStdString();
    }
}

// Steps through the split choices, then checks that leaving the grid is a matter of layout alone:
// area 3 is plotted under choice 3 and must keep its four graphs and go on running when choice 1
// takes it out.
TEST_F(PlotDock, LayoutsPlaceTheirAreasAndKeepTheOthersData)
{
    // cells is indexed by area and holds row and column; its size is the number of areas shown.
    // Choice 2 has two cells, so areas 0 and 1 are stacked and areas 2 and 3 must be out of the
    // grid.
    struct Case { int choice; std::vector<std::pair<int, int>> cells; };
    const Case cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 0}, {0, 1}}},
        {2, {{0, 0}, {1, 0}}},
        {3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    auto* split = find<QComboBox>("CBX_SplitWin");
    for (const Case& c : cases) {
        split->setCurrentIndex(c.choice);
        for (int a = 0; a < 4; ++a) {
            const bool shown = a < int(c.cells.size());
            ASSERT_EQ(inGrid(a), shown) << c.choice << "/" << a;
            if (!shown)
                continue;
            int row, column, rs, cs;
            grid()->getItemPosition(grid()->indexOf(dock.areas().at(a)->chart()), &row, &column, &rs, &cs);
            EXPECT_EQ(std::make_pair(row, column), c.cells[std::size_t(a)]) << c.choice << "/" << a;
        }
    }
    split->setCurrentIndex(3);
    dock.areas().at(3)->setPlotSource(makePlotRequest(10, 1, 6, kSuit, QStringLiteral("Act")));
    split->setCurrentIndex(1);
    EXPECT_FALSE(inGrid(3));
    EXPECT_EQ(dock.areas().at(3)->chart()->graphCount(), 4);
    EXPECT_TRUE(dock.areas().at(3)->isRunning());
    // Menu requests take the first free area; the grid grows to show them.
    dock.setPlotSource(makePlotRequest(12, 1, 2, kSuit, QStringLiteral("Act")));
    // Area 0 has no plot yet and takes the request, while area 3 keeps its type 10 although it was
    // hidden. The unary plus hands EXPECT_EQ a plain value instead of the field itself.
    EXPECT_EQ(+dock.areas().at(0)->plotSource().plotType, 12);
    EXPECT_EQ(+dock.areas().at(3)->plotSource().plotType, 10);
}

// A second quantity asked for from a menu joins the first in a chart beside it; asked for again,
// a quantity is not shown twice; a third replaces the older of the two.
TEST_F(PlotDock, MenuRequestsJoinTheChartsShown)
{
    auto* split = find<QComboBox>("CBX_SplitWin");
    split->setCurrentIndex(0);
    dock.setPlotSource(makePlotRequest(10, 1, 6, kSuit, QStringLiteral("Act")));
    EXPECT_EQ(split->currentIndex(), 0);
    dock.setPlotSource(makePlotRequest(12, 1, 6, kSuit, QStringLiteral("Act")));
    EXPECT_EQ(+dock.areas().at(0)->plotSource().plotType, 10);
    EXPECT_EQ(+dock.areas().at(1)->plotSource().plotType, 12);
    EXPECT_EQ(split->currentIndex(), 1);  // two charts side by side
    dock.setPlotSource(makePlotRequest(12, 1, 6, kSuit, QStringLiteral("Act")));
    // Type 0 marks an area without a plot, so the repeated request must not have spilled into the
    // next free one.
    EXPECT_EQ(+dock.areas().at(2)->plotSource().plotType, 0);
    // With both charts taken, age decides: area 0 has held 10 since before 12 came, so 13 goes
    // there. That leaves 12 as the older one, and 14 lands in area 1. The split stays at two and
    // area 2 stays unused throughout.
    dock.setPlotSource(makePlotRequest(13, 1, 6, kSuit, QStringLiteral("Act")));
    EXPECT_EQ(+dock.areas().at(0)->plotSource().plotType, 13);  // the older one
    EXPECT_EQ(+dock.areas().at(1)->plotSource().plotType, 12);
    dock.setPlotSource(makePlotRequest(14, 1, 6, kSuit, QStringLiteral("Act")));
    EXPECT_EQ(+dock.areas().at(1)->plotSource().plotType, 14);
    EXPECT_EQ(split->currentIndex(), 1);
    EXPECT_EQ(+dock.areas().at(2)->plotSource().plotType, 0);
}

TEST_F(PlotDock, RotationOrderHaltStartAndReplayTime)
{
    auto* axis = find<QComboBox>("comboBox_axis");
    axis->setCurrentText(QStringLiteral("YZX"));
    EXPECT_EQ(dock.getAxisOrder(), 3);
    // This plot type brings its own rotation order: it overrides the operator's YZX, moving the
    // order from 3 to 0, and the combo box has to follow so that it shows the order in use.
    dock.setPlotSource(makePlotRequest(28, 1, 0, kSuit, QStringLiteral("Act")));
    EXPECT_EQ(dock.getAxisOrder(), 0);
    EXPECT_EQ(axis->currentText(), QStringLiteral("XYZ"));

    auto* button = find<QPushButton>("PB_HaltStart");
    dock.setPlotSource(makePlotRequest(10, 1, 6, kSuit, QStringLiteral("Act")));
    EXPECT_TRUE(button->isEnabled());
    // The button names what a click will do, not the present state: a running area shows the stop
    // text, a halted one the start text.
    EXPECT_EQ(button->text(), QStringLiteral("停止"));
    button->click();
    EXPECT_FALSE(dock.areas().at(0)->isRunning());
    EXPECT_EQ(button->text(), QStringLiteral("开始"));
    button->click();
    EXPECT_TRUE(dock.areas().at(0)->isRunning());
    EXPECT_EQ(button->text(), QStringLiteral("停止"));

    dock.playAnimationAtTime(12.5);
    EXPECT_DOUBLE_EQ(find<QLCDNumber>("LCD_time")->value(), 12.5);
    // The replay time reaches all four areas, including those outside the grid, so an area shown
    // later already stands at the right time.
    for (PlotAreaMgr* area : dock.areas())
        EXPECT_DOUBLE_EQ(area->getReplayTime(), 12.5);

    // The spy is attached before show(), so a count of 1 also means that showing the dock does not
    // emit the signal.
    QSignalSpy closed(&dock, &PlotShowerDock::sigPlotShowerDockClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.count(), 1);
}

// Taking in samples and repainting run at different rates: 751 ticks over 3 s bring 301 samples to
// each area, which must all arrive, while the dock as a whole may repaint 91 times at most.
TEST_F(PlotDock, LiveAreasTakeEverySampleAndRepaintAtMostThirtyTimesASecond)
{
    find<QComboBox>("CBX_SplitWin")->setCurrentIndex(3);
    for (PlotAreaMgr* area : dock.areas())
        area->setPlotSource(makePlotRequest(6, 1, 16, kSuit, QStringLiteral("Act")));  // six graphs
    const float raw[5] = {0.1f, 0.2f, 0.3f, 1, 2};
    // 3 s of 4 ms frames; a sample every 10 ms.
    int nextSample = 0;
    for (int frame = 0; frame <= 750; ++frame) {
        now = frame * 0.004;
        // Pushes the samples that have fallen due: sample 1, at 0.010, waits for frame 3 at 0.012.
        // The 1e-9 absorbs rounding, without which a sample due exactly on a frame, such as number
        // 300 at 3.0, could be missed and the count fall short of 301.
        while (nextSample * 0.01 <= now + 1e-9) {
            for (PlotAreaMgr* area : dock.areas())
                area->sampleRing().push(nextSample * 0.01, raw, 5);
            ++nextSample;
        }
        dock.slotFromScenceUpdatePlot();
    }
    for (PlotAreaMgr* area : dock.areas()) {
        for (int g = 0; g < 6; ++g) {
            QCPGraph* graph = area->chart()->graph(g);
            ASSERT_EQ(graph->dataCount(), 301) << g;
            // Even spacing shows that points carry the time of the sample and not that of the
            // tick. Stamped by tick, samples 1 and 2 would lie at 0.012 and 0.020, only 0.008
            // apart.
            for (int k = 1; k < graph->dataCount(); ++k)
                ASSERT_NEAR(graph->data()->at(k)->key - graph->data()->at(k - 1)->key, 0.01, 1e-9);
        }
    }
    // The extra 1 allows for a repaint at time 0. The lower bound leaves room for the 4 ms frames:
    // if a repaint waits at least 1/30 s after the last, it falls on every ninth frame, 36 ms,
    // which makes about 84 instead of 91.
    EXPECT_LE(dock.repaintCount(), 3 * 30 + 1);
    EXPECT_GE(dock.repaintCount(), 3 * 25);
}

// The simulated router, stepped on one clock, through the capture pass into the suit's frame
// store, and the acceleration plot the actor list asks for on a sensor row: every record of that
// sensor is one point, 100 per second of capture, drained at about 30 frames a second.
TEST(PlotDockEndToEnd, AnActorListAccelerationPlotGainsAHundredPointsASecond)
{
    constexpr uint32_t suitNumber = 0x140300;
    NetRig rig(SimConfig::suitsFrom(1, suitNumber, false, SimMotion::Walk));
    // The suit has to be known to the network side before the plot is asked for, so the router
    // runs for a while first.
    rig.steps(120);
    ASSERT_NE(rig.net.findSuit(suitNumber), nullptr);

    ListRig list;
    list.dock.onNewSuitCreated(FullSuit, suitNumber);
    // The plot action is called without an argument and works on the current row, so the sensor
    // row must be selected first.
    list.select(list.dock.model()->index(7, 0, list.topLevel(0)));
    list.dock.onPlotLiveSensorRawDataAccel();
    ASSERT_EQ(list.plots.size(), 1u);
    ASSERT_NE(list.dock.liveActor(suitNumber), nullptr);

    PlotShowerDock dock;
    PlotSources sources;
    // Serves suits from the network only; a request that looks elsewhere gets null, so the plot
    // cannot be fed from another source.
    sources.suit = [&rig](uint32_t n, LiveSuitSource where) {
        return where == LiveSuitSource::Network ? rig.net.findSuit(n) : nullptr;
    };
    sources.liveActor = [&list](uint32_t n) { return list.dock.liveActor(n); };
    dock.setPlotSources(sources);
    // The dock shares the rig's clock, converted to seconds. Dividing by 1000.0 keeps the
    // fraction: 1210 ms gives 1.21, not 1.
    dock.setClock([&rig] { return rig.nowMs / 1000.0; });
    dock.setPlotSource(list.plots[0]);
    PlotAreaMgr* area = dock.areas().at(0);
    ASSERT_TRUE(area->isRunning());
    ASSERT_EQ(area->chart()->graphCount(), 4);

    constexpr int seconds = 3;
    for (int step = 1; step <= seconds * 100; ++step) {
        rig.step();
        // Ticking on every third step gives about 33 ticks a second, so a tick normally finds
        // several records waiting and has to take them all, not just the newest.
        if (step % 3 == 0)
            dock.slotFromScenceUpdatePlot();
    }
    dock.slotFromScenceUpdatePlot();
    const double perSecond = double(area->chart()->graph(0)->dataCount()) / seconds;
    // The tolerance of 2 a second allows 294 to 306 points in all, so it also fails if a run of
    // records captured before the plot was requested shows up in the chart.
    EXPECT_NEAR(perSecond, 100.0, 2.0);
    for (int g = 1; g < 4; ++g)
        EXPECT_EQ(area->chart()->graph(g)->dataCount(), area->chart()->graph(0)->dataCount()) << g;
    // Nothing was overwritten before it was read, so the count above hides no loss in the ring.
    EXPECT_EQ(area->sampleRing().overwritten(), 0u);
}

// The last argument picks the colours: 3 gives a green background with black text, 8 a black
// background, and -1 must bring back exactly the style the label started with. The suit number
// comes first, and 0 leaves the label as it was.
TEST(KinematicsDockLabel, ShowsTheActorInItsColours)
{
    KinematicsDock dock;
    auto* label = dock.findChild<QLabel*>(QStringLiteral("labelSelActor"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("未选择"));
    const QString initial = label->styleSheet();
    dock.onCurrentActor(0, QStringLiteral("Nobody"), SuitPolicyLiveSuit, 0, 3);  // ignored
    EXPECT_EQ(label->text(), QStringLiteral("未选择"));
    dock.onCurrentActor(2, QStringLiteral("Act"), SuitPolicyLiveSuit, 0, 3);
    EXPECT_EQ(label->text(), QStringLiteral("Act"));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("background-color: rgb(0,255,0);")));
    // The background is green here, so this black cannot come from background-color, whose name
    // ends in the same words.
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("color: rgb(0,0,0);")));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("font-size:18px;")));
    dock.onCurrentActor(2, QStringLiteral("Act"), SuitPolicyLiveSuit, 0, 8);
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("background-color: rgb(0,0,0);")));
    dock.onCurrentActor(2, QStringLiteral("Act"), SuitPolicyLiveSuit, 0, -1);  // no colour: the plain style
    EXPECT_EQ(label->styleSheet(), initial);
    EXPECT_EQ(dock.treeView()->model()->suitNumber(), 2u);
}

// Back in live mode the header no longer names the replayed take; a live actor's name stays.
TEST(KinematicsDockLabel, LiveModeClearsAReplayedTake)
{
    KinematicsDock dock;
    auto* label = dock.findChild<QLabel*>(QStringLiteral("labelSelActor"));
    ASSERT_TRUE(label);
    const QString initial = label->styleSheet();
    // name is what the label shows while the actor is current, live what it must show after the
    // return to live mode.
    const struct { SuitCreatePolity policy; uint32_t suit; const char* name; const char* live; } rows[] = {
        {SuitPolicyReplay, 1, "20261216_130316_Actor SN-1403013E", "未选择"},
        {SuitPolicyLiveSuit, 2, "Act", "Act"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dock.onCurrentActor(row.suit, QString::fromUtf8(row.name), row.policy, 0, 3);
        // Mode 1 is replay and leaves the header alone; only the change to mode 0 clears it, and
        // only for an actor that came in with the replay policy.
        dock.onPlayMode(1);
        EXPECT_EQ(label->text(), QString::fromUtf8(row.name));
        dock.onPlayMode(0);
        EXPECT_EQ(label->text(), QString::fromUtf8(row.live));
        // Clearing a take covers more than the text: the label's colours go back to the start and
        // the tree lets go of the suit, number 0. The same dock then serves the live row.
        if (row.policy == SuitPolicyReplay) {
            EXPECT_EQ(label->styleSheet(), initial);
            EXPECT_EQ(dock.treeView()->model()->suitNumber(), 0u);
        }
    }
}
