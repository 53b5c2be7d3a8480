// The take manager's "Export as scene…".
#include "docks/AnimationManagerDock.h"

#include "docks/SceneExportDialog.h"
#include "widgets/ModalRunner.h"

#include "ui_AnimationManagerDock.h"

void AnimationManagerDock::onExportScene()
{
    // The selected rows supply the chosen paths; the row remembered in m_currentItem stands in
    // only when nothing is selected.
    QStringList chosen;
    for (QTreeWidgetItem* row : ui->treeWidget->selectedItems())
        chosen << pathOfRow(row);
    if (chosen.isEmpty() && m_currentItem)
        chosen << pathOfRow(m_currentItem);
    std::vector<SceneExportDialog::Take> listed;
    for (const QString& path : m_takePaths) {
        const AnimationDetail detail = getAnimationDetail(path);
        // A take with a damage text is not listed, although its path may still be among the chosen
        // ones.
        if (detail.damage.isEmpty())
            listed.push_back({path, detail.marks.hasStartTime, detail.marks.firstFrameUtcMs});
    }
    SceneExportDialog dialog(listed, chosen, this);
    ModalRunner::run(dialog);
}
