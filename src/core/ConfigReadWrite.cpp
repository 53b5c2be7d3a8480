/*
 * Reads typed settings through one QSettings object, which ConfigWriteSession opens on the path
 * from settingsFilePath. Texts pass through valueText, which undoes the INI reader's splitting at
 * commas, and flags go on through textToBool. wholeValueText goes further and compares the
 * reader's result with the raw file text. The path is looked up when an object is constructed, so
 * a later override affects only objects created after it.
 */
#include "core/ConfigReadWrite.h"

#include "core/ConfigWriteSession.h"
#include "core/QuatConvert.h"
#include "core/tables/RunFolders.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {
// Shared by the whole process without a lock, so set it while no other thread is opening settings.
QString g_settingsPathOverride;

// "None", "Quat" or "Euler" into a quaternion/Euler flag pair; other texts change nothing.
void readChoice(const QSettings& s, const char* key, bool& quat, bool& euler)
{
    // An absent key counts as "Euler" and therefore does overwrite the caller's pair with false
    // and true. The comparison is case-sensitive, so "quat" changes nothing.
    const QString text = ConfigReadWrite::valueText(s, key, "Euler");
    if (text == "None") {
        quat = false;
        euler = false;
    } else if (text == "Quat") {
        quat = true;
        euler = false;
    } else if (text == "Euler") {
        quat = false;
        euler = true;
    }
}

bool readFlag(const QSettings& s, const char* key, const char* defaultText)
{
    return ConfigReadWrite::textToBool(ConfigReadWrite::valueText(s, key, defaultText));
}
}  // namespace

const char* const ConfigReadWrite::DefaultSteamVRBootCmd = "steam://rungameid/250820";

QString ConfigReadWrite::settingsFilePath()
{
    if (!g_settingsPathOverride.isEmpty())
        return g_settingsPathOverride;
    return runfolders::settingsFile();
}

void ConfigReadWrite::setSettingsFilePath(const QString& path)
{
    g_settingsPathOverride = path;
}

void ConfigReadWrite::reportSettingsStatus(const QSettings& settings)
{
    const QFileInfo info(settings.fileName());
    // Existence is tested first because QSettings reports no error for a file that isn't there.
    if (!info.exists())
        qDebug() << "settings file" << settings.fileName() << "not found, using defaults";
    else if (!info.isReadable() || settings.status() == QSettings::AccessError)
        qDebug() << "settings file" << settings.fileName() << "cannot be read, using defaults";
    else if (settings.status() == QSettings::FormatError)
        qDebug() << "settings file" << settings.fileName() << "is malformed, using what could be read";
}

QString ConfigReadWrite::valueText(const QSettings& settings, const QString& key, const QString& defaultText)
{
    const QVariant v = settings.value(key, defaultText);
    // An unquoted a,b arrives as a list of two, for which toString() would give empty text;
    // joining restores "a,b".
    if (v.type() == QVariant::StringList)
        return v.toStringList().join(',');
    return v.toString();
}

QString ConfigReadWrite::wholeValueText(const QSettings& settings, const QString& key, const QString& defaultText)
{
    const QString read = valueText(settings, key, defaultText);
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return read;
    // For an unquoted a;b; the reader gives "a" and the raw text is "a;b;", which starts with it
    // and is longer, so the raw text is returned. For a quoted "a;b;" both have the same length
    // and the reader's text stays. An absent key gives a null raw text, which keeps the default.
    const QString raw = ConfigWriteSession::rawIniValue(file.readAll(), key);
    // Only a value the reader cut is taken from the text; quoted and escaped ones read right.
    return !raw.isNull() && raw.contains(QLatin1Char(';')) && raw.startsWith(read) && raw.size() > read.size() ? raw
                                                                                                             : read;
}

bool ConfigReadWrite::textToBool(const QString& text)
{
    // The text isn't trimmed, and words such as "no" or "off" count as true.
    return !(text.isEmpty() || text == "0" || text.compare("false", Qt::CaseInsensitive) == 0);
}

ConfigReadWrite::ConfigReadWrite(QObject* parent)
    : QObject(parent), m_settings(ConfigWriteSession::openForReading().release())
{
    reportSettingsStatus(*m_settings);
}

ConfigReadWrite::~ConfigReadWrite()
{
    delete m_settings;
}

int ConfigReadWrite::getUe4SkeletonTemplateAposeArmAngle() const
{
    // The default covers only an absent key: a present value that isn't a number gives 0 from
    // toInt(), not 45. The other plain integer getters behave the same way.
    return m_settings->value("PreDefinedUDPTxRule/ue4SkeletonTemplateAposeArmAngle", 45).toInt();
}

int ConfigReadWrite::getUe4SkeletonTemplate() const
{
    return m_settings->value("PreDefinedUDPTxRule/ue4SkeletonTemplate", 0).toInt();
}

int ConfigReadWrite::getUnity3DSkeletonTemplateAposeArmAngle() const
{
    return m_settings->value("PreDefinedUDPTxRule/unity3DSkeletonTemplateAposeArmAngle", 45).toInt();
}

int ConfigReadWrite::getUnity3DSkeletonTemplate() const
{
    return m_settings->value("PreDefinedUDPTxRule/unity3DSkeletonTemplate", 0).toInt();
}

QString ConfigReadWrite::getSteamVRAutoBootCmd() const
{
    // Read through valueText so that a command containing commas comes back in one piece.
    return valueText(*m_settings, "SteamVR/autoBootCmd", DefaultSteamVRBootCmd);
}

bool ConfigReadWrite::getSteamVRAutoBoot() const
{
    return textToBool(valueText(*m_settings, "SteamVR/autoBoot", "false"));
}

int ConfigReadWrite::getLiveSuitNameRule() const
{
    return m_settings->value("SoftSetting/LiveSuitNameRule", 1).toInt();
}

int ConfigReadWrite::getViewMultiSamples() const
{
    // The ok flag tells bad text apart from a real 0, which is a valid setting. "abc" gives 4,
    // "16" gives 8 and "-2" gives 0.
    bool ok = false;
    const int samples = m_settings->value("View/MultiSamples", DefaultViewMultiSamples).toInt(&ok);
    if (!ok)
        return DefaultViewMultiSamples;
    return std::clamp(samples, 0, MaxViewMultiSamples);
}

void ConfigReadWrite::getExportRawBasic(ExportRawBasicConfig& c) const
{
    const QSettings& s = *m_settings;
    c.exportFlag = true;  // "ExportRawBasic/Export" is not consulted
    const int order = QuatConvert::orderFromName(valueText(s, "ExportRawBasic/AxisOrder", "ZXY"));
    // A negative result means the name is unknown, and the caller's axis order stays. An absent
    // key is looked up as "ZXY" instead.
    if (order >= 0)
        c.axisOrder = order;
    c.timeStamp = readFlag(s, "ExportRawBasic/TimeStamp", "1");
    readChoice(s, "ExportRawBasic/RawAttitude", c.rawAttitudeQuat, c.rawAttitudeEuler);
    c.rawAccel = readFlag(s, "ExportRawBasic/RawAccel", "1");
    c.rawLAccel = readFlag(s, "ExportRawBasic/RawLAccel", "1");
    c.rawGyro = readFlag(s, "ExportRawBasic/RawGyro", "1");
    c.rawMag = readFlag(s, "ExportRawBasic/RawMag", "1");
    readChoice(s, "ExportRawBasic/Skeleton53", c.skeleton53Quat, c.skeleton53Euler);
    readChoice(s, "ExportRawBasic/Joint52", c.joint52Quat, c.joint52Euler);
    // This flag and the next are off when their keys are absent, unlike the other flags here,
    // which default to on.
    c.skeletonCoord53 = readFlag(s, "ExportRawBasic/SkeletonCoord53", "0");
    c.jointVectorAngle52 = readFlag(s, "ExportRawBasic/JointVectorAngle52", "0");
    c.centreOfMass = readFlag(s, "ExportRawBasic/CoM", "1");
}
