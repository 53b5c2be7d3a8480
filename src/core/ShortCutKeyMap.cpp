#include "core/ShortCutKeyMap.h"

#include "core/ConfigReadWrite.h"

#include <QSettings>

#include <array>
#include <vector>

namespace {
const std::array<const char*, ShortCutKeyMap::kMenuCount> kUserGroups = {"File", "Motion", "Config", "Windows",
                                                                          "Help"};
const std::array<const char*, ShortCutKeyMap::kMenuCount> kDefaultGroups = {
    "DefaultFile", "DefaultMotion", "DefaultConfig", "DefaultWindows", "DefaultHelp"};
// No default key is a letter of a menu bar title in any language (File F, Capture A or C,
// Settings S, Window W, Help H): such a key would mean two things and do neither.
const std::array<std::vector<const char*>, ShortCutKeyMap::kMenuCount> kDefaultKeys = {{
    {"Alt+O", "F11", "F10", "Alt+E"},
    {"Alt+M", "F1", "F2", "F3", "F4"},
    {"Alt+N"},
    {"Alt+D"},
    {"Alt+G", "Alt+U", "Alt+I"},
}};
// The default keys earlier versions gave where the table now differs: (menu, position, key).
struct EarlierDefault
{
    int menu, position;
    const char* key;
};
const EarlierDefault kEarlierDefaults[] = {{1, 0, "Alt+S"}, {4, 2, "Alt+A"}};

bool isEarlierDefault(int menu, int position, const QString& key)
{
    for (const EarlierDefault& e : kEarlierDefaults)
        if (e.menu == menu && e.position == position && key == QLatin1String(e.key))
            return true;
    return false;
}

const char* const kPositionsKey = "IndexMenuMap/Positions";
const char* const kAllEntries = "AllEntries";
const char* const kByName = "ByName";
const char* const kNamedGroup = "Shortcuts";

bool validMenu(int menu) { return menu >= 0 && menu < ShortCutKeyMap::kMenuCount; }

// Where the user's key of each entry is stored: its own position, or (files of earlier versions)
// its place among the shown entries; -1: nowhere (a hidden entry of such a file, or no group).
QList<QList<int>> storedPositions(const QSettings& settings, const QList<QList<bool>>& shown)
{
    const bool allEntries = ConfigReadWrite::valueText(settings, QLatin1String(kPositionsKey), QString())
                            == QLatin1String(kAllEntries);
    QList<QList<int>> positions;
    for (int m = 0; m < shown.size(); ++m) {
        QList<int> menu;
        int shownBefore = 0;
        for (int p = 0; p < shown[m].size(); ++p) {
            const bool isShown = shown[m][p];
            menu.append(!validMenu(m) ? -1 : allEntries ? p : isShown ? shownBefore : -1);
            shownBefore += isShown ? 1 : 0;
        }
        positions.append(menu);
    }
    return positions;
}

// Earlier versions listed the default table by the shown entries and stored that list as it was
// shown when OK was pressed: such a file holds, for every shown place k of every menu, the
// table's key k (or the key those versions' table had there). Its user meant no key of their own.
bool isUntouchedEarlierList(const ShortCutKeyMap& map, const QSettings& settings, const QList<QList<bool>>& shown)
{
    if (ConfigReadWrite::valueText(settings, QLatin1String(kPositionsKey), QString()) == QLatin1String(kAllEntries))
        return false;
    for (int m = 0; m < shown.size() && m < ShortCutKeyMap::kMenuCount; ++m) {
        const int shownCount = int(shown[m].count(true));
        for (int k = 0; k < shownCount; ++k)
            if (map.getKey(settings, m, k) != map.getDefaultKey(m, k) && !isEarlierDefault(m, k, map.getKey(settings, m, k)))
                return false;
    }
    return true;
}
}  // namespace

QString ShortCutKeyMap::userGroup(int menu)
{
    return validMenu(menu) ? QString::fromLatin1(kUserGroups[std::size_t(menu)]) : QString();
}

QString ShortCutKeyMap::defaultGroup(int menu)
{
    return validMenu(menu) ? QString::fromLatin1(kDefaultGroups[std::size_t(menu)]) : QString();
}

QString ShortCutKeyMap::getKey(const QSettings& settings, int menu, int action) const
{
    if (!validMenu(menu) || action < 0)
        return {};
    QString group = ConfigReadWrite::valueText(settings, QStringLiteral("IndexMenuMap/%1").arg(menu), QString());
    if (group.isEmpty())
        group = userGroup(menu);
    return ConfigReadWrite::valueText(settings, group + QLatin1Char('/') + QString::number(action), QString());
}

QString ShortCutKeyMap::getDefaultKey(const QSettings&, int menu, int action) const
{
    return getDefaultKey(menu, action);
}

QString ShortCutKeyMap::getDefaultKey(int menu, int action) const
{
    if (!validMenu(menu) || action < 0)
        return {};
    const auto& keys = kDefaultKeys[std::size_t(menu)];
    return std::size_t(action) < keys.size() ? QString::fromLatin1(keys[std::size_t(action)]) : QString();
}

QList<QPair<QString, QString>> ShortCutKeyMap::mapEntries()
{
    QList<QPair<QString, QString>> entries;
    for (int m = 0; m < kMenuCount; ++m)
        entries.append({QStringLiteral("IndexMenuMap/%1").arg(m), userGroup(m)});
    for (int m = 0; m < kMenuCount; ++m)
        entries.append({QStringLiteral("DefaultIndexMenuMap/%1").arg(m), defaultGroup(m)});
    for (int m = 0; m < kMenuCount; ++m) {
        const auto& keys = kDefaultKeys[std::size_t(m)];
        for (std::size_t a = 0; a < keys.size(); ++a)
            entries.append({defaultGroup(m) + QLatin1Char('/') + QString::number(a), QString::fromLatin1(keys[a])});
    }
    return entries;
}

bool ShortCutKeyMap::storesByName(const QSettings& settings)
{
    return ConfigReadWrite::valueText(settings, QLatin1String(kPositionsKey), QString()) == QLatin1String(kByName);
}

bool ShortCutKeyMap::holdsPositionalKeys(const QSettings& settings, const QList<QList<bool>>& shown)
{
    bool userKeys = false;
    positionalUserKeys(settings, shown, &userKeys);
    return !storesByName(settings) && userKeys && !isUntouchedEarlierList(ShortCutKeyMap(), settings, shown);
}

QList<QStringList> ShortCutKeyMap::keysOf(const QSettings& settings, const QList<QList<bool>>& shown,
                                          const QList<QStringList>& names)
{
    if (!storesByName(settings))
        return keysOf(settings, shown);
    const ShortCutKeyMap map;
    QList<QStringList> keys;
    QList<QPair<int, int>> unnamed;  // shown entries the file does not name
    QStringList used;
    for (int m = 0; m < shown.size(); ++m) {
        QStringList menu;
        for (int p = 0; p < shown[m].size(); ++p) {
            const QString name = names.value(m).value(p);
            const QString key = QLatin1String(kNamedGroup) + QLatin1Char('/') + name;
            menu.append(QString());
            if (!shown[m][p])
                continue;
            if (!name.isEmpty() && settings.contains(key))
                used.append(menu.last() = ConfigReadWrite::valueText(settings, key, QString()));
            else
                unnamed.append({m, p});
        }
        keys.append(menu);
    }
    // A command the file does not name yet (a newer version's) gets its default key, unless the
    // user gave that key to another command.
    for (const auto& [m, p] : unnamed) {
        const QString key = m < kMenuCount ? map.getDefaultKey(m, p) : QString();
        if (!key.isEmpty() && !used.contains(key))
            keys[m][p] = key;
    }
    return keys;
}

QList<QPair<QString, QString>> ShortCutKeyMap::namedEntries(const QList<QStringList>& names,
                                                            const QList<QList<bool>>& shown,
                                                            const QList<QStringList>& keys)
{
    QList<QPair<QString, QString>> entries;
    for (int m = 0; m < names.size(); ++m)
        for (int p = 0; p < names[m].size(); ++p)
            if (!names[m][p].isEmpty() && shown.value(m).value(p))
                entries.append({QLatin1String(kNamedGroup) + QLatin1Char('/') + names[m][p], keys.value(m).value(p)});
    entries.append({QLatin1String(kPositionsKey), QLatin1String(kByName)});
    return entries;
}

QList<QStringList> ShortCutKeyMap::positionalUserKeys(const QSettings& settings, const QList<QList<bool>>& shown,
                                                      bool* userKeys)
{
    const ShortCutKeyMap map;
    const QList<QList<int>> stored = storedPositions(settings, shown);
    QList<QStringList> user;
    *userKeys = false;
    for (int m = 0; m < shown.size(); ++m) {
        QStringList keys;
        for (int p = 0; p < shown[m].size(); ++p) {
            const int at = stored[m][p];
            keys.append(shown[m][p] && at >= 0 ? map.getKey(settings, m, at) : QString());
            *userKeys = *userKeys || !keys.last().isEmpty();
        }
        user.append(keys);
    }
    return user;
}

QList<QStringList> ShortCutKeyMap::keysOf(const QSettings& settings, const QList<QList<bool>>& shown)
{
    const ShortCutKeyMap map;
    bool userKeys = false;
    const QList<QStringList> user = positionalUserKeys(settings, shown, &userKeys);
    if (userKeys && !isUntouchedEarlierList(map, settings, shown))
        return user;
    QList<QStringList> defaults;
    for (int m = 0; m < shown.size(); ++m) {
        QStringList keys;
        for (int p = 0; p < shown[m].size(); ++p)
            keys.append(shown[m][p] ? map.getDefaultKey(m, p) : QString());
        defaults.append(keys);
    }
    return defaults;
}

QList<QPair<QString, QString>> ShortCutKeyMap::userEntries(const QList<QStringList>& keys)
{
    QList<QPair<QString, QString>> entries;
    for (int m = 0; m < keys.size() && m < kMenuCount; ++m)
        for (int p = 0; p < keys[m].size(); ++p)
            entries.append({userGroup(m) + QLatin1Char('/') + QString::number(p), keys[m][p]});
    entries.append({QLatin1String(kPositionsKey), QLatin1String(kAllEntries)});
    return entries;
}
