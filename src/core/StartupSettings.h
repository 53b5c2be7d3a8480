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
// "Setting/Language": 0 Chinese (default), 1 English, 2 Japanese; other values as stored.
int readLanguageSetting();
// The translation file of a language: "kinovara_en.qm" (1), "kinovara_ja.qm" (2), else empty.
QString translationFileForLanguage(int language);
