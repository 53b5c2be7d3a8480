#pragma once
// The persistent settings of one network suit, one record per suit number, kept by w9SuitMgr.
// A plain value record; copies cross threads by value.

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct SuitConfigRecord
{
    std::uint32_t suitNumber = 0;
    std::uint32_t suitId = 0;
    int colorIndex = -1;
    std::array<int, 3> colorRGB{0, 0, 0};
    int mocapMode = 0;                            // capture mode of the calibration panel
    bool trackerRefMocapModeLockHipsLoc = false;  // hip lock in tracker mode
    bool autoConnect = false;
    bool gloveSameConfig = false;                 // both hands share one set of finger settings
    float bodyFowardAngle = 6.0f;                 // degrees
    int trackerLocRotDegree = 0;                  // degrees
    QString hipBindHTCTrackerSN;
    QString actorName;                            // the name the user gave the actor; empty: the naming rule's
    // Stored finger calibration of each hand, a flat list of five finger blocks; empty = none.
    std::vector<float> gloveLeftCaliParam;
    std::vector<float> gloveRightCaliParam;
    // Per connected bone: sensorBodyQuat x, y, z, w, then referenceQuat x, y, z, w.
    QMap<QString, std::vector<float>> m_sensorBodyCaliQuat;
};
