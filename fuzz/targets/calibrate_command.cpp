// A calibration command datagram from the command port.

#include "FuzzEntry.h"

#include "streaming/calibratecommand.h"

KINO_FUZZ_ENTRY(calibrate_command)(const std::uint8_t* data, std::size_t size)
{
    CalibrateCommand command;
    const CalibrateParseResult result =
        parseCalibrateCommand(reinterpret_cast<const char*>(data), qint64(size), &command);
    (void)calibrateParseResultText(result);
    // The name is used just after an Ok result, while the result text is asked for with every
    // outcome, refusals included.
    if (result == CalibrateParseResult::Ok)
        (void)command.actorName.toUtf8();
    return 0;
}
