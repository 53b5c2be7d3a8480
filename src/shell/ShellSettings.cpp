#include "shell/ShellSettings.h"

#include "core/ConfigReadWrite.h"

#include <QTextCodec>

std::unique_ptr<QSettings> openShellSettings()
{
    auto settings = std::make_unique<QSettings>(ConfigReadWrite::settingsFilePath(), QSettings::IniFormat);
    settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
    return settings;
}

bool writeShellSetting(const QString& key, const QVariant& value)
{
    auto settings = openShellSettings();
    settings->setValue(key, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}
