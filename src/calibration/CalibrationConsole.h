#pragma once
// The calibration's console lines (printf-style, each ending in "\r\n" as the caller writes it).
// By default they go to standard output; a test or a log window may install its own sink.
// Thread rule: any thread; the sink is swapped and called under one mutex.

#include <QByteArray>

#include <functional>

namespace CalibrationConsole {

using Sink = std::function<void(const QByteArray& text)>;

// Installs a sink (an empty one restores standard output); returns the previous sink.
Sink setSink(Sink sink);

// Formats and writes one piece of console text.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text as it is.
void write(const QByteArray& text);

}  // namespace CalibrationConsole
