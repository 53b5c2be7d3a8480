#include "SettingsFixture.h"

#include "core/ConfigWriteSession.h"

#include <QDir>

namespace {

using ConfigWriteSessionTest = SettingsFixture;

TEST_F(ConfigWriteSessionTest, WritesItsKeysOnceAndKeepsEveryOtherKey)
{
    writeIni("[General]\nfoo=1\n\n[ExportPath]\nAnimation=/data/takes/\n\n[Odd]\nkey=a,b\n");
    ConfigWriteSession s;
    s.setValue("PackageFiles/RAW", false);
    s.setValue("PackageZIP/LastPath", "/tmp/archive");
    EXPECT_TRUE(s.hasPendingChanges());
    QString error;
    ASSERT_TRUE(s.commit(&error)) << error.toStdString();
    EXPECT_FALSE(s.hasPendingChanges());

    QSettings back(iniPath, QSettings::IniFormat);
    EXPECT_EQ(back.value("foo").toInt(), 1);
    EXPECT_EQ(back.value("ExportPath/Animation").toString(), QString("/data/takes/"));
    EXPECT_EQ(back.value("Odd/key").toStringList(), QStringList({"a", "b"}));
    EXPECT_FALSE(back.value("PackageFiles/RAW", true).toBool());
    EXPECT_EQ(back.value("PackageZIP/LastPath").toString(), QString("/tmp/archive"));
}

TEST_F(ConfigWriteSessionTest, NonAsciiTextIsStoredAsUtf8AndReadBack)
{
    const QString folder = QString::fromUtf8("/home/用户/动作 数据");
    {
        ConfigWriteSession s;
        s.setValue("PackageZIP/LastPath", folder);
        ASSERT_TRUE(s.commit());
    }
    EXPECT_TRUE(readIni().contains(folder.toUtf8()));
    EXPECT_EQ(ConfigWriteSession::openForReading()->value("PackageZIP/LastPath").toString(), folder);
    ConfigWriteSession again;
    EXPECT_EQ(again.value("PackageZIP/LastPath").toString(), folder);
}

TEST_F(ConfigWriteSessionTest, NothingSetWritesNothing)
{
    ConfigWriteSession s;
    EXPECT_TRUE(s.commit());
    EXPECT_FALSE(QFile::exists(iniPath));
}

TEST_F(ConfigWriteSessionTest, AnUnwritableFileIsReportedAndTheKeysStayPending)
{
    // The settings path names a folder: it can be neither written nor replaced (also as root).
    const QString blocked = dir.filePath("blocked.ini");
    ASSERT_TRUE(QDir().mkpath(blocked));
    ConfigWriteSession s(blocked);
    s.setValue("PackageFiles/TRE", true);
    QString error;
    EXPECT_FALSE(s.commit(&error));
    EXPECT_TRUE(error.contains("blocked.ini")) << error.toStdString();
    EXPECT_TRUE(s.hasPendingChanges());
}

}  // namespace
