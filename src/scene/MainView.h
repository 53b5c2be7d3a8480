#pragma once
// The central widget of the main window: a strip of tool buttons above the 3D area, which holds the
// program's one ViewerWidget. The strip switches live and replay mode, chooses one or four views,
// full-screen display and the floor, the fine floor grid, opens the background-colour dialog,
// drives the camera with three press-and-drag buttons and turns camera following on and off. While
// a take is recorded the view blinks red (a 100 ms timer, 4 s a cycle) and the mode button is
// locked.
//
// The view mode (0 live, 1 replay) is a ViewModeState the application shell owns and hands to the
// view (setViewModeState; a bare view has its own) and to the live actors' pose steps, which
// compute nothing while the view replays. setReplayMode writes it and shows or hides the live and
// replayed actors through the recorder and the replay object of the application context. Replay
// is refused while the recorder holds the live actors (recording or counting down, its
// busyReason): the mode stays and sigModeRefused says why.
//
// Neighbours that live above the scene are reached through seams the application shell wires:
//  - sigSetPlayMode(int) tells the camera dock the play mode (1 replay, 0 recording);
//  - the follow selector asks the actor list to follow its current actor (onSetFollowCurModel).
// Any neighbour may be missing (a bare window, tests): its step is skipped; without a follow
// selector following stays off.
//
// GUI thread only.

#include <QWidget>

#include "core/ViewModeState.h"

#include <functional>
#include <memory>

namespace Ui {
class MainView;
}
class QDialog;
class QMouseEvent;
class QTimer;
class ViewerWidget;

class MainView : public QWidget
{
    Q_OBJECT
public:
    /// Asks the actor list to follow its current actor (true) or to stop (false); returns whether
    /// following could start (an actor row is selected).
    using FollowSelector = std::function<bool(bool on)>;
    /// Runs a dialog of the view modally (tests replace it; by default exec()).
    using DialogRunner = std::function<void(QDialog& dialog)>;

    explicit MainView(QWidget* parent = nullptr);
    ~MainView() override;

    ViewerWidget* getViewerWidget() const { return m_viewer; }
    /// 0 live, 1 replay.
    int getMode() const { return m_mode->mode(); }
    /// The state the view switches from now on (the shell's); null keeps the present one.
    void setViewModeState(std::shared_ptr<ViewModeState> state);
    ViewModeHandle viewModeState() const { return m_mode; }
    /// True when the view is in the mode asked for; false when replay was refused.
    bool setReplayMode(bool replay);
    void setRecordBtnStatus(bool recording);
    void setViewCount(int count);

    void setFollowSelector(FollowSelector selector) { m_followSelector = std::move(selector); }
    static void setDialogRunner(DialogRunner runner);

    int blinkLevel() const { return m_blinkLevel; }
    int blinkDirection() const { return m_blinkDirection; }
    bool isBlinking() const;

    /// The screen description printed at construction (size in mm, resolution, refresh rate,
    /// diagonal in mm and inches).
    static QString screenInfoText(int widthMm, int heightMm, int widthPx, int heightPx, int refreshHz);

public slots:
    void onLiveMode();
    void onReplayModel();
    void onSingleView();
    void onFourView();
    void onFullWindow();
    void onExitFullWindowWidget();
    void onShowFloor(bool show);
    void onSmallGrid0();
    void onSmallGrid0_1();
    void onSmallGrid0_2();
    void onSmallGrid0_25();
    void onSmallGrid0_5();
    void onButtonFollowClick(bool checked);
    void slotCreateSetBackGroundColorWidget();
    void handleTimeout();

signals:
    /// The camera dock's play mode: 1 replay, 0 recording.
    void sigSetPlayMode(int mode);
    /// Replay mode was asked for and refused (the reason, in the window's language).
    void sigModeRefused(QString reason);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildMenus();
    void connectControls();
    void printScreenInfo();

    Ui::MainView* ui;
    ViewerWidget* m_viewer = nullptr;
    std::shared_ptr<ViewModeState> m_mode = std::make_shared<ViewModeState>();
    QTimer* m_blinkTimer = nullptr;
    int m_blinkLevel = 0;
    int m_blinkDirection = 0;
    FollowSelector m_followSelector;
};
