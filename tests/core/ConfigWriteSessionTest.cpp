/*
 * Checks the saving side of the settings: values are collected in a session and reach the ini file
 * only on commit, next to the keys already there. Results are read back through QSettings or as
 * raw bytes, so the session is not judged by its own view alone. Where QSettings would drop part
 * of the existing text on a rewrite, the session first copies the file. The two tests without the
 * fixture work on text in memory and cover finding such losses and reading a raw value.
 */
#include "SettingsFixture.h"

#include "core/ConfigWriteSession.h"

#include <QDir>

namespace {

using ConfigWriteSessionTest = SettingsFixture;

TEST_F(ConfigWriteSessionTest, WritesItsKeysOnceAndKeepsEveryOtherKey)
{
    // The unquoted a,b is read as a list of two, so keeping the key means writing it back as a
    // list and not as one text.
    writeIni("[General]\nfoo=1\n\n[ExportPath]\nAnimation=/data/takes/\n\n[Odd]\nkey=a,b\n");
    ConfigWriteSession s;
    s.setValue("PackageFiles/RAW", false);
    s.setValue("PackageZIP/LastPath", "/tmp/archive");
    EXPECT_TRUE(s.hasPendingChanges());
    QString error;
    ASSERT_TRUE(s.commit(&error)) << error.toStdString();
    // A successful commit empties the pending set; a failed one leaves it, as the blocked file
    // test shows.
    EXPECT_FALSE(s.hasPendingChanges());

    QSettings back(iniPath, QSettings::IniFormat);
    EXPECT_EQ(back.value("foo").toInt(), 1);
    EXPECT_EQ(back.value("ExportPath/Animation").toString(), QString("/data/takes/"));
    EXPECT_EQ(back.value("Odd/key").toStringList(), QStringList({"a", "b"}));
    // The fallback is true, so a key that was never written fails the check.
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
    // Looks at the bytes themselves: a value stored as escape sequences would read back equal and
    // still fail here.
    EXPECT_TRUE(readIni().contains(folder.toUtf8()));
    EXPECT_EQ(ConfigWriteSession::openForReading()->value("PackageZIP/LastPath").toString(), folder);
    // A new session also sees stored values, not only those set on it.
    ConfigWriteSession again;
    EXPECT_EQ(again.value("PackageZIP/LastPath").toString(), folder);
}

TEST_F(ConfigWriteSessionTest, NothingSetWritesNothing)
{
    ConfigWriteSession s;
    // With nothing to write, commit reports success and does not create the file.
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
    // The message must name the file, so the user can tell which one is blocked.
    EXPECT_TRUE(error.contains("blocked.ini")) << error.toStdString();
    // The values survive the failure, so another commit can still write them.
    EXPECT_TRUE(s.hasPendingChanges());
}

TEST(ConfigWriteSessionText, WhatTheReaderWouldLoseOnARewrite)
{
    struct Case
    {
        const char* text;
        // True where QSettings would not carry the text through reading and writing: comments,
        // lines without an equals sign, unclosed group headers, and anything after an unquoted
        // semicolon. Lists, quoted semicolons and CRLF line ends survive.
        bool loses;
    };
    const Case cases[] = {
        {"[A]\nkey=1\n\n[B]\nother=\"x;y\"\n", false},
        {"[A]\r\nkey=a,b\r\n", false},
        {"", false},
        {"; a comment\n[A]\nkey=1\n", true},
        {"[A]\nline without equals\n", true},
        {"[A\nkey=1\n", true},
        {"[A]\nkey=1;2;\n", true},
        {"[A]\nkey=\"1\";2\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigWriteSession::iniTextLosesOnRewrite(QByteArray(c.text)), c.loses) << c.text;
    // The length is given because a QByteArray built from the pointer alone would end at the NUL
    // and hold nothing to find.
    EXPECT_TRUE(ConfigWriteSession::iniTextLosesOnRewrite(QByteArray("[A]\nkey=1\0\n", 12)));  // a NUL byte
}

TEST(ConfigWriteSessionText, RawValuesAreFoundByGroupAndName)
{
    // The name k occurs both before any group and in Other, so a search that ignored groups would
    // mix them up. Port has spaces round the equals sign and quotes, both of which are removed.
    const QByteArray text = "k=top\n[NetUDP]\nAddressList=127.0.0.1:5001;10.0.0.2:6000;\nPort = \"7\"\n[Other]\nk=x\n";
    EXPECT_EQ(ConfigWriteSession::rawIniValue(text, "NetUDP/AddressList"), QString("127.0.0.1:5001;10.0.0.2:6000;"));
    EXPECT_EQ(ConfigWriteSession::rawIniValue(text, "NetUDP/Port"), QString("7"));
    EXPECT_EQ(ConfigWriteSession::rawIniValue(text, "k"), QString("top"));
    EXPECT_EQ(ConfigWriteSession::rawIniValue(text, "Other/k"), QString("x"));
    // Null, not just empty, so a caller can tell a missing key from one without text.
    EXPECT_TRUE(ConfigWriteSession::rawIniValue(text, "NetUDP/Missing").isNull());
}

TEST_F(ConfigWriteSessionTest, AListWithUnquotedSemicolonsIsReadWholeAndWrittenQuoted)
{
    writeIni("[NetUDP]\nAddressList=127.0.0.1:5001;10.0.0.2:6000;\n");
    const auto settings = ConfigWriteSession::openForReading();
    EXPECT_EQ(settings->value("NetUDP/AddressList").toString(), QString("127.0.0.1:5001"));  // what the reader gives
    // The whole list has to come from the file's text, since the reader stops at the first
    // semicolon. The last argument is the fallback for a missing key.
    EXPECT_EQ(ConfigReadWrite::wholeValueText(*settings, "NetUDP/AddressList", "x"),
              QString("127.0.0.1:5001;10.0.0.2:6000;"));
    EXPECT_EQ(ConfigReadWrite::wholeValueText(*settings, "NetUDP/Missing", "x"), QString("x"));

    ConfigWriteSession s;
    s.setValue("NetUDP/AddressList", "127.0.0.1:5001;10.0.0.2:6000;");
    ASSERT_TRUE(s.commit());
    // The quotes keep the semicolons inside the value, so the next plain read gets the whole list.
    EXPECT_TRUE(readIni().contains("AddressList=\"127.0.0.1:5001;10.0.0.2:6000;\"")) << readIni().toStdString();
}

TEST_F(ConfigWriteSessionTest, ADamagedFileIsCopiedBeforeTheFirstWriteAndTheCopyNamed)
{
    // Holds four kinds of loss: a comment, an unclosed group header, a line without an equals sign
    // and an unquoted list.
    const QByteArray original = "; hand notes\n[General]\nfoo=1\n[Odd\n[Keep]\nname=kept\nbroken line\n"
                                "[NetUDP]\nAddressList=127.0.0.1:5001;10.0.0.2:6000;\n";
    writeIni(original);
    // An older copy already takes the first name.
    QFile older(iniPath + ".bak");
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();

    ConfigWriteSession s;
    // Known before any value is set, so it depends on the file and not on what will be written.
    EXPECT_TRUE(s.needsBackup());
    s.setValue("ActorConfig/WaitTime", 4);
    QString error;
    ASSERT_TRUE(s.commit(&error)) << error.toStdString();
    // The taken .bak name is passed over for the next free one, so the older copy is not
    // overwritten.
    EXPECT_EQ(s.backupPath(), iniPath + ".1.bak");
    QFile copy(s.backupPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Byte for byte the text from before the write, including what the rewrite drops.
    EXPECT_EQ(copy.readAll(), original);

    QSettings back(iniPath, QSettings::IniFormat);
    EXPECT_EQ(back.value("foo").toInt(), 1);
    // The damaged header just before this group must not cost its keys.
    EXPECT_EQ(back.value("Keep/name").toString(), QString("kept"));
    EXPECT_EQ(back.value("ActorConfig/WaitTime").toInt(), 4);

    // The copy is made once per session.
    s.setValue("ActorConfig/WaitTime", 5);
    ASSERT_TRUE(s.commit());
    // A second copy would hold the already rewritten file, not the original.
    EXPECT_FALSE(QFile::exists(iniPath + ".2.bak"));
}

TEST_F(ConfigWriteSessionTest, ACleanFileGetsNoCopy)
{
    // The same kind of list as in the damaged file, but quoted, so nothing would be lost.
    writeIni("[General]\nfoo=1\n[NetUDP]\nAddressList=\"127.0.0.1:5001;\"\n");
    ConfigWriteSession s;
    EXPECT_FALSE(s.needsBackup());
    s.setValue("ActorConfig/WaitTime", 4);
    ASSERT_TRUE(s.commit());
    EXPECT_TRUE(s.backupPath().isEmpty());
    // Searches the folder as well, since an empty backupPath alone would not rule out a stray
    // copy.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.bak"}, QDir::Files).size(), 0);
}

}  // namespace
