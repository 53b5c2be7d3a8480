/*
 * Formats console text and hands it to the installed sink, or to standard output when there is
 * none, under one mutex.
 */
#include "calibration/CalibrationConsole.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
CalibrationConsole::Sink g_sink;
}  // namespace

CalibrationConsole::Sink CalibrationConsole::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    Sink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void CalibrationConsole::write(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink) {
        // The sink runs with the mutex held, so it must not call print(), write() or setSink()
        // itself.
        g_sink(text);
        return;
    }
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
}

void CalibrationConsole::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring the length consumes an argument list, so the first pass uses a copy and the second
    // the original.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        QByteArray text(length, '\0');
        std::vsnprintf(text.data(), static_cast<std::size_t>(length) + 1, format, args);
        write(text);
    }
    va_end(args);
}
