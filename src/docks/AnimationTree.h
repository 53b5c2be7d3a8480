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

signals:
    void listUpdate();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString m_takeFolder;
    takefiles::DropOutcome m_lastDrop;
};
