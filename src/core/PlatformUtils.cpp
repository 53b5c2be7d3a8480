/*
 * Small independent helpers for text encodings, folders, processes, network address texts and hex
 * dumps. They share no changing state: the channel table is constant, and the pattern and the
 * codec are set up once on first use. Text for callers outside Qt passes through QString's local
 * 8-bit conversion.
 */
#include "core/PlatformUtils.h"

#include "core/tables/ResourcePaths.h"
#include "platform/ProcessList.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextCodec>

#include <cstdio>
#include <cstring>

namespace {

// Router Wi-Fi channel table: positions 1..39, then the terminating entry (128, 0).
struct WifiChannel
{
    // Equals the array index plus 1 except in the last entry; the lookup goes by array index and
    // does not read it.
    int position;
    int channel;
};
constexpr WifiChannel kWifiChannels[40] = {
    {1, 1},    {2, 2},    {3, 3},    {4, 4},    {5, 5},    {6, 6},    {7, 7},    {8, 8},
    {9, 9},    {10, 10},  {11, 11},  {12, 12},  {13, 13},  {14, 36},  {15, 40},  {16, 44},
    {17, 48},  {18, 52},  {19, 56},  {20, 60},  {21, 64},  {22, 100}, {23, 104}, {24, 108},
    {25, 112}, {26, 116}, {27, 120}, {28, 124}, {29, 128}, {30, 132}, {31, 136}, {32, 140},
    {33, 144}, {34, 149}, {35, 153}, {36, 157}, {37, 161}, {38, 165}, {39, 169}, {128, 0},
};

}  // namespace

bool pathHasChineseCharacters(const QString& path)
{
    static const QRegularExpression re(QStringLiteral("[\\x{4e00}-\\x{9fa5}]+"));
    return re.match(path).hasMatch();
}

bool isProcessRunning(const std::string& name)
{
    return isProgramRunning(name);
}

void wideToOem(const std::wstring& text, std::string& out)
{
    const QByteArray bytes = QString::fromStdWString(text).toLocal8Bit();
    out.assign(bytes.constData(), size_t(bytes.size()));
}

bool wideToAnsi(const std::wstring& text, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return false;
    const QByteArray bytes = QString::fromStdWString(text).toLocal8Bit();
    // One byte is kept for the terminator, so 8 bytes of text need a buffer of 9. Text that does
    // not fit is refused whole instead of being cut, possibly inside a character.
    if (size_t(bytes.size()) + 1 > bufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    return true;
}

int isWow64()
{
    return 0;
}

int getWifiChannelByIndex(int index)
{
    // Index 39 passes this test and gets its 0 from the table's last entry.
    if (index < 0 || index > 39)
        return 0;
    return kWifiChannels[index].channel;
}

QString macToString(const unsigned char mac[6])
{
    // Six pairs of digits, five colons and the terminating zero make exactly 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return QString::fromLatin1(text).toUpper();
}

QString ipToString(uint32_t address)
{
    return QString("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::string formatHexDump(const void* buffer, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    std::string out;
    char cell[32];
    // A null buffer or zero length skips all rows, leaving just the final newline.
    for (size_t offset = 0; p && offset < length; offset += 16) {
        // The newline leads each row, so the one added after the loop ends the last row.
        std::snprintf(cell, sizeof(cell), "\n  %08zx  ", offset);
        out += cell;
        for (size_t i = 0; i < 16; ++i) {
            if (offset + i < length) {
                std::snprintf(cell, sizeof(cell), "%02x", p[offset + i]);
                out += cell;
            } else {
                // Blanks stand in for the missing bytes of a short last row, so its text column
                // lines up with the rows above.
                out += "  ";
            }
            out += ' ';
        }
        out += ' ';
        for (size_t i = 0; i < 16 && offset + i < length; ++i) {
            const unsigned char c = p[offset + i];
            // Bytes outside printable ASCII become dots, as a control character would break up the
            // row.
            out += (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
        }
    }
    out += '\n';
    return out;
}

void printHexDump(const void* buffer, size_t length)
{
    const std::string text = formatHexDump(buffer, length);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool ensureDirExists(const QString& folder)
{
    // QDir takes an empty path as the working directory, which would make the existence test below
    // succeed.
    if (folder.isEmpty())
        return false;
    return QDir(folder).exists() || QDir().mkpath(folder);
}

QString gbkToQString(const char* text)
{
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    if (!text)
        return QString();
    // A Qt build may lack this codec; the text is then read in the local encoding.
    if (!codec)
        return QString::fromLocal8Bit(text);
    return codec->toUnicode(text);
}

QString pathInFolder(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith('/') || folder.endsWith('\\'))
        return folder + fileName;
    return folder + '/' + fileName;
}
