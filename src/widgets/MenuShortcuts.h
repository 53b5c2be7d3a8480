#pragma once
// Keyboard shortcuts of a menu bar by menu and action position, from the shortcut key map of the
// settings file (core/ShortCutKeyMap). The main window applies them while it builds itself (the
// display options already hidden, the entries that its wiring and default layout hide still
// counted); the settings dialog, which numbers the actions the same way when the user edits keys,
// applies them again after a change.
//
// Numbering: menu i is the i-th menu of the bar (hidden menus count); within a menu, action j is
// the j-th action that is shown, is not a separator and opens no submenu. GUI thread only.

#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QSettings;

/// The menus of the bar, in position order.
QList<QMenu*> shortcutMenus(const QMenuBar* bar);
/// The numbered actions of a menu, in position order.
QList<QAction*> shortcutActions(const QMenu* menu);
/// Gives every numbered action its key: the user's keys when at least one of them is stored
/// (every action without a stored key then has none), otherwise the built-in default keys. Actions
/// that are not numbered keep whatever they have.
void applyMenuShortcuts(const QMenuBar* bar, const QSettings& settings);
