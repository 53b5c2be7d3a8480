#pragma once
// The device body-calibration command: tells a suit's sensor nodes, through its router, to enter
// their body-calibration process and when its phases fall. The text is
//   {"stacmd":"bodycali -start calikey K caliPreparePeriodMs P caliProcessPeriodMs H
//    caliTotalPeriodMs T caliStartMs S caliNowMs N"}
// (one line, compact JSON, values in unsigned decimal).
// Thread rule: none (a value type and a pure function).

#include <QString>

#include <cstdint>

struct BodyCaliParams
{
    std::uint16_t caliKey = 0;          // low 16 bits of the millisecond tick count at the start
    std::uint16_t preparePeriodMs = 0;  // countdown before the first pose
    std::uint16_t processPeriodMs = 0;  // length of one pose hold
    std::uint16_t totalPeriodMs = 0;    // prepare + wait + 3000, modulo 65536
    std::uint32_t startMs = 0;          // tick count modulo 100000 at the start
    std::uint32_t nowMs = 0;            // tick count modulo 100000 at this send

    // The parameters of a calibration with prepare P and wait W ms.
    static BodyCaliParams make(std::uint16_t key, int prepareMs, int waitMs, std::uint32_t startMs,
                               std::uint32_t nowMs);
};

// The JSON text of one command.
QString buildBodyCaliCommand(const BodyCaliParams& params);
