/*
 * Spreads ticks, replay times and start or stop commands over four plot areas and decides which of
 * their charts are in the grid. All four areas exist from construction on; a layout choice only
 * moves their charts in or out, so an area outside the grid still takes in samples. The areas
 * share one PlotSources object with the dock. A chart without a parent widget counts as hidden, a
 * rule that clearGrid() sets up and the frame tick relies on.
 */
#include "docks/PlotShowerDock.h"

#include "ui_PlotShowerDock.h"

#include "core/Clocks.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/Vocabularies.h"
#include "docks/HelpPages.h"
#include "platform/DesktopOpen.h"
#include "plots/PlotChart.h"
#include "widgets/LCDNumber.h"
#include "widgets/TextRoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMetaType>

#include <algorithm>

namespace {

// Grid cells (row, column) of the areas shown by each layout choice.
struct Cell { int row, column; };
// The outer index is the layout choice, and the position within an entry is the index of the area
// placed there. Choice 3 puts area 2 at row 1, column 0. No entry may hold more cells than the
// four areas the constructor makes.
const std::vector<std::vector<Cell>>& splitCells()
{
    static const std::vector<std::vector<Cell>> cells = {
        {{0, 0}},
        {{0, 0}, {0, 1}},
        {{0, 0}, {1, 0}},
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
    return cells;
}

}  // namespace

PlotShowerDock::PlotShowerDock(QWidget* parent)
    : QDockWidgetHelp(false, parent), ui(std::make_unique<Ui::PlotShowerDock>()),
      m_sources(std::make_shared<PlotSources>()), m_clock([] { return qpcSeconds(); })
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PlotShowerDock"));
    ui->setupUi(this);
    setHelpShown(helpPageUrl(QStringLiteral("plot.md")).isValid());
    ui->CBX_snapOnFrame->hide();
    frameDigits(ui->LCD_time);

    ui->LBL_currentTime->setText(tr("时间"));
    for (int i = 0; i < 4; ++i) {
        auto* area = new PlotAreaMgr(this, m_sources);
        area->setParent(this);
        area->initPlot();
        plotAreas.append(area);
    }
    // Called directly because the box is not connected yet, and setting it to index 0 further down
    // emits nothing if it is already there. The areas must exist by now, since their charts are
    // placed here.
    onSetWinSplit(0);
    for (const std::string& name : RotationOrderNames)
        ui->comboBox_axis->addItem(QString::fromStdString(name), QVariant());
    ui->comboBox_axis->setCurrentText(QStringLiteral("ZXY"));
    textroom::fitComboBox(ui->CBX_SplitWin);
    textroom::fitComboBox(ui->comboBox_axis);
    // Set by hand: the box is connected only below, so selecting ZXY did not run onSetAxisOrder().
    axisOrder = 4;

    qRegisterMetaType<KineTMMime>("KineTMMime");
    connect(ui->PB_HaltStart, &QPushButton::clicked, this, &PlotShowerDock::onHaltStartClick);
    connect(ui->CBX_SplitWin, qOverload<int>(&QComboBox::currentIndexChanged), this, &PlotShowerDock::onSetWinSplit);
    connect(ui->comboBox_axis, qOverload<int>(&QComboBox::currentIndexChanged), this, &PlotShowerDock::onSetAxisOrder);
    connect(ui->CBX_snapOnFrame, &QCheckBox::stateChanged, this, &PlotShowerDock::onSnapOnFrameStateChanged);
    for (PlotAreaMgr* area : plotAreas)
        connect(area, &PlotAreaMgr::UserFocusOn, this, &PlotShowerDock::onPlotAreaFocus);
    ui->CBX_SplitWin->setCurrentIndex(0);

    playIcon = QIcon(resourcePath(QStringLiteral("/Resources/Images/play.png")));
    stopIcon = QIcon(resourcePath(QStringLiteral("/Resources/Images/stop.png")));
    ui->PB_HaltStart->setIcon(playIcon);
    ui->PB_HaltStart->setText(tr("开始"));
    // The button stays disabled until showRunning() is called for the first time; showStopped()
    // leaves it enabled so that the plots can be started again.
    ui->PB_HaltStart->setEnabled(false);
}

PlotShowerDock::~PlotShowerDock()
{
    // The areas remove their observers before the sources go.
    qDeleteAll(plotAreas);
    plotAreas.clear();
}

void PlotShowerDock::setPlotSources(const PlotSources& sources)
{
    *m_sources = sources;
}

void PlotShowerDock::setPlotSource(const KineTMMime& request)
{
    // A second quantity joins the first: the two charts stand side by side (the dock is wide and
    // low; stacked charts would not show their axes). A further one replaces the older of the two.
    // A quantity already shown is not shown twice.
    int target = -1;
    for (int i = 0; i < 2 && target < 0; ++i) {
        const KineTMMime& shown = plotAreas[i]->plotSource();
        if (shown.plotType == 0 || (shown.plotType == request.plotType && shown.deviceId == request.deviceId &&
                                    shown.sensorIndex == request.sensorIndex && shown.nameText() == request.nameText()))
            target = i;
    }
    // Requests A, B, C and D, all different, go to areas 0, 1, 0 and 1: the first two find an
    // empty area, then the one not used last is taken. Repeating a shown request also marks its
    // area as the last used, which changes the one replaced next.
    if (target < 0)
        target = 1 - m_lastMenuArea;
    m_lastMenuArea = target;
    plotAreas[target]->setPlotSource(request);
    // Only the single-chart layout hides area 1; the other choices all show it and are left as the
    // user set them. The index change runs onSetWinSplit() through its signal.
    if (target == 1 && ui->CBX_SplitWin->currentIndex() == 0)
        ui->CBX_SplitWin->setCurrentIndex(1);
}

const KineTMMime& PlotShowerDock::plotSource() const
{
    return plotAreas.first()->plotSource();
}

void PlotShowerDock::onSetAxisOrderOutSide(int order)
{
    ui->comboBox_axis->setCurrentIndex(order);
    // Comes after the index change, whose slot derives an order from the box's text, so the
    // caller's value has the last word.
    axisOrder = order;
}

// Changes only the button and the flag; starting the areas is up to the caller, as
// onHaltStartClick() does.
void PlotShowerDock::showRunning()
{
    ui->PB_HaltStart->setText(tr("停止"));
    ui->PB_HaltStart->setIcon(stopIcon);
    ui->PB_HaltStart->setEnabled(true);
    plotsRunning = true;
}

void PlotShowerDock::showStopped()
{
    ui->PB_HaltStart->setText(tr("开始"));
    ui->PB_HaltStart->setIcon(playIcon);
    plotsRunning = false;
}

void PlotShowerDock::showCurrentTime(double seconds)
{
    ui->LCD_time->display(seconds);
}

int PlotShowerDock::titleLanguage() const
{
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getLanguage() : 0;
}

// Every area is updated on every tick, but charts are redrawn only when due. With changes at
// 0.000, 0.016, 0.032 and 0.048 s, the first and the last are drawn, as 0.032 is still below the
// 0.033 s interval. A negative m_lastRepaint means nothing has been drawn yet.
void PlotShowerDock::slotFromScenceUpdatePlot()
{
    const double now = m_clock();
    const bool due = m_lastRepaint < 0.0 || now - m_lastRepaint >= kRepaintIntervalSeconds;
    bool painted = false;
    for (PlotAreaMgr* area : plotAreas) {
        const bool changed = area->updatePlot(now);
        if (due && changed && area->chart()->parentWidget()) {
            area->chart()->replot(QCustomPlot::rpQueuedReplot);
            painted = true;
        }
    }
    // The time moves on only when something was drawn, so after an idle spell the next change is
    // drawn at once.
    if (painted) {
        m_lastRepaint = now;
        ++m_repaints;
    }
}

void PlotShowerDock::playAnimationAtTime(double t)
{
    ui->LCD_time->display(t);
    for (PlotAreaMgr* area : plotAreas) {
        area->setReplayTime(t);
        area->moveReplayCursor(t);
    }
}

// Nothing is deleted: the charts only lose their parent, which hides them and makes the frame tick
// skip their repaint. QGridLayout keeps its row and column counts when widgets leave, so the loops
// may remove while they walk.
void PlotShowerDock::clearGrid()
{
    QGridLayout* grid = ui->gridLayout;
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QLayoutItem* item = grid->itemAtPosition(r, c);
            if (!item || !item->widget())
                continue;
            QWidget* w = item->widget();
            grid->removeWidget(w);
            w->setParent(nullptr);
        }
    }
}

// An index outside the table, such as the -1 of a box with no selection, leaves the grid empty.
void PlotShowerDock::onSetWinSplit(int choice)
{
    clearGrid();
    if (choice < 0 || choice >= int(splitCells().size()))
        return;
    const std::vector<Cell>& cells = splitCells()[std::size_t(choice)];
    for (std::size_t i = 0; i < cells.size(); ++i)
        ui->gridLayout->addWidget(plotAreas[int(i)]->chart(), cells[i].row, cells[i].column, 1, 1);
}

// Goes by the text, not the index passed in; a text that names no rotation order keeps the
// previous one.
void PlotShowerDock::onSetAxisOrder(int)
{
    int order = axisOrder;
    if (rotationOrderFromText(ui->comboBox_axis->currentText(), order))
        axisOrder = order;
}

void PlotShowerDock::onPlotAreaFocus()
{
    QFont f = QApplication::font();
    f.setPixelSize(15);
    f.setBold(true);
    for (PlotAreaMgr* area : plotAreas) {
        area->chart()->xAxis2->setLabelFont(f);
        area->chart()->xAxis2->setLabelColor(QColor(30, 30, 30));
        area->chart()->replot(QCustomPlot::rpQueuedReplot);
    }
}

void PlotShowerDock::onSnapOnFrameStateChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    // Unchecked lets the tracer interpolate between samples; checked turns that off.
    for (PlotAreaMgr* area : plotAreas)
        area->setTracerInterpolating(state == Qt::Unchecked);
}

void PlotShowerDock::onHaltStartClick()
{
    if (plotsRunning) {
        for (PlotAreaMgr* area : plotAreas)
            area->stopLive();
        showStopped();
    } else {
        for (PlotAreaMgr* area : plotAreas)
            area->startLive();
        showRunning();
    }
}

bool PlotShowerDock::event(QEvent* event)
{
    // Returning true keeps the double-click from the base class, so the dock is maximized instead
    // of getting its usual title bar handling.
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        showMaximized();
        return true;
    }
    return QDockWidgetHelp::event(event);
}

void PlotShowerDock::closeEvent(QCloseEvent* event)
{
    emit sigPlotShowerDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void PlotShowerDock::onClickHelp()
{
    openHelpPage(QStringLiteral("plot.md"));
}

QSize PlotShowerDock::sizeHint() const
{
    // Takes the larger value in each direction: a base hint of 500 x 300 gives 669 x 300.
    return QDockWidgetHelp::sizeHint().expandedTo(QSize(669, 250));
}
