/*
 * Joins the buttons and menus around the 3D viewer to the viewer, the recorder and the replayer.
 * User actions end in a few setters, chiefly setViewCount and setReplayMode, which keep the check
 * marks and the real state in step, so a change from code should go through them too. Recording
 * forces live mode, locks the mode button and runs a blink timer that recolours the frame and
 * header. Full-window display turns the viewer and its container into top-level windows and later
 * back into child widgets.
 */
#include "scene/MainView.h"

#include "ui_MainView.h"

#include "core/GlobalContext.h"
#include "core/tables/StyleSheets.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewGLWidget.h"
#include "scene/ViewerWidget.h"
#include "scene/setBackgroundColor.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>

// Resources of a static library are registered by hand (from the global namespace).
static void initSceneResources() { Q_INIT_RESOURCE(scene); }

namespace {

// A function-local static is constructed on first use, so a runner can be set before any MainView
// exists. It is shared by every MainView in the process.
MainView::DialogRunner& dialogRunner()
{
    static MainView::DialogRunner runner;
    return runner;
}

}  // namespace

void MainView::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

MainView::MainView(QWidget* parent) : QWidget(parent), ui(new Ui::MainView)
{
    // Comes before setupUi so that resources the form refers to are registered when it loads them.
    initSceneResources();
    ui->setupUi(this);
    setFocusPolicy(Qt::NoFocus);

    // Needs MainShower from setupUi, and must exist before setViewCount and connectControls, which
    // both use m_viewer.
    m_viewer = new ViewerWidget(ui->MainShower, Qt::WindowFlags(), osgViewer::ViewerBase::SingleThreaded);
    auto* showerLayout = new QGridLayout(ui->MainShower);
    showerLayout->setSpacing(0);
    showerLayout->setContentsMargins(0, 0, 0, 0);
    showerLayout->addWidget(m_viewer);

    buildMenus();
    setViewCount(1);
    ui->toolButton_5->hide();
    connectControls();
    printScreenInfo();

    // setRecordBtnStatus and isBlinking use the timer without a null test, so it has to exist by
    // the end of the constructor. It is started only when recording begins.
    m_blinkTimer = new QTimer(this);
    connect(m_blinkTimer, &QTimer::timeout, this, &MainView::handleTimeout);
}

MainView::~MainView()
{
    // The viewer goes first, while the form's widgets still exist. Deleting a child takes it off
    // its parent, so the later destruction of MainShower does not delete it again.
    delete m_viewer;
    delete ui;
}

void MainView::buildMenus()
{
    auto* modeMenu = new QMenu(ui->PB_liveOrReplayMode);
    modeMenu->addAction(ui->_NormalModelAction);
    modeMenu->addAction(ui->_ReplayModelAction);
    ui->PB_liveOrReplayMode->setMenu(modeMenu);
    ui->_ReplayModelAction->setChecked(false);
    ui->_NormalModelAction->setChecked(true);

    auto* viewMenu = new QMenu(ui->PB_viewStyle);
    viewMenu->addAction(ui->MainViewAct);
    viewMenu->addAction(ui->fourViewAct);
    viewMenu->addAction(ui->FullWindow);
    viewMenu->addAction(ui->showFloorAction);
    // The slots hang on triggered, which setChecked does not emit. The setters can therefore
    // correct the check marks without calling themselves again through these connections.
    connect(ui->MainViewAct, &QAction::triggered, this, &MainView::onSingleView);
    connect(ui->fourViewAct, &QAction::triggered, this, &MainView::onFourView);
    connect(ui->FullWindow, &QAction::triggered, this, &MainView::onFullWindow);
    connect(ui->showFloorAction, &QAction::triggered, this, &MainView::onShowFloor);
    ui->PB_viewStyle->setMenu(viewMenu);
    ui->showFloorAction->setChecked(true);
    // The casts give the initializer list a single element type, as roll, move and scale are of a
    // class derived from QPushButton.
    for (QPushButton* b : {ui->PB_viewStyle, ui->PB_liveOrReplayMode, ui->PB_smallGrid, ui->PB_bgColor,
                           static_cast<QPushButton*>(ui->PB_roll), static_cast<QPushButton*>(ui->PB_move),
                           static_cast<QPushButton*>(ui->PB_scale)})
        b->setStyleSheet(PushButtonStyleRadius2);

    auto* gridMenu = new QMenu(ui->PB_smallGrid);
    auto* group = new QActionGroup(gridMenu);
    // Exclusive, so checking one grid size unchecks the one before it; the slots need not touch
    // the marks.
    group->setExclusive(true);
    const struct
    {
        QAction* action;
        void (MainView::*slot)();
    } grids[] = {{ui->smallGrid0_0Action, &MainView::onSmallGrid0},
                 {ui->smallGrid0_1Action, &MainView::onSmallGrid0_1},
                 {ui->smallGrid0_2Action, &MainView::onSmallGrid0_2},
                 {ui->smallGrid0_25Action, &MainView::onSmallGrid0_25},
                 {ui->smallGrid0_5Action, &MainView::onSmallGrid0_5}};
    for (const auto& g : grids) {
        group->addAction(g.action);
        connect(g.action, &QAction::triggered, this, g.slot);
    }
    ui->smallGrid0_0Action->setChecked(true);
    gridMenu->addActions(group->actions());
    ui->PB_smallGrid->setMenu(gridMenu);
}

void MainView::connectControls()
{
    // Press and release are connected in pairs because the tool works only while its button is
    // held; a release left unconnected would leave the mode on.
    connect(ui->PB_roll, &QPRButton::pressedBtn, m_viewer, &ViewerWidget::onButtonRollPressed);
    connect(ui->PB_roll, &QPRButton::releasedBtn, m_viewer, &ViewerWidget::onButtonRollReleased);
    connect(ui->PB_move, &QPRButton::pressedBtn, m_viewer, &ViewerWidget::onButtonMovePressed);
    connect(ui->PB_move, &QPRButton::releasedBtn, m_viewer, &ViewerWidget::onButtonMoveReleased);
    connect(ui->PB_scale, &QPRButton::pressedBtn, m_viewer, &ViewerWidget::onButtonScalePressed);
    connect(ui->PB_scale, &QPRButton::releasedBtn, m_viewer, &ViewerWidget::onButtonScaleReleased);
    connect(m_viewer, &ViewerWidget::ExitFullWindowWidget, this, &MainView::onExitFullWindowWidget);
    connect(ui->PB_follow, &QToolButton::clicked, this, &MainView::onButtonFollowClick);
    connect(ui->_ReplayModelAction, &QAction::triggered, this, &MainView::onReplayModel);
    connect(ui->_NormalModelAction, &QAction::triggered, this, &MainView::onLiveMode);
    connect(ui->PB_bgColor, &QPushButton::clicked, this, &MainView::slotCreateSetBackGroundColorWidget);
}

QString MainView::screenInfoText(int widthMm, int heightMm, int widthPx, int heightPx, int refreshHz)
{
    // The first factor of each product is a double, so large sizes cannot overflow an int. For 600
    // by 800 mm the diagonal is 1000.00 mm, and times 1 / 25.4 that is 39.37 in.
    const double diagonalMm = std::sqrt(double(widthMm) * widthMm + double(heightMm) * heightMm);
    const double inches = diagonalMm * 0.03937007874015748;
    return QString::asprintf("屏幕物理尺寸 : 宽: %d mm, 高: %dmm.\n", widthMm, heightMm) +
           QString::asprintf("屏幕分辨率 : 宽: %d px, 高: %d px.\n", widthPx, heightPx) +
           QString::asprintf("屏幕刷新频率 : %d Hz.\n", refreshHz) +
           QString::asprintf("屏幕对角线长为：%.2lf mm, 约 %.2lf in.\n", diagonalMm, inches);
}

void MainView::printScreenInfo()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSizeF mm = screen->physicalSize();
    // QScreen reports size in device-independent pixels; the ratio turns it into real ones: 1280
    // by 720 at 1.5 gives 1920 by 1080.
    const QSize px = screen->size() * screen->devicePixelRatio();
    const QString text = screenInfoText(qRound(mm.width()), qRound(mm.height()), px.width(), px.height(),
                                        qRound(screen->refreshRate()));
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushed so the text appears at once even when stdout is buffered, as it is when redirected
    // to a file.
    std::fflush(stdout);
}

// A count other than 1 or 4 leaves both check marks alone but is still passed to the viewer.
void MainView::setViewCount(int count)
{
    if (count == 1) {
        ui->MainViewAct->setChecked(true);
        ui->fourViewAct->setChecked(false);
    } else if (count == 4) {
        ui->MainViewAct->setChecked(false);
        ui->fourViewAct->setChecked(true);
    }
    m_viewer->onChangeView(count);
}

void MainView::setViewModeState(std::shared_ptr<ViewModeState> state)
{
    if (!state)
        return;
    // The new state takes over the current mode before it replaces the old one, so the swap itself
    // changes no mode and emits no signal. A null state is ignored because m_mode is used without
    // a test.
    state->setMode(m_mode->mode());
    m_mode = std::move(state);
}

// Switches between live and replay and returns whether the switch was made. Only entering replay
// can be refused, when the recorder gives a busy reason; going live always succeeds. Without a
// global context the button text, mode, marks and signal still change, and only the actors are
// left alone.
bool MainView::setReplayMode(bool replay)
{
    GlobalContext* context = GlobalContext::existingInstance();
    AnimationRecordManage* recorder = context ? context->getAnimationRecordManage() : nullptr;
    const QString refusal = replay && recorder ? recorder->busyReason() : QString();
    if (!refusal.isEmpty()) {
        // The live actors keep computing: the menu shows the mode the view is in.
        ui->_ReplayModelAction->setChecked(m_mode->isReplay());
        ui->_NormalModelAction->setChecked(!m_mode->isReplay());
        emit sigModeRefused(refusal);
        return false;
    }
    ui->PB_liveOrReplayMode->setText(replay ? QObject::tr("回放模式") : QObject::tr("实时模式"));
    m_mode->setMode(replay ? ViewModeState::Replay : ViewModeState::Live);
    ui->_ReplayModelAction->setChecked(replay);
    ui->_NormalModelAction->setChecked(!replay);
    if (context) {
        // The two calls are complementary: in replay the replay actors are shown and the live ones
        // hidden, in live mode the reverse.
        if (AnimationReplay* replayer = context->getAnimationReplay())
            replayer->hideReplayActors(!replay);
        if (recorder)
            recorder->showLiveActors(!replay);
    }
    // Emitted last, so a receiver that asks for the mode already sees the new one: 1 for replay, 0
    // for live.
    emit sigSetPlayMode(replay ? 1 : 0);
    return true;
}

void MainView::setRecordBtnStatus(bool recording)
{
    if (recording) {
        // Live mode cannot be refused, so the result needs no test. The mode button is disabled
        // below for as long as recording lasts.
        setReplayMode(false);
        m_blinkTimer->start(100);
        m_blinkLevel = 0;
        m_blinkDirection = 1;
    } else {
        m_blinkTimer->stop();
        // Empty style sheets clear the colours the last blink step left behind; stopping the timer
        // alone would freeze them on screen.
        ui->MainShower->setStyleSheet(QString());
        ui->WDT_TopHeader->setStyleSheet(QString());
    }
    ui->PB_liveOrReplayMode->setEnabled(!recording);
}

bool MainView::isBlinking() const { return m_blinkTimer->isActive(); }

// One blink step: the level climbs from 0 to 100 and falls back in steps of 5, so the colour fades
// from rgb(255,0,0) to rgb(255,100,100) and back. At 100 ms a step that is 2 s each way.
void MainView::handleTimeout()
{
    if (m_blinkDirection == 1)
        m_blinkLevel += 5;
    else if (m_blinkDirection == -1)
        m_blinkLevel -= 5;
    // The turning points are tested for equality, which works because the level starts at 0 and 5
    // divides 100. A step such as 7 would run past 100 and never turn.
    if (m_blinkDirection == 1 && m_blinkLevel == 100)
        m_blinkDirection = -1;
    else if (m_blinkDirection == -1 && m_blinkLevel == 0)
        m_blinkDirection = 1;
    const QString level = QString::number(m_blinkLevel);
    ui->MainShower->setStyleSheet("border-color: rgb(255," + level + "," + level +
                                  ");\nborder-width: 1px;\nborder-style: solid;");
    ui->WDT_TopHeader->setStyleSheet("background-color: rgb(255," + level + "," + level + ");");
}

void MainView::onLiveMode() { setReplayMode(false); }
void MainView::onReplayModel() { setReplayMode(true); }
void MainView::onSingleView() { setViewCount(1); }
void MainView::onFourView() { setViewCount(4); }

void MainView::onFullWindow()
{
    // Changing window flags hides a widget in Qt, so both must be shown again afterwards, the
    // container as well as the viewer.
    ui->MainShower->setWindowFlags(Qt::Window);
    m_viewer->setWindowFlags(Qt::Window);
    ui->MainShower->showFullScreen();
    m_viewer->showFullScreen();
    // Esc must reach the main view at once: its widget takes the keyboard and the viewer's focus.
    if (ViewGLWidget* main = m_viewer->getMainViewWidget()) {
        main->setFocus(Qt::OtherFocusReason);
        if (osgViewer::View* view = m_viewer->getCompositeViewer()->getNumViews() > 0
                                        ? m_viewer->getCompositeViewer()->getView(0)
                                        : nullptr)
            m_viewer->getCompositeViewer()->setCameraWithFocus(view->getCamera());
    }
}

void MainView::onExitFullWindowWidget()
{
    // Leaving is asked for by Esc, which can also be pressed in normal display. Returning here
    // spares the widgets a needless hide and show.
    if (!m_viewer->isWindow() && !ui->MainShower->isWindow())
        return;  // not in full-window display
    // SubWindow does not carry the Window bit, so both become child widgets inside their parents
    // again; showNormal then ends the full-screen state and undoes the hiding.
    m_viewer->setWindowFlags(Qt::SubWindow);
    ui->MainShower->setWindowFlags(Qt::SubWindow);
    ui->MainShower->showNormal();
    m_viewer->showNormal();
}

void MainView::onShowFloor(bool show)
{
    if (ToolkitDraw* floor = m_viewer->getToolkitDraw())
        floor->setFloorVisible(show);
}

// The argument of these five slots is the entry's position in the grid menu, not a size: 3 belongs
// to the 0_25 action.
void MainView::onSmallGrid0() { m_viewer->getToolkitDraw()->setSmallGrid(0); }
void MainView::onSmallGrid0_1() { m_viewer->getToolkitDraw()->setSmallGrid(1); }
void MainView::onSmallGrid0_2() { m_viewer->getToolkitDraw()->setSmallGrid(2); }
void MainView::onSmallGrid0_25() { m_viewer->getToolkitDraw()->setSmallGrid(3); }
void MainView::onSmallGrid0_5() { m_viewer->getToolkitDraw()->setSmallGrid(4); }

// Switching off is carried out whatever the selector would answer; it is told first, then the
// viewer stops. Switching on needs a selector that returns true.
void MainView::onButtonFollowClick(bool checked)
{
    if (!checked) {
        if (m_followSelector)
            m_followSelector(false);
        m_viewer->onSetFollow(false);
        return;
    }
    if (m_followSelector && m_followSelector(true)) {
        m_viewer->onSetFollow(true);
        return;
    }
    // Reached when there is no selector or it declined: the click has already checked the button,
    // so it is put back. setChecked emits no clicked, so this slot is not entered again.
    ui->PB_follow->setChecked(false);
}

void MainView::slotCreateSetBackGroundColorWidget()
{
    // The dialog lives on the stack, so a runner must be finished with it when it returns and must
    // not keep the reference. With no runner set, exec blocks here until the dialog closes.
    setBackgroundColor dialog(nullptr, m_viewer->getViewManage(), m_viewer->getToolkitDraw());
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
}

void MainView::mouseMoveEvent(QMouseEvent* event) { m_viewer->handleMouseMove(event); }
