/*
 * Reads use a read-only opening; each write has its own session, committed at once.
 */
#include "shell/ShellSettings.h"

#include "core/ConfigWriteSession.h"

std::unique_ptr<QSettings> openShellSettings()
{
    return ConfigWriteSession::openForReading();
}

bool writeShellSetting(const QString& key, const QVariant& value)
{
    ConfigWriteSession session;
    session.setValue(key, value);
    return session.commit();
}
