/*
 * Runs one plot area: it takes a plot request, lays out a chart for it and feeds the graphs from a
 * live source or a replayed take. A drop opens a menu that settles the plot type, and
 * setPlotSource then detaches the old source, builds the graphs and either attaches an observer or
 * fills in the whole take. Live observers push raw samples into a shared ring, which updatePlot
 * drains, converts and draws. initPlot has to run before anything that draws, since it creates the
 * chart. The running flag separates the two modes: live updates need it set, the replay cursor and
 * tracer need it clear.
 */
#include "plots/PlotAreaMgr.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "platform/MotionCaptureSuit.h"
#include "plots/PlotChart.h"
#include "plots/core/LiveSamples.h"
#include "plots/core/PlotLayouts.h"
#include "plots/core/PlotRequests.h"
#include "plots/core/ReplayFill.h"
#include "core/Clocks.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const QColor kAxisColour(30, 30, 30);

QFont titleFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}

// One runner shared by all plot areas. While it is set, menus are handed to it instead of being
// opened at the mouse, and the callers trigger the action it returns.
PlotAreaMgr::MenuRunner& menuRunner()
{
    static PlotAreaMgr::MenuRunner runner;
    return runner;
}

// The quantity reaches tr() as a variable, so the callers mark their literals with
// QT_TRANSLATE_NOOP in the same QObject context; without that mark the translation tools would not
// collect them.
QString showText(const char* quantity)
{
    return QObject::tr("显示%1").arg(QObject::tr(quantity));
}

}  // namespace

// Maps a dropped type to the quantities it can be plotted as. An unknown type gives an empty list,
// which onAcceptDropInput takes as a reason to ignore the drop.
QVector<PlotMenuEntry> plotDropMenuEntries(int type)
{
    QVector<PlotMenuEntry> e;
    switch (type) {
    case 7:
        e = {{showText(QT_TRANSLATE_NOOP("QObject", "加速度")), 10}, {showText(QT_TRANSLATE_NOOP("QObject", "线性加速度")), 11}, {showText(QT_TRANSLATE_NOOP("QObject", "角速度")), 12},
             {showText(QT_TRANSLATE_NOOP("QObject", "磁力值")), 13}, {showText(QT_TRANSLATE_NOOP("QObject", "四元数")), 14}, {showText(QT_TRANSLATE_NOOP("QObject", "欧拉角")), 15},
             {showText(QT_TRANSLATE_NOOP("QObject", "气压")), 16}};
        break;
    case 8:
        e = {{QObject::tr("显示角度"), 17}, {QObject::tr("显示位置"), 18}};
        break;
    case 36: {
        const char* names[] = {QT_TRANSLATE_NOOP("QObject", "加速度"), QT_TRANSLATE_NOOP("QObject", "线性加速度"),
                               QT_TRANSLATE_NOOP("QObject", "角速度"), QT_TRANSLATE_NOOP("QObject", "磁力值"),
                               QT_TRANSLATE_NOOP("QObject", "四元数"), QT_TRANSLATE_NOOP("QObject", "欧拉角")};
        // Replay types follow the order of the names from 38 on, so the fourth name gets 38 + 3 =
        // 41. Reordering the names would shift the types.
        for (int k = 0; k < 6; ++k)
            e.push_back({QStringLiteral("(Replay)") + showText(names[k]), 38 + k});
        break;
    }
    case 37:
        e = {{QStringLiteral("(Replay)") + QObject::tr("显示角度"), 44},
             {QStringLiteral("(Replay)") + QObject::tr("显示位置"), 45}};
        break;
    case 19: case 20: case 21: case 26: case 46: case 47: case 48: case 53: {
        // Replay types lie 27 above their live twins, so one branch serves both. Type 47 becomes
        // live 20 and offers 20 + 27 = 47 and 26 + 27 = 53; type 26 offers only itself.
        const int base = type >= 46 ? 27 : 0;  // replay twins
        const int live = type - base;
        if (live == 19) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "骨骼欧拉角(Global)")), 19 + base});
        if (live == 20) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "左手指骨骼欧拉角(Global)")), 20 + base});
        if (live == 21) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "右手指骨骼欧拉角(Global)")), 21 + base});
        e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "关节位移(Global)")), 26 + base});
        break;
    }
    case 22: case 23: case 24: case 25: case 49: case 50: case 51: case 52: {
        // Same offset as above: type 49 becomes live 22 and offers 49 and 25 + 27 = 52. Replay
        // types also get the displacement plot 53, which the live ones do not offer here.
        const int base = type >= 49 ? 27 : 0;
        const int live = type - base;
        if (live == 22) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "关节欧拉角(Local)")), 22 + base});
        if (live == 23) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "左手指关节欧拉角(Global)")), 23 + base});
        if (live == 24) e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "右手指关节欧拉角(Global)")), 24 + base});
        e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "关节向量角")), 25 + base});
        if (base)
            e.push_back({showText(QT_TRANSLATE_NOOP("QObject", "关节位移(Global)")), 53});
        break;
    }
    case 27: e = {{showText(QT_TRANSLATE_NOOP("QObject", "人体重心位移(Global)")), 27}}; break;
    case 54: e = {{showText(QT_TRANSLATE_NOOP("QObject", "人体重心位移(Global)")), 54}}; break;
    default: break;
    }
    return e;
}

void PlotAreaMgr::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

PlotAreaMgr::PlotAreaMgr(PlotAreaOwner* owner, std::shared_ptr<const PlotSources> plotSources)
    : ownerDock(owner), sources(std::move(plotSources)), ring(std::make_shared<SampleRing>())
{
    // Zeroed so that the type read before any source is set, for example by startLive, is 0 and
    // not leftover memory.
    std::memset(static_cast<void*>(&request), 0, sizeof request);
    std::memset(static_cast<void*>(&dropRequest), 0, sizeof dropRequest);
    // Keeps the pointer non-null for good, so later code tests only the individual sources it
    // holds.
    if (!sources)
        sources = std::make_shared<PlotSources>();
}

PlotAreaMgr::~PlotAreaMgr()
{
    // Observers are removed before the chart goes, so no source keeps calling on behalf of an area
    // that no longer exists.
    detachSource();
    delete plot.data();
}

PlotChart* PlotAreaMgr::chart() const
{
    return plot.data();
}

void PlotAreaMgr::initPlot()
{
    setRunning(false);
    title = plotText(kNoSourceTitle);
    plot = new PlotChart;
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(plot.data(), &PlotChart::acceptDropInput, this, &PlotAreaMgr::onAcceptDropInput);
    // The top and right axes copy the ranges of the bottom and left ones, so dragging or zooming
    // moves the opposite sides together.
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->yAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(plot.data(), &QCustomPlot::mousePress, this, &PlotAreaMgr::onShowPlotShowerMenu);
    // The label of the top axis serves as the chart's title; setTitle writes to the same place.
    plot->xAxis2->setVisible(true);
    plot->xAxis2->setLabel(title);
    plot->xAxis2->setLabelColor(kAxisColour);
    plot->setAntialiasedElements(QCP::aeAll);
    // Polylines without per-segment joins: two to three times cheaper, same look at 2 pixels.
    plot->setPlottingHint(QCP::phFastPolylines, true);
    QFont f = titleFont();
    f.setStyleStrategy(QFont::NoAntialias);
    plot->xAxis->setTickLabelFont(f);
    plot->yAxis->setTickLabelFont(f);
    plot->legend->setFont(f);
    plot->legend->setVisible(true);
    // The newest samples enter at the right: the legend stands at the left, where they leave.
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plot->legend->setBrush(QBrush(QColor(0, 64, 115)));
    plot->legend->setTextColor(Qt::white);
    plot->legend->setBorderPen(Qt::NoPen);
    const QPen axisPen(kAxisColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (QCPAxis* axis : {plot->xAxis, plot->xAxis2, plot->yAxis, plot->yAxis2}) {
        axis->setBasePen(axisPen);
        axis->setTickPen(axisPen);
        axis->setSubTickPen(axisPen);
        axis->setTickLabelColor(kAxisColour);
    }
    plot->yAxis->setLabelColor(kAxisColour);
    setupGraphs(graphLayout);
    // Keys are seconds: 65.25 is shown as 00:01:05:250.
    QSharedPointer<QCPAxisTickerTime> ticker(new QCPAxisTickerTime);
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s:%z"));
    plot->xAxis->setTicker(ticker);
    // Comes after setTicker because it copies the bottom axis's ticker to the top one. The
    // argument is false since the ranges are already connected above.
    plot->axisRect()->setupFullAxesBox(false);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    connect(plot.data(), &QCustomPlot::mouseMove, this, &PlotAreaMgr::showTracer);
    // Wrapping again before each replot lets the note follow a change of the chart's width.
    connect(plot.data(), &QCustomPlot::beforeReplot, this, &PlotAreaMgr::wrapEmptyNote);
    showEmptyNote(-1, false);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void PlotAreaMgr::setupGraphs(int layout)
{
    graphLayout = layout;
    // Old graphs go first. If the layout is unknown, the chart is left without graphs and the
    // value axis keeps its range.
    removeGraphs();
    plot->setBackground(QBrush(QColor(235, 235, 235)));
    if (const PlotLayoutSpec* spec = plotLayoutSpec(layout)) {
        for (const PlotGraphSpec& g : spec->graphs) {
            QCPGraph* graph = plot->addGraph();
            graph->setName(plotText(g.name));
            graph->setPen(QPen(QColor(QRgb(g.rgb)), 2));
        }
        if (spec->setsLabelFont) {
            plot->yAxis->setLabelFont(titleFont());
            plot->yAxis->setLabelColor(kAxisColour);
        }
        plot->yAxis->setLabel(plotText(spec->label));
        plot->yAxis->setRange(spec->lower, spec->upper);
    }
    fixValueAxis();
    // Tracer and cursor line are made anew for each layout; removeItem also deletes the old one,
    // so the pointer must be replaced at once.
    if (tracer)
        plot->removeItem(tracer);
    tracer = new QCPItemTracer(plot);
    tracer->setSize(5);
    tracer->setGraph(plot->graphCount() > 0 ? plot->graph(0) : nullptr);
    tracer->setInterpolating(false);
    tracer->setVisible(false);  // shown once graph 0 has points
    if (cursorLine)
        plot->removeItem(cursorLine);
    cursorLine = new QCPItemLine(plot);
    cursorLine->setPen(QPen(Qt::red));
    // From the bottom of the chart to its top, whatever the value axis shows.
    for (QCPItemPosition* end : {cursorLine->start, cursorLine->end})
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    cursorLine->start->setCoords(0, 1);
    cursorLine->end->setCoords(0, 0);
    cursorLine->setVisible(false);  // a replayed take's cursor only
}

void PlotAreaMgr::setScaleToData(bool scale)
{
    // Set before the calls below, because both check it: fitValueAxis does nothing while it is
    // false, fixValueAxis nothing while it is true.
    scaleToData = scale;
    if (scale)
        fitValueAxis();
    else
        fixValueAxis();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void PlotAreaMgr::fixValueAxis()
{
    if (scaleToData)
        return;
    if (const PlotLayoutSpec* spec = plotLayoutSpec(graphLayout))
        plot->yAxis->setRange(spec->lower, spec->upper);
}

void PlotAreaMgr::fitValueAxis()
{
    // Live charts fit what their window shows; a replayed take is fitted whole, so that its axis
    // stays put while it plays.
    if (!scaleToData)
        return;
    // Joins the ranges of all graphs that have data; when none has, the axis stays as it is.
    bool found = false;
    QCPRange range;
    for (int g = 0; g < plot->graphCount(); ++g) {
        bool has = false;
        // An empty QCPRange tells QCustomPlot to look at all keys, which is how a take is measured
        // whole.
        const QCPRange r = plot->graph(g)->getValueRange(has, QCP::sdBoth, running ? plot->xAxis->range() : QCPRange());
        if (has)
            range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
        found = found || has;
    }
    if (!found)
        return;
    // A little room above and below; a flat signal gets a band of its own size around it.
    const double margin = range.size() > 1e-9 ? range.size() * 0.08 : std::max(1.0, std::abs(range.center()) * 0.1);
    // Values from -10 to 10 have size 20 and margin 1.6, giving -11.6 to 11.6. A flat line at 50
    // gets margin 5 and shows 45 to 55; a flat line at 0 gets the minimum margin of 1.
    plot->yAxis->setRange(range.lower - margin, range.upper + margin);
}

void PlotAreaMgr::setPlotSource(const KineTMMime& r)
{
    // A placeholder type is refused before anything is touched, so the current plot carries on.
    if (isPlaceholderPlotType(r.plotType))
        return;
    // The old observer is removed before the request is replaced, so its samples cannot end up in
    // the new graphs.
    detachSource();
    removeGraphs();
    // A negative origin means not yet set; updatePlot fixes it on its first run for this source.
    liveOrigin = -1.0;
    request = r;
    const int type = request.plotType;
    const int layout = plotLayoutForType(type);
    const bool itemOk = plotItemInRange(type, request.sensorIndex);
    ActorModel* actor = nullptr;
    PlotSources::Take take;
    bool found = false;
    // A take is looked up by the name in the request, a live actor by its device number. If
    // neither is found, the title still changes and the note explains the empty chart.
    if (request.deviceId == kReplayTakeDeviceId) {
        found = sources->take && sources->take(request.nameText(), take);
    } else if (sources->liveActor) {
        actor = sources->liveActor(request.deviceId);
        found = actor != nullptr;
    }
    setRunning(false);
    if (layout >= 0 && itemOk && found) {
        setupGraphs(layout);
        // Keeps the width of the time window and centres it on 0: a window 10 wide becomes -5 to
        // 5.
        const double span = plot->xAxis->range().size();
        plot->xAxis->setRange(0.0, span, Qt::AlignCenter);
        if (isLivePlotType(type)) {
            if (type == LiveKineSensorRelative)
                ownerDock->onSetAxisOrderOutSide(0);
            // Attaching may find no suit or pose callback and return without an observer. The
            // chart is still set running then, and simply receives no samples.
            attachLiveSource(actor);
            setRunning(true);
        } else if (isReplayPlotType(type) && request.deviceId == kReplayTakeDeviceId) {
            fillReplay(take);
            moveReplayCursor(replayTime);
            fitValueAxis();
        }
    }
    setTitle(plotTitle(request, ownerDock->titleLanguage()));
    // Has to follow attachLiveSource, since the air pressure case asks the suit observed there.
    showEmptyNote(running ? type : -1, layout >= 0 && itemOk && found);
}

void PlotAreaMgr::showEmptyNote(int plotType, bool sourced)
{
    // Sources that cannot give the quantity: the chart runs but says why it stays empty. Only
    // the USB library's suits report air pressure (network suits never do); no frame carries a
    // tracker's position. A chart without a source says how to give it one.
    QString text;
    if (!sourced)
        text = tr("从运动学面板或设备列表把一项拖到这里，即可绘制它的曲线");
    else if (plotType == LiveAHRSSensorBaro
        && !(observedSuit && observedSuit->hasLastBaroByIndexInSuit(std::uint8_t(request.sensorIndex))))
        text = tr("没有数据源提供气压值，此图不会有数据。");
    else if (plotType == LiveTrackerPosition)
        text = tr("没有数据源提供追踪器位置，此图不会有数据。");
    if (text.isEmpty()) {
        if (note)
            note->setVisible(false);
        return;
    }
    // Created on first need and then reused; setupGraphs replaces the tracer and the cursor line
    // but leaves the note alone.
    if (!note) {
        note = new QCPItemText(plot);
        note->setPositionAlignment(Qt::AlignCenter);
        note->position->setType(QCPItemPosition::ptAxisRectRatio);
        note->position->setCoords(0.5, 0.5);
        note->setFont(titleFont());
        note->setColor(kAxisColour);
        note->setClipToAxisRect(true);
    }
    // The unbroken text is kept apart because wrapEmptyNote overwrites the item's own text and
    // must start from the original each time.
    noteText = text;
    note->setText(text);
    note->setVisible(true);
    wrapEmptyNote();
}

void PlotAreaMgr::wrapEmptyNote()
{
    if (!note || !note->visible() || noteText.isEmpty())
        return;
    // Broken into lines the chart's width holds, at spaces where the language has them.
    const QFontMetrics metrics(note->font());
    // An axis rectangle 300 pixels wide leaves 276 for text; a very narrow one still counts as 80.
    const int room = std::max(80, plot->axisRect()->width() - 24);
    QStringList lines;
    QString line;
    const bool spaced = noteText.contains(QLatin1Char(' '));
    // Without spaces the text is split at the empty string, which yields single characters, plus
    // empty pieces at both ends that are skipped.
    const QStringList pieces = spaced ? noteText.split(QLatin1Char(' ')) : noteText.split(QString(), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString longer = line.isEmpty() ? piece : line + (spaced ? QStringLiteral(" ") : QString()) + piece;
        // A piece wider than the room still gets a line of its own, so no empty line is produced
        // before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
            lines << line;
            line = piece;
        } else {
            line = longer;
        }
    }
    lines << line;
    note->setText(lines.join(QLatin1Char('\n')));
}

QString PlotAreaMgr::emptyNote() const
{
    return note && note->visible() ? noteText : QString();
}

void PlotAreaMgr::removeGraphs()
{
    if (tracer) {
        tracer->setGraph(nullptr);  // the tracer keeps a plain pointer to its graph
        tracer->setVisible(false);
    }
    plot->clearGraphs();
}

void PlotAreaMgr::setTitle(const QString& text)
{
    plot->xAxis2->setLabel(text);
    plot->xAxis2->setLabelFont(titleFont());
    plot->xAxis2->setLabelColor(kAxisColour);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// May be called at any time and repeatedly: the ids return to 0, so a second call removes nothing.
// A source that has gone in the meantime is noticed through its pointer and skipped. The ring is
// replaced rather than cleared, so a late push lands in the old one and not in the next plot.
void PlotAreaMgr::detachSource()
{
    if (suitObserverId && observedSuit)
        observedSuit->removeFrameObserver(suitObserverId);
    suitObserverId = 0;
    observedSuit.clear();
    osg::ref_ptr<ActorModelCallback> callback;
    // lock() takes a reference for the duration of the removal and fails if the callback no longer
    // exists.
    if (poseObserverId && observedPose.lock(callback))
        callback->removePoseObserver(poseObserverId);
    poseObserverId = 0;
    observedPose = nullptr;
    // A ring still referenced by a departing observer call stays alive until that call ends.
    ring = std::make_shared<SampleRing>();
}

void PlotAreaMgr::attachLiveSource(ActorModel* actor)
{
    const int type = request.plotType;
    const int item = request.sensorIndex;
    // The observers capture the ring, type and item by value and never the area itself, so they do
    // not depend on its later state.
    std::shared_ptr<SampleRing> target = ring;
    if (isPoseFedPlotType(type)) {
        ActorModelCallback* callback = actor ? actor->getCallback() : nullptr;
        if (!callback)
            return;
        observedPose = callback;
        poseObserverId = callback->addPoseObserver([target, type, item](const ActorModelCallback::PosePublished& pose) {
            float raw[kMaxRawSampleValues];
            const int n = poseSampleValues(type, item, pose, raw);
            if (n > 0)
                target->push(qpcSeconds(), raw, n);
        });
        return;
    }
    // A negative position means that this type and item cannot be read from sensor frames.
    const int position = liveFramePosition(type, item);
    if (position < 0 || !sources->suit)
        return;
    MotionCaptureSuit* suit = sources->suit(request.deviceId, liveSuitSourceForKind(request.deviceKind));
    if (!suit)
        return;
    observedSuit = suit;
    // The observer lives in the suit and is removed before the area lets go of it.
    const MotionCaptureSuit* source = suit;
    suitObserverId = suit->addFrameObserver([target, type, position, source](const std::vector<SensorFrame>& frames) {
        for (const SensorFrame& f : frames) {
            // The low byte of the sensor id is the position in the suit: id 0x0205 matches
            // position 5.
            if (int(f.getSensorId() & 0xFFu) != position)
                continue;
            float raw[kMaxRawSampleValues];
            int n = sensorSampleValues(type, f, raw);
            // Quantities the frame does not give are read from the suit itself; if that yields
            // nothing either, no sample is pushed.
            if (n == 0)
                n = suitSampleValues(type, *source, position, raw);
            if (n > 0)
                target->push(qpcSeconds(), raw, n);
        }
    });
}

// Returns false when there is nothing to draw: a stopped chart or one without graphs. It requests
// no replot itself, so true tells the caller that the chart was updated.
bool PlotAreaMgr::updatePlot(double now)
{
    if (!running || plot->graphCount() == 0)
        return false;
    drained.clear();
    ring->drain(drained);
    // The time axis counts from the source's first sample, not from the computer's start.
    if (liveOrigin < 0.0)
        liveOrigin = drained.empty() ? now : std::min(now, drained.front().time);
    const int graphs = plot->graphCount();
    // The samples are stored raw and converted here, so a changed axis order applies to everything
    // drained from now on.
    const int order = ownerDock->getAxisOrder();
    double v[kMaxLiveGraphs];
    int fed = 0;
    for (const PlotSample& s : drained) {
        // Capped at the number of graphs, so the loop below never addresses one that does not
        // exist. After the loop, fed and v hold the newest sample, which the legend uses.
        fed = std::min(graphs, liveGraphValues(request.plotType, s.values.data(), s.count, order, v));
        for (int g = 0; g < fed; ++g)
            plot->graph(g)->addData(s.time - liveOrigin, v[g]);
        if (graphLayout == 0 && fed >= 3) {
            const QByteArray line = accelDebugLine(v);
            if (!line.isEmpty())
                std::fputs(line.constData(), stdout);
        }
    }
    if (fed > 0 && note && note->visible())
        note->setVisible(false);  // a source the request found gives the quantity after all
    for (int g = 0; g < fed; ++g) {
        const QString name = liveLegendName(graphLayout, g, v[g]);
        if (!name.isEmpty())
            plot->graph(g)->setName(name);
    }
    // Keep the newest points of the window in every graph.
    for (int g = 0; g < graphs; ++g) {
        QCPGraph* graph = plot->graph(g);
        const int count = graph->dataCount();
        // With five points too many, the key at index 5 is the first one kept and the five before
        // it are removed.
        if (count > kMaxPointCount)
            graph->data()->removeBefore(graph->dataMainKey(count - kMaxPointCount));
    }
    // The right edge is the present: with an origin of 499.9 and now at 510, it stands at 10.1.
    plot->xAxis->setRange(now - liveOrigin, kLiveWindowSeconds, Qt::AlignRight);
    // Follows the setting of the time range, because a running chart is fitted to what that window
    // shows.
    fitValueAxis();
    return true;
}

void PlotAreaMgr::fillReplay(const PlotSources::Take& take)
{
    ReplayFillInput in;
    in.plotType = request.plotType;
    in.itemIndex = request.sensorIndex;
    in.axisOrder = ownerDock->getAxisOrder();
    in.leftGlove = take.leftGlove;
    in.rightGlove = take.rightGlove;
    // The plot type decides whether the recomputed or the recorded frames are used; if the take
    // lacks that set, the graphs stay empty.
    const std::vector<KeyFrameData>* frames = replayFillUsesRecomputed(in.plotType) ? take.recomputed : take.recorded;
    if (!frames)
        return;
    // The axis order is applied while the series is built, so a later change shows only once the
    // take is filled in again.
    const PlotSeries series = fillReplaySeries(in, *frames);
    const QVector<double> keys(series.keys.begin(), series.keys.end());
    for (int g = 0; g < plot->graphCount() && g < int(series.values.size()); ++g) {
        const QVector<double> values(series.values[g].begin(), series.values[g].end());
        // The last argument promises sorted keys, which spares a sort; the series must therefore
        // come in ascending time.
        plot->graph(g)->setData(keys, values, true);
    }
}

void PlotAreaMgr::startLive()
{
    if (isLivePlotType(request.plotType))
        setRunning(true);
}

// The observer stays attached and goes on filling the ring, while the points already drawn remain.
// That is why setRunning clears the ring on a restart.
void PlotAreaMgr::stopLive()
{
    if (isLivePlotType(request.plotType))
        setRunning(false);
}

void PlotAreaMgr::setRunning(bool value)
{
    running = value;
    if (!value)
        return;
    ring->clear();  // a resumed plot starts at the present, after a gap
    ownerDock->showRunning();
}

void PlotAreaMgr::moveReplayCursor(double t)
{
    if (running || !isReplayPlotType(request.plotType))
        return;
    plot->xAxis->setRange(replayTime, plot->xAxis->range().size(), Qt::AlignCenter);
    // The heights are ratios of the axis rectangle, 1 at the bottom and 0 at the top; only the
    // time is a chart coordinate.
    cursorLine->start->setCoords(t, 1);
    cursorLine->end->setCoords(t, 0);
    cursorLine->setVisible(true);
    const QStringList captions = replayCaptions(request.plotType);
    for (int g = 0; g < plot->graphCount(); ++g) {
        QCPGraph* graph = plot->graph(g);
        // An empty graph has no point to read, so it is skipped before the iterator below is
        // dereferenced.
        if (graph->data()->isEmpty())
            continue;
        // findBegin steps back to the point before the key it is given, so a little is added to
        // reach a point lying exactly on t. With samples at 1.00, 1.01 and 1.02 and t = 1.01,
        // searching 1.011 gives 1.01; searching 1.01 would give 1.00. A time before the first
        // sample gives the first.
        const auto it = graph->data()->findBegin(t + 0.001, true);
        graph->setName(captions.value(g) + QString::number(it->value, 'f', 3));
    }
    tracer->setVisible(plot->graphCount() > 0 && !plot->graph(0)->data()->isEmpty());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Affects the present tracer only: setupGraphs makes a new one with interpolation off.
void PlotAreaMgr::setTracerInterpolating(bool interpolating)
{
    if (tracer)
        tracer->setInterpolating(interpolating);
}

void PlotAreaMgr::onAcceptDropInput(const QMimeData* data)
{
    const KineTMMime dropped = plotRequestFromPayload(data->data(QString::fromLatin1(KineTMMimeType)));
    const QVector<PlotMenuEntry> entries = plotDropMenuEntries(dropped.plotType);
    if (entries.isEmpty())
        return;
    // Kept in a member so that the menu actions can change its type. Dropping type 20 offers 20
    // and 26, and picking the second turns the request into 26.
    dropRequest = dropped;
    QMenu menu;
    for (const PlotMenuEntry& e : entries) {
        QAction* action = menu.addAction(e.text);
        const int chosen = e.plotType;
        connect(action, &QAction::triggered, this, [this, chosen] { dropRequest.plotType = chosen; });
    }
    QAction* picked = menuRunner() ? menuRunner()(menu) : menu.exec(QCursor::pos());
    if (picked && menuRunner())
        picked->trigger();  // a real exec has triggered it already
    // Reached even when the menu is closed without a choice; the request then keeps the type it
    // was dropped with, and setPlotSource ignores it if that is a placeholder.
    setPlotSource(dropRequest);
}

void PlotAreaMgr::showTracer(QMouseEvent* event)
{
    if (running || !isReplayPlotType(request.plotType) || plot->graphCount() == 0)
        return;
    QCPGraph* first = plot->graph(0);
    if (first->data()->isEmpty())
        return;
    // The tracer snaps to a sample of graph 0 near the mouse when interpolation is off.
    // updatePosition is needed at once, because its position is read before the next replot.
    tracer->setGraphKey(plot->xAxis->pixelToCoord(event->pos().x()));
    tracer->updatePosition();
    // The same small step as in moveReplayCursor, so that the lookup lands on the traced sample
    // and not the one before it.
    const double k = tracer->position->key() + 0.001;
    const QStringList captions = replayCaptions(request.plotType);
    double key = 0.0;
    bool any = false;
    for (int g = 0; g < plot->graphCount(); ++g) {
        QCPGraph* graph = plot->graph(g);
        if (graph->data()->isEmpty())
            continue;
        const auto it = graph->data()->findBegin(k, true);
        graph->setName(captions.value(g) + QString::number(it->value, 'f', 3));
        key = it->key;
        any = true;
    }
    // The owner is given the time of the sample found in the last graph that has data, not the raw
    // mouse position.
    if (any)
        ownerDock->showCurrentTime(key);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void PlotAreaMgr::onShowPlotShowerMenu(QMouseEvent* event)
{
    // Sent for every button, so a left click also gives this area the focus; only the right button
    // goes on to the menu.
    emit UserFocusOn();
    if (event->button() != Qt::RightButton)
        return;
    QMenu menu;
    QAction* reset = menu.addAction(tr("重置"));
    connect(reset, &QAction::triggered, this, &PlotAreaMgr::onResetPlotScale);
    QAction* fit = menu.addAction(tr("纵轴随数据缩放"));
    fit->setCheckable(true);
    fit->setChecked(scaleToData);
    // The action is checkable, so triggered passes its new state, which becomes the argument of
    // setScaleToData.
    connect(fit, &QAction::triggered, this, &PlotAreaMgr::setScaleToData);
    QAction* picked = menuRunner() ? menuRunner()(menu) : menu.exec(QCursor::pos());
    if (picked && menuRunner())
        picked->trigger();
}

void PlotAreaMgr::onResetPlotScale()
{
    // Fits both axes to all graphs, hidden ones included. On a running chart the next updatePlot
    // sets the time range again, so there only the value axis can keep the result, and only while
    // it does not follow the data.
    plot->rescaleAxes(false);
    plot->replot(QCustomPlot::rpQueuedReplot);
}
