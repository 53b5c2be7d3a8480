#pragma once
// Sensor-position, calibration-key and marker name tables. Built before main() runs, read-only
// afterwards, read by any thread without a lock.
//
// Sensor index (low byte of a sensor id, suit << 8 | index): 0-16 body sensors (left before right),
// 17-31 left glove fingers (glove of body sensor 6 "LeftHand"), 32-46 right glove fingers (body
// sensor 10 "RightHand"). No table has a name for 47 or above.

#include <array>
#include <map>
#include <string>

#include <QByteArray>
#include <QString>

constexpr int SensorPositionCount = 47;
constexpr int BodySensorCount = 17;
constexpr int MarkerCount = 64;
constexpr int ContactBallCount = 12;
constexpr int AxisDirectionCount = 7;
constexpr int GloveModelCount = 4;

/// English sensor positions; identifiers too: router station names, replay channel targets.
/// Note "LeftForearm" (small a), unlike the segment tables.
extern const std::array<std::string, SensorPositionCount> SensorPositionNames47;
extern const std::array<std::string, SensorPositionCount> SensorPositionNamesZh47;
extern const std::array<std::string, SensorPositionCount> SensorPositionNamesJa47;
/// Rig bone names keying a suit's calibration values in the per-suit file, ascending.
extern const std::array<QString, SensorPositionCount> SortedBoneKeys47;
extern const std::array<std::string, MarkerCount> MarkerNames64;
extern const std::array<std::string, ContactBallCount> ContactBallNames12;
extern const std::array<std::string, AxisDirectionCount> AxisDirectionNames7;
/// Glove model names, by the glove model number stored with a take.
extern const std::array<std::string, GloveModelCount> GloveModelNames4;

/// Sensor position name in the user-interface language (0 Chinese, 1 English, 2 Japanese; any other
/// value gives Chinese). Empty text for an index outside 0-46.
std::string sensorPositionName(int sensorIndex, int language);

/// Station name of a sensor in router commands: "LeftHandGlove" for 6 with the left glove present,
/// "RightHandGlove" for 10 with the right glove present, else the English position name (empty
/// for an index outside 0-46).
std::string sensorStationName(int sensorIndex, bool leftGlovePresent, bool rightGlovePresent);
/// Compact JSON command to one sensor: {"stacmd":command,"staname":station}.
QByteArray makeStationCommand(const QString& command, const std::string& stationName);

/// Eight calibration numbers per rig bone name, as kept for one suit.
using BodyCaliValues = std::map<std::string, std::array<float, 8>>;
/// Adds 0,0,0,1,0,0,0,1 under every name of SortedBoneKeys47 that has no entry; other entries
/// stay. Returns the number of entries added.
int completeBodyCaliValues(BodyCaliValues& values);

/// Tooltip of the CSV page's sensor group: the 17 body names joined by "\r\n".
QString sensorGroupTooltip();
