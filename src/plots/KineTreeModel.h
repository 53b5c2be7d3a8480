#pragma once
// The tree of the kinematics dock: the current actor's bones with their finger bones, its joints
// with their finger joints, the centre of mass and the back-to-hips rotation, under category rows.
// The rows are fixed when the model is built (by the capture mode: 0 full body, 1 gloves only);
// the current actor only changes what a dragged row carries, a plot request under the mime type
// "kinematics/selItem". GUI thread only.

#include <QAbstractItemModel>
#include <QList>
#include <QVariant>
#include <QVector>

#include <cstdint>

class KineTreeItem
{
public:
    explicit KineTreeItem(const QVector<QVariant>& data, KineTreeItem* parent = nullptr);
    ~KineTreeItem();
    KineTreeItem(const KineTreeItem&) = delete;
    KineTreeItem& operator=(const KineTreeItem&) = delete;

    KineTreeItem* child(int row) const;
    int childCount() const { return children.size(); }
    int columnCount() const { return itemData.size(); }
    QVariant data(int column) const;
    bool setData(int column, const QVariant& value);
    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);
    KineTreeItem* parent() const { return parentItem; }
    int childNumber() const;

    void setRowKind(int kind) { rowKind = kind; }

    int tableIndex = -1;   // index in the name table the text came from
    int boneIndex53 = -1;  // bone rows: the bone in the 53-bone order
    int rowKind = 0;       // 0 category/centre of mass/sensor, 1 bone, 2 joint

private:
    QList<KineTreeItem*> children;
    QVector<QVariant> itemData;
    KineTreeItem* parentItem;
};

class KineTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    /// Builds the rows for `captureMode` (0 full body, 1 gloves only).
    explicit KineTreeModel(int captureMode, QObject* parent = nullptr);
    ~KineTreeModel() override;

    void setActor(uint32_t suitNumber, const QString& name, int suitPolicy);
    uint32_t suitNumber() const { return suitNum; }
    KineTreeItem* getItem(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    /// The plot type a row stands for (its first quantity), live or replayed by the current actor;
    /// -1 for category rows.
    int plotTypeOf(const QModelIndex& index) const;
    /// The item a row's plot request names.
    int itemIndexOf(const QModelIndex& index) const;

private:
    void setupModelData(int captureMode);
    KineTreeItem* addRow(KineTreeItem* parent, const QString& text, int tableIndex, int boneIndex53, int kind);

    KineTreeItem* rootItem;
    QString actorName;
    uint32_t suitNum = 0;
    int suitPolicy = 6;
};
