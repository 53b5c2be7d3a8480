/*
 * Judges node firmware images, loads them from disk and builds them. checkImage is the centre: it
 * tests the cheap facts first, copies header fields into the verdict as it goes, and computes the
 * CRC only when the lengths agree. loadImageFile adds the file errors in front of it, and
 * printImageVerdict puts the outcome into words through reason(). buildImage writes the same
 * layout that checkImage reads, so a change to the offsets affects both.
 */
#include "devices/usb/firmware/NodeFirmwareImage.h"

#include "core/NumericUtils.h"
#include "platform/LittleEndian.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace nodefw {

namespace {

// Four characters without a terminator: compare and copy it with a length of 4, never as a string.
constexpr char Magic[4] = {'K', 'N', 'F', 'W'};

// Header offsets.
constexpr std::size_t OffFormat = 4;
constexpr std::size_t OffHeaderSize = 6;
constexpr std::size_t OffModel = 8;
constexpr std::size_t OffReserved1 = 10;
constexpr std::size_t OffVersion = 12;
constexpr std::size_t OffBodyLength = 16;
constexpr std::size_t OffCrc = 20;
constexpr std::size_t OffCheckA = 24;
// Runs to the end of the header: bytes 40 to 63.
constexpr std::size_t OffReserved2 = 40;

const std::uint8_t* bytesOf(const QByteArray& a) { return reinterpret_cast<const std::uint8_t*>(a.constData()); }

bool allZero(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// CRC-32 of the whole image with the CRC field counted as zero.
std::uint32_t imageCrc(const std::uint8_t* p, std::size_t size)
{
    // Stands in for bytes 20 to 23, so that the sum does not depend on the value stored there. The
    // CRC is carried through three calls: the bytes before the field, these zeros, the bytes after
    // it. The size must be at least 24, which checkImage ensures by its header test.
    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    std::uint32_t crc = crc32Ieee(p, OffCrc);
    crc = crc32Ieee(zeros, 4, crc);
    return crc32Ieee(p + OffCrc + 4, size - OffCrc - 4, crc);
}

}  // namespace

QString versionText(std::uint32_t packed)
{
    // 0x010228 gives "1.2.40". Bits above 23 are ignored.
    return QStringLiteral("%1.%2.%3").arg((packed >> 16) & 0xFFu).arg((packed >> 8) & 0xFFu).arg(packed & 0xFFu);
}

ImageVerdict checkImage(const QByteArray& image)
{
    ImageVerdict v;
    const std::size_t size = std::size_t(image.size());
    const std::uint8_t* p = bytesOf(image);
    if (size == 0) {
        v.error = ImageError::Empty;
        return v;
    }
    if (size > MaxImageSize) {
        v.error = ImageError::TooLarge;
        return v;
    }
    // Past this test every header offset can be read without leaving the buffer.
    if (size < HeaderSize) {
        v.error = ImageError::TooShort;
        return v;
    }
    if (std::memcmp(p, Magic, 4) != 0) {
        v.error = ImageError::BadMagic;
        return v;
    }
    ImageHeader& h = v.header;
    // Stored before it is tested, because reason() prints the format version of a refused image.
    h.formatVersion = le::loadU16(p + OffFormat);
    if (h.formatVersion != FormatVersion || le::loadU16(p + OffHeaderSize) != HeaderSize) {
        v.error = ImageError::BadFormat;
        return v;
    }
    // The remaining fields are all read before the next tests, so a refusal from here on can still
    // name the model, version and body length.
    h.model = le::loadU16(p + OffModel);
    // The version lies with its major number first, unlike the little-endian fields around it:
    // bytes 1, 2, 40 become 0x010228.
    h.version = packVersion(p[OffVersion], p[OffVersion + 1], p[OffVersion + 2]);
    h.bodyLength = le::loadU32(p + OffBodyLength);
    h.crc = le::loadU32(p + OffCrc);
    std::memcpy(h.checkA.data(), p + OffCheckA, h.checkA.size());
    // Covers the reserved bytes 10 and 11, the byte after the patch number, and the tail of the
    // header.
    if (le::loadU16(p + OffReserved1) != 0 || p[OffVersion + 3] != 0 ||
        !allZero(p + OffReserved2, HeaderSize - OffReserved2)) {
        v.error = ImageError::BadReserved;
        return v;
    }
    if (h.model != BodyNodeModel) {
        v.error = ImageError::WrongModel;
        return v;
    }
    // Packed versions compare in release order because the major number has the highest bits:
    // 1.2.41 is 0x010229 and passes, 1.2.39 is 0x010227 and does not.
    if (h.version < MinUpdatableVersion) {
        v.error = ImageError::BadVersion;
        return v;
    }
    if (h.bodyLength == 0) {
        v.error = ImageError::EmptyBody;
        return v;
    }
    // Cannot wrap, as the size is at least HeaderSize here. A file of 1064 bytes has 1000 present:
    // a header naming 1001 runs past the end, one naming 999 leaves a trailing byte.
    const std::size_t present = size - HeaderSize;
    if (h.bodyLength > present) {
        v.error = ImageError::LengthPastEnd;
        return v;
    }
    if (h.bodyLength < present) {
        v.error = ImageError::TrailingBytes;
        return v;
    }
    // Left to the end because it reads the whole image, and because the earlier tests give a more
    // exact reason than a damaged CRC.
    if (imageCrc(p, size) != h.crc) {
        v.error = ImageError::BadCrc;
        return v;
    }
    return v;
}

QString ImageVerdict::reason() const
{
    // There is no default on purpose of the fallback below: each ImageError has its own case, and
    // a new one without a case would yield an empty reason.
    switch (error) {
    case ImageError::None:
        return QStringLiteral("firmware %1 for model 0x%2, %3 bytes")
            .arg(versionText(header.version))
            .arg(header.model, 4, 16, QLatin1Char('0'))
            .arg(header.bodyLength);
    case ImageError::NotFound: return QStringLiteral("the file does not exist");
    case ImageError::Folder: return QStringLiteral("a folder, not a file");
    case ImageError::Unreadable: return QStringLiteral("the file cannot be read");
    case ImageError::Empty: return QStringLiteral("the file is empty");
    case ImageError::TooLarge: return QStringLiteral("larger than %1 bytes").arg(MaxImageSize);
    case ImageError::TooShort: return QStringLiteral("shorter than the %1-byte header").arg(HeaderSize);
    case ImageError::BadMagic: return QStringLiteral("not a node firmware image");
    case ImageError::BadFormat: return QStringLiteral("unknown image format version %1").arg(header.formatVersion);
    case ImageError::BadReserved: return QStringLiteral("reserved header bytes are not zero");
    case ImageError::WrongModel:
        return QStringLiteral("built for model 0x%1, not 0x%2")
            .arg(header.model, 4, 16, QLatin1Char('0'))
            .arg(BodyNodeModel, 4, 16, QLatin1Char('0'));
    case ImageError::BadVersion:
        return QStringLiteral("firmware %1 is older than %2")
            .arg(versionText(header.version), versionText(MinUpdatableVersion));
    case ImageError::EmptyBody: return QStringLiteral("the image has no body");
    case ImageError::LengthPastEnd:
        return QStringLiteral("the header names %1 body bytes, the file ends before").arg(header.bodyLength);
    case ImageError::TrailingBytes:
        return QStringLiteral("bytes follow the %1 body bytes the header names").arg(header.bodyLength);
    case ImageError::BadCrc: return QStringLiteral("CRC-32 mismatch: the image is damaged");
    case ImageError::DigestMismatch: return QStringLiteral("MD5 digest differs from the published one");
    case ImageError::VersionMismatch:
        return QStringLiteral("holds firmware %1, not the published version").arg(versionText(header.version));
    case ImageError::CheckMismatch: return QStringLiteral("check value differs from the published one");
    }
    return QString();
}

LoadedImage loadImageFile(const QString& path)
{
    LoadedImage result;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        result.verdict.error = ImageError::NotFound;
        return result;
    }
    // Tested before opening, so a folder gets its own reason instead of a failed open.
    if (info.isDir()) {
        result.verdict.error = ImageError::Folder;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.verdict.error = ImageError::Unreadable;
        return result;
    }
    // One read, bounded: a file that grows meanwhile is judged by what was read.
    QByteArray bytes = file.read(qint64(MaxImageSize) + 1);
    // An empty result alone could also mean an empty file; the error state tells a failed read
    // from that.
    if (file.error() != QFileDevice::NoError) {
        result.verdict.error = ImageError::Unreadable;
        return result;
    }
    // The one byte read beyond the limit lets checkImage see that a file is too large; a read of
    // exactly MaxImageSize would cut it to a size that passes.
    result.verdict = checkImage(bytes);
    if (result.verdict.valid())
        result.bytes = std::move(bytes);
    return result;
}

QByteArray buildImage(std::uint32_t version, const QByteArray& body, const std::array<std::uint8_t, 16>& checkA,
                      std::uint16_t model)
{
    // Zeroed as a whole, which also supplies the reserved bytes that checkImage insists on.
    std::uint8_t h[HeaderSize] = {};
    std::memcpy(h, Magic, 4);
    le::storeU16(h + OffFormat, FormatVersion);
    le::storeU16(h + OffHeaderSize, std::uint16_t(HeaderSize));
    le::storeU16(h + OffModel, model);
    // Major number first, matching the way checkImage reads it.
    h[OffVersion] = std::uint8_t(version >> 16);
    h[OffVersion + 1] = std::uint8_t(version >> 8);
    h[OffVersion + 2] = std::uint8_t(version);
    le::storeU32(h + OffBodyLength, std::uint32_t(body.size()));
    std::memcpy(h + OffCheckA, checkA.data(), checkA.size());
    // The CRC field is still zero here.
    const std::uint32_t crc = crc32Ieee(bytesOf(body), std::size_t(body.size()), crc32Ieee(h, HeaderSize));
    // Stored only after the sum over header and body was taken; stored earlier, it would become
    // part of its own sum and imageCrc would disagree.
    le::storeU32(h + OffCrc, crc);
    return QByteArray(reinterpret_cast<const char*>(h), int(HeaderSize)) + body;
}

int printImageVerdict(const QString& path, std::FILE* out)
{
    const LoadedImage loaded = loadImageFile(path);
    const QByteArray line = (loaded.verdict.valid() ? QStringLiteral("valid: ") : QStringLiteral("refused: ")).toUtf8() +
                            loaded.verdict.reason().toUtf8();
    std::fprintf(out, "%s: %s\n", QFile::encodeName(path).constData(), line.constData());
    std::fflush(out);
    // The exit code follows the verdict alone; a failed print does not change it.
    return loaded.verdict.valid() ? 0 : 1;
}

}  // namespace nodefw
