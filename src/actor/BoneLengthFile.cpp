/*
 * Converts bone lengths between metres in memory and centimetres in an XML document, and maps the
 * outcome to a status and a display text. Writing builds the whole text first and then replaces
 * the target file in one step. Reading checks the file size, then passes the bytes to the parser,
 * which fills a local list and hands it over only after every check has passed.
 */
#include "actor/BoneLengthFile.h"

#include "solver/BoneLengths.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <array>

QString boneLengthDocumentText(const BoneLengthList& lengths)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("BonesLength"));
    doc.appendChild(root);
    for (int i = 0; i < kBoneLengthCount; ++i) {
        QDomElement e = doc.createElement(QStringLiteral("BoneLength"));
        e.setAttribute(QStringLiteral("index"), QString::number(i));
        // Metres become centimetres: 0.45 is written as "45.00". Two decimals keep a tenth of a
        // millimetre, so finer digits are lost on a round trip.
        const float cm = (static_cast<std::size_t>(i) < lengths.size() ? lengths[static_cast<std::size_t>(i)] : 0.0f) * 100.0f;
        e.setAttribute(QStringLiteral("value"), QString::number(static_cast<double>(cm), 'f', 2));
        root.appendChild(e);
    }
    return doc.toString(1);
}

BoneLengthFileStatus writeBoneLengthFile(const QString& path, const BoneLengthList& lengths)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an earlier
    // return leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return BoneLengthFileStatus::WriteFailed;
    const QByteArray bytes = boneLengthDocumentText(lengths).toUtf8();
    // A short write counts as a failure too; cancelling discards the temporary file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return BoneLengthFileStatus::WriteFailed;
    }
    return file.commit() ? BoneLengthFileStatus::Ok : BoneLengthFileStatus::WriteFailed;
}

BoneLengthFileStatus parseBoneLengthDocument(const QByteArray& text, BoneLengthList& out)
{
    QDomDocument doc;
    if (text.isEmpty() || !doc.setContent(text, false) || doc.isNull())
        return BoneLengthFileStatus::NotXml;
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("BonesLength"))
        return BoneLengthFileStatus::WrongRoot;

    // Values are collected here rather than in out, so the early returns below cannot leave the
    // caller with a half-filled list.
    BoneLengthList list(kBoneLengthCount, 0.0f);
    // Tells a missing entry from one whose value is zero. A repeated index is accepted, and the
    // last value wins.
    std::array<bool, kBoneLengthCount> seen{};
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;  // comments and text between the elements carry nothing
        const QDomElement e = n.toElement();
        bool okIndex = false;
        bool okValue = false;
        // A missing attribute reads as an empty string, which fails the number conversion and so
        // rejects the document. The order of the elements does not matter, since the index decides
        // the slot.
        const int index = e.attribute(QStringLiteral("index")).toInt(&okIndex, 10);
        const double cm = e.attribute(QStringLiteral("value")).toDouble(&okValue);
        if (!okIndex || !okValue || index < 0 || index >= kBoneLengthCount)
            return BoneLengthFileStatus::InvalidLength;
        // Back to metres: "45.00" is stored as 0.45.
        list[static_cast<std::size_t>(index)] = static_cast<float>(cm * 0.01);
        seen[static_cast<std::size_t>(index)] = true;
    }
    for (bool s : seen) {
        if (!s)
            return BoneLengthFileStatus::InvalidLength;
    }
    // Runs last because it judges the list as a whole, which makes sense only once each slot has
    // been filled.
    if (!checkBoneLengths(list))
        return BoneLengthFileStatus::InvalidLength;
    out = list;
    return BoneLengthFileStatus::Ok;
}

BoneLengthFileStatus readBoneLengthFile(const QString& path, BoneLengthList& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BoneLengthFileStatus::CannotOpen;
    // A bone-length file is a few hundred bytes; refuse anything implausibly large.
    if (file.size() > 1024 * 1024)
        return BoneLengthFileStatus::NotXml;
    // The content is loaded only after the size test, which bounds the memory used.
    return parseBoneLengthDocument(file.readAll(), out);
}

QString withBoneLengthSuffix(const QString& path)
{
    // "a.mcc" stays as it is, while "a.MCC" becomes "a.MCC.mcc".
    if (path.right(4) != QLatin1String(".mcc"))
        return path + QStringLiteral(".mcc");
    return path;
}

QString boneLengthStatusText(BoneLengthFileStatus status)
{
    switch (status) {
    case BoneLengthFileStatus::Ok:
        return QCoreApplication::translate("QObject", "操作成功");
    case BoneLengthFileStatus::WriteFailed:
        return QCoreApplication::translate("QObject", "写入失败");
    case BoneLengthFileStatus::InvalidLength:
        return QCoreApplication::translate("QObject", "不合法的骨骼长度");
    // These three share the general read-failure text after the switch. Without a default label,
    // compilers can warn when a new status is not handled here.
    case BoneLengthFileStatus::CannotOpen:
    case BoneLengthFileStatus::NotXml:
    case BoneLengthFileStatus::WrongRoot:
        break;
    }
    return QCoreApplication::translate("QObject", "读取失败");
}

bool isBoneLengthSuccess(BoneLengthFileStatus status) { return status == BoneLengthFileStatus::Ok; }
