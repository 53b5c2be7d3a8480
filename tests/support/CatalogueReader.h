#pragma once
// Reads a translation catalogue (.ts) as lupdate writes it: one entry per message with its
// context, source, disambiguation comment, translation, the translation's type and, when lupdate
// wrote them, the places in the sources (file names relative to the catalogue's folder).

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <vector>

struct CatalogueLocation
{
    QString file;
    int line = 0;
};

struct CatalogueEntry
{
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty (finished)
    QString comment;
    std::vector<CatalogueLocation> locations;
};

namespace catalogue_detail {
// Text of the current element up to its end; lupdate writes control characters as <byte value="xd"/>.
inline QString elementText(QXmlStreamReader& xml)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("byte"))
            text += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toUShort(nullptr, 16));
        else if (xml.isEndElement() && xml.name() != QLatin1String("byte"))
            break;
    }
    return text;
}
}  // namespace catalogue_detail

/// The entries of the catalogue at `path`; `error` receives a read or XML error.
inline std::vector<CatalogueEntry> readCatalogue(const QString& path, QString* error)
{
    std::vector<CatalogueEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = catalogue_detail::elementText(xml);
        } else if (name == QLatin1String("message")) {
            entries.emplace_back();
            entries.back().context = context;
        } else if (name == QLatin1String("source") && !entries.empty()) {
            entries.back().source = catalogue_detail::elementText(xml);
        } else if (name == QLatin1String("comment") && !entries.empty()) {
            entries.back().comment = catalogue_detail::elementText(xml);
        } else if (name == QLatin1String("location") && !entries.empty()) {
            const QXmlStreamAttributes a = xml.attributes();
            entries.back().locations.push_back(
                {a.value(QLatin1String("filename")).toString(), a.value(QLatin1String("line")).toInt()});
        } else if (name == QLatin1String("translation") && !entries.empty()) {
            entries.back().type = xml.attributes().value(QLatin1String("type")).toString();
            entries.back().translation = catalogue_detail::elementText(xml);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}
