/*
 * Serves a tree of named rows to Qt views and turns a dragged row into a plot request. The model
 * keeps a hidden root item whose columns double as the header texts; a QModelIndex carries a
 * pointer to its item, and an invalid index stands for the root. The rows are appended while the
 * model is being constructed, and later edits check the range, announce the change and then let
 * the item carry it out. A plot request takes its type from the text of the row's parent and its
 * item number from the row itself.
 */
#include "plots/KineTreeModel.h"

#include "core/KineTMMime.h"
#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "core/tables/Vocabularies.h"
#include "plots/core/PlotRequests.h"

#include <QMimeData>

// Setting the parent pointer does not enter the item in the parent's list; insertChildren does
// both, and childNumber relies on the two agreeing.
KineTreeItem::KineTreeItem(const QVector<QVariant>& data, KineTreeItem* parent) : itemData(data), parentItem(parent) {}

KineTreeItem::~KineTreeItem()
{
    // An item owns its children, so deleting the root frees the whole tree through this
    // destructor.
    qDeleteAll(children);
}

KineTreeItem* KineTreeItem::child(int row) const
{
    return row >= 0 && row < children.size() ? children.at(row) : nullptr;
}

QVariant KineTreeItem::data(int column) const
{
    return column >= 0 && column < itemData.size() ? itemData.at(column) : QVariant();
}

bool KineTreeItem::setData(int column, const QVariant& value)
{
    if (column < 0 || column >= itemData.size())
        return false;
    itemData[column] = value;
    return true;
}

bool KineTreeItem::insertChildren(int position, int count, int columns)
{
    // A position equal to the child count is allowed and appends. New rows all go in at the same
    // position, which is harmless because they are still blank and interchangeable.
    if (position < 0 || position > children.size())
        return false;
    for (int row = 0; row < count; ++row)
        children.insert(position, new KineTreeItem(QVector<QVariant>(columns), this));
    return true;
}

bool KineTreeItem::removeChildren(int position, int count)
{
    if (position < 0 || position + count > children.size())
        return false;
    // takeAt closes the gap after each removal, so the next child to delete is again at the same
    // position.
    for (int row = 0; row < count; ++row)
        delete children.takeAt(position);
    return true;
}

bool KineTreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > itemData.size())
        return false;
    for (int c = 0; c < columns; ++c)
        itemData.insert(position, QVariant());
    // The change runs down the whole subtree, so that rows keep as many columns as the root, whose
    // count the model reports for every parent.
    for (KineTreeItem* child : qAsConst(children))
        child->insertColumns(position, columns);
    return true;
}

bool KineTreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || position + columns > itemData.size())
        return false;
    for (int c = 0; c < columns; ++c)
        itemData.remove(position);
    for (KineTreeItem* child : qAsConst(children))
        child->removeColumns(position, columns);
    return true;
}

int KineTreeItem::childNumber() const
{
    // Searches the parent's list, so the cost grows with the number of siblings. The root has no
    // parent and reports 0.
    return parentItem ? parentItem->children.indexOf(const_cast<KineTreeItem*>(this)) : 0;
}

KineTreeModel::KineTreeModel(int captureMode, QObject* parent)
    : QAbstractItemModel(parent), rootItem(new KineTreeItem({QStringLiteral("Bone&Joint")}))
{
    setupModelData(captureMode);
}

KineTreeModel::~KineTreeModel()
{
    delete rootItem;
}

// No signal is needed: the rows do not depend on the actor, and these values are read only when a
// row's plot type is asked for or its request is built.
void KineTreeModel::setActor(uint32_t suitNumber, const QString& name, int policy)
{
    suitNum = suitNumber;
    actorName = name;
    suitPolicy = policy;
}

KineTreeItem* KineTreeModel::getItem(const QModelIndex& index) const
{
    // An invalid index yields the root, which lets the callers treat top-level rows like any
    // others.
    if (index.isValid())
        if (auto* item = static_cast<KineTreeItem*>(index.internalPointer()))
            return item;
    return rootItem;
}

QModelIndex KineTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, as usual for Qt tree models; rowCount keeps the same rule. A row
    // out of range makes child() return null and gives an invalid index below.
    if ((parent.isValid() && parent.column() != 0) || column < 0 || column >= columnCount())
        return {};
    KineTreeItem* child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex KineTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    KineTreeItem* parentItem = getItem(index)->parent();
    // The root is never exposed as an index, so top-level rows report an invalid parent. Other
    // parents are given in column 0, where index() hangs the children.
    if (!parentItem || parentItem == rootItem)
        return {};
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int KineTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return getItem(parent)->childCount();
}

int KineTreeModel::columnCount(const QModelIndex&) const
{
    return rootItem->columnCount();
}

QVariant KineTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return getItem(index)->data(index.column());
}

QVariant KineTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->data(section);
    return {};
}

Qt::ItemFlags KineTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Top-level rows are categories and cannot be dragged; rows at any depth below them can,
    // finger rows included.
    if (index.parent().isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

bool KineTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // An invalid index has column -1, which the root item refuses, so nothing is written and no
    // signal is sent.
    const bool ok = getItem(index)->setData(index.column(), value);
    if (ok)
        emit dataChanged(index, index);
    return ok;
}

bool KineTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    const bool ok = rootItem->setData(section, value);
    if (ok)
        emit headerDataChanged(orientation, section, section);
    return ok;
}

bool KineTreeModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    KineTreeItem* item = getItem(parent);
    if (position < 0 || position > item->childCount() || rows < 1)
        return false;
    // Qt wants the first and last new row, inclusive: three rows at position 2 are announced as 2
    // to 4. The range is checked beforehand because an announced change must take place.
    beginInsertRows(parent, position, position + rows - 1);
    const bool ok = item->insertChildren(position, rows, rootItem->columnCount());
    endInsertRows();
    return ok;
}

bool KineTreeModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    KineTreeItem* item = getItem(parent);
    if (position < 0 || rows < 1 || position + rows > item->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool ok = item->removeChildren(position, rows);
    endRemoveRows();
    return ok;
}

bool KineTreeModel::insertColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || position > rootItem->columnCount() || columns < 1)
        return false;
    beginInsertColumns(parent, position, position + columns - 1);
    const bool ok = rootItem->insertColumns(position, columns);
    endInsertColumns();
    return ok;
}

bool KineTreeModel::removeColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || columns < 1 || position + columns > rootItem->columnCount())
        return false;
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool ok = rootItem->removeColumns(position, columns);
    endRemoveColumns();
    // Rows without columns can show nothing, so removing the last column also drops the top-level
    // rows and everything under them.
    if (rootItem->columnCount() == 0)
        removeRows(0, rowCount());
    return ok;
}

int KineTreeModel::plotTypeOf(const QModelIndex& index) const
{
    // The type hangs on the parent's text in column 0: a finger row under a hand is looked up by
    // the hand's name, a hand row by its category's name. Changing those texts through setData
    // changes the lookup as well.
    const KineTreeItem* item = getItem(index);
    if (item == rootItem || !item->parent())
        return -1;
    return kinePlotTypeForParent(item->parent()->data(0).toString(), suitNum == kReplayTakeDeviceId);
}

int KineTreeModel::itemIndexOf(const QModelIndex& index) const
{
    const KineTreeItem* item = getItem(index);
    // The table index comes first because a row's place can differ from it: with gloves only, the
    // left hand is row 0 under its category but names item 14. Rows without an index, such as the
    // centre of mass, use their place, here 0.
    return item->tableIndex >= 0 ? item->tableIndex : item->childNumber();
}

QMimeData* KineTreeModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // One request describes one row, so only the first index of a selection is carried.
    const QModelIndex first = indexes.first();
    // A replayed take is recognised by its reserved device number; its request carries policy 0
    // instead of the suit's.
    const bool replay = suitNum == kReplayTakeDeviceId;
    const KineTMMime request = makePlotRequest(plotTypeOf(first), replay ? 0 : suitPolicy, itemIndexOf(first),
                                               suitNum, actorName);
    // The caller takes ownership of the returned object, as Qt's drag code expects.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(KineTMMimeType), request.toBytes());
    return mime;
}

KineTreeItem* KineTreeModel::addRow(KineTreeItem* parent, const QString& text, int tableIndex, int boneIndex53, int kind)
{
    // Appends without beginInsertRows, which is fine only because this runs from the constructor,
    // before a view can be attached.
    parent->insertChildren(parent->childCount(), 1, rootItem->columnCount());
    KineTreeItem* item = parent->child(parent->childCount() - 1);
    item->setData(0, text);
    item->tableIndex = tableIndex;
    item->boneIndex53 = boneIndex53;
    item->setRowKind(kind);
    return item;
}

void KineTreeModel::setupModelData(int captureMode)
{
    const bool body = captureMode == 0;
    KineTreeItem* kinematics = addRow(rootItem, KineCategoryKinematics, -1, -1, 0);
    KineTreeItem* joints = addRow(rootItem, KineCategoryJoints, -1, -1, 0);
    // These two categories stay null with gloves only, so the rows added under them at the end are
    // guarded by the same flag.
    KineTreeItem* com = body ? addRow(rootItem, KineCategoryCenterOfMass, -1, -1, 0) : nullptr;
    KineTreeItem* relative = body ? addRow(rootItem, KineCategorySensorRelative, -1, -1, 0) : nullptr;

    const auto segment = [](int i) { return QString::fromStdString(SegmentNames23[std::size_t(i)]); };
    const auto joint = [](int i) { return QString::fromStdString(JointNames22[std::size_t(i)]); };
    KineTreeItem *leftHand = nullptr, *rightHand = nullptr, *leftWrist = nullptr, *rightWrist = nullptr;
    if (body) {
        for (int i = 0; i < SegmentCount; ++i) {
            KineTreeItem* row = addRow(kinematics, segment(i), i, segmentBonePosition(i), 1);
            // The finger loop below needs all four hand and wrist rows, so they are picked out
            // here by table index: 10 and 14 among the segments, 9 and 13 among the joints.
            if (i == 10) rightHand = row;
            if (i == 14) leftHand = row;
        }
        for (int i = 0; i < JointCount; ++i) {
            KineTreeItem* row = addRow(joints, joint(i), i, -1, 2);
            if (i == 9) rightWrist = row;
            if (i == 13) leftWrist = row;
        }
    } else {
        // The same table indices as in the full tree are stored, so a request names the same item
        // in both modes although the rows stand elsewhere.
        leftHand = addRow(kinematics, segment(14), 14, segmentBonePosition(14), 1);
        rightHand = addRow(kinematics, segment(10), 10, segmentBonePosition(10), 1);
        leftWrist = addRow(joints, joint(13), 13, -1, 2);
        rightWrist = addRow(joints, joint(9), 9, -1, 2);
    }
    // Finger rows number from 0 under each hand or wrist, so the index alone does not tell left
    // from right; the parent's text does.
    for (int j = 0; j < FingerBoneCount; ++j) {
        addRow(rightHand, RightFingerNames15[std::size_t(j)], j, rightFingerBonePosition(j), 1);
        addRow(leftHand, LeftFingerNames15[std::size_t(j)], j, leftFingerBonePosition(j), 1);
        addRow(rightWrist, RightFingerJointNames15[std::size_t(j)], j, -1, 2);
        addRow(leftWrist, LeftFingerJointNames15[std::size_t(j)], j, -1, 2);
    }
    if (body) {
        addRow(com, QStringLiteral("Center of Mass(CoM)"), -1, -1, 0);
        addRow(relative, QStringLiteral("Back - Hips Sensor"), -1, -1, 0);
    }
}
