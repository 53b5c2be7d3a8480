/*
 * Turns settings text into the stream's plain records: destinations from address and port texts,
 * and the user rule from its stored keys. A combined "address:port" text with a port above 65535
 * is refused, while separate texts keep the address and get port 0. The rule reader overlays
 * stored flags on the rule it is given, matching them to fields by table position.
 */
#include "streaming/udptxrule.h"

#include "core/ConfigReadWrite.h"
#include "core/tables/Vocabularies.h"

#include <QSettings>

#include <QRegExp>
#include <QStringList>

#include <cstdio>

bool UdpTarget::parse(const QString& text)
{
    static const QRegExp pattern(QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}:\\d{2,5}"));
    QRegExp matcher(pattern);  // QRegExp keeps match state; use a copy per call
    if (matcher.indexIn(text) < 0)
        return false;
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    bool ok = false;
    const int portValue = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
    if (ok && (portValue < 0 || portValue > 65535)) {
        qWarning("UdpTarget: port %d out of range in \"%s\", entry ignored", portValue,
                 qUtf8Printable(text));
        return false;
    }
    address = QHostAddress(parts.at(0));
    port = ok ? quint16(portValue) : quint16(0);
    return true;
}

UdpTarget UdpTarget::fromStrings(const QString& addressText, const QString& portText)
{
    UdpTarget target;
    target.address = QHostAddress(addressText);
    bool ok = false;
    const int value = portText.toInt(&ok);
    // The range test precedes the cast for the same reason: "70000" and "-1" give 0, not a wrapped
    // port.
    target.port = (ok && value >= 0 && value <= 65535) ? quint16(value) : quint16(0);
    return target;
}

std::string intToStdString(int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return std::string(buffer);
}

// The order is a contract with readUserRuleKeys, which uses the index: moving an entry here
// without moving its on[] use switches the wrong channel.
const UserRuleKey kUserRuleKeys[13] = {
    {"TransUDP/SkeletonQuat", true},  {"TransUDP/SkeletonEuler", true}, {"TransUDP/QuatRelative", true},
    {"TransUDP/BonePos", true},       {"TransUDP/rtSensorEuler", false}, {"TransUDP/rtSensorQuat", false},
    {"TransUDP/rtSensorAccel", false}, {"TransUDP/rtSensorLAccel", false}, {"TransUDP/rtSensorMag", false},
    {"TransUDP/rtSensorGyro", false}, {"TransUDP/TypeBinary", true},   {"TransUDP/TypeString", false},
    {"TransUDP/QuatGlobal", false},
};

UdpTxRule readUserRuleKeys(const QSettings& settings, UdpTxRule rule)
{
    bool on[13];
    for (int i = 0; i < 13; ++i)
        on[i] = ConfigReadWrite::textToBool(ConfigReadWrite::valueText(
            settings, QString::fromLatin1(kUserRuleKeys[i].key), kUserRuleKeys[i].defaultOn ? "1" : "0"));
    rule.skeletonQuat.enabled = on[0];
    rule.skeletonEuler.enabled = on[1];
    rule.relativeRotation = on[2];
    rule.bonePosition.enabled = on[3];
    rule.sensorEuler.enabled = on[4];
    rule.sensorQuat.enabled = on[5];
    rule.sensorAccel.enabled = on[6];
    rule.sensorLinearAccel.enabled = on[7];
    rule.sensorMag.enabled = on[8];
    rule.sensorGyro.enabled = on[9];
    rule.binary = on[10];
    rule.text = on[11];
    // Written back only for a recognised text, so an unknown one keeps the caller's order; an
    // absent key is read as ZXY instead.
    int order = rule.eulerOrder;
    if (rotationOrderFromText(ConfigReadWrite::valueText(settings, QStringLiteral("TransUDP/AxisOrder"), "ZXY"), order))
        rule.eulerOrder = order;
    return rule;
}
