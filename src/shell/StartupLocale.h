#pragma once
// The start-up steps that make the window readable: the application font and the translation.

#include <QString>

class QCoreApplication;
class QTranslator;

// Makes the application font, 10 points: the first family of the font file when the file exists
// and yields one, otherwise the installed font that covers Chinese and Japanese (fontconfig's
// families with both writing systems, proportional ones first). Returns the family made the
// application font, empty when none was found (the font does not change then).
QString applyApplicationFont(const QString& fontFile);

// The installed proportional family with Chinese and Japanese glyphs; a family with Chinese alone
// when none has both; empty when no installed font covers Chinese.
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
