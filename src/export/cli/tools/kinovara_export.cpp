// kinovara-export: exports takes to BVH, FBX, glTF or C3D without a window (see ExportCommand.h).
#include "core/tables/RunFolders.h"
#include "export/cli/ExportCommand.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The messages of the take reader and the writers, in English when the translation is there.
    runfolders::useProgramFolder(QCoreApplication::applicationDirPath());
    QTranslator english;
    if (english.load(QStringLiteral("kinovara_en"), runfolders::current().translations))
        QCoreApplication::installTranslator(&english);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::printf("%s\n", exportCommandUsage().toUtf8().constData());
        return 0;
    }
    ExportCommandLine line;
    QString error;
    if (!parseExportCommandLine(arguments, line, error)) {
        std::fprintf(stderr, "kinovara-export: %s\n%s\n", error.toUtf8().constData(),
                     exportCommandUsage().toUtf8().constData());
        return 2;
    }
    return runStoppableExportCommand(line, stderr);
}
