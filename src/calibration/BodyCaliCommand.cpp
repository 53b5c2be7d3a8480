/*
 * Turns calibration timings into the one-line JSON command: make() narrows the millisecond values
 * to the field widths and buildBodyCaliCommand() prints the fields as decimal text.
 */
#include "calibration/BodyCaliCommand.h"

#include <QJsonDocument>
#include <QJsonObject>

BodyCaliParams BodyCaliParams::make(std::uint16_t key, int prepareMs, int waitMs, std::uint32_t startMs,
                                    std::uint32_t nowMs)
{
    BodyCaliParams p;
    p.caliKey = key;
    p.preparePeriodMs = static_cast<std::uint16_t>(prepareMs);
    p.processPeriodMs = 1000;
    // The sum wraps at 16 bits: prepare 3000 and wait 2000 give 8000, while a sum of 70000 becomes
    // 4464.
    p.totalPeriodMs = static_cast<std::uint16_t>(static_cast<std::uint32_t>(prepareMs + waitMs + 3000) & 0xFFFFu);
    p.startMs = startMs;
    p.nowMs = nowMs;
    return p;
}

QString buildBodyCaliCommand(const BodyCaliParams& p)
{
    const QString text = QStringLiteral("bodycali -start calikey %1 caliPreparePeriodMs %2 caliProcessPeriodMs %3 "
                                        "caliTotalPeriodMs %4 caliStartMs %5 caliNowMs %6")
                             .arg(p.caliKey)
                             .arg(p.preparePeriodMs)
                             .arg(p.processPeriodMs)
                             .arg(p.totalPeriodMs)
                             .arg(p.startMs)
                             .arg(p.nowMs);
    // The whole command is a single string value under one key, so its parameters are not JSON
    // members of their own.
    QJsonObject object;
    object.insert(QStringLiteral("stacmd"), text);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
