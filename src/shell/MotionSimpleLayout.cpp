// The default dock layout and the menu shortcuts of the main window.
#include "shell/MotionSimple.h"

#include "ui_MotionSimple.h"

#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/CameraCaptureDock.h"
#include "docks/FaceTrackDock.h"
#include "docks/KinematicsDock.h"
#include "docks/PlotShowerDock.h"
#include "docks/TimeLineDock.h"
#include "docks/k2glovedock.h"
#include "core/ConfigWriteSession.h"
#include "core/DebugOutputLog.h"
#include "core/ShortCutKeyMap.h"
#include "shell/ShellSettings.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/MenuShortcuts.h"
#include "widgets/WindowPlacement.h"

#include <algorithm>

void MotionSimple::onDefaultLayout()
{
    m_keepPlotHeight = false;
    QDockWidget* const docks[] = {m_actorList, m_operations, m_takeManager, m_faceTrack, m_camera,
                                  m_kinematics,  m_timeLine,   m_plot,        m_gloveDock};
    for (QDockWidget* dock : docks)
        removeDockWidget(dock);
    addDockWidget(Qt::LeftDockWidgetArea, m_actorList);
    addDockWidget(Qt::RightDockWidgetArea, m_operations);
    addDockWidget(Qt::BottomDockWidgetArea, m_timeLine);
    splitDockWidget(m_timeLine, m_plot, Qt::Vertical);
    tabifyDockWidget(m_operations, m_kinematics);
    tabifyDockWidget(m_kinematics, m_takeManager);
    tabifyDockWidget(m_takeManager, m_faceTrack);
    tabifyDockWidget(m_faceTrack, m_camera);
    tabifyDockWidget(m_plot, m_gloveDock);
    m_operations->raise();
    for (QDockWidget* dock : docks)
        dock->setFloating(false);
    m_actorList->show();
    m_operations->show();
    m_takeManager->show();
    m_faceTrack->hide();
    m_camera->show();
    m_gloveDock->hide();
    m_kinematics->show();
    m_timeLine->show();
    m_plot->hide();
    // Raised once more: showing the later tabs of the group must not change the current one.
    m_operations->raise();

    for (QAction* action : {ui->actionListAction, ui->actorDetailAction, ui->timeControlAction})
        action->setChecked(true);
    ui->action_FaceTrack->setChecked(false);
    for (QAction* action : {ui->action_CameraCap, ui->action_kinematics, ui->action_recordManager})
        action->setChecked(true);
    for (QAction* action : {ui->action_frameAmend, ui->action_Plot, ui->action_log})
        action->setChecked(false);

    ui->menu_5->menuAction()->setVisible(false);
    for (QAction* action : {ui->actionSysInfo, ui->action_Update, ui->actionCheckUpdate, ui->action_FaceTrack})
        action->setVisible(false);
}

namespace {
// The version of the dock layout this program stores; a layout of another version is not used.
constexpr int kDockLayoutVersion = 1;
}  // namespace

QString MotionSimple::dockLayoutKey() const
{
    // Kept per screen size: a layout made on a large screen would not fit a laptop's.
    const QSize room = placement::availableArea(screen()).size();
    return QStringLiteral("WindowLayout/Docks%1x%2").arg(room.width()).arg(room.height());
}

void MotionSimple::saveDockLayout()
{
    if (!m_shownOnce)
        return;
    if (!writeShellSetting(dockLayoutKey(), saveState(kDockLayoutVersion)) && m_runLog)
        m_runLog->appendLine(QStringLiteral("dock layout not written"));
}

bool MotionSimple::restoreDockLayout()
{
    const QByteArray state = openShellSettings()->value(dockLayoutKey()).toByteArray();
    m_keepPlotHeight = !state.isEmpty() && restoreState(state, kDockLayoutVersion);
    return m_keepPlotHeight;
}

void MotionSimple::scheduleDockRoom()
{
    if (m_dockRoomPending)
        return;
    m_dockRoomPending = true;
    // The docks take their places in the new size first.
    QMetaObject::invokeMethod(this, &MotionSimple::giveDocksTheirRoom, Qt::QueuedConnection);
}

void MotionSimple::keepInsideScreen()
{
    // Before the first show the docks report larger least sizes than once they are laid out and
    // stacked as tabs, and the window grew to them: where no window manager holds it to the screen,
    // it keeps that size. It is made to fit again once its real least size fits.
    if (layout())
        layout()->activate();
    const QRect room = placement::availableArea(screen());
    const QMargins frame = placement::frameMargins(this);
    const QSize outer = size().grownBy(frame);
    if (room.isEmpty() || (outer.width() <= room.width() && outer.height() <= room.height()))
        return;
    if (minimumSize().grownBy(frame).width() > room.width())
        return;
    fitIntoScreen(this);
}

void MotionSimple::giveDocksTheirRoom()
{
    m_dockRoomPending = false;
    QWidget* const centre = centralWidget();
    if (!centre || !isVisible())
        return;
    keepInsideScreen();
    // The room the 3D view can give up.
    const QSize spare = centre->size() - centre->minimumSizeHint().expandedTo(centre->minimumSize());

    // The right group: as wide as the widest of its docks prefers (its tabs need the room too).
    QDockWidget* shownRight = nullptr;
    int wanted = 0;
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        if (dock->isHidden() || dock->isFloating() || dockWidgetArea(dock) != Qt::RightDockWidgetArea)
            continue;
        wanted = std::max(wanted, dock->sizeHint().width());
        if (dock->isVisible())
            shownRight = dock;
    }
    if (shownRight && shownRight->width() < wanted && spare.width() > 0)
        resizeDocks({shownRight}, {std::min(wanted, shownRight->width() + spare.width())}, Qt::Horizontal);

    if (m_plot && m_plot->isVisible() && !m_plot->isFloating() && !m_keepPlotHeight &&
        m_plot->height() < m_plot->sizeHint().height() && spare.height() > 0)
        resizeDocks({m_plot}, {std::min(m_plot->sizeHint().height(), m_plot->height() + spare.height())},
                    Qt::Vertical);
}

void MotionSimple::onPlotVisibility(bool visible)
{
    // Opened by the user after the start, the dock gets its room again.
    if (!visible && m_shownOnce && m_plot->isHidden())
        m_keepPlotHeight = false;
    if (visible)
        scheduleDockRoom();
}

void MotionSimple::applyMenuShortcuts()
{
    // The file names its own key groups and holds the default keys beside the user's.
    ConfigWriteSession session;
    for (const auto& [key, value] : ShortCutKeyMap::mapEntries())
        if (session.value(key).toString() != value)
            session.setValue(key, value);
    // Keys of an older file, stored by menu position, are read by position this once and stored
    // by the actions' names from now on: a later menu change never moves them onto other commands.
    {
        const auto stored = openShellSettings();
        const QList<QList<bool>> shown = shownShortcutEntries(ui->menuBar);
        if (ShortCutKeyMap::holdsPositionalKeys(*stored, shown))
            for (const auto& [key, value] : ShortCutKeyMap::namedEntries(
                     shortcutEntryNames(ui->menuBar), shown, ShortCutKeyMap::keysOf(*stored, shown)))
                session.setValue(key, value);
    }
    QString error;
    if (!session.commit(&error) && m_runLog)
        m_runLog->appendLine(QStringLiteral("shortcut keys not written: %1").arg(error));
    ::applyMenuShortcuts(ui->menuBar, *openShellSettings());
    // A key kept from a file of earlier versions may be a menu's letter: the menu keeps it.
    for (const QString& dropped : dropMnemonicClashes(this, ui->menuBar))
        if (m_runLog)
            m_runLog->appendLine(QStringLiteral("shortcut key left out, it opens a menu: %1").arg(dropped));
}
