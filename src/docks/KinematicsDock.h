#pragma once
// The kinematics dock: the current actor's name on a label in its identification colour, above the
// actor's kinematics tree. The main window connects both selection signals of the actor list to
// onCurrentActor; back in live mode (onPlayMode 0) a replayed take's name is cleared. GUI thread only.

#include "actor/ActorTypes.h"

#include <QDockWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class KinematicsDock;
}
class kinematicsTreeView;

class KinematicsDock : public QDockWidget
{
    Q_OBJECT
public:
    /// The tree's rows follow the capture mode (0 full body, 1 gloves only) at construction.
    explicit KinematicsDock(QWidget* parent = nullptr, int captureMode = 0);
    ~KinematicsDock() override;

    kinematicsTreeView* treeView() const { return kineTreeView; }
    /// The label's style for a colour index: the actor's colours, or the form's style for an index
    /// without colours (-1 or above 22).
    static QString labelStyle(int colorIndex, int labelHeight);

public slots:
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
    /// The view's mode: 0 live, 1 replay. Live mode shows no replayed take.
    void onPlayMode(int mode);

private:
    std::unique_ptr<Ui::KinematicsDock> ui;
    kinematicsTreeView* kineTreeView = nullptr;
    int identifyColorIndex = -1;
    SuitCreatePolity m_policy = SuitPolicyNone;
    QString defaultLabelStyle;
};
