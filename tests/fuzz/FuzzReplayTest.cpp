// Every committed fuzz input runs clean through its target: the seeds, and the input of every
// fault a fuzzer found (named "fixed-..."), so a fault once fixed stays fixed without fuzzing.

#include "FuzzEntry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>
#include <string>

namespace {

QString corpusRoot()
{
    return QStringLiteral(KINO_SOURCE_DIR "/fuzz/corpus");
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const kinofuzz::Target& t : kinofuzz::targets())
        names.emplace_back(t.name);
    return names;
}

TEST(FuzzCorpus, EveryTargetHasSeedsAndEveryCorpusATarget)
{
    const std::vector<std::string> names = targetNames();
    ASSERT_FALSE(names.empty());
    const std::set<std::string> known(names.begin(), names.end());
    EXPECT_EQ(known.size(), names.size()) << "two targets share a name";
    for (const std::string& name : names)
        EXPECT_FALSE(QDir(corpusRoot() + "/" + QString::fromStdString(name)).entryList(QDir::Files).isEmpty())
            << name << " has no seed";
    for (const QString& folder : QDir(corpusRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(known.count(folder.toStdString())) << "corpus " << folder.toStdString() << " has no target";
}

class FuzzReplay : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, EveryCorpusInputRunsClean)
{
    kinofuzz::Entry entry = nullptr;
    for (const kinofuzz::Target& t : kinofuzz::targets())
        if (GetParam() == t.name)
            entry = t.entry;
    ASSERT_NE(entry, nullptr);
    const QDir dir(corpusRoot() + "/" + QString::fromStdString(GetParam()));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(name.toStdString());
        // A target returns 0 or aborts; the sanitizers of the test build report the rest.
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
