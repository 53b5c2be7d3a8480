/*
 * Reads the colours by building key names from a prefix and writes them from a fixed list, so a
 * renamed key must change in both places. The path is resolved on each access, so a new override
 * applies from the next read or write.
 */
#include "scene/SceneColors.h"

#include "core/tables/ResourcePaths.h"

#include <QSettings>

namespace {
QString g_pathOverride;

// Each channel falls back alone: with only backgroundColor_r=10 stored, the background reads as
// 10, 223, 242.
SceneRgb readTriple(const char* prefix, const SceneRgb& defaults)
{
    QSettings s(SceneColors::filePath(), QSettings::IniFormat);
    const QString p = QString::fromLatin1(prefix);
    return SceneRgb{s.value(p + "_r", defaults.r).toInt(), s.value(p + "_g", defaults.g).toInt(),
                    s.value(p + "_b", defaults.b).toInt()};
}
}  // namespace

namespace SceneColors {

QString filePath()
{
    if (!g_pathOverride.isEmpty())
        return g_pathOverride;
    return resourcePath(ColorConfigPath);
}

void setFilePath(const QString& path) { g_pathOverride = path; }

SceneRgb readBackground() { return readTriple("backgroundColor", DefaultBackground); }

SceneRgb readFloor(const SceneRgb& defaults) { return readTriple("floorColor", defaults); }

bool write(const SceneRgb& background, const SceneRgb& floor)
{
    QSettings s(filePath(), QSettings::IniFormat);
    const struct
    {
        const char* key;
        int value;
    } keys[] = {{"backgroundColor_r", background.r}, {"backgroundColor_g", background.g},
                {"backgroundColor_b", background.b}, {"floorColor_r", floor.r},
                {"floorColor_g", floor.g},           {"floorColor_b", floor.b}};
    for (const auto& k : keys)
        s.setValue(k.key, k.value);
    // Flushes now, so that status() covers the write to disk and not just the cached values.
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace SceneColors
