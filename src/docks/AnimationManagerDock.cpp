#include "docks/AnimationManagerDock.h"

AnimationManagerDock::AnimationManagerDock(QWidget* parent)
    : DockPanel(QStringLiteral("AnimationManagerDock"), tr("录制文件管理"), parent)
{
}

void AnimationManagerDock::onOpenAction()
{
    onOpenAction(QString());
}

void AnimationManagerDock::onOpenAction(const QString& takePath)
{
    m_lastOpen = takePath;
    ++m_openRequests;
}
