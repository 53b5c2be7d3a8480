#pragma once
// One chart area of the plot dock: it keeps a plot request, builds the request's graphs, follows a
// live source through a sample ring fed by the source's own thread, or shows a replayed take whole
// with a cursor at the replay time. GUI thread only, except the sample observers it installs,
// which run in the capture or pose thread and only push into the ring.

#include "core/KineTMMime.h"
#include "plots/core/SampleRing.h"

#include <osg/observer_ptr>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class ActorModel;
class ActorModelCallback;
class KeyFrameData;
class MotionCaptureSuit;
class PlotChart;
class QAction;
class QCPItemLine;
class QCPItemTracer;
class QCPItemText;
class QMenu;
class QMimeData;
class QMouseEvent;
enum class LiveSuitSource;

/// What an area asks of the dock that owns it.
class PlotAreaOwner
{
public:
    virtual ~PlotAreaOwner() = default;
    virtual int getAxisOrder() const = 0;
    virtual void onSetAxisOrderOutSide(int order) = 0;
    virtual void showRunning() = 0;
    virtual void showCurrentTime(double seconds) = 0;
    /// Language of the sensor names in titles (0 Chinese, 1 English, 2 Japanese).
    virtual int titleLanguage() const = 0;
};

/// Where the areas find their sources; unset functions find nothing.
struct PlotSources
{
    /// A live suit by number, looked up where the device kind says.
    std::function<MotionCaptureSuit*(uint32_t suitNumber, LiveSuitSource where)> suit;
    /// The live actor of a suit.
    std::function<ActorModel*(uint32_t suitNumber)> liveActor;
    /// A replayed take by its list name: its recorded and recomputed frames (valid while the take
    /// stays loaded) and whether it was recorded with gloves. False when no such take is open.
    struct Take
    {
        const std::vector<KeyFrameData>* recorded = nullptr;
        const std::vector<KeyFrameData>* recomputed = nullptr;
        bool leftGlove = false;
        bool rightGlove = false;
    };
    std::function<bool(const QString& name, Take& take)> take;
};

/// One entry of a drop menu: its text and the plot type it chooses.
struct PlotMenuEntry
{
    QString text;
    int plotType;
};
/// The entries of the menu a dropped request of that type opens; empty when it opens none.
QVector<PlotMenuEntry> plotDropMenuEntries(int droppedType);

class PlotAreaMgr : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPointCount = 1000;
    static constexpr double kLiveWindowSeconds = 8.0;

    /// Shows a menu and returns the chosen action (null: dismissed). The default runs it at the
    /// cursor; tests install their own.
    using MenuRunner = std::function<QAction*(QMenu& menu)>;
    static void setMenuRunner(MenuRunner runner);

    PlotAreaMgr(PlotAreaOwner* owner, std::shared_ptr<const PlotSources> sources);
    ~PlotAreaMgr() override;

    void initPlot();
    PlotChart* chart() const;

    void setPlotSource(const KineTMMime& request);
    const KineTMMime& plotSource() const { return request; }
    void setupGraphs(int layout);
    int getGraphLayout() const { return graphLayout; }

    /// Adds the samples that arrived since the last call (live areas); `now` is the monotonic
    /// clock in seconds, the right end of the time axis. True when the chart changed.
    bool updatePlot(double now);
    /// The ring the live source feeds (tests and benchmarks push into it directly).
    SampleRing& sampleRing() { return *ring; }

    void startLive();
    void stopLive();
    void setRunning(bool running);
    bool isRunning() const { return running; }
    void setReplayTime(double t) { replayTime = t; }
    double getReplayTime() const { return replayTime; }
    void moveReplayCursor(double t);
    QString getSourceName() const { return request.nameText(); }
    /// The note drawn over a chart that no source can feed, or over one without a source (how to
    /// give it one); empty when none is shown.
    QString emptyNote() const;
    void setTracerInterpolating(bool interpolating);
    /// Whether the value axis follows the data shown (the default) or keeps the quantity's fixed
    /// range. Switched from the chart's menu.
    void setScaleToData(bool scale);
    bool scalesToData() const { return scaleToData; }
    /// The monotonic time the live time axis counts from (the first sample of the current source),
    /// or a negative number before it.
    double liveTimeOrigin() const { return liveOrigin; }

public slots:
    void onAcceptDropInput(const QMimeData* data);
    void showTracer(QMouseEvent* event);
    void onShowPlotShowerMenu(QMouseEvent* event);
    void onResetPlotScale();

signals:
    void UserFocusOn();

private:
    void detachSource();
    void attachLiveSource(ActorModel* actor);
    void fillReplay(const PlotSources::Take& take);
    void setTitle(const QString& text);
    void removeGraphs();
    void showEmptyNote(int plotType, bool sourced);
    void fitValueAxis();
    void fixValueAxis();
    void wrapEmptyNote();

    QPointer<PlotChart> plot;  // in the dock's grid while shown, else detached; deleted with the area
    KineTMMime request;
    KineTMMime dropRequest;
    PlotAreaOwner* ownerDock;
    std::shared_ptr<const PlotSources> sources;
    int graphLayout = 5;
    QString title;
    QCPItemTracer* tracer = nullptr;
    QCPItemLine* cursorLine = nullptr;
    QCPItemText* note = nullptr;  // why a running live chart stays empty, or how to start one
    QString noteText;  // the note unwrapped; wrapped to the chart's width before each paint
    bool running = false;
    bool scaleToData = true;
    double liveOrigin = -1.0;
    double replayTime = 0.0;

    std::shared_ptr<SampleRing> ring;
    std::vector<PlotSample> drained;
    QPointer<MotionCaptureSuit> observedSuit;
    int suitObserverId = 0;
    osg::observer_ptr<ActorModelCallback> observedPose;
    int poseObserverId = 0;
};
