#pragma once
// Runs the export driver in its own thread, as the program does, and collects what it reports.

#include "export/ExportData.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

struct ExportRun
{
    bool started = false;
    QString startError;
    bool finished = false;
    bool ok = false;
    QString message;
    std::vector<int> progress;
};

class DriverHarness
{
public:
    DriverHarness() : driver(new exportData)
    {
        thread.start();
        driver->moveToThread(&thread);
    }
    ~DriverHarness()
    {
        // Bring the driver home before the thread stops, then delete it here.
        QThread* home = QThread::currentThread();
        exportData* d = driver;
        QMetaObject::invokeMethod(d, [d, home] { d->moveToThread(home); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        delete driver;
    }

    ExportRun run(double begin, double end, double rate, int timeoutMs = 60000)
    {
        ExportRun r;
        QEventLoop loop;
        QObject context;
        QObject::connect(driver, &exportData::onSendProgressBarValue, &context,
                         [&r](int p) { r.progress.push_back(p); });
        QObject::connect(driver, &exportData::sigExportFinished, &context, [&](bool ok, QString message) {
            r.finished = true;
            r.ok = ok;
            r.message = message;
            loop.quit();
        });
        r.started = driver->startExport(begin, end, rate, &r.startError);
        if (!r.started)
            return r;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::processEvents();   // progress values queued before the finish
        return r;
    }

    QThread thread;
    exportData* driver;
};
