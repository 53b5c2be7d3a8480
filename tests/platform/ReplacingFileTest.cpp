// ReplacingFile: one temporary name per target, taken over when no writer holds it and refused
// while one does; files committed together or not at all; abandonAll deletes every temporary file.
#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

class ReplacingFileTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray contents(const char* name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void put(const char* name, const QByteArray& bytes) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(ReplacingFileTest, WrittenBesideAndRenamedWhenComplete)
{
    put("a.bvh", "EARLIER");
    ReplacingFile f;
    ASSERT_TRUE(f.create(path("a.bvh"))) << f.errorText();
    EXPECT_EQ(f.temporaryName(), path("a.bvh.part"));
    f.write("NEW", 3);
    EXPECT_EQ(contents("a.bvh"), "EARLIER");
    ASSERT_TRUE(f.commit()) << f.errorText();
    EXPECT_EQ(contents("a.bvh"), "NEW");
    EXPECT_EQ(entries(), QStringList{"a.bvh"});
    // Discarded: the earlier file stays, nothing beside it.
    ASSERT_TRUE(f.create(path("a.bvh")));
    f.write("HALF", 4);
    f.discard();
    EXPECT_EQ(contents("a.bvh"), "NEW");
    EXPECT_EQ(entries(), QStringList{"a.bvh"});
}

// A close that fails once the file has been synced and renamed keeps the new file: the old one is
// gone already, and the new one is whole.
TEST_F(ReplacingFileTest, AFailingCloseAfterTheRenameKeepsThePublishedFile)
{
    put("a.bvh", "EARLIER");
    ReplacingFile f;
    ASSERT_TRUE(f.create(path("a.bvh"))) << f.errorText();
    f.write("NEW", 3);
    ReplacingFile::setCloser([](FILE* file) {
        std::fclose(file);
        errno = EIO;
        return EOF;
    });
    const bool committed = f.commit();
    ReplacingFile::setCloser(nullptr);
    EXPECT_TRUE(committed) << f.errorText();
    EXPECT_EQ(contents("a.bvh"), "NEW");
    EXPECT_EQ(entries(), QStringList{"a.bvh"});
}

// A "<target>.part" left by a program that was killed is taken over, not added to.
TEST_F(ReplacingFileTest, AStaleTemporaryFileIsTakenOver)
{
    put("b.c3d.part", "LEFT BY A KILLED EXPORT, LONGER THAN THE NEW FILE");
    ReplacingFile f;
    ASSERT_TRUE(f.create(path("b.c3d"))) << f.errorText();
    f.write("C3D", 3);
    ASSERT_TRUE(f.commit()) << f.errorText();
    EXPECT_EQ(contents("b.c3d"), "C3D");
    EXPECT_EQ(entries(), QStringList{"b.c3d"});
}

// While one writer holds the name, another is refused and the first one's file is untouched.
TEST_F(ReplacingFileTest, ATemporaryFileAnotherWriterHoldsIsRefused)
{
    ReplacingFile first, second;
    ASSERT_TRUE(first.create(path("c.glb")));
    first.write("FIRST", 5);
    EXPECT_FALSE(second.create(path("c.glb")));
    EXPECT_NE(second.errorText().find("c.glb"), std::string::npos) << second.errorText();
    ASSERT_TRUE(first.commit()) << first.errorText();
    EXPECT_EQ(contents("c.glb"), "FIRST");
    // Once it is done, the name is free again.
    ASSERT_TRUE(second.create(path("c.glb"))) << second.errorText();
    second.discard();
    EXPECT_EQ(entries(), QStringList{"c.glb"});
}

TEST_F(ReplacingFileTest, NoLinkAndNoFolderIsWrittenThrough)
{
    put("elsewhere", "KEEP");
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("d.bvh.part")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("e.bvh.part"));
    for (const char* target : {"d.bvh", "e.bvh"}) {
        ReplacingFile f;
        EXPECT_FALSE(f.create(path(target))) << target;
        EXPECT_FALSE(f.errorText().empty()) << target;
    }
    EXPECT_EQ(contents("elsewhere"), "KEEP");
}

// A document and its buffer: both renamed, or neither (and no temporary file stays).
TEST_F(ReplacingFileTest, FilesCommittedTogether)
{
    {
        ReplacingFile buffer, document;
        ASSERT_TRUE(buffer.create(path("f.bin")));
        ASSERT_TRUE(document.create(path("f.gltf")));
        buffer.write("BIN", 3);
        document.write("JSON", 4);
        ASSERT_TRUE(ReplacingFile::commitAll({&buffer, &document})) << document.errorText();
        EXPECT_EQ(contents("f.bin"), "BIN");
        EXPECT_EQ(contents("f.gltf"), "JSON");
    }
    {
        // The document's target cannot be replaced (a folder): the buffer is not left alone.
        ASSERT_TRUE(QDir(dir.path()).mkdir("g.gltf"));
        ReplacingFile buffer, document;
        ASSERT_TRUE(buffer.create(path("g.bin")));
        ASSERT_TRUE(document.create(path("g.gltf")));
        EXPECT_FALSE(ReplacingFile::commitAll({&buffer, &document}));
        EXPECT_NE(document.errorText().find("g.gltf"), std::string::npos) << document.errorText();
        EXPECT_EQ(buffer.errorText(), document.errorText());
    }
    EXPECT_EQ(entries(), (QStringList{"f.bin", "f.gltf"}));
}

// A buffer renamed over an earlier one whose document then cannot be replaced: the earlier buffer
// is back, whole, and nothing else is left beside it.
TEST_F(ReplacingFileTest, AFailedSecondRenameKeepsTheEarlierFirstFile)
{
    {
        QFile old(QString::fromStdString(path("k.bin")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("OLD BUFFER");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("k.gltf"));
    ReplacingFile buffer, document;
    ASSERT_TRUE(buffer.create(path("k.bin")));
    ASSERT_TRUE(document.create(path("k.gltf")));
    buffer.write("NEW", 3);
    document.write("JSON", 4);
    EXPECT_FALSE(ReplacingFile::commitAll({&buffer, &document}));
    EXPECT_EQ(contents("k.bin"), "OLD BUFFER");
    EXPECT_EQ(entries(), (QStringList{"k.bin"}));
}

// A failing write names the system's reason (here a file size limit, in a child process).
TEST_F(ReplacingFileTest, AFailedWriteSaysWhy)
{
    const std::string target = path("h.c3d");
    auto child = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ReplacingFile f;
        if (!f.create(target))
            std::_Exit(3);
        const std::string block(65536, 'x');
        f.write(block.data(), block.size());
        const bool ok = f.commit();
        std::fprintf(stderr, "%s\n", f.errorText().c_str());
        std::_Exit(ok ? 1 : 0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "File too large");
    EXPECT_EQ(entries(), QStringList());
}

// abandonAll (a program ending on a signal): every temporary file goes, and nothing is renamed or
// created afterwards. In a child process: it holds for the rest of the process.
TEST_F(ReplacingFileTest, AbandonAllDeletesEveryTemporaryFile)
{
    put("k.bvh", "EARLIER");
    const std::string one = path("j.glb"), two = path("k.bvh"), three = path("l.c3d");
    auto child = [&] {
        ReplacingFile a, b, c;
        if (!a.create(one) || !b.create(two))
            std::_Exit(3);
        a.write("A", 1);
        b.write("B", 1);
        const std::vector<std::string> targets = ReplacingFile::abandonAll();
        const bool listed = targets.size() == 2;
        const bool gone = !QFile::exists(QString::fromStdString(one + ".part")) &&
                          !QFile::exists(QString::fromStdString(two + ".part"));
        const bool refused = !a.commit() && !c.create(three);
        std::fprintf(stderr, "%s\n", a.errorText().c_str());
        std::_Exit(listed && gone && refused ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(entries(), QStringList{"k.bvh"});
    EXPECT_EQ(contents("k.bvh"), "EARLIER");
}

}  // namespace
