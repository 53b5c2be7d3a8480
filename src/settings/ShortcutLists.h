#pragma once
// The shortcut page's lists: per menu of the main window's menu bar, its numbered commands (the
// numbering of widgets/MenuShortcuts, shared with the main window) and their keys as edited. Keys
// are stored only when the dialog applies them. GUI thread (reads the menu bar).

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
};
using ShortcutMenus = QList<QList<ShortcutEntry>>;

/// The commands of every menu with the stored user keys, or with the default keys when no user
/// key is stored anywhere.
ShortcutMenus loadShortcutLists(const QMenuBar* bar, const QSettings& settings);
/// The commands of every menu with the default keys.
ShortcutMenus defaultShortcutLists(const QMenuBar* bar);
/// "打开(&O)" -> "打开", "E&xit" -> "Exit"; other texts unchanged.
QString commandWithoutMnemonic(const QString& command);
/// The text of a key press: modifiers then key ("Ctrl+Alt+N", "F5", "Esc").
QString shortcutKeyText(int key, Qt::KeyboardModifiers modifiers);
/// Whether any entry of any menu has this key.
bool isShortcutKeyUsed(const ShortcutMenus& menus, const QString& key);
/// The first non-empty key given to two commands: true with the key and both commands' texts.
bool findDuplicateShortcut(const ShortcutMenus& menus, QString* key, QString* first, QString* second);
/// Sets every key of the five named menus (empty ones too) and the key map's own entries. Menus
/// past the fifth have no group in the key map and are not stored.
void writeShortcutLists(const ShortcutMenus& menus, ConfigWriteSession& session);
/// Gives the menu bar's numbered actions the keys of the lists (used when the keys could not be
/// stored, so the main window cannot read them back).
void applyShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar);
