// The translation catalogues are complete: lupdate run over the sources into copies of the
// committed catalogues finds no text without a finished translation, and every translation keeps
// its source's place markers.
#include "CatalogueReader.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QSet<QString> placeMarkers(const QString& text)
{
    QSet<QString> markers;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%L?\\d+")).globalMatch(text);
    while (it.hasNext())
        markers.insert(it.next().captured());
    return markers;
}

// Copies the committed catalogues into `folder` and lets lupdate add what the sources hold.
bool refreshInto(const QString& folder, QString* output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUPDATE"), QStringLiteral(KINO_LUPDATE));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"),
                  {QStringLiteral(KINO_SOURCE_DIR "/scripts/i18n-update.sh"), folder});
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class TranslationCatalogue : public ::testing::TestWithParam<const char*>
{
};

TEST_P(TranslationCatalogue, EveryTextHasAFinishedTranslation)
{
    const QString language = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString output;
    ASSERT_TRUE(refreshInto(dir.path(), &output)) << output.toStdString();
    const QString path = dir.filePath(QStringLiteral("kinovara_%1.ts").arg(language));
    QString error;
    const std::vector<CatalogueEntry> entries = readCatalogue(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GT(entries.size(), 500u);

    QStringList unfinished, badMarkers;
    for (const CatalogueEntry& e : entries) {
        const QString where = e.context + QStringLiteral(": \"") + e.source + QLatin1Char('"');
        if (!e.type.isEmpty() || e.translation.isEmpty())
            unfinished << where;
        else if (placeMarkers(e.source) != placeMarkers(e.translation))
            badMarkers << where + QStringLiteral(" -> \"") + e.translation + QLatin1Char('"');
    }
    EXPECT_TRUE(unfinished.isEmpty())
        << unfinished.size() << " of " << entries.size() << " texts have no finished translation in translations/kinovara_"
        << language.toStdString() << ".ts (run scripts/i18n-update.sh, then translate them):\n  "
        << unfinished.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(badMarkers.isEmpty()) << "translations whose %N markers differ from the source's:\n  "
                                      << badMarkers.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationCatalogue, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A text the sources gain shows up as unfinished: the check sees what lupdate adds, not only what
// the committed file holds.
TEST(TranslationCatalogueCheck, ReadsUnfinishedAndControlCharacters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.ts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"en\">\n"
               "<context>\n    <name>Ctx</name>\n"
               "    <message>\n        <source>\xe6\x96\xb0<byte value=\"xd\"/>\n</source>\n"
               "        <translation type=\"unfinished\"></translation>\n    </message>\n"
               "    <message>\n        <source>\xe6\x97\xa7 %1</source>\n"
               "        <translation>old %1</translation>\n    </message>\n"
               "</context>\n</TS>\n");
    file.close();
    QString error;
    const std::vector<CatalogueEntry> entries = readCatalogue(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].context, QStringLiteral("Ctx"));
    EXPECT_EQ(entries[0].source, QString::fromUtf8("\xe6\x96\xb0\r\n"));
    EXPECT_EQ(entries[0].type, QStringLiteral("unfinished"));
    EXPECT_TRUE(entries[1].type.isEmpty());
    EXPECT_EQ(entries[1].translation, QStringLiteral("old %1"));
    EXPECT_EQ(placeMarkers(entries[1].source), placeMarkers(entries[1].translation));
    EXPECT_NE(placeMarkers(QStringLiteral("%1 %2")), placeMarkers(QStringLiteral("%1")));
}

}  // namespace
