/*
 * Builds the default rest joints and wraps Qt file access for std::string paths, so tests can
 * check exported files.
 */
#pragma once
// Shared helpers of the export tests.

#include "solver/BoneLengths.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

inline JointPositionTable defaultRestJoints()
{
    JointPositionTable joints;
    initDefaultJointPositions(joints);
    return joints;
}

inline std::string readAll(const std::string& path)
{
    // An unreadable file gives an empty string, just as an empty file does.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline bool fileExists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}
