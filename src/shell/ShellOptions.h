#pragma once
// The command line of the program: options first, then an optional take to open.
//   --simulate              a simulated router with two suits exercising on the spot
//   --simulate-suits N      a simulated router with N suits (1..64)
//   --simulate-usb N        a simulated USB receiver with N full suits (1..16)
//   --simulate-usb-churn MS the simulated receiver's last suit unplugged and plugged again every
//                           MS milliseconds (10..3600000)
//   --replay-capture FILE   router traffic replayed from a capture file
//   --tracker-source S      where VR trackers come from: network or simulated (default: simulated
//                           with a simulated router, else network)
//   --quit-after-ms N       quit the normal way N ms after the window is first shown, printing
//                           "shown-after-ms <ms>" and "quit-done-ms <ms>"
//   --help, --version       print the usage or the version and end
//   take                    the first positional argument; "SimpleExe" (exactly) means none
// Pure; any thread.

#include <QString>
#include <QStringList>

struct ShellOptions
{
    int simulatedSuits = 0;
    int simulatedUsbSuits = 0;
    int simulatedUsbChurnMs = 0;
    QString captureFile;
    QString trackerSource;  // empty: the default
    int quitAfterMs = -1;
    QString takePath;
    QString suitSettingsFile;  // the per-suit settings; empty: ./Resources/w9suitmgr.json
    bool showHelp = false;     // --help: print shellUsage() and end (exit 0)
    bool showVersion = false;  // --version: print the program's name and version and end (exit 0)
};

/// The usage text: a "Usage:" line, then every option with a line on what it does.
QString shellUsage();
/// The first line of shellUsage(), printed after an error in the command line.
QString shellUsageLine();

/// Reads the arguments (without the program name). False with a message on a bad option value.
bool parseShellOptions(const QStringList& arguments, ShellOptions& options, QString* error = nullptr);
