#include "shell/ShellScene.h"

#include "actor/ActorModel.h"

#include <QLabel>
#include <QVariant>

// Until the 3D view library is part of the build, the centre of the window is a plain panel that
// lists the actors it was given.

QWidget* createCentralView(QWidget* parent)
{
    auto* view = new QLabel(parent);
    view->setObjectName(QStringLiteral("MainView"));
    view->setAlignment(Qt::AlignCenter);
    view->setMinimumSize(320, 240);
    view->setProperty("actorCount", 0);
    return view;
}

void addActorToScene(QWidget* view, ActorModel* actor, bool isReplay)
{
    auto* label = qobject_cast<QLabel*>(view);
    if (!label || !actor)
        return;
    const int count = label->property("actorCount").toInt() + 1;
    label->setProperty("actorCount", count);
    label->setText(label->text() + (label->text().isEmpty() ? QString() : QStringLiteral("\n")) +
                   (isReplay ? QObject::tr("回放: %1") : QObject::tr("实时: %1")).arg(actor->getActorName()));
}

void setSceneRecording(QWidget* view, bool recording)
{
    if (view)
        view->setProperty("recording", recording);
}

void stopSceneRendering(QWidget*) {}
