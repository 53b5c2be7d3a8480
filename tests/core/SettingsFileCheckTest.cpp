// The settings file checked at start: garbage lines and impossible values are refused, named with
// the default used, the old file kept beside it and the file rewritten without them.

#include "core/FaultLog.h"
#include "core/SettingsFileCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The folder must already exist. An existing file is emptied first, so afterwards it holds exactly
// these bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SettingsFileCheck, ACleanOrMissingFileIsLeftAlone)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config.ini");
    // A missing file counts as undamaged, and the check must not create it.
    EXPECT_FALSE(checkSettingsFile(path).damaged());
    EXPECT_FALSE(QFile::exists(path));
    // A comment, blank lines and a quoted value with a semicolon inside are all valid here; taking
    // one of them for garbage would get a good file rewritten.
    const QByteArray clean = "; a comment\n[Setting]\nLanguage=1\n\n[VMC]\nRate=100Hz\nTargets=\"a:1;b:2\"\n";
    writeAll(path, clean);
    const SettingsFileCheck check = checkSettingsFile(path);
    EXPECT_FALSE(check.damaged());
    EXPECT_TRUE(check.backupPath.isEmpty());
    EXPECT_EQ(readAll(path), clean);
    // The folder listing shows that no backup or other extra file was left beside the untouched
    // one.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"config.ini"});
}

// Garbage bytes: every unreadable line is dropped, the old bytes kept, the fault names the file
// and the copy.
TEST(SettingsFileCheck, GarbageBytesAreDroppedAndTheOldFileKept)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config.ini");
    static const char header[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe";
    // The header holds NUL bytes, so its length comes from sizeof; a length found by looking for
    // the first NUL would cut it short. The 1 taken off is the terminator the compiler adds.
    QByteArray garbage(header, int(sizeof header) - 1);
    garbage += "\n[NetUDP]\nCalibrateCMDPort=5010\n\xc3\x28 broken=1\n";
    writeAll(path, garbage);
    const SettingsFileCheck check = checkSettingsFile(path);
    EXPECT_TRUE(check.damaged());
    // Split at newlines, the header gives three unreadable pieces and the broken=1 line a fourth;
    // the test only asks for at least three.
    EXPECT_GE(check.droppedLines.size(), 3u);
    EXPECT_TRUE(check.rewritten);
    EXPECT_EQ(check.backupPath, path + ".bak");
    EXPECT_EQ(readAll(check.backupPath), garbage);
    const QByteArray mended = readAll(path);
    EXPECT_FALSE(mended.contains('\0'));
    EXPECT_FALSE(mended.contains("PNG"));
    EXPECT_FALSE(mended.contains("broken"));
    QSettings settings(path, QSettings::IniFormat);
    // Exactly one key is left, still under its group, so dropping the lines around it neither lost
    // the section nor added keys.
    EXPECT_EQ(settings.allKeys(), QStringList{"NetUDP/CalibrateCMDPort"});
    EXPECT_EQ(settings.value("NetUDP/CalibrateCMDPort").toInt(), 5010);
    const FaultReport fault = settingsFileFault(check);
    EXPECT_TRUE(fault.subject.contains(path));
    EXPECT_TRUE(fault.action.contains(check.backupPath));
}

// Impossible values: each is named with the default that replaces it in the file.
TEST(SettingsFileCheck, ImpossibleValuesAreNamedAndReplacedByTheirDefaults)
{
    // Each row gives a key, a value it cannot take and the default expected in its place. Ports
    // end at 65535, so 70000 and 99999 are refused. Defaults belong to the key: a rate of 0
    // becomes 100Hz for txFrameRate but 60 for VMC/Rate.
    struct Case {
        const char* group;
        const char* name;
        const char* value;
        const char* defaultText;
    };
    const Case cases[] = {
        {"NetUDP", "CalibrateCMDPort", "-5", "5002"},
        {"NetUDP", "locationRxIPPort", "70000", "5003"},
        {"NetUDP", "txFrameRate", "0", "100Hz"},
        {"VMC", "Rate", "0", "60"},
        {"Setting", "Language", "9", "0"},
        {"ActorConfig", "WaitTime", "-1", "3"},
        {"Remote", "Port", "-1", "9000"},
        {"Remote", "TriggerPort", "99999", "0"},
        {"Remote", "CountDown", "31", "0"},
        {"Remote", "Enabled", "maybe", "false"},
        {"TransUDP", "AxisOrder", "QRS", "ZXY"},
        {"View", "MultiSamples", "64", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the backup and the settings Qt has already parsed from
        // one case out of the next.
        QTemporaryDir tmp;
        const QString path = tmp.filePath("config.ini");
        // The first row gives "[NetUDP]", "CalibrateCMDPort=-5" and "Other=kept". The last key is
        // there to show that a neighbour of the refused value survives.
        const QByteArray text =
            QStringLiteral("[%1]\n%2=%3\nOther=kept\n").arg(c.group, c.name, c.value).toUtf8();
        writeAll(path, text);
        const SettingsFileCheck check = checkSettingsFile(path);
        ASSERT_EQ(check.refused.size(), 1u);
        EXPECT_EQ(check.refused[0].key, QStringLiteral("%1/%2").arg(c.group, c.name));
        EXPECT_EQ(check.refused[0].value, QString::fromLatin1(c.value));
        EXPECT_EQ(check.refused[0].defaultText, QString::fromLatin1(c.defaultText));
        // A line with an impossible value is still readable, so it is listed as refused and not as
        // dropped.
        EXPECT_TRUE(check.droppedLines.empty());
        QSettings settings(path, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("%1/%2").arg(c.group, c.name)).toString(),
                  QString::fromLatin1(c.defaultText));
        EXPECT_EQ(settings.value(QStringLiteral("%1/Other").arg(c.group)).toString(), QStringLiteral("kept"));
        // The backup holds the original bytes, so the refused value can still be looked up.
        EXPECT_EQ(readAll(check.backupPath), text);
        const FaultReport fault = settingsFileFault(check);
        EXPECT_TRUE(fault.reason.contains(QString::fromLatin1(c.value)));
        EXPECT_TRUE(fault.reason.contains(QString::fromLatin1(c.defaultText)));
    }
}

// A settings file that cannot be used at all is named with what that means, and left as it is.
TEST(SettingsFileCheck, AFileThatCannotBeUsedIsTold)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("folder.ini");
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder.ini"));
    const QString dangling = tmp.filePath("dangling.ini");
    ASSERT_TRUE(QFile::link(tmp.filePath("nothing.ini"), dangling));
    const QString fifo = tmp.filePath("fifo.ini");
    // Nobody writes into this FIFO, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    using U = SettingsFileCheck::Unusable;
    // The reason is a piece of text the fault must contain: "folder" in Chinese, the missing
    // target of the link, and "not a regular file" in Chinese.
    const struct {
        QString path;
        U kind;
        const char* reason;
    } cases[] = {{folder, U::Folder, "文件夹"}, {dangling, U::DanglingLink, "nothing.ini"}, {fifo, U::NotRegular, "不是普通文件"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SettingsFileCheck check = checkSettingsFile(c.path);  // a FIFO is not waited on
        EXPECT_TRUE(check.damaged());
        EXPECT_EQ(check.unusable, c.kind);
        // Here damaged() is true although nothing was rewritten or backed up, so a caller cannot
        // take damage to mean that a backup exists.
        EXPECT_FALSE(check.rewritten);
        EXPECT_TRUE(check.backupPath.isEmpty());
        const FaultReport fault = settingsFileFault(check);
        EXPECT_TRUE(fault.subject.contains(c.path));
        EXPECT_TRUE(fault.reason.contains(QString::fromUtf8(c.reason))) << fault.reason.toStdString();
        // The expected Chinese text means "will not be saved": the user has to be told that
        // changes to the settings are lost.
        EXPECT_TRUE(fault.stillWorks.contains(QString::fromUtf8("不会被保存")));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

// A line that is not UTF-8 is read in the local 8-bit encoding and kept (as UTF-8), named; a
// dropped line names its key.
TEST(SettingsFileCheck, LinesThatAreNotUtf8AreReadNotDropped)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config.ini");
    // A lone 0xE9 is é in Latin-1 but not valid UTF-8, so that line is to be converted. The
    // control byte 0x01 inside the key makes the other line one to drop.
    const QByteArray text = "[ExportPath]\nAnimation=/srv/caf\xe9/takes/\n[Remote]\nPo\x01rt=9001\nEnabled=true\n";
    writeAll(path, text);
    const SettingsFileCheck check = checkSettingsFile(path);
    EXPECT_EQ(check.convertedKeys, QStringList{"ExportPath/Animation"});
    ASSERT_EQ(check.droppedLines.size(), 1u);
    // The control byte is shown as "?", so the key can be printed in the message.
    EXPECT_EQ(check.droppedLines[0].key, QStringLiteral("Remote/Po?rt"));
    // Lines are counted from 1 and section headers count too: [ExportPath], Animation, [Remote],
    // then this one.
    EXPECT_EQ(check.droppedLines[0].number, 4);
    EXPECT_TRUE(check.rewritten);
    EXPECT_EQ(readAll(check.backupPath), text);
    QSettings settings(path, QSettings::IniFormat);
    // Without a codec, Qt 5 reads ini files as Latin-1, and the two UTF-8 bytes of é would come
    // back as two characters.
    settings.setIniCodec("UTF-8");
    EXPECT_EQ(settings.value("ExportPath/Animation").toString(), QStringLiteral("/srv/caf\u00e9/takes/"));
    // The key after the dropped line must still be found under Remote.
    EXPECT_EQ(settings.value("Remote/Enabled").toString(), QStringLiteral("true"));
    const FaultReport fault = settingsFileFault(check);
    EXPECT_TRUE(fault.reason.contains("ExportPath/Animation"));
    EXPECT_TRUE(fault.reason.contains("Remote/Po?rt"));
}

}  // namespace
