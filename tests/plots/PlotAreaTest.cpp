// A plot area driven as the dock and the user drive it: requests applied, live samples from a real
// suit's frame store and from the ring, the sliding window, replayed takes with their cursor, drop
// menus and the painted chart.

#include "actor/ActorModel.h"
#include "actor/KeyFrameData.h"
#include "platform/MotionCaptureSuit.h"
#include "plots/PlotAreaMgr.h"
#include "plots/PlotChart.h"
#include "plots/core/PlotRequests.h"

#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Plays the dock's part for the plot area. The axis order is the one value that flows both ways:
// the area can read it through getAxisOrder and change it through onSetAxisOrderOutSide, so a test
// that looks at order sees what the last request pushed out.
class FakeOwner : public PlotAreaOwner
{
public:
    int getAxisOrder() const override { return order; }
    void onSetAxisOrderOutSide(int o) override { order = o; }
    void showRunning() override { ++runningShown; }
    void showCurrentTime(double s) override { shownTime = s; }
    int titleLanguage() const override { return 1; }

    int order = 4;
    int runningShown = 0;
    double shownTime = -1.0;
};

constexpr uint32_t kSuit = 0x1403;

// Frame n of the sample take, stamped n * 0.01 s. Its member 28 triple is (n, 2n, 3n), so a legend
// value tells which frame it was read from: frame 50 gives X 50, Y 100 and Z 150.
KeyFrameData takeFrame(int n)
{
    KeyFrameData f;
    f.time = n * 0.01;
    f.pushMember28(float(n), 2.0f * n, 3.0f * n);
    for (int s = 0; s < 17; ++s)
        f.pushMember16(0.5f, 0.0f, float(n % 7));
    return f;
}

// Holds an area together with the suit, actor and take it reads. Members are destroyed in reverse
// order of declaration, so area has to stay last: its sources capture this fixture and hand out
// pointers to the members above it.
struct Fixture : ::testing::Test
{
    Fixture() : suit(kSuit)
    {
        ActorCreateInfo info;
        info.name = QStringLiteral("Act");
        info.suitNumber = kSuit;
        actor = new ActorModel(info);
        for (int n = 0; n < 100; ++n)
            frames.push_back(takeFrame(n));
        auto s = std::make_shared<PlotSources>();
        // Only kSuit resolves to an actor. Any other number yields null, which the area has to
        // answer with an empty chart.
        s->liveActor = [this](uint32_t number) { return number == kSuit ? actor.get() : nullptr; };
        // The same suit answers for each source except None, so these tests do not tell a network
        // suit from a USB one.
        s->suit = [this](uint32_t number, LiveSuitSource where) {
            return number == kSuit && where != LiveSuitSource::None ? &suit : nullptr;
        };
        // Only a take called Walk can be opened. It hands out pointers to the fixture's own
        // frames, the same vector for both roles, so a test can refill frames and apply the
        // request again to plot other data.
        s->take = [this](const QString& name, PlotSources::Take& take) {
            if (name != QStringLiteral("Walk"))
                return false;
            take.recorded = &frames;
            take.recomputed = &frames;
            return true;
        };
        area = std::make_unique<PlotAreaMgr>(&owner, s);
        area->initPlot();
        // A fixed size gives the chart real geometry without being shown. The pixel and text width
        // checks need that.
        area->chart()->resize(640, 360);
    }
    // The menu runner is static and outlives the area. Some tests install lambdas that capture
    // their locals by reference, so it is reset here before the next test could call one.
    ~Fixture() override { PlotAreaMgr::setMenuRunner({}); }

    QCustomPlot* chart() { return area->chart(); }
    // Applies a request directly, as if already decoded. The default kind 1 selects the network
    // suit, and the arguments are reordered here because makePlotRequest takes the kind before the
    // item.
    void apply(int type, int item, uint32_t device = kSuit, const char* name = "Act", int kind = 1)
    {
        area->setPlotSource(makePlotRequest(type, kind, item, device, QString::fromUtf8(name)));
    }
    // Takes the longer way in: the bytes travel as mime data through the drop handler, so payload
    // decoding and the drop menu are exercised too.
    void dropPayload(const QByteArray& bytes)
    {
        QMimeData mime;
        mime.setData(QString::fromLatin1(KineTMMimeType), bytes);
        area->onAcceptDropInput(&mime);
    }

    FakeOwner owner;
    MotionCaptureSuit suit;
    osg::ref_ptr<ActorModel> actor;
    std::vector<KeyFrameData> frames;
    std::unique_ptr<PlotAreaMgr> area;
};

// The chart's title is kept as the label of the upper x axis, not as a layout element of its own.
QString title(QCustomPlot* plot) { return plot->xAxis2->label(); }

}  // namespace

TEST_F(Fixture, RequestsBuildTheirGraphsOrLeaveAnEmptyArea)
{
    // Acceleration of sensor 6 on a live suit: three axes and their modulus make four graphs, and
    // the area starts running at once.
    apply(10, 6);
    ASSERT_EQ(chart()->graphCount(), 4);
    EXPECT_EQ(chart()->graph(0)->name(), QStringLiteral("  X "));
    EXPECT_EQ(chart()->graph(3)->pen().color(), QColor(255, 0, 255));
    EXPECT_EQ(chart()->graph(3)->pen().width(), 2);
    EXPECT_EQ(chart()->yAxis->label(), QStringLiteral("加速度/g"));
    EXPECT_EQ(chart()->yAxis->range(), QCPRange(-35, 35));
    EXPECT_TRUE(area->isRunning());
    EXPECT_EQ(owner.runningShown, 1);
    EXPECT_EQ(title(chart()), QStringLiteral("Act/LeftHand"));

    // Type 28 also forces the axis order. The owner started with 4 and must now hold 0.
    apply(28, 0);
    EXPECT_EQ(area->getGraphLayout(), 20);
    EXPECT_EQ(chart()->graphCount(), 3);
    EXPECT_EQ(owner.order, 0);

    apply(7, 3);  // a placeholder changes nothing
    // The unary plus hands the macro a temporary number instead of a reference to the request's
    // own field.
    EXPECT_EQ(+area->plotSource().plotType, 28);
    EXPECT_EQ(chart()->graphCount(), 3);

    // Two kinds of failure are told apart by the title. A valid item whose actor or take cannot be
    // found keeps its own name, while an unknown type or an item out of range falls back to the
    // general text.
    struct Empty { int type; int item; uint32_t device; const char* name; const char* title; };
    const Empty empties[] = {
        {10, 6, 0x999, "Gone", "Gone/LeftHand"},            // no such actor
        {38, 6, 1, "Unopened", "Unopened/LeftHand"},        // no such take
        {56, 0, kSuit, "Act", "无演员/无数据源"},          // no such type
        {10, 47, kSuit, "Act", "无演员/无数据源"},         // sensor position out of range
        {19, 200, kSuit, "Act", "无演员/无数据源"},        // segment out of range
    };
    // The first row starts from the three graphs of type 28, so a count of 0 shows that a failed
    // request clears the old chart and does not merely skip building a new one.
    for (const Empty& e : empties) {
        apply(e.type, e.item, e.device, e.name);
        EXPECT_EQ(chart()->graphCount(), 0) << e.type;
        EXPECT_FALSE(area->isRunning()) << e.type;
        EXPECT_EQ(title(chart()), QString::fromUtf8(e.title)) << e.type;
    }
}

TEST_F(Fixture, LiveSensorSamplesComeFromTheSuitsStoredFrames)
{
    apply(10, 6);
    // Both frames belong to the same suit, and only the sensor number separates them. The area has
    // to filter on it, or graph 0 would hold four points instead of two after the two deliveries.
    std::vector<SensorFrame> batch(2);
    batch[0].setSensorId(kSuit, 6);
    const float accel[3] = {-0.5f, 0.5f, 0.0f};
    batch[0].setAccel(accel);
    batch[1].setSensorId(kSuit, 7);  // another sensor: not plotted
    suit.setLastFrames(batch);
    suit.setLastFrames(batch);
    // Delivered frames wait in the ring until updatePlot drains them, so the graphs are checked
    // only after this call.
    ASSERT_TRUE(area->updatePlot(100.0));
    EXPECT_EQ(chart()->graph(0)->dataCount(), 2);
    EXPECT_EQ(chart()->graph(0)->name(), QStringLiteral("  X -0.500"));
    EXPECT_EQ(chart()->graph(1)->name(), QStringLiteral("  Y  0.500"));
    // The modulus of (-0.5, 0.5, 0) is sqrt(0.25 + 0.25), about 0.707.
    EXPECT_NEAR(chart()->graph(3)->data()->at(0)->value, std::sqrt(0.5), 1e-6);
    // The window is eight seconds wide and ends at the time given to updatePlot. Both ends are
    // shifted by the origin because the chart counts from its first sample.
    EXPECT_EQ(chart()->xAxis->range(), QCPRange(92.0 - area->liveTimeOrigin(), 100.0 - area->liveTimeOrigin()));

    // A new request leaves the suit: its frames no longer reach the area.
    apply(38, 6, 1, "Walk");
    suit.setLastFrames(batch);
    // Applying the live type again builds new graphs. Finding no points in them shows that the
    // batch sent during the replay was not queued for later.
    apply(10, 6);
    area->updatePlot(101.0);
    EXPECT_EQ(chart()->graph(0)->dataCount(), 0);
}

TEST_F(Fixture, ALiveChartNoSourceCanFeedSaysWhyItStaysEmpty)
{
    const struct { int type; const char* says; } rows[] = {
        {16, "气压"},         // air pressure: this suit has reported none (a network suit)
        {18, "追踪器位置"},   // a tracker's position: no frame carries it
        {10, nullptr},        // acceleration is fed: no note
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        apply(row.type, row.type == 18 ? 0 : 6);
        // A chart that nothing can feed still runs. The note is the only sign that no points are
        // to be expected.
        EXPECT_TRUE(area->isRunning());
        if (row.says)
            EXPECT_TRUE(area->emptyNote().contains(QString::fromUtf8(row.says))) << area->emptyNote().toStdString();
        else
            EXPECT_TRUE(area->emptyNote().isEmpty()) << area->emptyNote().toStdString();
    }
    // Brings the note back first, so that the replay request on the next line has something to
    // clear.
    apply(16, 6);
    apply(38, 6, 1, "Walk");  // a replayed take: no note
    EXPECT_TRUE(area->emptyNote().isEmpty());

    // Whether the note appears is decided per sensor: a pressure stored for sensor 6 removes it
    // there, while sensor 5 has none stored and keeps it.
    suit.setLastBaroByIndexInSuit(6, 101325.0f);  // a suit whose sensor reports air pressure
    apply(16, 6);
    EXPECT_TRUE(area->emptyNote().isEmpty());
    apply(16, 5);  // but not this one, yet
    EXPECT_FALSE(area->emptyNote().isEmpty());
    suit.setLastBaroByIndexInSuit(5, 101300.0f);
    // A stored pressure adds no point by itself. It takes a frame of sensor 5 to turn the value
    // into a sample, and the update that draws this sample removes the note.
    std::vector<SensorFrame> frame(1);
    frame[0].setSensorId(kSuit, 5);
    suit.setLastFrames(frame);
    area->updatePlot(1.0);
    EXPECT_TRUE(area->emptyNote().isEmpty()) << "the note goes with the first point";
}

// The air pressure is no frame field: a frame of the sensor brings the suit's last pressure of it.
TEST_F(Fixture, AirPressureComesFromTheSuitsLastValuesWithEachFrame)
{
    apply(16, 6);
    ASSERT_EQ(chart()->graphCount(), 1);
    std::vector<SensorFrame> batch(2);
    batch[0].setSensorId(kSuit, 6);
    batch[1].setSensorId(kSuit, 7);
    suit.setLastFrames(batch);  // no pressure reported yet: no point
    // Sensor 7 gets a different pressure, so a mix-up of the two sensors would show in the plotted
    // value.
    suit.setLastBaroByIndexInSuit(7, 99000.0f);
    suit.setLastBaroByIndexInSuit(6, 101325.5f);
    suit.setLastFrames(batch);
    ASSERT_TRUE(area->updatePlot(10.0));
    // Two batches came in, but the first had no pressure to go with it. The frame of sensor 7 adds
    // nothing in either batch, which leaves one point.
    ASSERT_EQ(chart()->graph(0)->dataCount(), 1);
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(0)->value, 101325.5);
    // This graph has no name of its own, so the legend is just the value. The leading space stands
    // where a minus sign would go.
    EXPECT_EQ(chart()->graph(0)->name(), QStringLiteral(" 101325.5000"));
    EXPECT_EQ(chart()->yAxis->label(), QStringLiteral("气压/Pa"));

    suit.setLastBaroByIndexInSuit(6, std::nanf(""));  // a broken reading is skipped
    suit.setLastFrames(batch);
    area->updatePlot(10.5);
    EXPECT_EQ(chart()->graph(0)->dataCount(), 1);
}

// An acceleration above 16 g on an axis writes a debug line; the point is plotted all the same.
TEST_F(Fixture, AnAccelerationAbove16gWritesItsDebugLine)
{
    apply(10, 6);
    // The comparison is signed and strict. 17 and 16.25 write a line, while -17 and exactly 16 do
    // not. One axis above the limit is enough, and the line then lists all three.
    const struct { float accel[3]; const char* line; } rows[] = {
        {{17.0f, 0.0f, 0.0f}, "Accel:17.000000 0.000000 0.000000\r\n"},
        {{0.0f, -1.5f, 16.25f}, "Accel:0.000000 -1.500000 16.250000\r\n"},
        {{-17.0f, 0.0f, 0.0f}, ""},
        {{16.0f, 16.0f, 16.0f}, ""},
    };
    int points = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        std::vector<SensorFrame> frame(1);
        frame[0].setSensorId(kSuit, 6);
        frame[0].setAccel(row.accel);
        suit.setLastFrames(frame);
        // Capturing starts after the frame was delivered and still catches the line, so it is
        // written while updatePlot drains the sample, not when the suit receives the frame.
        testing::internal::CaptureStdout();
        area->updatePlot(20.0 + points);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
        // The count rises with each row, including the rows that print nothing, so the limit
        // affects the debug line and not the plot.
        EXPECT_EQ(chart()->graph(0)->dataCount(), ++points);
    }
}

TEST_F(Fixture, TheLiveWindowKeepsTheNewestThousandPointsAndHalts)
{
    apply(5, 13);  // six graphs
    ASSERT_EQ(chart()->graphCount(), 6);
    // Five raw values feed six graphs because the modulus is computed: sqrt(1 + 4 + 4) = 3, which
    // is the 3.000 expected in the name of graph 3 below.
    const float raw[5] = {1, 2, 2, 1, 3};
    // 30 minutes at 100 Hz, drained every 0.3 s.
    double t = 0.0;
    for (int n = 0; n < 180000; ++n) {
        t = n * 0.01;
        area->sampleRing().push(t, raw, 5);
        // Thirty samples per drain stay far below the ring's 1024 places, so overwritten() must
        // still be 0 at the end.
        if (n % 30 == 29)
            area->updatePlot(t);
        // 1199 is a draining step, so all 1200 samples have reached the graphs and the oldest 200
        // must be gone. The 1000 points left span about 10 s, more than the 8 s window shows.
        if (n == 1199) {
            for (int g = 0; g < 6; ++g)
                ASSERT_EQ(chart()->graph(g)->dataCount(), 1000) << g;
            EXPECT_EQ(chart()->xAxis->range(), QCPRange(t - 8.0, t));
        }
    }
    area->updatePlot(t);
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(chart()->graph(g)->dataCount(), 1000) << g;
    // Index 999 is the newest point. Its key equals t because the first sample came at 0, which
    // makes the origin 0 as well.
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(999)->key, t);
    EXPECT_EQ(chart()->graph(3)->name(), QStringLiteral("MOD 3.000"));
    EXPECT_EQ(area->sampleRing().overwritten(), 0u);

    area->stopLive();
    area->sampleRing().push(t + 1, raw, 5);
    // While halted, updatePlot reports that nothing was drawn and the window stays where it was,
    // although a sample has been pushed.
    EXPECT_FALSE(area->updatePlot(t + 1));
    EXPECT_EQ(chart()->xAxis->range(), QCPRange(t - 8.0, t));
    area->startLive();
    EXPECT_TRUE(area->isRunning());
    area->sampleRing().push(t + 2, raw, 5);
    ASSERT_TRUE(area->updatePlot(t + 2));
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(999)->key, t + 2);  // a gap, then the present

    apply(38, 6, 1, "Walk");  // replay areas do not start
    area->startLive();
    EXPECT_FALSE(area->isRunning());
}

// The live time axis counts from the source's first sample, the value axis follows the data (and
// goes back to the quantity's fixed range on request), the legend stands where old samples leave.
TEST_F(Fixture, LiveChartsCountTheirOwnTimeAndScaleToTheData)
{
    apply(12, 6);  // angular velocity: fixed at thousands of degrees a second
    ASSERT_EQ(chart()->graphCount(), 3);
    // Kept before any data arrives. This is the fixed range that the later switches have to
    // restore exactly.
    const QCPRange fixed = chart()->yAxis->range();
    const double boot = 86400.0;  // the monotonic clock a day after the computer started
    for (int n = 0; n < 200; ++n) {
        const float raw[3] = {float(std::sin(n * 0.1)), 2.0f, -1.0f};
        area->sampleRing().push(boot + n * 0.01, raw, 3);
    }
    ASSERT_TRUE(area->updatePlot(boot + 2.0));
    EXPECT_DOUBLE_EQ(area->liveTimeOrigin(), boot);
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(0)->key, 0.0);
    // Only two seconds of data exist, so the window reaches back before the first sample, from -6
    // to 2.
    EXPECT_EQ(chart()->xAxis->range(), QCPRange(2.0 - PlotAreaMgr::kLiveWindowSeconds, 2.0));
    const QCPRange fitted = chart()->yAxis->range();
    EXPECT_TRUE(area->scalesToData());
    // The data lies between -1 and 2, so a fitted axis stays below 10 units, whereas the fixed
    // range of this quantity spans 9000.
    EXPECT_LT(fitted.size(), 10.0) << fitted.lower << ".." << fitted.upper;
    EXPECT_TRUE(fitted.contains(-1.0) && fitted.contains(2.0) && fitted.contains(0.99));

    // Switching takes effect at once, without waiting for an update. The update that follows must
    // not fit the axis to the data again.
    area->setScaleToData(false);
    EXPECT_EQ(chart()->yAxis->range(), fixed);
    area->updatePlot(boot + 2.1);
    EXPECT_EQ(chart()->yAxis->range(), fixed);
    area->setScaleToData(true);
    EXPECT_LT(chart()->yAxis->range().size(), 10.0);

    for (int i = 0; i < chart()->itemCount(); ++i) {  // no replay cursor on a live chart
        if (qobject_cast<QCPItemLine*>(chart()->item(i))) {
            EXPECT_FALSE(chart()->item(i)->visible());
        }
    }
    // The legend is the first element in the inset layout of the axis rectangle, hence index 0.
    const Qt::Alignment legend = chart()->axisRect()->insetLayout()->insetAlignment(0);
    EXPECT_EQ(legend, Qt::AlignTop | Qt::AlignLeft);

    // The chart's menu offers the way back to the fixed range.
    QStringList entries;
    // Stands in for the user: it notes the entries and picks the second one. value(1) gives null
    // for a shorter menu, so a missing entry fails the checks below instead of stopping in at().
    PlotAreaMgr::setMenuRunner([&entries](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            entries << a->text();
        return menu.actions().value(1);
    });
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    area->onShowPlotShowerMenu(&right);
    EXPECT_EQ(entries.size(), 2);
    EXPECT_FALSE(area->scalesToData());
    EXPECT_EQ(chart()->yAxis->range(), fixed);
}

// The note of an empty chart is broken into lines that the chart's width holds, never cut.
TEST_F(Fixture, TheEmptyChartsNoteIsWrappedToTheChart)
{
    // No request is applied here, so this is the note that a freshly initialised area shows. The
    // second width is narrow enough to call for more lines.
    for (const int width : {640, 260}) {
        chart()->resize(width, 200);
        // The note is wrapped for the current axis rectangle, which follows the new size only once
        // the chart is laid out and drawn again.
        chart()->replot();
        QCPItemText* note = nullptr;
        for (int i = 0; i < chart()->itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(chart()->item(i)))
                note = text;
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(area->emptyNote().contains(QLatin1Char('\n')));
        const QFontMetrics metrics(note->font());
        for (const QString& line : note->text().split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), chart()->axisRect()->width()) << width << ": " << line.toStdString();
        // Taking the line breaks out must give back the unbroken note, which proves that wrapping
        // neither drops nor adds a character.
        EXPECT_EQ(note->text().remove(QLatin1Char('\n')), area->emptyNote());
    }
}

TEST_F(Fixture, ReplayedTakesAreDrawnWholeWithTheirCursor)
{
    // The time is set before the request, so the new chart must come up with its cursor and legend
    // already at 0.5 s, that is at frame 50, where Z is 150.
    area->setReplayTime(0.5);
    apply(54, 0, 1, "Walk");
    EXPECT_FALSE(area->isRunning());
    ASSERT_EQ(chart()->graphCount(), 3);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(chart()->graph(g)->dataCount(), 100);
    EXPECT_EQ(chart()->graph(2)->name(), QStringLiteral("Z 150.000"));
    EXPECT_NEAR(chart()->xAxis->range().center(), 0.5, 1e-12);

    // 0.255 s lies between frame 25 at 0.25 and frame 26 at 0.26. The legend shows frame 25's own
    // value and not an interpolated 25.5, while the window is centred on the exact time.
    area->setReplayTime(0.255);
    area->moveReplayCursor(0.255);
    EXPECT_EQ(chart()->graph(0)->name(), QStringLiteral("X 25.000"));
    EXPECT_NEAR(chart()->xAxis->range().center(), 0.255, 1e-12);
    EXPECT_EQ(title(chart()), QStringLiteral("Walk/Center of Mass(CoM)"));

    // Live areas ignore the replay time.
    apply(10, 6);
    const QCPRange before = chart()->xAxis->range();
    area->moveReplayCursor(3.0);
    EXPECT_EQ(chart()->xAxis->range(), before);
}

TEST_F(Fixture, DropMenusOfferTheirQuantities)
{
    // Each row gives the type dropped, the number of menu entries expected, the entry picked (-1
    // dismisses the menu) and the type the area must hold afterwards.
    struct Case { int dropped; int entries; int pick; int applied; };
    const Case cases[] = {
        {7, 7, 2, 12},    // a sensor row: angular rate chosen
        {7, 7, -1, 28},   // dismissed: the area keeps what it had
        {20, 2, -1, 20},  // a kinematic row dismissed: applied as dropped
        {26, 1, 0, 26},
        {25, 1, 0, 25},
        {52, 2, 1, 53},
        {36, 6, 5, 43},
        {8, 2, 0, 17},
        {28, 0, -1, 28},  // no menu, nothing applied
        {55, 0, -1, 28},
    };
    for (const Case& c : cases) {
        // Each case starts from type 28, so a drop that changes nothing is recognised by that type
        // still being there.
        apply(28, 0);
        // Stays -1 if the runner is not called, which separates a drop without a menu from one
        // with an empty menu.
        int offered = -1;
        PlotAreaMgr::setMenuRunner([&](QMenu& menu) -> QAction* {
            offered = menu.actions().size();
            return c.pick >= 0 ? menu.actions().at(c.pick) : nullptr;
        });
        dropPayload(makePlotRequest(c.dropped, 1, 3, kSuit, QStringLiteral("Act")).toBytes());
        EXPECT_EQ(offered, c.entries ? c.entries : -1) << c.dropped;
        EXPECT_EQ(+area->plotSource().plotType, c.applied) << c.dropped;
    }
    EXPECT_EQ(plotDropMenuEntries(7).at(2).text, QStringLiteral("显示角速度"));
    EXPECT_EQ(plotDropMenuEntries(52).at(1).text, QStringLiteral("显示关节位移(Global)"));
    EXPECT_EQ(plotDropMenuEntries(36).at(0).text, QStringLiteral("(Replay)显示加速度"));

    // A long payload is read as its first 274 bytes.
    PlotAreaMgr::setMenuRunner([](QMenu& menu) { return menu.actions().at(0); });
    // 274 request bytes and 26 of filler make 300. The filler must not disturb the type, the
    // sensor or the name.
    dropPayload(makePlotRequest(7, 1, 6, kSuit, QStringLiteral("Act")).toBytes() + QByteArray(26, '\x7f'));
    EXPECT_EQ(+area->plotSource().plotType, 10);
    EXPECT_EQ(+area->plotSource().sensorIndex, 6);
    EXPECT_EQ(title(chart()), QStringLiteral("Act/LeftHand"));
}

namespace {

// Adds up the differences of the three channels and accepts a pixel below the tolerance. Against
// pure red, (240, 10, 10) differs by 35 and matches, while (230, 10, 10) differs by 45 and does
// not.
bool hasColour(const QImage& picture, const QColor& colour, int tolerance = 40)
{
    // The conversion guarantees 32 bits per pixel, which reading a scan line as QRgb depends on.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(line[x]) - colour.red()) + std::abs(qGreen(line[x]) - colour.green()) +
                    std::abs(qBlue(line[x]) - colour.blue()) < tolerance)
                return true;
    }
    return false;
}

// Red, possibly blended with the background by antialiasing.
bool isRed(const QColor& c) { return c.red() - c.green() > 80 && c.red() - c.blue() > 80; }

}  // namespace

TEST_F(Fixture, PaintedChartsShowTheirPensCursorAndSpikes)
{
    apply(10, 6);
    // Constant values give four level lines at 10, -10, 20 and about 24.5 for the modulus, so no
    // pen is hidden beneath another.
    const float raw[3] = {10.0f, -10.0f, 20.0f};
    for (int n = 0; n < 300; ++n)
        area->sampleRing().push(n * 0.01, raw, 3);
    area->updatePlot(3.0);
    chart()->legend->setVisible(false);  // its icons carry the pens too
    const QImage live = chart()->toPixmap(640, 360).toImage();
    for (const QColor& c : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)})
        EXPECT_TRUE(hasColour(live, c)) << c.name().toStdString();

    apply(54, 0, 1, "Walk");
    area->setReplayTime(0.5);
    area->moveReplayCursor(0.5);
    // Must follow moveReplayCursor, which centres the axis on the cursor itself. The whole take is
    // now in view with the cursor in the middle.
    chart()->xAxis->setRange(0.0, 1.0);
    chart()->legend->setVisible(false);
    const QImage replay = chart()->toPixmap(640, 360).toImage();
    const int x = int(std::lround(chart()->xAxis->coordToPixel(0.5)));
    // Counts red in a strip three pixels wide around the cursor, leaving out the edges of the
    // frame. The red X graph merely crosses this strip, so more than 50 hits need a vertical line.
    int red = 0;
    for (int y = chart()->axisRect()->top() + 5; y < chart()->axisRect()->bottom() - 5; ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (isRed(replay.pixelColor(x + dx, y)))
                ++red;
    EXPECT_GT(red, 50);

    // One spike among 180,000 points of a whole take stays visible.
    frames.clear();
    for (int n = 0; n < 180000; ++n) {
        KeyFrameData f;
        f.time = n * 0.01;
        f.pushMember28(n == 90000 ? 9.0f : 0.0f, 0.0f, 0.0f);
        frames.push_back(std::move(f));
    }
    area->setReplayTime(-100.0);  // the cursor out of sight
    apply(54, 0, 1, "Walk");
    ASSERT_EQ(chart()->graph(0)->dataCount(), 180000);
    chart()->graph(1)->setVisible(false);
    chart()->graph(2)->setVisible(false);
    // All 1800 s share fewer than 640 pixel columns, about 300 points to each. Drawing only every
    // so many points would be likely to lose the spike.
    chart()->xAxis->setRange(0.0, 1800.0);
    chart()->yAxis->setRange(-10.0, 10.0);
    chart()->legend->setVisible(false);
    const QImage whole = chart()->toPixmap(640, 360).toImage();
    // Pixel rows grow downwards, so the rows above this one show values over 8. The spike reaches
    // 9 and the other points are 0, so red up here can come only from the spike.
    const int top = int(chart()->yAxis->coordToPixel(8.0));
    bool spike = false;
    for (int y = chart()->axisRect()->top() + 2; y < top && !spike; ++y)
        for (int px = chart()->axisRect()->left() + 2; px < chart()->axisRect()->right() - 2; ++px)
            if (isRed(whole.pixelColor(px, y))) {
                spike = true;
                break;
            }
    EXPECT_TRUE(spike);
}
