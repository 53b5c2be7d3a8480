#pragma once
// Keyboard shortcuts of a menu bar by menu and entry position, from the shortcut key map of the
// settings file (core/ShortCutKeyMap). The main window applies them once it is built (every
// entry it hides already hidden); the settings dialog, which numbers the entries the same way,
// applies them again after a change.
//
// Numbering: menu i is the i-th menu of the bar (hidden menus count); within a menu, entry p is
// the p-th action that is not a separator and opens no submenu, shown or hidden. Only shown
// entries get keys. GUI thread only.

#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QSettings;

/// The menus of the bar, in position order.
QList<QMenu*> shortcutMenus(const QMenuBar* bar);
/// The numbered entries of a menu, in position order (hidden ones included).
QList<QAction*> shortcutActions(const QMenu* menu);
/// Whether each numbered entry of each menu is shown, in the numbering's order.
QList<QList<bool>> shownShortcutEntries(const QMenuBar* bar);
/// Gives every shown entry its key (ShortCutKeyMap::keysOf) and takes it from every hidden one.
/// Actions that are not numbered keep whatever they have.
void applyMenuShortcuts(const QMenuBar* bar, const QSettings& settings);
