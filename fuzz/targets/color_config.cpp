// The scene-colour file Resources/colorConfig.ini: both readers, then a write over it.

#include "FuzzEntry.h"

#include "scene/SceneColors.h"

KINO_FUZZ_ENTRY(color_config)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("colors.ini"));
    // The path is shared static state. It is set before any read and reset at the end, so the next
    // input in this process does not start with this one's file.
    SceneColors::setFilePath(path);
    const SceneRgb background = SceneColors::readBackground();
    const SceneRgb floor = SceneColors::readFloor(SceneColors::DefaultFloor);
    (void)SceneColors::write(background, floor);
    (void)SceneColors::readBackground();
    SceneColors::setFilePath(QString());
    return 0;
}
