/*
 * Lets the main window steer the 3D view through a plain QWidget pointer. createCentralView makes
 * the view and registers it in the global context; the other functions cast the pointer back to
 * MainView on each call, so with null or another kind of widget the view's own methods are
 * skipped.
 */
#include "shell/ShellScene.h"

#include "actor/ActorModel.h"
#include "core/GlobalContext.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"

#include <QVariant>

// The centre of the window is the 3D view: its tool bar and one or four views of every actor.

QWidget* createCentralView(QWidget* parent, std::shared_ptr<ViewModeState> mode,
                           std::function<void(const QString& reason)> refused)
{
    auto* view = new MainView(parent);
    view->setObjectName(QStringLiteral("MainView"));
    view->setViewModeState(std::move(mode));
    // An empty callback is not connected, since calling an empty std::function throws.
    if (refused)
        QObject::connect(view, &MainView::sigModeRefused, view, [refused](const QString& reason) { refused(reason); });
    GlobalContext* context = GlobalContext::instance();
    context->setMainView(view);
    context->setViewerWidget(view->getViewerWidget());
    return view;
}

void addActorToScene(QWidget* view, ActorModel* actor, bool isReplay)
{
    auto* main = qobject_cast<MainView*>(view);
    if (main && actor)
        main->getViewerWidget()->addActorNode(actor, isReplay);
}

void setSceneRecording(QWidget* view, bool recording)
{
    if (!view)
        return;
    // The property is set on any widget, before the cast; the button status needs a real MainView.
    view->setProperty("recording", recording);
    if (auto* main = qobject_cast<MainView*>(view))
        main->setRecordBtnStatus(recording);
}

SceneAnimationManager* sceneAnimationManager(QWidget* view)
{
    auto* main = qobject_cast<MainView*>(view);
    return main ? main->getViewerWidget()->getSceneAnimationManager() : nullptr;
}

void setSceneReplayMode(QWidget* view, bool replay)
{
    if (auto* main = qobject_cast<MainView*>(view))
        main->setReplayMode(replay);
}

void switchSceneToLive(QWidget* view)
{
    // Mode 1 is replay here; a view in another mode is left alone, so onLiveMode does not run
    // again.
    if (auto* main = qobject_cast<MainView*>(view); main && main->getMode() == 1)
        main->onLiveMode();
}

void setSceneFollowSelector(QWidget* view, std::function<bool(bool on)> selector)
{
    if (auto* main = qobject_cast<MainView*>(view))
        main->setFollowSelector(std::move(selector));
}

void stopSceneRendering(QWidget* view)
{
    // Only the repaint timer stops; the view and its actors stay in place.
    if (auto* main = qobject_cast<MainView*>(view))
        main->getViewerWidget()->setRepaintTimerActive(false);
}
