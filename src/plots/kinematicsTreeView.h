#pragma once
// The kinematics tree of the current actor: selecting a bone row colours that bone in the 3D view,
// a row's context menu asks for a plot of one of its quantities, rows can be dragged onto a plot
// area. The actor is held weakly: a removed actor is not kept alive by the tree. GUI thread only.

#include "core/KineTMMime.h"

#include <osg/observer_ptr>

#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class kinematicsTreeView;
}
class ActorModel;
class KineTreeModel;
class QAction;
class QItemSelection;
class QMenu;
class QTreeView;

/// One context-menu entry: its text and the live and replay plot types it asks for.
struct KineMenuEntry
{
    QString text;
    int liveType;
    int replayType;
};
/// The entries of the context menu of a row whose parent has that text; empty for none.
QVector<KineMenuEntry> kineMenuEntries(const QString& parentText);

class kinematicsTreeView : public QWidget
{
    Q_OBJECT
public:
    /// Finds a live actor by suit number (colouring), hands a plot request on (the main window's
    /// showPlot), shows a menu (null: dismissed; tests install their own).
    using ActorLookup = std::function<ActorModel*(uint32_t suitNumber)>;
    using PlotRequester = std::function<void(const KineTMMime& request)>;
    using MenuRunner = std::function<QAction*(QMenu& menu)>;

    explicit kinematicsTreeView(int captureMode, QWidget* parent = nullptr);
    ~kinematicsTreeView() override;

    void setActorLookup(ActorLookup lookup) { m_lookup = std::move(lookup); }
    void setPlotRequester(PlotRequester requester) { m_requester = std::move(requester); }
    void setMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

    void setCurrentActor(uint32_t suitNumber, const QString& name, int suitPolicy, int index, int colorIndex);
    QTreeView* tree() const { return treeView; }
    KineTreeModel* model() const { return m_model; }
    ActorModel* currentActor() const { return actorModel.get(); }

    /// The request a menu entry of the current row sends.
    KineTMMime requestFor(const KineMenuEntry& entry) const;

public slots:
    void onSkeletonJointMenu(const QPoint& pos);
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    std::unique_ptr<Ui::kinematicsTreeView> ui;
    QString actorName;
    uint32_t suitNum = 0;
    int suitPolicy = 6;
    QTreeView* treeView = nullptr;
    KineTreeModel* m_model = nullptr;
    osg::observer_ptr<ActorModel> actorModel;
    int identifyColorIndex = -1;
    ActorLookup m_lookup;
    PlotRequester m_requester;
    MenuRunner m_menuRunner;
};
