#include "core/ConfigWriteSession.h"

#include "core/ConfigReadWrite.h"

#include <QDir>
#include <QFileInfo>

namespace {
std::unique_ptr<QSettings> openIni(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}
}  // namespace

ConfigWriteSession::ConfigWriteSession() : ConfigWriteSession(ConfigReadWrite::settingsFilePath()) {}

ConfigWriteSession::ConfigWriteSession(const QString& path) : m_settings(openIni(path)) {}

ConfigWriteSession::~ConfigWriteSession() = default;

std::unique_ptr<QSettings> ConfigWriteSession::openForReading()
{
    return openIni(ConfigReadWrite::settingsFilePath());
}

QString ConfigWriteSession::fileName() const
{
    return m_settings->fileName();
}

void ConfigWriteSession::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_dirty = true;
}

QVariant ConfigWriteSession::value(const QString& key, const QVariant& defaultValue) const
{
    return m_settings->value(key, defaultValue);
}

bool ConfigWriteSession::commit(QString* error)
{
    if (!m_dirty)
        return true;
    const QFileInfo info(m_settings->fileName());
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("settings folder %1 cannot be created").arg(info.absolutePath());
        return false;
    }
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        m_dirty = false;
        return true;
    case QSettings::AccessError:
        if (error)
            *error = QStringLiteral("settings file %1 cannot be written").arg(m_settings->fileName());
        return false;
    case QSettings::FormatError:
        if (error)
            *error = QStringLiteral("settings file %1 is malformed").arg(m_settings->fileName());
        return false;
    }
    return false;
}
