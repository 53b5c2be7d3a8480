#include "devices/net/AdapterConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace {

constexpr qint64 MaxFileBytes = 64 * 1024;

// The value of the last member called key, as a JSON object with a key given twice is read: the
// later one holds. Null when there is none.
const rapidjson::Value* lastMember(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* found = nullptr;
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m)
        if (std::strcmp(m->name.GetString(), key) == 0 && m->name.GetStringLength() == std::strlen(key))
            found = &m->value;
    return found;
}

}  // namespace

AdapterConfig readAdapterConfig(const QString& path)
{
    AdapterConfig config;
    QFile file(path);
    const QFileInfo info(path);
    config.exists = info.exists() || info.isSymLink();
    if (!config.exists)
        return config;
    // Looked at before it is opened: a FIFO is never waited on.
    if (!info.exists()) {
        config.error = QStringLiteral("a link to %1, which does not exist").arg(info.symLinkTarget());
        return config;
    }
    if (!info.isFile()) {
        config.error = info.isDir() ? QStringLiteral("a folder") : QStringLiteral("not a regular file");
        return config;
    }
    if (file.size() > MaxFileBytes) {
        config.error = QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
        return config;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        config.error = file.errorString();
        return config;
    }
    // Read with the same JSON library as the suit file: Qt's reader keeps the memory of a nested
    // value that a later duplicate key replaces, and this file is edited by hand.
    QByteArray text = file.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))  // a byte-order mark some editors put first
        text.remove(0, 3);
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.constData(), static_cast<std::size_t>(text.size()));
    if (doc.HasParseError()) {
        config.error = QStringLiteral("not JSON (%1 at byte %2)")
                           .arg(QString::fromUtf8(rapidjson::GetParseError_En(doc.GetParseError())))
                           .arg(doc.GetErrorOffset());
        return config;
    }
    if (!doc.IsObject()) {
        config.error = QStringLiteral("the root is not an object");
        return config;
    }
    const rapidjson::Value* adapters = lastMember(doc, "adapters");
    if (adapters && !adapters->IsArray()) {
        config.error = QStringLiteral("\"adapters\" is not a list");
        return config;
    }
    if (adapters) {
        for (const rapidjson::Value& a : adapters->GetArray()) {
            if (!a.IsObject())
                continue;
            const rapidjson::Value* name = lastMember(a, "name");
            const rapidjson::Value* enabled = lastMember(a, "enabled");
            if (!name || !name->IsString())
                continue;
            const QString trimmed =
                QString::fromUtf8(name->GetString(), static_cast<int>(name->GetStringLength())).trimmed();
            const bool on = !enabled || !enabled->IsBool() || enabled->GetBool();
            if (!trimmed.isEmpty() && on && !config.names.contains(trimmed))
                config.names << trimmed;
        }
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
