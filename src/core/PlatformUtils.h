#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// Small platform and text helpers, thread-safe. The message boxes are in widgets/MessageBoxes.h.

// True when the path contains common Chinese ideographs (U+4E00..U+9FA5).
bool pathHasChineseCharacters(const QString& path);

// True when a running process's executable name equals name exactly (case-sensitive).
bool isProcessRunning(const std::string& name);
// Wide text to the local 8-bit encoding (UTF-8 here).
void wideToOem(const std::wstring& text, std::string& out);
// As wideToOem into the caller's buffer of bufferSize bytes, zero-terminated; false (and an empty
// buffer when it has room for the zero) when the text does not fit.
bool wideToAnsi(const std::wstring& text, char* buffer, size_t bufferSize);
// Always 0 here: there is no 32-bit emulation layer to detect.
int isWow64();

// Channel number of the router Wi-Fi channel table entry at a zero-based index (0 -> 1,
// 13 -> 36, 38 -> 169); 0 for index 39 (the terminating entry) and for any index outside 0..39.
int getWifiChannelByIndex(int index);
// "00:1A:2B:3C:4D:5E" (upper case).
QString macToString(const unsigned char mac[6]);
// First octet in the most significant byte: 0xC0A8010A -> "192.168.1.10".
QString ipToString(uint32_t address);
// Hexadecimal dump, 16 bytes a line; printHexDump writes formatHexDump's text to standard output.
std::string formatHexDump(const void* buffer, size_t length);
void printHexDump(const void* buffer, size_t length);

// Creates the folder with all missing parents when it does not exist. Returns whether the folder
// exists.
bool ensureDirExists(const QString& folder);
// Decodes GBK bytes (the codec is looked up once).
QString gbkToQString(const char* text);

// A file inside a folder, whether or not the folder text ends with a separator:
// ("out/takes", "run.log") and ("out/takes/", "run.log") both give "out/takes/run.log".
QString pathInFolder(const QString& folder, const QString& fileName);
