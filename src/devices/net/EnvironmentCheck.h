#pragma once
// What live capture on Linux needs, checked row by row: the packet-capture library, the capture
// permission (root, CAP_NET_RAW in the effective set, or the capture helper with CAP_NET_RAW that
// this user may run: a member of its group kinovara) and, for each adapter bound in the adapter
// file, that it is present, up and can be opened. Each failing row carries the reason and either
// the exact command that fixes it or, where the fix is made in the program (binding an adapter),
// the menu path to that window; nothing here runs a command. A run that uses no adapter passes the
// permission and the binding with that reason and checks no adapter. The texts are in the user-interface
// language (context "EnvironmentCheck"), the commands are not translated.
//
// gatherCaptureEnvironment reads the real system; evaluateCaptureEnvironment turns facts (real or
// injected by tests) into rows. Any thread.

#include <QString>

#include <cstdio>
#include <vector>

// The capture helper (kinovara-capture-helper) the program turns to when it may not capture itself.
struct CaptureHelperFacts
{
    QString path;
    bool exists = false;
    bool hasCapNetRaw = false;         // its file capabilities grant CAP_NET_RAW (permitted and effective)
    bool runnable = false;             // this process may run it
    QString group;                     // its file's group ("kinovara" as installed)
    bool userListedInGroup = false;    // the group lists this user, who has not logged in again since
};

struct CaptureEnvironmentFacts
{
    QString pcapVersion;     // the library's version text; empty when it is not available
    bool root = false;       // effective user id 0
    bool capNetRaw = false;  // CAP_NET_RAW in the effective capability set
    QString executablePath;  // the running program
    CaptureHelperFacts helper;
    QString adapterFile;     // the adapter file checked
    bool adapterFileExists = false;
    QString adapterFileError;  // non-empty: the file exists but cannot be read as an adapter file

    struct Adapter
    {
        QString name;
        bool present = false;
        bool up = false;
        bool openable = false;  // a trial capture on it could be activated
        QString openError;
    };
    std::vector<Adapter> adapters;  // the bound adapters, in file order
    // False when this run takes its data from the simulated router or a capture file: it opens no
    // adapter, so it needs neither the capture permission nor a bound adapter.
    bool adaptersInUse = true;
};

struct EnvironmentCheckRow
{
    QString item;     // what is checked
    bool pass = false;
    QString reason;   // why it passes or fails
    QString command;  // the command that fixes a failure; empty when none applies
    QString fix;      // a failure without a command: what to do in the program, and where

    // The command when there is one, else the fix text: what the window's fix column shows and the
    // command-line report prints.
    QString remedy() const { return command.isEmpty() ? fix : command; }
};

std::vector<EnvironmentCheckRow> evaluateCaptureEnvironment(const CaptureEnvironmentFacts& facts);
bool allChecksPass(const std::vector<EnvironmentCheckRow>& rows);
// Prints the report to out; the exit code of the command-line check: 0 when every row passes, else 1.
int printEnvironmentReport(const std::vector<EnvironmentCheckRow>& rows, std::FILE* out);
// One line per row, "PASS"/"FAIL", item, reason and the remedy on a line of its own ("fix: ...").
QString formatEnvironmentReport(const std::vector<EnvironmentCheckRow>& rows);
// The text quoted for a POSIX shell when it holds anything but letters, digits and "/._-+:@,=".
QString shellQuoted(const QString& text);

// The facts of this machine and process for the given adapter file and executable.
CaptureEnvironmentFacts gatherCaptureEnvironment(const QString& adapterFile, const QString& executablePath);
// Whether CAP_NET_RAW is in the effective set of a /proc/<pid>/status text.
bool statusHasCapNetRaw(const QString& procStatusText);
// Whether a file's security.capability attribute grants CAP_NET_RAW, permitted and effective.
bool fileCapabilityHasNetRaw(const QByteArray& attribute);
// The facts of the capture helper at path, for this process.
CaptureHelperFacts gatherCaptureHelper(const QString& path);
