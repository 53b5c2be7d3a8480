#pragma once
// The offscreen application the dock benchmarks run in, created on first use.

#include <QApplication>

inline void ensureApp()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_docks";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}
