/*
 * Reads the command line into ShellOptions in one pass from left to right. Options with a value
 * take the next argument and move the index past it, and what is left over is collected as
 * positional arguments, the first of which is the take. The first error ends the pass with false
 * and a message, while options read before it stay set.
 */
#include "shell/ShellOptions.h"

#include "trackers/TrackerServices.h"

namespace {

// Reads the number after the option at i, both limits included. On success i moves onto the
// number, so the caller's loop goes on behind it; on failure i and out keep their values. A
// missing argument leaves ok false and so fails like text that is no number: with limits 1 and 16,
// "17", "abc" and nothing at all give the same message.
bool readCount(const QStringList& args, int& i, const QString& name, int low, int high, int& out, QString* error)
{
    bool ok = false;
    const int value = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
    if (!ok || value < low || value > high) {
        if (error)
            *error = QStringLiteral("%1 takes a number from %2 to %3").arg(name).arg(low).arg(high);
        return false;
    }
    out = value;
    ++i;
    return true;
}

// A lone number after --simulate is a suit count given to the wrong option, not a take.
bool isNumber(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

}  // namespace

QString shellUsageLine()
{
    return QStringLiteral("Usage: kinovara [options] [take]");
}

QString shellUsage()
{
    // The ranges in this text are written out by hand and have to be kept equal to the limits
    // passed to readCount in parseShellOptions.
    return shellUsageLine() + QStringLiteral(
        "\n"
        "Motion capture with body-worn IMU suits: opens the take when one is given.\n"
        "\n"
        "Options:\n"
        "  --simulate               a simulated router with two suits exercising on the spot\n"
        "  --simulate-suits N       a simulated router with N suits (1 to 64)\n"
        "  --simulate-usb N         a simulated USB receiver with N suits (1 to 16)\n"
        "  --simulate-usb-churn MS  the simulated receiver's last suit unplugged and plugged again\n"
        "                           every MS milliseconds (10 to 3600000)\n"
        "  --replay-capture FILE    router traffic replayed from a capture file\n"
        "  --tracker-source S       where VR trackers come from: network or simulated\n"
        "  --quit-after-ms N        quit N milliseconds after the window is first shown\n"
        "  --check-environment      report whether this computer can capture network suits\n"
        "  --check-firmware FILE    judge a node firmware image as an update would\n"
        "  --help                   print this text and end\n"
        "  --version                print the program's name and version and end\n"
        "\n"
        "While the program runs, a second start hands its take to the running window and ends.\n");
}

bool parseShellOptions(const QStringList& arguments, ShellOptions& options, QString* error)
{
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Parsing goes on after this, so a bad argument further along still makes the whole
            // call fail.
            options.showHelp = true;
        } else if (arg == QLatin1String("--version")) {
            options.showVersion = true;
        } else if (arg == QLatin1String("--simulate")) {
            // "--simulate 3" is refused with a hint to the right option, where the 3 would
            // otherwise be opened as a take. Text that is no number is left for the next turn of
            // the loop.
            if (i + 1 < arguments.size() && isNumber(arguments.at(i + 1))) {
                if (error)
                    *error = QStringLiteral("--simulate takes no number: for %1 suits use --simulate-suits %1")
                                 .arg(arguments.at(i + 1));
                return false;
            }
            // The last option wins: "--simulate-suits 5 --simulate" ends with 2 suits.
            options.simulatedSuits = 2;
        } else if (arg == QLatin1String("--simulate-suits")) {
            if (!readCount(arguments, i, arg, 1, 64, options.simulatedSuits, error))
                return false;
        } else if (arg == QLatin1String("--simulate-usb")) {
            if (!readCount(arguments, i, arg, 1, 16, options.simulatedUsbSuits, error))
                return false;
        } else if (arg == QLatin1String("--simulate-usb-churn")) {
            if (!readCount(arguments, i, arg, 10, 3600 * 1000, options.simulatedUsbChurnMs, error))
                return false;
        } else if (arg == QLatin1String("--quit-after-ms")) {
            // Zero is allowed here, unlike in the other counts. The upper limit is one day,
            // 86400000 ms, which fits an int.
            if (!readCount(arguments, i, arg, 0, 24 * 3600 * 1000, options.quitAfterMs, error))
                return false;
        } else if (arg == QLatin1String("--replay-capture")) {
            if (i + 1 >= arguments.size()) {
                if (error)
                    *error = QStringLiteral("--replay-capture takes a file");
                return false;
            }
            // The next argument is taken as it stands, even if it begins with two dashes.
            options.captureFile = arguments.at(++i);
        } else if (arg == QLatin1String("--tracker-source")) {
            // Only used to check the word; the text itself is stored, and createShellTrackers
            // parses it again.
            TrackerSource source;
            if (i + 1 >= arguments.size() || !parseTrackerSource(arguments.at(i + 1), source)) {
                if (error)
                    *error = QStringLiteral("--tracker-source takes network or simulated");
                return false;
            }
            // Unknown options are refused only before the first positional argument; after it they
            // are collected like any other text. One with a single dash, such as "-x", is
            // collected in either place.
            options.trackerSource = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--")) && positional.isEmpty()) {
            if (error)
                *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else {
            positional << arg;
        }
    }
    // Only the first positional argument counts: "a b" opens a and ignores b. If the first is
    // SimpleExe, takePath is left alone, even when more follow.
    if (!positional.isEmpty() && positional.first() != QLatin1String("SimpleExe"))
        options.takePath = positional.first();
    return true;
}
