// The Help menu's keys and first-start pages, and the File menu's recent takes.
#include "shell/MotionSimple.h"

#include "ui_MotionSimple.h"

#include "core/MnemonicText.h"
#include "core/tables/ResourcePaths.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "shell/HelpTextDialog.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellSettings.h"

#include <QFileInfo>
#include <QMenu>

namespace {
// Holds full paths, newest first. recentTakes() and rememberOpenedTakes() must use the same key,
// or the stored list is lost to the menu.
const char* const kRecentTakesKey = "RecentTakes/Paths";

QString entryName(const QMenu* menu, const QAction* entry)
{
    return withoutMnemonic(menu->title()) + QStringLiteral(" → ") + withoutMnemonic(entry->text());
}
}  // namespace

void MotionSimple::onKeysPage()
{
    runDialog(new HelpTextDialog(withoutMnemonic(ui->actionKeys->text()), HelpTextDialog::keysPage(ui->menuBar), this),
              DialogShow::Modeless);
}

void MotionSimple::onFirstStartPage()
{
    HelpTextDialog::Names names;
    names.calibrationDock = m_operations->windowTitle();
    names.record = entryName(ui->menu_A, ui->RecordMotionAct);
    names.stop = withoutMnemonic(ui->EndRecordAct->text());
    names.takeManager = m_takeManager->windowTitle();
    names.exportTakes = entryName(ui->menu_f, ui->action_Export);
    // This entry sits one menu deeper, so its path gets three parts.
    names.keys = withoutMnemonic(ui->menu_H->title()) + QStringLiteral(" → ") + entryName(ui->menu_3, ui->actionKeys);
    runDialog(new HelpTextDialog(withoutMnemonic(ui->actionFirstStart->text()),
                                 HelpTextDialog::firstStartPage(TakeFolder(), names), this),
              DialogShow::Modeless);
}

// With nothing stored yet the result is an empty list.
QStringList MotionSimple::recentTakes() const
{
    return openShellSettings()->value(QLatin1String(kRecentTakesKey)).toStringList();
}

// Names are taken in order, so the last one ends up on top: with A, B stored, opening C then B
// gives B, C, A.
void MotionSimple::rememberOpenedTakes(const std::vector<QString>& names)
{
    QStringList recent = recentTakes();
    for (const QString& name : names) {
        const QString path = m_takeManager->findTakePath(name);
        if (path.isEmpty())
            continue;
        // Removing first moves a reopened take to the front instead of listing it twice.
        recent.removeAll(path);
        recent.prepend(path);
    }
    // Trimmed only after all names are in, so the oldest paths drop off the end.
    while (recent.size() > kRecentTakeCount)
        recent.removeLast();
    // Reopening the take already on top changes nothing and skips the write.
    if (recent != recentTakes())
        writeShellSetting(QLatin1String(kRecentTakesKey), recent);
}

void MotionSimple::fillRecentTakes()
{
    QMenu* menu = ui->menu_recent;
    // Clearing also deletes the menu's own actions from the last fill, and their connections with
    // them.
    menu->clear();
    for (const QString& path : recentTakes()) {
        // The path stays stored, so the take is offered again if its file comes back.
        if (!QFileInfo(path).isFile())
            continue;  // deleted or moved since: not offered
        QAction* entry = menu->addAction(QFileInfo(path).completeBaseName());
        entry->setToolTip(path);
        // The path is captured by value because the action outlives the loop variable.
        connect(entry, &QAction::triggered, m_takeManager, [dock = m_takeManager, path] { dock->onOpenAction(path); });
    }
    // Tests the menu, not the stored list, which may hold only missing files.
    if (menu->isEmpty()) {
        QAction* none = menu->addAction(tr("（无）"));
        none->setObjectName(QStringLiteral("recentTakesNone"));
        none->setEnabled(false);
    }
}
