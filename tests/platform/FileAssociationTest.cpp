// Take-file association in temporary XDG folders.
#include "platform/FileAssociation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened and an empty one both come back as an empty array, so a file that
// was never written shows up as a failed comparison in the test, not as an error here.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only: the test
// is marked failed but its body runs on.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(FileAssociation, ExecQuotingTable)
{
    struct Case
    {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/kino/Kinovara", "\"/opt/kino/Kinovara\" %f"},
        {"/opt/my kino/Kinovara", "\"/opt/my kino/Kinovara\" %f"},
        {"/opt/a\"b/K", "\"/opt/a\\\\\"b/K\" %f"},
        {"/opt/$HOME/K", "\"/opt/\\\\$HOME/K\" %f"},
        {"/opt/a`b/K", "\"/opt/a\\\\`b/K\" %f"},
        {"/opt/a\\b/K", "\"/opt/a\\\\\\\\b/K\" %f"},
        {"/opt/100%/K", "\"/opt/100%%/K\" %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileAssociation::execLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(FileAssociation, AskedOnlyWhenNotOursAndOthersKept)
{
    QTemporaryDir dir;
    AssociationPlaces places{dir.filePath("data"), dir.filePath("config")};
    const QString exe = QStringLiteral("/opt/kino/Kinovara");
    EXPECT_FALSE(FileAssociation::isAssociated(exe, places));

    QDir().mkpath(places.configHome);
    // The list starts with a foreign entry for the take type and one unrelated entry in each of
    // the three groups, so the checks below can tell replacing one line from rewriting the file.
    writeFile(places.configHome + "/mimeapps.list",
              "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
              "image/png=viewer.desktop\napplication/x-kinovara-take=other.desktop\n\n[Removed Associations]\n"
              "video/mp4=bad.desktop\n");
    ASSERT_TRUE(FileAssociation::associate(exe, places));
    EXPECT_TRUE(FileAssociation::isAssociated(exe, places));
    const QByteArray list = readFile(places.configHome + "/mimeapps.list");
    EXPECT_TRUE(list.contains("text/plain=gedit.desktop;"));
    EXPECT_TRUE(list.contains("image/png=viewer.desktop"));
    EXPECT_TRUE(list.contains("video/mp4=bad.desktop"));
    EXPECT_TRUE(list.contains("application/x-kinovara-take=kinovara.desktop"));
    EXPECT_FALSE(list.contains("other.desktop"));
    // One occurrence means that the old entry was replaced, not joined by a second.
    EXPECT_EQ(list.count("application/x-kinovara-take"), 1);

    const QByteArray mime = readFile(places.dataHome + "/mime/packages/kinovara-take.xml");
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.raw\" weight=\"60\"/>"));
    EXPECT_FALSE(mime.contains("case-sensitive"));
    EXPECT_TRUE(mime.contains("value=\"KINOTAKE\""));
    // The list names only kinovara.desktop, whatever the path of the program, so the check for
    // /elsewhere/Kinovara below cannot be settled from the list alone.
    EXPECT_TRUE(readFile(places.dataHome + "/applications/kinovara.desktop").contains("Exec=\"/opt/kino/Kinovara\" %f"));

    // Moving the installation makes it ours no longer.
    EXPECT_FALSE(FileAssociation::isAssociated(QStringLiteral("/elsewhere/Kinovara"), places));
    // Associating again changes nothing else.
    ASSERT_TRUE(FileAssociation::associate(exe, places));
    EXPECT_EQ(readFile(places.configHome + "/mimeapps.list"), list);
}

TEST(FileAssociation, NewListAndUnwritableFolder)
{
    QTemporaryDir dir;
    AssociationPlaces places{dir.filePath("data"), dir.filePath("config")};
    // Neither folder exists yet, so associating has to create both.
    ASSERT_TRUE(FileAssociation::associate("/k/Kinovara", places));
    EXPECT_EQ(readFile(places.configHome + "/mimeapps.list"),
              QByteArray("[Default Applications]\napplication/x-kinovara-take=kinovara.desktop\n"));

    // Nothing can be created beneath a regular file, even by root, so this failure does not depend
    // on who runs the test.
    writeFile(dir.filePath("blocked"), "a file where a folder should be");
    AssociationPlaces blocked{dir.filePath("blocked"), dir.filePath("blocked")};
    QString error;
    EXPECT_FALSE(FileAssociation::associate("/k/Kinovara", blocked, &error));
    EXPECT_FALSE(error.isEmpty());
}
