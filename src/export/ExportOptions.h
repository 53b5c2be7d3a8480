#pragma once
// How an export names and scales the skeleton: the naming of its joints, its length unit and its
// up axis. Chosen in the export dialog or on `kinovara-export`'s command line and handed to the
// export driver with the target; formats that fix a unit or an axis (glTF: metres, Y up; C3D:
// millimetres) use only the naming, and the biped BVH keeps its own names, unit and axis.
// The defaults are what BVH and FBX files have always carried: our names, centimetres, Y up.
// Plain value type.

#include "core/tables/SkeletonNamings.h"

struct ExportOptions
{
    SkeletonNaming naming = SkeletonNaming::Own;
    bool centimetres = true;    // lengths in centimetres; false: metres (BVH, FBX)
    bool yUp = true;            // Y up; false: our own Z up (BVH, FBX)

    bool isDefault() const { return naming == SkeletonNaming::Own && centimetres && yUp; }
    bool operator==(const ExportOptions& o) const
    {
        return naming == o.naming && centimetres == o.centimetres && yUp == o.yUp;
    }
    bool operator!=(const ExportOptions& o) const { return !(*this == o); }
};
