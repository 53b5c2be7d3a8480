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
    setTakeFolder(folder);
    return ensureDirExists(folder);
}

int readLanguageSetting()
{
    return ConfigWriteSession::openForReading()->value("Setting/Language", 0).toInt();
}

QString translationFileForLanguage(int language)
{
    if (language == 1)
        return "kinovara_en.qm";
    if (language == 2)
        return "kinovara_ja.qm";
    return QString();
}
