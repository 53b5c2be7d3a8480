#pragma once
// The take manager (placeholder until its take list is built): the File menu's open and export
// commands land here. GUI thread only.

#include "docks/DockPanel.h"

#include <QString>

#include <vector>

class AnimationManagerDock : public DockPanel
{
    Q_OBJECT
public:
    explicit AnimationManagerDock(QWidget* parent = nullptr);

    void setContentEnabled(bool enabled) { m_contentEnabled = enabled; }
    bool isContentEnabled() const { return m_contentEnabled; }
    /// The take path of the last open request (empty: the open dialog was asked for).
    QString lastOpenRequest() const { return m_lastOpen; }
    int openRequests() const { return m_openRequests; }
    int exportRequests() const { return m_exportRequests; }
    int exportTimeRequests() const { return m_exportTimeRequests; }

public slots:
    void onOpenAction();
    void onOpenAction(const QString& takePath);
    void onExportFile() { ++m_exportRequests; }
    void onExportTimeFile() { ++m_exportTimeRequests; }

signals:
    void sigAnimationManagerDockClose();
    /// Whether a take that can be exported is open.
    void sendExportStatus(int exportable);
    void sigOpenedRawFile(std::vector<QString> paths);

protected:
    void emitCloseSignal() override { emit sigAnimationManagerDockClose(); }

private:
    bool m_contentEnabled = true;
    QString m_lastOpen;
    int m_openRequests = 0;
    int m_exportRequests = 0;
    int m_exportTimeRequests = 0;
};
