#pragma once
// How an export names and scales the skeleton: the naming of its joints, its length unit and its
// up axis. Chosen in the export dialog or on `kinovara-export`'s command line and handed to the
// export driver with the target; formats that fix a unit or an axis (glTF: metres, Y up; C3D:
// millimetres) use only the naming. Plain value type.

#include "core/tables/SkeletonNamings.h"

struct ExportOptions
{
    SkeletonNaming naming = SkeletonNaming::Own;
    bool centimetres = false;   // lengths in centimetres instead of metres (BVH, FBX)
    bool yUp = false;           // Y up instead of our Z up (BVH, FBX)
};
