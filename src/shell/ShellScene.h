#pragma once
// The main window's hold on the 3D view: the central widget, the actors it shows, its recording
// state and its frame loop. GUI thread only.

#include <QString>

#include <functional>
#include <memory>

class ActorModel;
class QWidget;
class SceneAnimationManager;
class ViewModeState;

/// The central 3D view, registered in the application context. It switches `mode` (the window's
/// view mode); a refused switch to replay is handed to `refused` with its reason.
QWidget* createCentralView(QWidget* parent, std::shared_ptr<ViewModeState> mode,
                           std::function<void(const QString& reason)> refused);
/// Shows a live (isReplay false) or replayed actor in the view.
void addActorToScene(QWidget* view, ActorModel* actor, bool isReplay);
/// The view's recording state (blinking frame, locked mode switch).
void setSceneRecording(QWidget* view, bool recording);
/// The view's replay driver (the timeline and the replay work through it); null without a view.
SceneAnimationManager* sceneAnimationManager(QWidget* view);
/// Switches the view to replay (true) or live mode.
void setSceneReplayMode(QWidget* view, bool replay);
/// Switches the view to live mode when it shows replays.
void switchSceneToLive(QWidget* view);
/// The view's follow button asks `selector` whether the current actor may be followed.
void setSceneFollowSelector(QWidget* view, std::function<bool(bool on)> selector);
/// Stops the view's frame loop (quitting).
void stopSceneRendering(QWidget* view);
