#include "streaming/udptxrule.h"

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
    target.port = (ok && value >= 0 && value <= 65535) ? quint16(value) : quint16(0);
    return target;
}

std::string intToStdString(int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return std::string(buffer);
}
