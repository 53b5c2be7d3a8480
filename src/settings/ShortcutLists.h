#pragma once
// The shortcut page's lists: per menu of the main window's menu bar, the commands it shows, each
// with its position (the numbering of widgets/MenuShortcuts, shared with the main window, which
// counts hidden entries too) and its key as edited. Keys are stored, by the actions' object names,
// only when the dialog applies them. GUI thread (reads the menu bar).

#include <QList>
#include <QString>
#include <Qt>

class ConfigWriteSession;
class QMenuBar;
class QSettings;

struct ShortcutEntry
{
    QString command;  // the action's text, mnemonic included ("打开(&O)")
    QString key;      // portable key text ("Ctrl+N"); empty: none
    int position = 0; // the entry's position in its menu, hidden entries counted
};
using ShortcutMenus = QList<QList<ShortcutEntry>>;

/// The shown commands of every menu with the keys the window gives them (ShortCutKeyMap::keysOf).
ShortcutMenus loadShortcutLists(const QMenuBar* bar, const QSettings& settings);
/// The shown commands of every menu with the default keys.
ShortcutMenus defaultShortcutLists(const QMenuBar* bar);
/// "打开(&O)" -> "打开", "E&xit" -> "Exit"; other texts unchanged.
QString commandWithoutMnemonic(const QString& command);
/// The text of a key press: modifiers then key ("Ctrl+Alt+N", "F5", "Esc").
QString shortcutKeyText(int key, Qt::KeyboardModifiers modifiers);
/// Whether any entry of any menu has this key.
bool isShortcutKeyUsed(const ShortcutMenus& menus, const QString& key);
/// The first non-empty key given to two commands: true with the key and both commands' texts.
bool findDuplicateShortcut(const ShortcutMenus& menus, QString* key, QString* first, QString* second);
/// Stores the key of every listed entry by its action's object name (keys left empty are stored
/// empty), the "by name" marker and the key map's own entries.
void writeShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar, ConfigWriteSession& session);
/// Gives the menu bar's listed actions the keys of the lists and takes them from the others (used
/// when the keys could not be stored, so the main window cannot read them back).
void applyShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar);
