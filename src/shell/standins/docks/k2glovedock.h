#pragma once
// The glove and log panel (placeholder until its pages are built): page 0 is the run log. GUI
// thread only.

#include "actor/ActorTypes.h"
#include "docks/DockPanel.h"

#include <cstdint>

class k2glovedock : public DockPanel
{
    Q_OBJECT
public:
    explicit k2glovedock(QWidget* parent = nullptr);

    /// Selects a page (0: the log).
    void showTab(int page) { m_tab = page; }
    int currentTab() const { return m_tab; }

public slots:
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);

signals:
    void sigLogDockClose();

protected:
    void emitCloseSignal() override { emit sigLogDockClose(); }

private:
    int m_tab = 0;
};
