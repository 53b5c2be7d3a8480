#pragma once

#include "core/ExportRawBasicConfig.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// Typed access to the shared keys of the settings file "./Resources/config.ini" (INI format).
// Reading never writes: an absent key gives its default and stays absent. A missing or unreadable
// file behaves as a file without keys (one debug line says so).
// Create one where needed (usually a local object), call getters, destroy it. One object is used
// by one thread at a time; separate objects may be used in separate threads.
class ConfigReadWrite : public QObject
{
    Q_OBJECT
public:
    explicit ConfigReadWrite(QObject* parent = nullptr);
    ~ConfigReadWrite() override;

    int getUe4SkeletonTemplateAposeArmAngle() const;     // degrees, default 45
    int getUe4SkeletonTemplate() const;                  // template index, default 0
    int getUnity3DSkeletonTemplateAposeArmAngle() const;  // degrees, default 45
    int getUnity3DSkeletonTemplate() const;              // template index, default 0
    QString getSteamVRAutoBootCmd() const;               // default DefaultSteamVRBootCmd
    bool getSteamVRAutoBoot() const;                     // default false
    int getLiveSuitNameRule() const;                     // default 1
    // Samples per pixel of the 3D views ("View/MultiSamples"): 0 (none) to 8, default 4. A value
    // outside 0..8 is clamped to it; text that is not a number gives the default. Machines
    // without a graphics processor draw far faster with 0.
    int getViewMultiSamples() const;
    static constexpr int DefaultViewMultiSamples = 4;
    static constexpr int MaxViewMultiSamples = 8;

    // Sets exportFlag and reads the twelve option keys; unrecognised texts keep the caller's values.
    void getExportRawBasic(ExportRawBasicConfig& config) const;

    QSettings* settings() const { return m_settings; }

    // The settings file every reader opens: "." + "/Resources/config.ini" relative to the current
    // directory, unless an override is set (tests); an empty override restores the default.
    static QString settingsFilePath();
    static void setSettingsFilePath(const QString& path);
    // Logs one debug line when the settings file is missing or unreadable.
    static void reportSettingsStatus(const QSettings& settings);
    // A string value as text, also when the INI reader split it at commas into a list.
    static QString valueText(const QSettings& settings, const QString& key, const QString& defaultText);
    // A value that may hold ";" (a list of entries each closed by ";"), read whole also when a hand
    // edit left the ";" unquoted, where the INI reader cuts the value at the first one.
    static QString wholeValueText(const QSettings& settings, const QString& key, const QString& defaultText);
    // Empty text, "0" and "false" (any letter case) are false; any other text is true.
    static bool textToBool(const QString& text);

    static const char* const DefaultSteamVRBootCmd;

private:
    QSettings* m_settings = nullptr;
};
