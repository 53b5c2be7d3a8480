#pragma once
// Body sensor node firmware images (docs/node-firmware-image.md): a 64-byte header, then the body.
// Every image is read once, judged here, and only the bytes judged are handed to a receiver. The
// functions keep no state and are safe from any thread.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nodefw {

constexpr std::size_t HeaderSize = 64;
constexpr std::uint16_t FormatVersion = 1;
// The node model the body sensor images are built for.
constexpr std::uint16_t BodyNodeModel = 0x3410;
// A whole image, header included, is at most this long.
constexpr std::size_t MaxImageSize = 4u * 1024u * 1024u;
// The oldest firmware that can be updated through the receiver: an image older than it would
// leave a node that cannot be updated again this way.
constexpr std::uint32_t MinUpdatableVersion = 0x010228;  // 1.2.40

// Packed firmware version: major in bits 16-23, minor 8-15, patch 0-7.
constexpr std::uint32_t packVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return ((major & 0xFFu) << 16) | ((minor & 0xFFu) << 8) | (patch & 0xFFu);
}
// "a.b.c" in decimal.
QString versionText(std::uint32_t packed);

enum class ImageError {
    None,
    NotFound,
    Folder,
    Unreadable,
    Empty,
    TooLarge,
    TooShort,
    BadMagic,
    BadFormat,
    BadReserved,
    WrongModel,
    BadVersion,
    EmptyBody,
    LengthPastEnd,
    TrailingBytes,
    BadCrc,
    // Against the online version text:
    DigestMismatch,
    VersionMismatch,
    CheckMismatch,
};

struct ImageHeader
{
    std::uint16_t formatVersion = 0;
    std::uint16_t model = 0;
    std::uint32_t version = 0;  // packed
    std::uint32_t bodyLength = 0;
    std::uint32_t crc = 0;
    std::array<std::uint8_t, 16> checkA{};
};

struct ImageVerdict
{
    ImageError error = ImageError::None;
    ImageHeader header;  // the fields read before the first fault; complete when valid
    bool valid() const { return error == ImageError::None; }
    // One line saying why the image is refused (or what it holds when valid).
    QString reason() const;
};

// Judges an image held in memory.
ImageVerdict checkImage(const QByteArray& image);

struct LoadedImage
{
    ImageVerdict verdict;
    QByteArray bytes;  // what was read and judged; empty unless the verdict is valid
};
// Reads the file once (never more than MaxImageSize + 1 bytes) and judges what it read.
LoadedImage loadImageFile(const QString& path);

// Builds a valid image (tests, the simulated receiver, packaging): body after a header with the
// CRC filled in. Nothing is checked; a body too long for the format gives a refused image.
QByteArray buildImage(std::uint32_t version, const QByteArray& body, const std::array<std::uint8_t, 16>& checkA,
                      std::uint16_t model = BodyNodeModel);

// Prints the verdict on one line ("valid: ..." or "refused: ...") for `--check-firmware FILE`;
// returns the exit code (0 valid, 1 refused).
int printImageVerdict(const QString& path, std::FILE* out);

}  // namespace nodefw
