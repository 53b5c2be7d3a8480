#pragma once
// Keyboard shortcuts of a menu bar by menu and entry position, from the shortcut key map of the
// settings file (core/ShortCutKeyMap: stored by the actions' object names, older files by position). The main window applies them once it is built (every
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
/// The object name of each numbered entry of each menu (the name its key is stored by).
QList<QStringList> shortcutEntryNames(const QMenuBar* bar);
/// The key of each numbered entry as the settings give it (by name, or by position in older files).
QList<QStringList> menuShortcutKeys(const QMenuBar* bar, const QSettings& settings);
/// Gives every shown entry its key (menuShortcutKeys) and takes it from every hidden one.
/// Actions that are not numbered keep whatever they have.
void applyMenuShortcuts(const QMenuBar* bar, const QSettings& settings);
