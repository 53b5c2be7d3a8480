#pragma once
// A tracker thread on a simulated runtime, driven turn by turn on one controlled clock: each turn
// advances the clock by the sleep the turn asked for. Log and console lines are collected.

#include "platform/vr/SimulatedVrRuntime.h"
#include "trackers/openvrtrack.h"

#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QStringList>

#include <memory>

struct TrackerRig
{
    double nowMs = 5000.0;
    std::shared_ptr<SimulatedVrRuntime> runtime;
    std::shared_ptr<openvrtrack> tracker;
    QStringList log;
    QStringList console;

    explicit TrackerRig(int trackers = 2)
    {
        runtime = std::make_shared<SimulatedVrRuntime>(trackers, [this] { return nowMs; });
        tracker = std::make_shared<openvrtrack>(nullptr, runtime, [this] { return nowMs; });
        tracker->setLogSink([this](const QString& line) { log.append(line); });
        tracker->setConsoleSink([this](const QString& line) { console.append(line); });
        tracker->setManifestBaseDir(KINO_SOURCE_DIR);
        tracker->setAutoBoot(false);
    }

    // One turn; the clock moves on by the turn's sleep plus extraMs.
    int turn(double extraMs = 0.0)
    {
        const int sleepMs = tracker->runTurn();
        nowMs += sleepMs + extraMs;
        return sleepMs;
    }

    // Enables tracking and turns until the thread tracks (false after maxTurns).
    bool reachTracking(int maxTurns = 10)
    {
        tracker->setTrackingEnabled(true);
        for (int i = 0; i < maxTurns && tracker->getRunState() != openvrtrack::Tracking; ++i)
            turn(1.0);
        if (tracker->getRunState() != openvrtrack::Tracking)
            return false;
        turn();  // the first pose update
        return true;
    }

    int consoleCount(const QString& line) const { return console.count(line); }
};

// A form's widgets by object name, as a user finds them on the window.
inline QPushButton* button(const QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

inline QTableWidget* findTable(const QWidget& window, const char* name)
{
    return window.findChild<QTableWidget*>(QString::fromLatin1(name));
}
