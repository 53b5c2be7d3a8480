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
const std::array<std::vector<const char*>, ShortCutKeyMap::kMenuCount> kDefaultKeys = {{
    {"Alt+O", "F11", "F10", "Alt+E"},
    {"Alt+S", "F1", "F2", "F3", "F4"},
    {"Alt+N"},
    {"Alt+D"},
    {"Alt+G", "Alt+U", "Alt+A"},
}};

bool validMenu(int menu) { return menu >= 0 && menu < ShortCutKeyMap::kMenuCount; }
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
