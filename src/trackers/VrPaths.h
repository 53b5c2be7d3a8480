#pragma once
// Path helpers of the tracker thread, used to find the action manifest beside the executable.
// Narrow texts; the separator argument 0 means pathDefaultSlash ("/"). A path is absolute when it
// begins with the separator. Thread-safe.

#include <string>

char pathDefaultSlash();
// The text before the last separator; the whole text when there is none.
std::string pathStripFileName(const std::string& path, char slash = 0);
bool pathIsAbsolute(const std::string& path, char slash = 0);
// second alone when first is empty; otherwise first without one trailing "/" or "\", the
// separator, then second.
std::string pathJoin(const std::string& first, const std::string& second, char slash = 0);
// Every "/" and "\" replaced by the separator.
std::string pathFixSlashes(const std::string& path, char slash = 0);
// Removes "." steps and resolves ".." steps; empty when a ".." would climb above the root.
std::string pathCompact(const std::string& path, char slash = 0);
// relative itself when absolute; empty when base is not absolute; otherwise the compacted join,
// or empty when that is not absolute.
std::string pathMakeAbsolute(const std::string& relative, const std::string& base, char slash = 0);
// The running executable's full path (empty when it cannot be read).
std::string executablePath();
bool fileExists(const std::string& path);
