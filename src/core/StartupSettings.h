#pragma once

#include <QString>

// The start-up reads of the settings file (see ConfigReadWrite::settingsFilePath).

// The take folder "ExportPath/Animation"; "./ExportAnimation/" when absent or empty. The text is
// used as written (a folder without a trailing separator stays so; its readers join file names
// with pathInFolder).
QString readTakeFolderSetting();
// Sets TakeFolder from the settings and creates the folder. Returns whether the folder exists; when
// it does not, start-up tells the user ("录制文件夹无效，请更换！") and goes on.
bool loadTakeFolder();
// "Setting/Language": 0 Chinese, 1 English, 2 Japanese; other values as stored. When none is
// stored, the language of the user's locale (languageFromEnvironment); nothing is written.
int readLanguageSetting();
// The first start: stores the locale's language as "Setting/Language" when none is stored (a
// language chosen in the menu is stored and wins from then on). Returns readLanguageSetting().
int settleStartLanguage();
// The language of a locale name as LC_ALL, LC_MESSAGES or LANG give it ("zh_CN.UTF-8"): 0 for
// Chinese ("zh..."), 2 for Japanese ("ja..."), 1 (English) for any other, "C" and empty included.
int languageForLocale(const QString& localeName);
// The language of the user's messages locale: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty, as languageForLocale.
int languageFromEnvironment();
// The translation file of a language: "kinovara_en.qm" (1), "kinovara_ja.qm" (2), else empty.
QString translationFileForLanguage(int language);
