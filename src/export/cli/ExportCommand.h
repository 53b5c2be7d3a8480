#pragma once
// The command-line export (`kinovara-export`): the same export driver and writers as the export
// dialog, fed by the take replay's export pass (AnimationReplay::prepareExport), without a window.
//
//   kinovara-export TAKE... --format bvh|biped-bvh|fbx|fbx-ascii|fbx6|fbx6-ascii|glb|gltf|c3d
//                   [--from S] [--to S] [--rate HZ] [--naming own|unity|mixamo|mannequin]
//                   [--out FILE|FOLDER]
//   kinovara-export --scene TAKE... --format fbx|fbx-ascii|fbx6|fbx6-ascii|glb|gltf|c3d --out FILE
//                   [--overlap] [--offset TAKE=SECONDS]... [--from S] [--to S] [--rate HZ] [--naming ...]
//
// --scene writes every take's actor into one file on one time line (see SceneTimeline and
// SceneExport); --from and --to are then times of the scene.
//
// runExportCommand runs in the calling thread with its own event loop for the driver's queued
// export loop; runStoppableExportCommand runs it in a worker thread and ends the program on
// SIGTERM, SIGINT or SIGHUP once the temporary files are deleted. Messages (in English) and
// progress go to the error stream given; every failure names the take. Nothing goes to stdout.

#include "core/tables/SkeletonNamings.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

struct ExportCommandLine
{
    QStringList takes;
    QString format;          // the --format key
    int exportType = -1;     // the driver's export type of that key
    bool hasFrom = false, hasTo = false;
    double from = 0.0, to = 0.0;
    double rate = 100.0;
    SkeletonNaming naming = SkeletonNaming::Own;
    QString out;             // empty: the current folder
    bool intoFolder = true;  // --out is a folder (set by parseExportCommandLine)
    bool scene = false;      // --scene: every take into the one --out file
    bool overlap = false;    // --overlap: only the time every take was recorded
    std::vector<std::pair<QString, double>> offsets;   // --offset TAKE=SECONDS, as given
};

/// Parses the arguments after the program name and checks what they name together (one take for
/// an --out file, with the format's ending; no two takes onto one file); false with `error` for a
/// command line that cannot be run.
bool parseExportCommandLine(const QStringList& arguments, ExportCommandLine& line, QString& error);
/// The usage text.
QString exportCommandUsage();
/// The export type of a --format key; -1 when unknown.
int exportTypeOfFormat(const QString& key);

/// Exports every take; 0 when every file was written, 1 when any take failed (the others are still
/// exported). Messages to `err`. (The program exits with 2 for a command line it cannot parse.)
int runExportCommand(const ExportCommandLine& line, FILE* err);
/// runExportCommand in a worker thread while the calling thread (with a QCoreApplication) waits
/// for SIGTERM, SIGINT and SIGHUP: on one, every temporary file is deleted, the files not written
/// are named and the process ends at once with 128 + the signal's number.
int runStoppableExportCommand(const ExportCommandLine& line, FILE* err);
