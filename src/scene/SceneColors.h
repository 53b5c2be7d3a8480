#pragma once
// The scene-colour file "Resources/colorConfig.ini" under the current directory: the background
// and floor colours of the 3D view as six integer keys (backgroundColor_r/_g/_b, floorColor_r/_g/_b)
// in the INI file's general section.
//
// Every access opens its own settings object and lets it go before returning, so a write reaches
// the disk at once. Readers never write defaults back; a missing key gives the reader's default and
// a value that is not a number reads as 0. Values are passed on unchanged (a stored 300 stays 300).
// GUI thread.

#include <QString>

struct SceneRgb
{
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const SceneRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

namespace SceneColors {

/// Background of every view when the file has none.
constexpr SceneRgb DefaultBackground{179, 223, 242};
/// Floor drawn at start when the file has none.
constexpr SceneRgb DefaultFloor{72, 78, 87};
/// Floor shown and restored by the colour dialog.
constexpr SceneRgb DialogDefaultFloor{43, 46, 61};

/// "." + "/Resources/colorConfig.ini", unless an override is set (tests); an empty override
/// restores the default.
QString filePath();
void setFilePath(const QString& path);

SceneRgb readBackground();
/// The floor colour; `defaults` fills the keys that are absent.
SceneRgb readFloor(const SceneRgb& defaults);
/// Writes the six keys (background, then floor). False when the file could not be written.
bool write(const SceneRgb& background, const SceneRgb& floor);

}  // namespace SceneColors
