#pragma once
// The start-up steps that make the window readable: the application font and the translation.

#include <QString>

class QCoreApplication;
class QTranslator;

// The program's fonts, chosen in this one place from the font packages the program depends on
// (fonts-wqy-microhei, fonts-dejavu-core), never from whatever else a desktop has installed: a
// fallback font with wide Latin letters (Droid Sans Fallback) must not decide the window's width.
struct ProgramFonts
{
    QString ui;   // Latin, Cyrillic and Greek text
    QString cjk;  // Chinese and Japanese text
    QString symbols;  // what neither draws (arrows, marks)
};
// The families as installed: each role's packaged family when fontconfig has it, otherwise the
// installed family that fills the role best (installedCjkFamily for Chinese and Japanese).
ProgramFonts programFonts();

// Makes the application font, 10 points, for "Setting/Language" (0 Chinese, 1 English, 2
// Japanese): the CJK family first for Chinese and Japanese, the UI family first otherwise, then
// the other families of programFonts() for the characters the first lacks. Returns the first
// family; empty when none is installed (the font does not change then).
QString applyApplicationFont(int language);

// The installed proportional family with Chinese and Japanese glyphs; a family with Chinese alone
// when none has both; empty when no installed font covers Chinese. A "fallback" family comes last.
QString installedCjkFamily();

// Loads the translation of "Setting/Language" (1 English, 2 Japanese) from the current folder into
// the translator and installs it on the application; any other value installs nothing.
// Returns whether a translation file was loaded.
bool installLanguage(QCoreApplication& app, QTranslator& translator, int language);

// The base name of Qt's own catalogue for "Setting/Language" (the texts of Qt's dialogs and
// standard buttons): "qt_zh_CN" for 0, "qt_ja" for 2; empty for English, which needs none.
QString qtCatalogueForLanguage(int language);

// Loads Qt's own catalogue of the language from `folder` (by default Qt's translations folder,
// QLibraryInfo::TranslationsPath) into the translator and installs it on the application. A
// missing catalogue is logged (once per process) and nothing is installed. Returns whether a
// catalogue was loaded.
bool installQtLanguage(QCoreApplication& app, QTranslator& translator, int language,
                       const QString& folder = QString());
