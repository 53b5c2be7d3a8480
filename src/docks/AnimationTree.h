#pragma once
// The take list of the take manager. Takes dragged onto it from the file manager (".raw" in any
// case) are copied into the take folder with their companions, never over an existing take; then
// listUpdate tells the take manager to rescan. GUI thread only.

#include "takes/TakeFileOperations.h"

#include <QTreeWidget>

class AnimationTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit AnimationTree(QWidget* parent = nullptr);

    /// The folder dropped takes are copied into (ends with "/").
    void setTakeFolder(const QString& folder) { m_takeFolder = folder; }
    /// What the last drop did.
    const takefiles::DropOutcome& lastDrop() const { return m_lastDrop; }

    /// Lays the columns out once they are named: the name column takes the room the others leave
    /// (a name too long for it is shortened with "…" so that it reads unlike the other names,
    /// ShortNameDelegate; its tooltip holds it whole); every other
    /// column is as wide as its header and values.
    void layOutColumns(int nameColumn);
    /// The width the list needs to show its columns whole beside a name column `nameRoom` wide.
    int widthForColumns(int nameRoom) const;

signals:
    void listUpdate();
    /// Enter or Return on the current take: opened as a double click opens it.
    void openRequested(QTreeWidgetItem* item);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nameColumn = -1;
    QString m_takeFolder;
    takefiles::DropOutcome m_lastDrop;
};
