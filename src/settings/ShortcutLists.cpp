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

#include <functional>

namespace {
ShortcutMenus listCommands(const QMenuBar* bar, const std::function<QString(int, int)>& keyOf)
{
    ShortcutMenus menus;
    if (!bar)
        return menus;
    const QList<QMenu*> barMenus = shortcutMenus(bar);
    for (int m = 0; m < barMenus.size(); ++m) {
        QList<ShortcutEntry> entries;
        const QList<QAction*> actions = shortcutActions(barMenus[m]);
        for (int n = 0; n < actions.size(); ++n)
            entries.append({actions[n]->text(), keyOf(m, n)});
        menus.append(entries);
    }
    return menus;
}
}  // namespace

ShortcutMenus defaultShortcutLists(const QMenuBar* bar)
{
    const ShortCutKeyMap map;
    return listCommands(bar, [&map](int m, int n) { return map.getDefaultKey(m, n); });
}

ShortcutMenus loadShortcutLists(const QMenuBar* bar, const QSettings& settings)
{
    const ShortCutKeyMap map;
    const ShortcutMenus user = listCommands(bar, [&](int m, int n) { return map.getKey(settings, m, n); });
    for (const auto& menu : user)
        for (const ShortcutEntry& entry : menu)
            if (!entry.key.isEmpty())
                return user;
    return defaultShortcutLists(bar);
}

QString commandWithoutMnemonic(const QString& command)
{
    return withoutMnemonic(command);
}

QString shortcutKeyText(int key, Qt::KeyboardModifiers modifiers)
{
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

void writeShortcutLists(const ShortcutMenus& menus, ConfigWriteSession& session)
{
    for (const auto& entry : ShortCutKeyMap::mapEntries())
        session.setValue(entry.first, entry.second);
    for (int m = 0; m < menus.size() && m < ShortCutKeyMap::kMenuCount; ++m)
        for (int n = 0; n < menus[m].size(); ++n)
            session.setValue(ShortCutKeyMap::userGroup(m) + QLatin1Char('/') + QString::number(n), menus[m][n].key);
}

void applyShortcutLists(const ShortcutMenus& menus, const QMenuBar* bar)
{
    if (!bar)
        return;
    const QList<QMenu*> barMenus = shortcutMenus(bar);
    for (int m = 0; m < barMenus.size() && m < menus.size(); ++m) {
        const QList<QAction*> actions = shortcutActions(barMenus[m]);
        for (int n = 0; n < actions.size() && n < menus[m].size(); ++n)
            actions[n]->setShortcut(QKeySequence(menus[m][n].key, QKeySequence::NativeText));
    }
}
