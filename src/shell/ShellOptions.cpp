#include "shell/ShellOptions.h"

#include "trackers/TrackerServices.h"

namespace {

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

}  // namespace

bool parseShellOptions(const QStringList& arguments, ShellOptions& options, QString* error)
{
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--simulate")) {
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
            if (!readCount(arguments, i, arg, 0, 24 * 3600 * 1000, options.quitAfterMs, error))
                return false;
        } else if (arg == QLatin1String("--replay-capture")) {
            if (i + 1 >= arguments.size()) {
                if (error)
                    *error = QStringLiteral("--replay-capture takes a file");
                return false;
            }
            options.captureFile = arguments.at(++i);
        } else if (arg == QLatin1String("--tracker-source")) {
            TrackerSource source;
            if (i + 1 >= arguments.size() || !parseTrackerSource(arguments.at(i + 1), source)) {
                if (error)
                    *error = QStringLiteral("--tracker-source takes network or simulated");
                return false;
            }
            options.trackerSource = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--")) && positional.isEmpty()) {
            if (error)
                *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else {
            positional << arg;
        }
    }
    if (!positional.isEmpty() && positional.first() != QLatin1String("SimpleExe"))
        options.takePath = positional.first();
    return true;
}
