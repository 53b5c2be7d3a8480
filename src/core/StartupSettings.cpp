/*
 * Takes the take folder and the language from the settings, falling back to a default folder and
 * to the user's locale. Loading the folder also makes it the current one. Settling the language
 * stores the locale's choice when none is stored, and from then on the stored number wins over the
 * locale.
 */
#include "core/StartupSettings.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/PlatformUtils.h"
#include "core/tables/ResourcePaths.h"

#include <QSettings>

QString readTakeFolderSetting()
{
    const auto settings = ConfigWriteSession::openForReading();
    ConfigReadWrite::reportSettingsStatus(*settings);
    const QString text = ConfigReadWrite::valueText(*settings, "ExportPath/Animation", QString());
    return text.isEmpty() ? defaultTakeFolder() : text;
}

bool loadTakeFolder()
{
    const QString folder = readTakeFolderSetting();
    // Set before the directory is checked, so the folder is in force even when false is returned.
    setTakeFolder(folder);
    return ensureDirExists(folder);
}

int languageForLocale(const QString& localeName)
{
    if (localeName.startsWith(QLatin1String("zh")))
        return 0;
    if (localeName.startsWith(QLatin1String("ja")))
        return 2;
    return 1;
}

int languageFromEnvironment()
{
    // An empty variable is passed over like an unset one: LC_ALL empty and LANG "ja_JP.UTF-8" give
    // 2.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return languageForLocale(QString::fromLocal8Bit(value));
    }
    return languageForLocale(QString());
}

int readLanguageSetting()
{
    const auto settings = ConfigWriteSession::openForReading();
    // A stored text that is not a number reads as 0, Chinese, and not as the locale's language.
    return settings->contains("Setting/Language") ? settings->value("Setting/Language").toInt()
                                                  : languageFromEnvironment();
}

int settleStartLanguage()
{
    if (ConfigWriteSession::openForReading()->contains("Setting/Language"))
        return readLanguageSetting();
    const int language = languageFromEnvironment();
    ConfigWriteSession session;
    session.setValue("Setting/Language", language);
    session.commit();
    return language;
}

QString translationFileForLanguage(int language)
{
    if (language == 1)
        return "kinovara_en.qm";
    if (language == 2)
        return "kinovara_ja.qm";
    return QString();
}
