/*
 * Shows the kinematics tree and turns its current row into plot requests and bone colours.
 * setCurrentActor stores the suit number, name, policy and colour index that requestFor and
 * onSelectionChanged read later, so it has to run before their results mean anything for an actor.
 * Both handlers work from the view's current index, not from their arguments. The lookup,
 * requester and menu runner are optional: without them a row is not coloured, a picked entry sends
 * nothing, and the menu runs by itself at the cursor.
 */
#include "plots/kinematicsTreeView.h"

#include "ui_kinematicsTreeView.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/tables/JointTables.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/Vocabularies.h"
#include "plots/KineTreeModel.h"
#include "plots/core/PlotRequests.h"

#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>
#include <QTreeView>

namespace {

Q_LOGGING_CATEGORY(lcKineTree, "kino.plots.kinematics", QtWarningMsg)

// %1: the folder of the pictures.
const char* const kBranchStyle =
    "QTreeView::branch:has-siblings:!adjoins-item{border-image:url(%1/stylesheet-vline.png)0;}"
    "QTreeView::branch:has-siblings:adjoins-item{border-image:url(%1/stylesheet-branch-more.png)0;}"
    "QTreeView::branch:!has-children:!has-siblings:adjoins-item{border-image:url(%1/stylesheet-branch-end.png)0;}"
    "QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:has-children:has-siblings"
    "{border-image:none;image:url(%1/tree_up.png);}"
    "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:has-siblings"
    "{border-image:none;image:url(%1/tree_down.png);}";

// The quantity is translated by itself and then put into the translated pattern. Since tr() gets a
// variable here, the callers mark their literals with QT_TRANSLATE_NOOP in the same QObject
// context so that the translation tools can find them.
QString show(const char* quantity) { return QObject::tr("显示%1").arg(QObject::tr(quantity)); }

}  // namespace

// Rows are matched by displayed text, so the constants compared here must equal the text the model
// gives the parent row. In each pair the replay type is the live type plus 27, for example 19 and
// 46.
QVector<KineMenuEntry> kineMenuEntries(const QString& parent)
{
    if (parent == KineCategoryKinematics)
        return {{show(QT_TRANSLATE_NOOP("QObject", "骨骼欧拉角(Global)")), 19, 46}, {show(QT_TRANSLATE_NOOP("QObject", "关节位移(Global)")), 26, 53}};
    if (parent == QString::fromStdString(SegmentNames23[10]))
        return {{show(QT_TRANSLATE_NOOP("QObject", "右手指骨骼欧拉角(Global)")), 21, 48}};
    if (parent == QString::fromStdString(SegmentNames23[14]))
        return {{show(QT_TRANSLATE_NOOP("QObject", "左手指骨骼欧拉角(Global)")), 20, 47}};
    if (parent == QString::fromStdString(JointNames22[9]))
        return {{show(QT_TRANSLATE_NOOP("QObject", "右手指关节欧拉角(Global)")), 24, 51}};
    if (parent == QString::fromStdString(JointNames22[13]))
        return {{show(QT_TRANSLATE_NOOP("QObject", "左手指关节欧拉角(Global)")), 23, 50}};
    if (parent == KineCategoryJoints)
        return {{show(QT_TRANSLATE_NOOP("QObject", "关节欧拉角(Local)")), 22, 49}, {show(QT_TRANSLATE_NOOP("QObject", "关节向量角")), 25, 52}};
    if (parent == KineCategoryCenterOfMass)
        return {{show(QT_TRANSLATE_NOOP("QObject", "人体重心位移(Global)")), 27, 54}};
    if (parent == KineCategorySensorRelative)
        return {{show(QT_TRANSLATE_NOOP("QObject", "传感器相对旋转角")), 28, 55}};
    return {};
}

kinematicsTreeView::kinematicsTreeView(int captureMode, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::kinematicsTreeView>())
{
    ui->setupUi(this);
    treeView = new QTreeView(this);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setDragDropMode(QAbstractItemView::DragOnly);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    treeView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->verticalLayout->addWidget(treeView);
    m_model = new KineTreeModel(captureMode, this);
    treeView->setModel(m_model);
    for (int c = 0; c < m_model->columnCount(); ++c)
        treeView->resizeColumnToContents(c);
    treeView->expandToDepth(0);
    // The single arg() call fills every %1 of the style with the picture folder.
    treeView->setStyleSheet(QString::fromLatin1(kBranchStyle).arg(resourcePath(QStringLiteral("/Resources/Images"))));
    connect(treeView, &QWidget::customContextMenuRequested, this, &kinematicsTreeView::onSkeletonJointMenu);
    // Connected after setModel(), because that call gives the view a new selection model and a
    // connection to an earlier one would not hear its changes.
    connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &kinematicsTreeView::onSelectionChanged);
}

kinematicsTreeView::~kinematicsTreeView() = default;

// A repeat of the same suit number and name takes over only the colour index and leaves the model
// untouched.
void kinematicsTreeView::setCurrentActor(uint32_t suitNumber, const QString& name, int policy, int, int colorIndex)
{
    if (suitNumber == suitNum && name == actorName) {
        identifyColorIndex = colorIndex;
        qCDebug(lcKineTree, "Current actor same as input actor.");
        return;
    }
    if (suitNumber == kReplayTakeDeviceId)
        qCDebug(lcKineTree, "Current suit is replay.");
    suitNum = suitNumber;
    actorName = name;
    suitPolicy = policy;
    identifyColorIndex = colorIndex;
    m_model->setActor(suitNumber, name, policy);
    treeView->updateGeometry();
    if (m_lookup)
        if (ActorModel* actor = m_lookup(suitNumber))
            actorModel = actor;
}

// The replay device id selects the replay type of the entry. The sensor-relative entry is
// recognised by its live type in both cases, so its request carries kind 0 for replay too, while
// the others carry the suit policy.
KineTMMime kinematicsTreeView::requestFor(const KineMenuEntry& entry) const
{
    const QModelIndex current = treeView->currentIndex();
    const bool replay = suitNum == kReplayTakeDeviceId;
    const int type = replay ? entry.replayType : entry.liveType;
    const int kind = entry.liveType == LiveKineSensorRelative ? 0 : suitPolicy;
    return makePlotRequest(type, kind, m_model->itemIndexOf(current), suitNum, actorName);
}

void kinematicsTreeView::onSkeletonJointMenu(const QPoint&)
{
    const QModelIndex current = treeView->currentIndex();
    // The entries depend on the parent's text, so a top-level row, which has no parent index, gets
    // no menu.
    if (!current.isValid() || !current.parent().isValid())
        return;
    KineTreeItem* item = m_model->getItem(current);
    const QVector<KineMenuEntry> entries = kineMenuEntries(item->parent()->data(0).toString());
    if (entries.isEmpty())
        return;
    QMenu menu;
    for (const KineMenuEntry& e : entries) {
        QAction* action = menu.addAction(e.text);
        connect(action, &QAction::triggered, this, [this, e] {
            if (m_requester)
                m_requester(requestFor(e));
        });
    }
    // QMenu::exec() triggers the picked action itself, while an installed runner only returns it.
    // Triggering is therefore done here for the runner alone; doing it in both cases would send
    // the request twice.
    QAction* picked = m_menuRunner ? m_menuRunner(menu) : menu.exec(QCursor::pos());
    if (picked && m_menuRunner)
        picked->trigger();
}

void kinematicsTreeView::onSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    const QModelIndex current = treeView->currentIndex();
    if (!current.isValid())
        return;
    const KineTreeItem* item = m_model->getItem(current);
    if (item->rowKind != 1 || !m_lookup)
        return;
    // The actor is looked up afresh for each selection, and its pose and callback must both be
    // there before a bone can be coloured.
    ActorModel* actor = m_lookup(suitNum);
    if (!actor || !actor->isPoseReady() || !actor->getCallback())
        return;
    // Colour index 0 passes 0, 0, 255; any other value, including the initial -1, passes 255, 0,
    // 0.
    if (identifyColorIndex == 0)
        actor->getCallback()->setBoneColor(item->boneIndex53, 0, 0, 255);
    else
        actor->getCallback()->setBoneColor(item->boneIndex53, 255, 0, 0);
}
