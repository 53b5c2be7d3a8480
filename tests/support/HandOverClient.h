#pragma once
// A later start's hand-over run on a thread of its own while this thread's event loop serves the
// running copy's door (InstanceChannel), as two processes would.

#include "platform/InstanceChannel.h"

#include <QCoreApplication>

#include <chrono>
#include <future>

inline std::future<bool> startHandOver(const QString& path, const QString& take, int timeoutMs, QString* error)
{
    return std::async(std::launch::async,
                      [=] { return InstanceChannel::handOver(path, take, timeoutMs, error); });
}

inline bool handOverServed(const QString& path, const QString& take, int timeoutMs, QString* error = nullptr)
{
    std::future<bool> result = startHandOver(path, take, timeoutMs, error);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}
