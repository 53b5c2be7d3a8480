#pragma once
// The main window's reads and writes of the settings file, through the program's one settings
// writer (ConfigWriteSession).
// A write keeps every other key, stores texts as UTF-8 and checks its one sync. GUI thread.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

std::unique_ptr<QSettings> openShellSettings();
/// Writes one key; false when the file could not be written.
bool writeShellSetting(const QString& key, const QVariant& value);
