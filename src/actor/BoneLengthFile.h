#pragma once
// The bone-length file (.mcc, XML root "BonesLength"): twelve <BoneLength index="i" value="cm"/>
// elements, values in centimetres with two decimals. Used by the bone-length editor and the
// sixteen body-size presets under Resources/Templates/BonesLength.
// Pure file functions, no widgets; any thread.

#include "solver/SegmentRecords.h"

#include <QString>

enum class BoneLengthFileStatus {
    Ok,
    CannotOpen,     // missing or unreadable file
    NotXml,         // not well-formed XML, or empty
    WrongRoot,      // root element is not "BonesLength"
    InvalidLength,  // an index outside 0..11, a value that is not a number, a missing entry,
                    // or lengths that give no complete skeleton
    WriteFailed,
};

// The document text as written (declaration, root, twelve elements, indent 1).
// A list shorter than twelve is written with zeros for the missing entries.
QString boneLengthDocumentText(const BoneLengthList& lengths);
// Writes the file atomically; the previous file stays intact when writing fails.
BoneLengthFileStatus writeBoneLengthFile(const QString& path, const BoneLengthList& lengths);
// Reads a file. On any status but Ok, out is left unchanged.
BoneLengthFileStatus readBoneLengthFile(const QString& path, BoneLengthList& out);
// Same on document text.
BoneLengthFileStatus parseBoneLengthDocument(const QByteArray& text, BoneLengthList& out);

// ".mcc" appended unless the path already ends in it (case-sensitive).
QString withBoneLengthSuffix(const QString& path);

// The status text the editor shows for a status ("操作成功", "写入失败", "不合法的骨骼长度", ...),
// translated in the context "QObject", and whether it is a success.
QString boneLengthStatusText(BoneLengthFileStatus status);
bool isBoneLengthSuccess(BoneLengthFileStatus status);
