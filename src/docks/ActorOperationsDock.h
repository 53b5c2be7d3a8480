#pragma once
// The operations panel of the selected actor (placeholder until its controls are built): it
// reports the start of a calibration and answers which actor is selected. GUI thread only.

#include "actor/ActorTypes.h"
#include "docks/DockPanel.h"

#include <cstdint>

class ActorOperationsDock : public DockPanel
{
    Q_OBJECT
public:
    explicit ActorOperationsDock(QWidget* parent = nullptr);

    /// The selected actor: suit number, name, creation policy, live or replay index and colour
    /// index (0, empty, none, -1, -1 when nothing is selected).
    void getCurrentActor(uint32_t& suitNumber, QString& name, SuitCreatePolity& policy, int& index,
                         int& colorIndex) const;
    void setBackToOriginEnabled(bool enabled) { m_backToOriginEnabled = enabled; }
    bool isBackToOriginEnabled() const { return m_backToOriginEnabled; }

public slots:
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);

signals:
    void actorOperatorDockClose();
    /// A calibration has started.
    void startStandarding();

protected:
    void emitCloseSignal() override { emit actorOperatorDockClose(); }

private:
    uint32_t m_suit = 0;
    QString m_name;
    SuitCreatePolity m_policy = SuitPolicyNone;
    int m_index = -1;
    int m_colorIndex = -1;
    bool m_backToOriginEnabled = true;
};
