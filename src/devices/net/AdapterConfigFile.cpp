#include "devices/net/AdapterConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr qint64 MaxFileBytes = 64 * 1024;

}  // namespace

AdapterConfig readAdapterConfig(const QString& path)
{
    AdapterConfig config;
    QFile file(path);
    config.exists = file.exists();
    if (!config.exists)
        return config;
    if (file.size() > MaxFileBytes) {
        config.error = QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
        return config;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        config.error = file.errorString();
        return config;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        config.error = QStringLiteral("not JSON (%1)").arg(parseError.errorString());
        return config;
    }
    if (!doc.isObject()) {
        config.error = QStringLiteral("the root is not an object");
        return config;
    }
    const QJsonValue adapters = doc.object().value(QStringLiteral("adapters"));
    if (!adapters.isUndefined() && !adapters.isArray()) {
        config.error = QStringLiteral("\"adapters\" is not a list");
        return config;
    }
    for (const QJsonValue& v : adapters.toArray()) {
        const QJsonObject a = v.toObject();
        const QString name = a.value(QStringLiteral("name")).toString().trimmed();
        if (!name.isEmpty() && a.value(QStringLiteral("enabled")).toBool(true) && !config.names.contains(name))
            config.names << name;
    }
    config.valid = true;
    return config;
}

bool writeAdapterConfig(const QString& path, const QStringList& names, QString* error)
{
    QJsonArray adapters;
    for (const QString& name : names) {
        QJsonObject a;
        a.insert(QStringLiteral("name"), name);
        adapters.append(a);
    }
    QJsonObject root;
    root.insert(QStringLiteral("adapters"), adapters);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
