/*
 * Turns the menu bar into editable lists of commands and keys, finds clashes in them, and puts the
 * edited keys into a write session or straight onto the actions. The numbering ties the functions
 * together: a list's index is its menu's index, and a position counts hidden actions too, so lists
 * must go back to the menu bar they were read from.
 */
#include "settings/ShortcutLists.h"

#include "core/ConfigWriteSession.h"
#include "core/MnemonicText.h"
#include "core/ShortCutKeyMap.h"
#include "widgets/MenuShortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>


namespace {
// The shown entries of every menu with their positions and the keys given.
ShortcutMenus listCommands(const QMenuBar* bar, const QList<QStringList>& keys)
{
    ShortcutMenus menus;
    if (!bar)
        return menus;
    const QList<QMenu*> barMenus = shortcutMenus(bar);
    for (int m = 0; m < barMenus.size(); ++m) {
        QList<ShortcutEntry> entries;
        const QList<QAction*> actions = shortcutActions(barMenus[m]);
        // Hidden actions are skipped but still use up a position: with the second of three hidden,
        // the entries get positions 0 and 2. A missing key becomes an empty one.
        for (int p = 0; p < actions.size(); ++p)
            if (actions[p]->isVisible())
                entries.append({actions[p]->text(), m < keys.size() ? keys[m].value(p) : QString(), p});
        // A menu with nothing shown still adds its empty list, so that later menus keep their
        // index.
        menus.append(entries);
    }
    return menus;
}
}  // namespace

ShortcutMenus defaultShortcutLists(const QMenuBar* bar)
{
    if (!bar)
        return {};
    const ShortCutKeyMap map;
    QList<QStringList> keys;
    for (const QMenu* menu : shortcutMenus(bar)) {
        QStringList menuKeys;
        // keys.size() is the index of the menu at hand, because its own list is appended only
        // after this loop.
        for (int p = 0; p < shortcutActions(menu).size(); ++p)
            menuKeys.append(map.getDefaultKey(keys.size(), p));
        keys.append(menuKeys);
    }
    return listCommands(bar, keys);
}

ShortcutMenus loadShortcutLists(const QMenuBar* bar, const QSettings& settings)
{
    if (!bar)
        return {};
    return listCommands(bar, menuShortcutKeys(bar, settings));
}

QString commandWithoutMnemonic(const QString& command)
{
    return withoutMnemonic(command);
}

QString shortcutKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    // A sequence of modifiers alone is written with a trailing plus, so Ctrl with N gives "Ctrl+"
    // and then "N".
    const QString prefix = modifiers ? QKeySequence(int(modifiers)).toString(QKeySequence::PortableText) : QString();
    return prefix + QKeySequence(key).toString(QKeySequence::PortableText);
}

bool isShortcutKeyUsed(const ShortcutMenus& menus, const QString& key)
{
    for (const auto& menu : menus)
        for (const ShortcutEntry& entry : menu)
            if (entry.key == key)
                return true;
    return false;
}

bool findDuplicateShortcut(const ShortcutMenus& menus, QString* key, QString* first, QString* second)
{
    // With Ctrl+N on New, no key on Open and Ctrl+N on Save, Save meets New and the outputs name
    // both. Without a clash the outputs stay untouched.
    QList<const ShortcutEntry*> seen;
    for (const auto& menu : menus)
        for (const ShortcutEntry& entry : menu) {
            if (entry.key.isEmpty())
                continue;
            for (const ShortcutEntry* earlier : seen)
                if (earlier->key == entry.key) {
                    *key = entry.key;
                    *first = commandWithoutMnemonic(earlier->command);
                    *second = commandWithoutMnemonic(entry.command);
                    return true;
                }
            seen.append(&entry);
        }
    return false;
}

void writeShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar, ConfigWriteSession& session)
{
    for (const auto& entry : ShortCutKeyMap::mapEntries())
        session.setValue(entry.first, entry.second);
    if (!bar)
        return;
    // Every listed entry is stored by its action's name, an empty key too.
    QList<QStringList> keys;
    const QList<QMenu*> barMenus = shortcutMenus(bar);
    for (int m = 0; m < barMenus.size(); ++m) {
        // One slot per action, hidden ones included: keys at positions 0 and 2 of three actions
        // leave slot 1 empty.
        QStringList menuKeys;
        for (int p = 0; p < shortcutActions(barMenus[m]).size(); ++p)
            menuKeys.append(QString());
        for (const ShortcutEntry& entry : menus.value(m))
            if (entry.position >= 0 && entry.position < menuKeys.size())
                menuKeys[entry.position] = entry.key;
        keys.append(menuKeys);
    }
    for (const auto& entry : ShortCutKeyMap::namedEntries(shortcutEntryNames(bar), shownShortcutEntries(bar), keys))
        session.setValue(entry.first, entry.second);
}

void applyShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar)
{
    if (!bar)
        return;
    const QList<QMenu*> barMenus = shortcutMenus(bar);
    for (int m = 0; m < barMenus.size(); ++m) {
        const QList<QAction*> actions = shortcutActions(barMenus[m]);
        // Clears the whole menu first, so a key moved within it is never on two actions at once
        // and hidden actions lose theirs too.
        for (QAction* action : actions)
            action->setShortcut(QKeySequence());
        for (const ShortcutEntry& entry : menus.value(m))
            if (entry.position >= 0 && entry.position < actions.size())
                actions[entry.position]->setShortcut(QKeySequence(entry.key, QKeySequence::NativeText));
    }
}
