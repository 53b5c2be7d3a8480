/*
 * Builds a label panel on demand and counts the living managers. showTaceTrackDlg() and
 * getMainWidget() lead to the same creation step, and the destructor tells by the panel's parent
 * whether it must delete it.
 */
#include "platform/facetrack/FaceTrackManager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <atomic>

namespace {
std::atomic<int> g_live{0};
}

FaceTrackManager::FaceTrackManager()
{
    ++g_live;
}

FaceTrackManager::~FaceTrackManager()
{
    // A parent deletes its child widgets itself, so an adopted panel must outlive the manager.
    if (m_panel && !m_panel->parent())
        delete m_panel.data();
    --g_live;
}

int FaceTrackManager::liveCount()
{
    return g_live.load();
}

void FaceTrackManager::showTaceTrackDlg(bool)
{
    getMainWidget();
}

QWidget* FaceTrackManager::getMainWidget()
{
    // The QPointer turns null once the panel is deleted, so a later call builds a new one.
    if (!m_panel) {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("faceTrackPanel"));
        auto* layout = new QVBoxLayout(panel);
        auto* label = new QLabel(QCoreApplication::translate("FaceTrackManager", "面部追踪在本系统中不可用。"), panel);
        label->setObjectName(QStringLiteral("faceTrackUnavailable"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        m_panel = panel;
    }
    return m_panel.data();
}
