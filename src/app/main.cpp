#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "core/StartupSettings.h"
#include "core/tables/ResourcePaths.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QTranslator>

namespace {

// Title shown until the main window exists.
const char* const kSoftwareTitle = "Daktilune 2.0.0";

// Refuses a second copy: the lock is held for the whole life of the process.
bool checkSingleInstance(SingleInstanceLock& lock)
{
    return lock.tryAcquire();
}

}  // namespace

int main(int argc, char** argv)
{
    SingleInstanceLock instanceLock(QString::fromStdWString(InstanceMutexName));
    if (!checkSingleInstance(instanceLock))
        return 0;

    QApplication app(argc, argv);

    loadTakeFolder(true);

    // Application font: the first family of the shipped font file, 10 points; unchanged without it.
    const int fontId = QFontDatabase::addApplicationFont(resourcePath(FontFilePath));
    const QStringList families = fontId >= 0 ? QFontDatabase::applicationFontFamilies(fontId) : QStringList();
    if (!families.isEmpty()) {
        QFont font;
        font.setFamily(families.first());
        font.setPointSize(10);
        QApplication::setFont(font);
    }

    QTranslator translator;
    const int language = readLanguageSetting();
    const QString qmFile = translationFileForLanguage(language);
    if (!qmFile.isEmpty()) {
        translator.load(qmFile);
        app.installTranslator(&translator);
    }

    // Optional take to open: the first argument, unless it is "SimpleExe".
    QString takePath;
    if (argc > 1) {
        takePath = QString::fromLocal8Bit(argv[1]);
        if (takePath == "SimpleExe")
            takePath.clear();
    }

    GlobalContext* context = GlobalContext::instance();
    context->setLanguage(language);
    // The run log lives in the take folder for the whole run.
    DebugOutputLog runLog;
    context->setDebugOutputLog(&runLog);

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(kSoftwareTitle));
    auto* label = new QLabel(takePath.isEmpty() ? QString() : takePath, &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1086, 949);
    window.show();

    const int rc = app.exec();
    context->setDebugOutputLog(nullptr);
    GlobalContext::release();
    return rc;
}
