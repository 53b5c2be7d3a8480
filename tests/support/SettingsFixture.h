#pragma once

#include "core/ConfigReadWrite.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Points the settings file at a config.ini in a fresh temporary folder for one test.
class SettingsFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString iniPath;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        iniPath = dir.filePath("config.ini");
        ConfigReadWrite::setSettingsFilePath(iniPath);
    }
    void TearDown() override { ConfigReadWrite::setSettingsFilePath(QString()); }

    // QSettings caches files by path, size and time stamp: a rewrite of equal size within the
    // same second is not seen. Cases that rewrite the file use a new name each time.
    void useFreshIni()
    {
        iniPath = dir.filePath(QString("config%1.ini").arg(++m_fresh));
        ConfigReadWrite::setSettingsFilePath(iniPath);
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readIni() const
    {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private:
    int m_fresh = 0;
};
