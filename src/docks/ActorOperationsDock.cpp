/*
 * Selecting an actor records the selection, then finds or makes the panel of its suit, places it
 * in the grid and gives it a tab. Panels are tracked three ways: a map by suit number for lookup,
 * a vector for the order of selection, and a mutex-guarded set that other threads may read. Tabs
 * and scroll bars drive each other, so both handlers block the tab bar's signals while they change
 * the current tab. Calibrating all starts the panels and lets a timer step a small state machine
 * that ends by enabling the button again. Angles from other threads consult the set, then reach
 * the panel through the event queue.
 */
#include "docks/ActorOperationsDock.h"

#include "ui_ActorOperationsDock.h"

#include "actor/ActorItem.h"
#include "core/GlobalContext.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/ActorListDock.h"
#include "docks/StandInCalibrationPanel.h"
#include "widgets/ShortNames.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {
const char* const CalibrateButtonStyle =
    "QPushButton{background-color:rgba(255,178,0,100%);color: black;   border-radius: 5px;  border: 2px groove "
    "gray; border-style: outset;font-size:15px;font:bold; }QPushButton:hover{background-color:white; color: "
    "black;}QPushButton:pressed{background-color:rgb(85, 170, 255); border-style: inset;}";
}  // namespace

ActorOperationsDock::ActorOperationsDock(QWidget* parent)
    : QDockWidgetHelp(true, parent), ui(std::make_unique<Ui::ActorOperationsDock>())
{
    // Queued signal and slot calls have to store their arguments, which Qt can do only for types
    // registered with the meta-type system.
    qRegisterMetaType<SuitCreatePolity>("SuitCreatePolity");
    qRegisterMetaType<uint32_t>("uint32_t");
    ui->setupUi(this);
    m_name = tr("无");
    ui->PB_calibrate->setStyleSheet(QString::fromLatin1(CalibrateButtonStyle));
    ui->PB_calibrate->hide();
    ui->TBT_listLayout->hide();
    ui->TBT_gridLayout->hide();
    connect(ui->PB_calibrate, &QPushButton::clicked, this, &ActorOperationsDock::onAutoStartCalibration);
    // The viewport is watched rather than the dock because its size also changes when a scroll bar
    // appears or goes.
    ui->scrollArea->viewport()->installEventFilter(this);
    ui->TB_panels->hide();
    ui->TB_panels->installEventFilter(this);
    connect(ui->TB_panels, &QTabBar::currentChanged, this, &ActorOperationsDock::showPanelOfTab);
    connect(ui->scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ActorOperationsDock::markPanelInView);
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ActorOperationsDock::markPanelInView);
    fitCalibrateButton();
    connect(&m_checkTimer, &QTimer::timeout, this, &ActorOperationsDock::onCalibrationCheckTimeout);
    // Default counter, replaced by setPendingWritesCounter(): without a context or a suit manager
    // it reports 0.
    m_pendingWrites = [] {
        const GlobalContext* context = GlobalContext::existingInstance();
        w9SuitMgr* manager = context ? context->getW9SuitMgr() : nullptr;
        return manager ? manager->pendingWrites() : 0;
    };
}

ActorOperationsDock::~ActorOperationsDock()
{
    m_checkTimer.stop();
    {
        // Once the set is empty hasPanel() answers false, so forwardToPanel() on another thread
        // queues no further calls for this dock.
        std::lock_guard<std::mutex> lock(m_panelSuitsMutex);
        m_panelSuits.clear();
    }
    delete m_latestPanel;
    m_latestPanel = nullptr;
}

void ActorOperationsDock::setPanelFactory(CalibrationPanelFactory factory)
{
    m_factory = std::move(factory);
}

void ActorOperationsDock::getCurrentActor(uint32_t& suitNumber, QString& name, SuitCreatePolity& policy, int& index,
                                          int& colorIndex) const
{
    suitNumber = m_suit;
    name = m_name;
    policy = m_policy;
    index = m_index;
    colorIndex = m_colorIndex;
}

QPushButton* ActorOperationsDock::calibrateAllButton() const
{
    return ui->PB_calibrate;
}

QTabBar* ActorOperationsDock::panelTabs() const
{
    return ui->TB_panels;
}

CalibrationPanel* ActorOperationsDock::panel(uint32_t suitNumber) const
{
    // find() instead of [] keeps a lookup from inserting a null entry, which would raise the panel
    // count and be dereferenced by the loops over m_panels. The map has no lock, so this belongs
    // to the GUI thread.
    const auto it = m_panels.find(suitNumber);
    return it == m_panels.end() ? nullptr : it->second;
}

bool ActorOperationsDock::panelPosition(uint32_t suitNumber, int& row, int& column) const
{
    CalibrationPanel* p = panel(suitNumber);
    if (!p)
        return false;
    // indexOf() gives -1 for a widget that is not in the grid; row and column are then left as the
    // caller passed them.
    const int at = ui->GL_standPos->indexOf(p);
    if (at < 0)
        return false;
    int rowSpan = 0, columnSpan = 0;
    ui->GL_standPos->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    return true;
}

void ActorOperationsDock::onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index,
                                         int colorIndex)
{
    // An empty name means that nothing is selected: the suit number and policy passed in are
    // ignored, and no panel is made. Existing panels stay.
    if (name.isEmpty()) {
        m_suit = 0;
        m_name = tr("未选择");
        m_policy = NoDeviceKind;
        m_index = index;
        m_colorIndex = colorIndex;
        return;
    }
    // The selection is stored before the panel is made, because manageMapStandPosWidget() takes
    // the new tab's name from m_name when the suit matches m_suit.
    m_suit = suitNumber;
    m_name = name;
    m_policy = policy;
    m_index = index;
    m_colorIndex = colorIndex;
    manageMapStandPosWidget(suitNumber);
    // An actor may have been renamed since its tab was made. The tooltip is compared, not the tab
    // text, since the text may be shortened.
    if (const int tab = tabOf(suitNumber); tab >= 0 && ui->TB_panels->tabToolTip(tab) != m_name) {
        ui->TB_panels->setTabToolTip(tab, m_name);
        fitPanelTabs();
    }

    CalibrationPanel* p = panel(m_suit);
    auto* list = GlobalContext::instance()->getActorListDock();
    if (!p || !list)
        return;
    // The strong reference keeps the item alive while its status is read; if the item is already
    // gone, the panel keeps what it showed before.
    if (QSharedPointer<ActorItem> item = list->getActorItems(m_suit).toStrongRef()) {
        p->onSetStandardStatus(item->getCalibrationStatus());
        p->setCurrentActor(m_suit, m_name, m_policy, m_index, m_colorIndex);
    }
}

void ActorOperationsDock::onCurrentActorCal(uint32_t suitNumber, QString name, int calType, SuitCreatePolity policy,
                                            int colorIndex)
{
    onCurrentActor(suitNumber, name, policy, -1, colorIndex);
    // With an empty name the call above has only cleared the selection, so there is no actor to
    // calibrate. Otherwise it has already made the panel looked up next, unless the factory
    // returned none.
    if (name.isEmpty())
        return;
    if (CalibrationPanel* p = panel(suitNumber))
        p->onAppleCalTypeToCalibration(calType);
}

void ActorOperationsDock::manageMapStandPosWidget(uint32_t suitNumber)
{
    // Selecting a suit again keeps its first panel; only the scrolling and the signal or
    // visibility steps at the end run again.
    if (!panel(suitNumber)) {
        CalibrationPanel* p = m_factory ? m_factory(this) : new StandInCalibrationPanel(this);
        if (!p)
            return;
        // A panel made after setBackToOriginEnabled() was called has missed that call, so it takes
        // the stored value here.
        p->setBackToOriginEnabled(m_backToOriginEnabled);
        m_latestPanel = p;
        m_panels[suitNumber] = p;
        // The map sorts by suit number, so the order of first selection has to be kept apart for
        // the grid.
        m_panelOrder.push_back(suitNumber);
        {
            std::lock_guard<std::mutex> lock(m_panelSuitsMutex);
            m_panelSuits.insert(suitNumber);
        }
        const int n = int(m_panels.size());
        // n already counts the new panel, hence n - 1. With two columns the third panel goes to
        // row 2 / 2 = 1, column 2 % 2 = 0.
        ui->GL_standPos->addWidget(p, (n - 1) / m_panelColumns, (n - 1) % m_panelColumns, 1, 1);
        layOutPanels();
        // When called for a suit that is not the current selection there is no name at hand, so
        // the tab shows the number in hexadecimal: 0x1a2b gives "1A2B".
        const QString name = suitNumber == m_suit ? m_name : QString::number(suitNumber, 16).toUpper();
        // The first tab added to an empty bar becomes current and would emit currentChanged before
        // its suit number is set as tab data.
        QSignalBlocker quiet(ui->TB_panels);
        const int tab = ui->TB_panels->addTab(name);
        ui->TB_panels->setTabData(tab, QVariant::fromValue(suitNumber));
        ui->TB_panels->setTabToolTip(tab, name);
        fitPanelTabs();
    }
    // Queued so that the layout can place a new panel before its button's position is measured.
    QMetaObject::invokeMethod(this, &ActorOperationsDock::keepCalibrateButtonsInView, Qt::QueuedConnection);
    // With a single panel the signal goes out on every call, so also when the same actor is
    // selected again.
    if (m_panels.size() == 1)
        emit startStandarding();
    else if (m_panels.size() > 1) {
        ui->PB_calibrate->show();
        ui->TB_panels->show();
    }
}

int ActorOperationsDock::tabOf(uint32_t suitNumber) const
{
    for (int i = 0; i < ui->TB_panels->count(); ++i)
        if (ui->TB_panels->tabData(i).value<uint32_t>() == suitNumber)
            return i;
    return -1;
}

void ActorOperationsDock::fitPanelTabs()
{
    QTabBar* bar = ui->TB_panels;
    const int n = bar->count();
    if (n == 0)
        return;
    // The whole names come from the tooltips, so a bar that grows wider can show again what an
    // earlier pass cut off.
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << bar->tabToolTip(i);
    const QFontMetrics fm = bar->fontMetrics();
    // What a tab takes beside its text (the style's padding), from a tab as laid out now.
    const int padding = std::max(0, bar->tabRect(0).width() - fm.horizontalAdvance(bar->tabText(0)));
    // Each tab gets an equal share of the bar less its padding: a bar of 300 with three tabs and a
    // padding of 24 leaves 100 - 24 = 76 for the text.
    const int room = std::max(0, bar->width() / n - padding);
    for (int i = 0; i < n; ++i) {
        const QString shown = shortnames::shorten(names[i], names, fm, room);
        // Setting a text makes the bar lay out its tabs again, so unchanged ones are skipped.
        if (bar->tabText(i) != shown)
            bar->setTabText(i, shown);
    }
}

QRect ActorOperationsDock::shownContents() const
{
    const QPoint at(ui->scrollArea->horizontalScrollBar()->value(), ui->scrollArea->verticalScrollBar()->value());
    return QRect(at, ui->scrollArea->viewport()->size());
}

void ActorOperationsDock::showPanelOfTab(int index)
{
    // The index is -1 when the bar has no current tab.
    CalibrationPanel* p = index >= 0 ? panel(ui->TB_panels->tabData(index).value<uint32_t>()) : nullptr;
    if (!p)
        return;
    const QRect at(p->mapTo(ui->scrollAreaWidgetContents, QPoint(0, 0)), p->size());
    const QRect view = shownContents();
    const int margin = ui->GL_standPos->spacing();
    // Scrolling below triggers markPanelInView(), which may pick another tab; blocked signals keep
    // that from calling this method again and scrolling elsewhere.
    QSignalBlocker quiet(ui->TB_panels);
    // A panel cut off on either side is aligned by its left edge, less the grid spacing: one at
    // 506 with a spacing of 6 scrolls to 500. The scroll bar clamps values outside its range.
    if (at.left() < view.left() || at.right() > view.right())
        ui->scrollArea->horizontalScrollBar()->setValue(at.left() - margin);
    // A panel of another row: its top comes into view (a row shares its height and the top).
    if (at.top() > view.bottom() || at.bottom() < view.top())
        ui->scrollArea->verticalScrollBar()->setValue(at.top() - margin);
    ui->TB_panels->setCurrentIndex(index);  // the one asked for, though another may show as much
}

void ActorOperationsDock::markPanelInView()
{
    const QRect view = shownContents();
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < ui->TB_panels->count(); ++i) {
        const CalibrationPanel* p = panel(ui->TB_panels->tabData(i).value<uint32_t>());
        if (!p)
            continue;
        // Both rectangles are in the coordinates of the scrolled contents; a panel out of view
        // gives an empty intersection with area 0.
        const QRect shown = QRect(p->mapTo(ui->scrollAreaWidgetContents, QPoint(0, 0)), p->size()) & view;
        const qint64 area = qint64(shown.width()) * shown.height();
        // Strictly greater, starting from 0: a panel out of view cannot win, and on a tie the
        // earlier tab stays.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0 && best != ui->TB_panels->currentIndex()) {
        // Without the block the change would reach showPanelOfTab(), which would scroll the view
        // while the user is scrolling it.
        QSignalBlocker quiet(ui->TB_panels);
        ui->TB_panels->setCurrentIndex(best);
    }
}

void ActorOperationsDock::onAutoStartCalibration()
{
    if (!m_panels.empty())
        emit startStandarding();
    for (const auto& entry : m_panels)
        entry.second->onAutoStartCalibration();  // a panel may refuse; the others still start
    // The check waits for every panel: one that refused keeps it in state 0 (and the button
    // disabled) until the operator starts it from the panel itself.
    m_checkState = 0;
    // Starting a running timer restarts it, so a second call begins the check afresh with a full
    // second before the first tick.
    m_checkTimer.start(1000);
    ui->PB_calibrate->setEnabled(false);
}

void ActorOperationsDock::onCalibrationCheckTimeout()
{
    int calibrating = 0;
    for (const auto& entry : m_panels)
        if (entry.second->isCalibrating())
            ++calibrating;
    // Counted anew at each tick, so a panel added during the check has to take part as well.
    const int n = int(m_panels.size());
    switch (m_checkState) {
    case 0:
        // Example with two panels: a tick that finds one calibrating stays in state 0, one that
        // finds both moves to 1, one that finds none moves to 2, and the tick after that reports
        // completion.
        if (calibrating == n) {
            m_checkState = 1;
            print(QStringLiteral("All in Calibrating\r\n"));
        }
        break;
    case 1:
        // Holds exactly when no panel is calibrating.
        if (n - calibrating == n) {
            m_checkState = 2;
            print(QStringLiteral("All out Calibrating\r\n"));
        }
        break;
    // The state stays at 2 after the timer stops, until the next start resets it to 0.
    default:
        print(QStringLiteral("All cali Complete %1 change pending.\r\n").arg(m_pendingWrites ? m_pendingWrites() : 0));
        ui->PB_calibrate->setEnabled(true);
        m_checkTimer.stop();
        break;
    }
}

void ActorOperationsDock::setBackToOriginEnabled(bool enabled)
{
    m_backToOriginEnabled = enabled;
    for (const auto& entry : m_panels)
        entry.second->setBackToOriginEnabled(enabled);
}

bool ActorOperationsDock::hasPanel(uint32_t suitNumber) const
{
    std::lock_guard<std::mutex> lock(m_panelSuitsMutex);
    return m_panelSuits.count(suitNumber) != 0;
}

bool ActorOperationsDock::forwardToPanel(uint32_t suitNumber, std::function<void(CalibrationPanel&)> apply)
{
    if (!hasPanel(suitNumber))
        return false;
    auto run = [this, suitNumber, apply = std::move(apply)] {
        // The panel is looked up when the call runs in the GUI thread, so no panel pointer crosses
        // threads and m_panels is not read from the calling one.
        if (CalibrationPanel* p = panel(suitNumber))
            apply(*p);
    };
    // In the GUI thread the values are applied before returning. From another thread true means
    // only that the call was queued; Qt drops it if the dock is destroyed first.
    if (QThread::currentThread() == thread())
        run();
    else
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    return true;
}

bool ActorOperationsDock::setFigureStrenchAngle(uint32_t suitNumber, bool left, bool right, int leftAngle,
                                                int rightAngle)
{
    return forwardToPanel(suitNumber, [=](CalibrationPanel& p) {
        p.setSliderFigureAngleStretch(left, right, leftAngle, rightAngle);
    });
}

bool ActorOperationsDock::setFigureFistAngle(uint32_t suitNumber, bool left, bool right, int leftAngle,
                                             int rightAngle)
{
    return forwardToPanel(suitNumber, [=](CalibrationPanel& p) {
        p.setSliderFigureAngleFist(left, right, leftAngle, rightAngle);
    });
}

bool ActorOperationsDock::setFigureThumbShowAngle(uint32_t suitNumber, bool left, bool right, int* leftAngles,
                                                  int* rightAngles)
{
    // The pointed-to angles are copied now: the caller's arrays do not outlive the call.
    const bool hasLeft = leftAngles != nullptr;
    const bool hasRight = rightAngles != nullptr;
    // A null array stays distinguishable from three zero angles through hasLeft and hasRight, and
    // is passed on to the panel as null.
    std::array<int, 3> l{}, r{};
    for (int i = 0; i < 3; ++i) {
        if (hasLeft)
            l[std::size_t(i)] = leftAngles[i];
        if (hasRight)
            r[std::size_t(i)] = rightAngles[i];
    }
    return forwardToPanel(suitNumber, [=](CalibrationPanel& p) {
        p.setSliderThumbFigureAngle(left, right, hasLeft ? l.data() : nullptr, hasRight ? r.data() : nullptr);
    });
}

bool ActorOperationsDock::eventFilter(QObject* watched, QEvent* event)
{
    // Showing or resizing the bar changes the room per tab, so the names are shortened again.
    if (watched == ui->TB_panels && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitPanelTabs();
    if (watched == ui->scrollArea->viewport() && event->type() == QEvent::Resize) {
        layOutPanels();
        fitCalibrateButton();
        // The panels follow the view's new size first.
        QMetaObject::invokeMethod(this, &ActorOperationsDock::keepCalibrateButtonsInView, Qt::QueuedConnection);
    }
    // The event is only observed here; the base class decides whether it goes on to the watched
    // widget.
    return QDockWidgetHelp::eventFilter(watched, event);
}

void ActorOperationsDock::fitCalibrateButton()
{
    const QMargins margins = ui->verticalLayout->contentsMargins();
    const int visible = ui->scrollArea->viewport()->width() - margins.left() - margins.right();
    // The maximum is kept from falling below the button's minimum width. A view of 500 with
    // margins of 9 on both sides gives 482.
    ui->PB_calibrate->setMaximumWidth(std::max(ui->PB_calibrate->minimumWidth(), visible));
}

void ActorOperationsDock::layOutPanels()
{
    int widest = 0;
    for (const auto& entry : m_panels)
        widest = std::max({widest, entry.second->minimumWidth(), entry.second->minimumSizeHint().width()});
    int columns = 2;
    if (ui->scrollArea->viewport()->isVisible()) {
        const QMargins margins = ui->verticalLayout->contentsMargins();
        const int room = ui->scrollArea->viewport()->width() - margins.left() - margins.right();
        // Two panels of 480 with a spacing of 6 need 966: a room of 966 keeps two columns, 965
        // gives one.
        if (2 * widest + ui->GL_standPos->spacing() > room)
            columns = 1;
    }
    // A new panel was already placed by the current column count, so the grid is rebuilt only when
    // that count changes.
    if (columns == m_panelColumns)
        return;
    m_panelColumns = columns;
    // All panels leave the grid before any is placed again, so none is listed in two cells.
    // removeWidget() neither deletes nor hides them.
    for (uint32_t suit : m_panelOrder)
        ui->GL_standPos->removeWidget(panel(suit));
    int at = 0;
    for (uint32_t suit : m_panelOrder) {
        ui->GL_standPos->addWidget(panel(suit), at / columns, at % columns, 1, 1);
        ++at;
    }
}

QSize ActorOperationsDock::sizeHint() const
{
    // expandedTo() takes the larger value of each dimension, so the width is at least 500 and the
    // height stays that of the base class.
    return QDockWidgetHelp::sizeHint().expandedTo(QSize(500, 0));
}

// A panel is taller than a small screen leaves the dock: the view scrolls down so far that the
// first row's Calibrate buttons show (the panels of a row share their height).
void ActorOperationsDock::keepCalibrateButtonsInView()
{
    QWidget* button = nullptr;
    for (uint32_t suit : m_panelOrder)
        if (CalibrationPanel* p = panel(suit); p && p->calibrateButton()) {
            button = p->calibrateButton();
            break;
        }
    // A hidden button, as in a dock not shown yet, has no useful position to scroll to.
    if (!button || !button->isVisible())
        return;
    const int bottom = button->mapTo(ui->scrollAreaWidgetContents, QPoint(0, button->height())).y();
    QScrollBar* bar = ui->scrollArea->verticalScrollBar();
    const int margin = ui->GL_standPos->spacing();
    // This only scrolls down. With a bottom of 700, a margin of 6 and a view of 500 at value 0,
    // 706 exceeds 500 and the bar moves to 206.
    if (bottom + margin > bar->value() + ui->scrollArea->viewport()->height())
        bar->setValue(bottom + margin - ui->scrollArea->viewport()->height());
}

void ActorOperationsDock::closeEvent(QCloseEvent* event)
{
    emit actorOperatorDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void ActorOperationsDock::print(const QString& line)
{
    if (m_console) {
        m_console(line);
        return;
    }
    // Flushed at once so that progress lines appear during the check even where standard output is
    // buffered.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}
