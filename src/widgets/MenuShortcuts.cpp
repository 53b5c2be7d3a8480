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

QList<QAction*> shortcutActions(const QMenu* menu)
{
    QList<QAction*> actions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && !action->menu())
            actions.append(action);
    return actions;
}

void applyMenuShortcuts(const QMenuBar* bar, const QSettings& settings)
{
    const ShortCutKeyMap keyMap;
    const QList<QMenu*> menus = shortcutMenus(bar);
    bool userKeys = false;
    for (int i = 0; i < menus.size() && !userKeys; ++i) {
        const QList<QAction*> actions = shortcutActions(menus[i]);
        for (int j = 0; j < actions.size() && !userKeys; ++j)
            userKeys = !keyMap.getKey(settings, i, j).isEmpty();
    }
    for (int i = 0; i < menus.size(); ++i) {
        const QList<QAction*> actions = shortcutActions(menus[i]);
        for (int j = 0; j < actions.size(); ++j) {
            const QString text = userKeys ? keyMap.getKey(settings, i, j) : keyMap.getDefaultKey(i, j);
            actions[j]->setShortcut(QKeySequence(text, QKeySequence::NativeText));
        }
    }
}
