/*
 * Chooses the application font and loads the translations at start-up. Fonts are picked by role,
 * first the packaged family and then an installed substitute, and applyApplicationFont orders them
 * by language. The program's texts and Qt's own texts come from separate catalogues, each with its
 * own translator. The application does not own a translator, so the caller must keep both alive
 * while they are installed.
 */
#include "shell/StartupLocale.h"

#include "core/StartupSettings.h"
#include "core/tables/RunFolders.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <atomic>

namespace {

// The families of the font packages the program depends on. WenQuanYi Micro Hei draws Latin,
// Cyrillic, Greek, Chinese and Japanese alike, so the window measures the same in every language;
// DejaVu Sans draws the symbols it lacks.
const char* const kUiFamily = "WenQuanYi Micro Hei";
const char* const kCjkFamily = "WenQuanYi Micro Hei";
const char* const kSymbolFamily = "DejaVu Sans";

bool isFallbackFamily(const QString& family) { return family.contains(QLatin1String("Fallback"), Qt::CaseInsensitive); }

QString installedOr(const QFontDatabase& db, const QString& family, const QString& otherwise)
{
    return db.hasFamily(family) ? family : otherwise;
}

}  // namespace

QString installedCjkFamily()
{
    // On Linux the font database is fontconfig's: a family supports a writing system when
    // fontconfig lists its language for the font.
    const QFontDatabase db;
    QStringList chinese = db.families(QFontDatabase::SimplifiedChinese);
    // The stable partition moves fallback families to the end and keeps the order otherwise, so
    // within each rank below they are chosen last.
    std::stable_partition(chinese.begin(), chinese.end(), [](const QString& f) { return !isFallbackFamily(f); });
    const QStringList japanese = db.families(QFontDatabase::Japanese);
    QString withJapanese, fixedPitch, anyChinese;
    for (const QString& family : chinese) {
        const bool both = japanese.contains(family);
        // A proportional family with both scripts wins at once. After it come a fixed-pitch family
        // with both, a proportional one with Chinese alone, and last the first Chinese family.
        if (both && !db.isFixedPitch(family))
            return family;
        if (both && withJapanese.isEmpty())
            withJapanese = family;
        if (!db.isFixedPitch(family) && anyChinese.isEmpty())
            anyChinese = family;
        // This takes the first family whatever its pitch, but it is used only when no proportional
        // one was found.
        if (fixedPitch.isEmpty())
            fixedPitch = family;
    }
    if (!withJapanese.isEmpty())
        return withJapanese;
    return anyChinese.isEmpty() ? fixedPitch : anyChinese;
}

ProgramFonts programFonts()
{
    // The font database needs the application object, so that must exist before this call.
    const QFontDatabase db;
    ProgramFonts fonts;
    fonts.cjk = installedOr(db, QLatin1String(kCjkFamily), installedCjkFamily());
    fonts.symbols = installedOr(db, QLatin1String(kSymbolFamily), QString());
    // The UI role is filled last because it falls back on the two others: symbols first, then CJK.
    // Any role can stay empty.
    fonts.ui = installedOr(db, QLatin1String(kUiFamily), fonts.symbols.isEmpty() ? fonts.cjk : fonts.symbols);
    return fonts;
}

QString applyApplicationFont(int language)
{
    const ProgramFonts fonts = programFonts();
    const bool cjkFirst = language == 0 || language == 2;
    QStringList families;
    // Empty and repeated names are dropped: with both packages installed, ui and cjk are the same
    // family, so the list for language 1 is WenQuanYi Micro Hei, DejaVu Sans.
    for (const QString& family : {cjkFirst ? fonts.cjk : fonts.ui, cjkFirst ? fonts.ui : fonts.cjk, fonts.symbols})
        if (!family.isEmpty() && !families.contains(family))
            families << family;
    if (families.isEmpty())
        return QString();
    QFont font;
    font.setFamily(families.first());
    font.setFamilies(families);
    font.setPointSize(10);
    QApplication::setFont(font);
    return families.first();
}

bool installLanguage(QCoreApplication& app, QTranslator& translator, int language)
{
    const QString qmFile = translationFileForLanguage(language);
    if (qmFile.isEmpty())
        return false;
    // Beside the program the catalogues lie in the run folder; installed, in the data folder.
    const runfolders::Folders& folders = runfolders::current();
    const bool loaded = folders.layout == runfolders::Layout::Installed ? translator.load(qmFile, folders.translations)
                                                                         : translator.load(qmFile);
    // The translator is installed even when the load failed; only the return value tells the
    // difference.
    app.installTranslator(&translator);
    return loaded;
}

QString qtCatalogueForLanguage(int language)
{
    if (language == 0)
        return QStringLiteral("qt_zh_CN");
    if (language == 2)
        return QStringLiteral("qt_ja");
    return QString();
}

bool installQtLanguage(QCoreApplication& app, QTranslator& translator, int language, const QString& folder)
{
    const QString name = qtCatalogueForLanguage(language);
    // A language without a Qt catalogue ends here without a warning, so false does not always mean
    // a missing file.
    if (name.isEmpty())
        return false;
    const QString from = folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder;
    if (!translator.load(name, from)) {
        static std::atomic<bool> told{false};
        // The exchange lets only the first failing call log, even when calls come from several
        // threads.
        if (!told.exchange(true))
            qWarning("Qt's own catalogue %s.qm is not in %s: Qt's dialogs and buttons stay in English",
                     qPrintable(name), qPrintable(from));
        return false;
    }
    app.installTranslator(&translator);
    return true;
}
