#pragma once

#include <cstdint>

// The raw and CSV export options, read from the group "ExportRawBasic" of the settings file by
// ConfigReadWrite::getExportRawBasic. Each pair of quaternion/Euler flags comes from one choice key
// ("None", "Quat" or "Euler").
struct ExportRawBasicConfig
{
    bool exportFlag = true;
    int32_t axisOrder = 4;  // rotation order 0..5 (XYZ, XZY, YXZ, YZX, ZXY, ZYX)
    bool timeStamp = true;
    bool rawAttitudeQuat = false;
    bool rawAttitudeEuler = true;
    bool rawAccel = true;
    bool rawLAccel = true;
    bool rawGyro = true;
    bool rawMag = true;
    bool skeleton53Quat = false;
    bool skeleton53Euler = true;
    bool joint52Quat = false;
    bool joint52Euler = true;
    bool skeletonCoord53 = false;
    bool jointVectorAngle52 = false;
    bool centreOfMass = true;
};
