/*
 * Numbers the entries of a menu bar by menu and position and assigns them the shortcut keys read
 * from the settings. shortcutMenus and shortcutActions define the numbering, and the other
 * functions walk the bar through these two. The visibility flags, the object names and the keys
 * are therefore parallel lists, matched by index alone.
 */
#include "widgets/MenuShortcuts.h"

#include "core/ShortCutKeyMap.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

QList<QMenu*> shortcutMenus(const QMenuBar* bar)
{
    QList<QMenu*> menus;
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu())
            menus.append(menu);
    return menus;
}

// Separators and submenus take no number: in a menu of entry, separator, entry, the second entry
// has index 1.
QList<QAction*> shortcutActions(const QMenu* menu)
{
    QList<QAction*> actions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->menu())
            actions.append(action);
    return actions;
}

// Hidden entries yield false instead of being left out, which keeps the positions in step with
// shortcutEntryNames.
QList<QList<bool>> shownShortcutEntries(const QMenuBar* bar)
{
    QList<QList<bool>> shown;
    for (const QMenu* menu : shortcutMenus(bar)) {
        QList<bool> entries;
        for (const QAction* action : shortcutActions(menu))
            entries.append(action->isVisible());
        shown.append(entries);
    }
    return shown;
}

QList<QStringList> shortcutEntryNames(const QMenuBar* bar)
{
    QList<QStringList> names;
    for (const QMenu* menu : shortcutMenus(bar)) {
        QStringList entries;
        for (const QAction* action : shortcutActions(menu))
            entries.append(action->objectName());
        names.append(entries);
    }
    return names;
}

QList<QStringList> menuShortcutKeys(const QMenuBar* bar, const QSettings& settings)
{
    return ShortCutKeyMap::keysOf(settings, shownShortcutEntries(bar), shortcutEntryNames(bar));
}

void applyMenuShortcuts(const QMenuBar* bar, const QSettings& settings)
{
    const QList<QStringList> keys = menuShortcutKeys(bar, settings);
    const QList<QMenu*> menus = shortcutMenus(bar);
    // Both loops stop at the shorter list, so a menu or entry without a matching key element keeps
    // its shortcut.
    for (int m = 0; m < menus.size() && m < keys.size(); ++m) {
        const QList<QAction*> actions = shortcutActions(menus[m]);
        for (int p = 0; p < actions.size() && p < keys[m].size(); ++p)
            actions[p]->setShortcut(QKeySequence(keys[m][p], QKeySequence::NativeText));
    }
}
