#pragma once
// The CSV text output beside a take: a header naming the 32 hand joints' local and global
// quaternion columns, then one row per frame. Owned and used by one thread (the recorder's).
//
// Header: "Time(Second)," when the time-stamp option is on, then for each of the 32 hand joints
// (right hand first) "Hand Skeleton Quaternion(Local):<joint>-W," .. "-Z,", then the same with
// "(Global)". Every row starts with "\r\n" and ends with the comma of its last value, so the file
// ends without a line break, like the header.

#include "core/ExportRawBasicConfig.h"
#include "actor/KeyFrameData.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class TakeCsvWriter
{
public:
    TakeCsvWriter() = default;
    ~TakeCsvWriter();
    TakeCsvWriter(const TakeCsvWriter&) = delete;
    TakeCsvWriter& operator=(const TakeCsvWriter&) = delete;

    /// The header line for the options (without line break).
    static QByteArray headerText(const ExportRawBasicConfig& config);
    /// One row (with its leading line break) for a frame at take time `timeS`.
    static QByteArray rowText(const KeyFrameData& frame, double timeS, const ExportRawBasicConfig& config);

    /// Creates the file (an existing file is never replaced) and writes the header.
    bool open(const QString& path, const ExportRawBasicConfig& config, QString* error = nullptr);
    bool appendFrame(const KeyFrameData& frame, double timeS);
    bool flush();
    void close();
    bool isOpen() const { return m_file.isOpen(); }

private:
    QFile m_file;
    ExportRawBasicConfig m_config;
};
