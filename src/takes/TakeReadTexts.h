#pragma once
// The texts that say why a take cannot be read. They reach the user (the details of the box that
// reports a damaged take), so they are in the user-interface language, context "TakeReader".
// Any thread.

#include <QCoreApplication>
#include <QString>

class TakeReader
{
    Q_DECLARE_TR_FUNCTIONS(TakeReader)
};

/// The error of a take file: its path, then why.
inline QString takeFileError(const QString& path, const QString& why)
{
    return TakeReader::tr("录制文件“%1”：%2").arg(path, why);
}
