// The translation catalogues are complete: lupdate run over the sources into copies of the
// committed catalogues finds no text without a finished translation, and every translation keeps
// its source's place markers. Texts the code joins from two translations read as separate words
// in English.
#include "CatalogueReader.h"
#include "TranslatedJoins.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>

namespace {

// Being a set, the result ignores order and repeats, so a translation may move its markers: "%1 of
// %2" and "%2: %1" agree. %L1 and %1 count as different markers.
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
    // Output and errors share one channel, so a failure message shows them in the order they came.
    // The rest of the environment is passed on unchanged, with LUPDATE added for the script.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUPDATE"), QStringLiteral(KINO_LUPDATE));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"),
                  {QStringLiteral(KINO_SOURCE_DIR "/scripts/i18n-update.sh"), folder});
    // False after two minutes, or when bash did not start. The output is read before the result is
    // judged, so the caller can print it in the failing cases too.
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    // The exit status is tested besides the code because the code means nothing after a crash.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class TranslationCatalogue : public ::testing::TestWithParam<const char*>
{
};

// Works on copies in a temporary folder that is removed at the end, so the committed catalogues
// stay as they are. The early checks are ASSERTs because the later ones need the refreshed file.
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
    // A floor on the size: an empty or cut-off catalogue has no bad entries and would otherwise
    // pass.
    ASSERT_GT(entries.size(), 500u);

    // Faults are gathered first and reported together, so one run shows every text that needs
    // work.
    QStringList unfinished, badMarkers;
    for (const CatalogueEntry& e : entries) {
        const QString where = e.context + QStringLiteral(": \"") + e.source + QLatin1Char('"');
        // A finished entry has an empty type, so any type at all counts as unfinished here.
        // Markers are compared for finished entries only, which puts an entry in at most one list.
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

// The last argument names each instance after its language, so a failing test ends in /en or /ja
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Languages, TranslationCatalogue, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A text the sources gain shows up as unfinished: the check sees what lupdate adds, not only what
// the committed file holds.
TEST(TranslationCatalogueCheck, ReadsUnfinishedAndControlCharacters)
{
    // Feeds readCatalogue a small handwritten catalogue, without running lupdate, to pin down what
    // the tests above rely on: an unfinished entry keeps its type and a finished one has none.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.ts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // XML turns a plain carriage return into a line feed when read, so the catalogue writes it as
    // a byte element. The reader must give back \r followed by the line break after it.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"en\">\n"
               "<context>\n    <name>Ctx</name>\n"
               "    <message>\n        <source>\xe6\x96\xb0<byte value=\"xd\"/>\n</source>\n"
               "        <translation type=\"unfinished\"></translation>\n    </message>\n"
               "    <message>\n        <source>\xe6\x97\xa7 %1</source>\n"
               "        <translation>old %1</translation>\n    </message>\n"
               "</context>\n</TS>\n");
    // Closing writes out what is still buffered; readCatalogue opens the file by its path and
    // would otherwise miss it.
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
    // Shows that the comparison can fail: a translation that loses %2 is told apart.
    EXPECT_NE(placeMarkers(QStringLiteral("%1 %2")), placeMarkers(QStringLiteral("%1")));
}

// The committed English catalogue refreshed by lupdate with the place of every text in the
// sources, so that a text's context is the one lupdate gives it.
std::vector<CatalogueEntry> englishWithLocations(const QString& folder, QString* error)
{
    // QFile::copy does not overwrite, so the folder must not already hold a kinovara_en.ts.
    const QString path = folder + QStringLiteral("/kinovara_en.ts");
    if (!QFile::copy(QStringLiteral(KINO_SOURCE_DIR "/translations/kinovara_en.ts"), path)) {
        *error = QStringLiteral("cannot copy kinovara_en.ts");
        return {};
    }
    // The copy takes over the permissions of the committed file; lupdate has to write to it even
    // when that file is read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Calls lupdate directly with -locations absolute, because the join test needs the file and
    // line of each text. The copy is updated in place and then read back.
    process.start(QStringLiteral(KINO_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("absolute"),
                   QStringLiteral("-source-language"), QStringLiteral("zh_CN"), QStringLiteral("-target-language"),
                   QStringLiteral("en"), QStringLiteral(KINO_SOURCE_DIR "/src"), QStringLiteral("-ts"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAll());
        return {};
    }
    return readCatalogue(path, error);
}

// Two English pieces read as two words when a blank or a mark that ends a word sits between them.
bool runTogether(const QString& left, const QString& right)
{
    // An empty side is a translation still unfinished, which is not judged here. A right side that
    // starts with a blank or a mark cannot run into the word before it.
    if (left.isEmpty() || right.isEmpty() || !right.front().isLetterOrNumber())
        return false;
    const QChar last = left.back();
    // These marks need a blank after them in English: "Status:" before "Not connected" runs
    // together, while an opening bracket before a word does not.
    return last.isLetterOrNumber() || QStringLiteral(",:;!?").contains(last);
}

// One place where lupdate found a text. The line is compared with TranslatedText::callLine to
// choose between several places in one file.
struct PlacedTranslation
{
    int line;
    QString translation;  // empty while unfinished
};

// Brings two views of the sources together: lupdate's, which knows the translation of each text at
// each place, and findTranslatedJoins', which knows which texts are added. They meet on file,
// source and comment, then on the nearest line.
TEST(TranslationCatalogueJoins, EnglishWordsJoinedInTheCodeKeepASpaceBetweenThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const std::vector<CatalogueEntry> entries = englishWithLocations(dir.path(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // (file, source, comment) -> the places lupdate found it with their translation.
    std::map<std::tuple<QString, QString, QString>, std::vector<PlacedTranslation>> placed;
    for (const CatalogueEntry& e : entries) {
        const QString translation = e.type.isEmpty() ? e.translation : QString();
        for (const CatalogueLocation& where : e.locations) {
            // Both this path and the one scanned below are made canonical, so that a symbolic link
            // in either does not make the keys differ. An absolute path passes through
            // absoluteFilePath unchanged.
            const QString file = QFileInfo(QDir(dir.path()).absoluteFilePath(where.file)).canonicalFilePath();
            placed[{file, e.source, e.comment}].push_back({where.line, translation});
        }
    }
    auto english = [&](const QString& file, const TranslatedText& text, bool* found) {
        const auto it = placed.find({file, text.source, text.comment});
        *found = it != placed.end();
        if (!*found)
            return QString();
        // A list in the map is created together with its first place, so front() is valid. On
        // equal distance the earlier place in the list stays.
        const PlacedTranslation* nearest = &it->second.front();
        for (const PlacedTranslation& p : it->second)
            if (std::abs(p.line - text.callLine) < std::abs(nearest->line - text.callLine))
                nearest = &p;
        return nearest->translation;
    };

    QStringList runTogetherTexts, unknown;
    int checked = 0;
    // Walks the same src folder that lupdate was given, so a join's texts should have a place in
    // the map.
    QDirIterator files(QStringLiteral(KINO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QFileInfo(files.next()).canonicalFilePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString code = QString::fromUtf8(file.readAll());
        const QString shortPath = QDir(QStringLiteral(KINO_SOURCE_DIR)).relativeFilePath(path);
        for (const TranslatedJoin& join : findTranslatedJoins(code)) {
            const QString where = shortPath + QLatin1Char(':') + QString::number(join.line);
            bool leftFound = false, rightFound = false;
            const QString left = english(path, join.left, &leftFound);
            const QString right = english(path, join.right, &rightFound);
            if (!leftFound || !rightFound) {
                // Names the side that was not found, or the left one when both are missing.
                unknown << where + QStringLiteral(": \"") + (leftFound ? join.right : join.left).source +
                               QLatin1Char('"');
                continue;
            }
            ++checked;
            if (runTogether(left, right))
                runTogetherTexts << where + QStringLiteral(": \"") + join.left.source + QStringLiteral("\" + \"") +
                                        join.right.source + QStringLiteral("\" reads \"") + left + right +
                                        QLatin1Char('"');
        }
    }
    // Without this floor the test would pass with nothing checked, for instance if the finder's
    // patterns no longer matched the way the sources are written.
    EXPECT_GT(checked, 10) << "the joins of the sources were not found";
    EXPECT_TRUE(unknown.isEmpty()) << "joined texts lupdate did not place there:\n  "
                                   << unknown.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(runTogetherTexts.isEmpty())
        << "English texts joined without a space between words (end the leading word's translation with "
           "a space; give the source a disambiguation comment when the word is also used alone):\n  "
        << runTogetherTexts.join(QStringLiteral("\n  ")).toStdString();
}

// A %N marker is filled with a word or a number; in English it stands apart from the words around it.
TEST(TranslationCatalogueJoins, EnglishPlaceMarkersStandApartFromWords)
{
    // Reads the committed catalogue as it stands, without lupdate, since only finished
    // translations are judged.
    QString error;
    const std::vector<CatalogueEntry> entries =
        readCatalogue(QStringLiteral(KINO_SOURCE_DIR "/translations/kinovara_en.ts"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Matches a letter directly before a marker or directly after its digits: "Frame%1" and "%1ms"
    // are caught, while "Frame %1", "%1 ms" and "(%1)" are not.
    static const QRegularExpression glued(QStringLiteral("\\p{L}%L?\\d|%L?\\d+\\p{L}"));
    QStringList found;
    for (const CatalogueEntry& e : entries)
        if (e.type.isEmpty() && glued.match(e.translation).hasMatch())
            found << e.context + QStringLiteral(": \"") + e.translation + QLatin1Char('"');
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n")).toStdString();
}

// The join finder reads what lupdate reads: calls across lines, the three call forms, a name given
// one translated text, comments left out, and only a plain "+" between two translations.
TEST(TranslationCatalogueJoins, FindsJoinsAcrossLinesAndThroughANamedText)
{
    // The number after each row is its line in the probe. Row 1 is a comment, row 7 has a number
    // between its texts, and row 8 has .arg, str and s.tr, so none of them gives a join. In row 9
    // the calls inside the raw literal are blanked and only the last two count. Row 10 gives show
    // another value, which leaves row 11 with one translated text.
    const QString code = QString::fromUtf8(
        "// tr(\"注释\") + tr(\"忽略\")\n"                                      // 1
        "const QString show = tr(\"显示\", \"joined to the word after it\");\n"  // 2
        "a = show + tr(\"加速度\");\n"                                           // 3
        "b = QObject::tr(\"选择\") +\n"                                           // 4
        "    Dock::tr(\"颜色\" /* colour */);\n"                                  // 5
        "c = QCoreApplication::translate(\"Ctx\", \"状态\") + tr(\"：\") + tr(\"未连接\");\n"  // 6
        "d = tr(\"第\") + QString::number(3) + tr(\"帧\") + \"x\";\n"                 // 7
        "e = tr(\"百分比%1\").arg(tr(\"值\")) + str(\"x\") + s.tr(\"y\");\n"          // 8
        "f = R\"(tr(\"a\") + tr(\"b\"))\" + tr(\"\\\"引号\\\"\\n\") + tr(\"尾\");\n"  // 9
        "show = other;\n"                                                        // 10
        "g = show + tr(\"加速度\");\n");                                          // 11
    const std::vector<TranslatedJoin> joins = findTranslatedJoins(code);
    struct Expected
    {
        int line;
        const char* left;
        const char* leftComment;
        int leftCallLine;
        const char* right;
    };
    const Expected expected[] = {
        {3, "显示", "joined to the word after it", 2, "加速度"},
        {4, "选择", "", 4, "颜色"},
        {6, "状态", "", 6, "："},
        {6, "：", "", 6, "未连接"},
        {9, "\"引号\"\n", "", 9, "尾"},
    };
    // An ASSERT, because the loop below uses the index of each join to read the expected table.
    ASSERT_EQ(joins.size(), std::size(expected));
    for (std::size_t k = 0; k < joins.size(); ++k) {
        const Expected& x = expected[k];
        EXPECT_EQ(joins[k].line, x.line) << k;
        EXPECT_EQ(joins[k].left.source, QString::fromUtf8(x.left)) << k;
        EXPECT_EQ(joins[k].left.comment, QString::fromUtf8(x.leftComment)) << k;
        EXPECT_EQ(joins[k].left.callLine, x.leftCallLine) << k;
        EXPECT_EQ(joins[k].right.source, QString::fromUtf8(x.right)) << k;
    }
    // The first two pairs lack a blank after a word and after a colon. The last two have one on
    // the left side or start the right side with a mark.
    EXPECT_TRUE(runTogether(QStringLiteral("Show"), QStringLiteral("Acceleration")));
    EXPECT_TRUE(runTogether(QStringLiteral("Status:"), QStringLiteral("Not connected")));
    EXPECT_FALSE(runTogether(QStringLiteral("Show "), QStringLiteral("Acceleration")));
    EXPECT_FALSE(runTogether(QStringLiteral("Status"), QStringLiteral(": ")));
}

}  // namespace
