#pragma once

#include <string>
#include <vector>

// Running processes, read from /proc. Thread-safe; failures give empty results.

// The executable file name (last path component of /proc/<pid>/exe, else the untruncated name
// from /proc/<pid>/cmdline, else /proc/<pid>/comm) of every process that can be read.
std::vector<std::string> listProcessNames();
// True when some process's executable name equals the name exactly (case-sensitive).
bool isProgramRunning(const std::string& executableName);
