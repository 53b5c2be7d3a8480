// An FBX file (binary or ASCII, 6.x or 7.x) through the FBX reader into a scene, as the exporter
// reads its template rig.

#include "FuzzEntry.h"

#include "platform/fbx/fbxio.h"

KINO_FUZZ_ENTRY(fbx_file)(const std::uint8_t* data, std::size_t size)
{
    fbx::Scene scene;
    std::string error;
    (void)fbx::readBytes(reinterpret_cast<const char*>(data), size, &scene, &error);
    return 0;
}
