/*
 * Turns the comma-separated text into an OnlineRelease and later holds a downloaded image against
 * that release. parseVersionText works through the fields in order and leaves through refuse at
 * the first broken rule, so ok is set only once the address, version and both check values have
 * been read. checkOnlineImage takes the release it filled in and leans on checkImage for
 * everything inside the image. No state is kept between calls.
 */
#include "devices/usb/firmware/FirmwareVersionText.h"

#include "core/NumericUtils.h"

#include <QList>

#include <cstring>

namespace nodefw {

namespace {

// Gives -1 for anything but a hexadecimal digit, so the result must be tested before it is used in
// arithmetic.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly 32 hexadecimal digits (lower case only when asked) into 16 bytes.
bool readHex16(const QByteArray& text, bool lowerOnly, std::array<std::uint8_t, 16>& out)
{
    if (text.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        const char hi = text[2 * i];
        const char lo = text[2 * i + 1];
        // hexValue takes both cases, so upper case has to be turned away here, before the digits
        // are read.
        if (lowerOnly && ((hi >= 'A' && hi <= 'F') || (lo >= 'A' && lo <= 'F')))
            return false;
        const int h = hexValue(hi);
        const int l = hexValue(lo);
        if (h < 0 || l < 0)
            return false;
        // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
        out[std::size_t(i)] = std::uint8_t(h * 16 + l);
    }
    return true;
}

// One to three decimal digits, at most 255.
bool readVersionPart(const QString& text, std::uint32_t& value)
{
    // Three digits reach at most 999, so the sum below cannot overflow before the 255 limit is
    // tested. Leading zeros pass: "007" is 7.
    if (text.isEmpty() || text.size() > 3)
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + std::uint32_t(c.unicode() - '0');
    }
    return value <= 255;
}

// Starts from a fresh result, so a release that was half filled in never leaves together with an
// error.
VersionTextResult refuse(const QString& why)
{
    VersionTextResult r;
    r.error = why;
    return r;
}

}  // namespace

VersionTextResult parseVersionText(const QByteArray& text)
{
    const QList<QByteArray> fields = text.trimmed().split(',');
    if (fields.size() != 3)
        return refuse(QStringLiteral("expected three comma-separated fields, found %1").arg(fields.size()));
    VersionTextResult r;
    const QString address = QString::fromUtf8(fields[0].trimmed());
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return refuse(QStringLiteral("the image address is not an https address"));
    // Only the path is searched, so a query after the file name plays no part in the version.
    const QString file = url.path().section(QLatin1Char('/'), -1);
    const int at = file.lastIndexOf(QLatin1String("_v"));
    if (at < 0)
        return refuse(QStringLiteral("the image address names no version"));
    // "_v1.2.41.bin" splits into "1", "2", "41" and "bin"; only the first three parts are read,
    // the rest may be anything.
    const QStringList parts = file.mid(at + 2).split(QLatin1Char('.'));
    if (parts.size() < 3)
        return refuse(QStringLiteral("the image version has fewer than three numbers"));
    std::uint32_t numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!readVersionPart(parts[i], numbers[i]))
            return refuse(QStringLiteral("version number \"%1\" is not 0 to 255").arg(parts[i].left(16)));
    if (!readHex16(fields[1].trimmed(), false, r.release.checkA))
        return refuse(QStringLiteral("check value A is not 32 hexadecimal digits"));
    if (!readHex16(fields[2].trimmed(), true, r.release.digest))
        return refuse(QStringLiteral("the MD5 is not 32 lower-case hexadecimal digits"));
    r.release.imageAddress = url;
    r.release.version = packVersion(numbers[0], numbers[1], numbers[2]);
    r.release.versionLabel = parts.mid(0, 3).join(QLatin1Char('.'));
    r.ok = true;
    return r;
}

ImageVerdict checkOnlineImage(const QByteArray& image, const OnlineRelease& release)
{
    ImageVerdict v;
    // Tested before hashing, which also keeps the size within the 32 bits md5Buffer is given.
    if (std::size_t(image.size()) > MaxImageSize) {
        v.error = ImageError::TooLarge;
        return v;
    }
    unsigned char digest[16];
    md5Buffer(image.constData(), std::uint32_t(image.size()), digest);
    if (std::memcmp(digest, release.digest.data(), 16) != 0) {
        v.error = ImageError::DigestMismatch;
        return v;
    }
    // Replaces the verdict and brings the header the two comparisons below need.
    v = checkImage(image);
    if (!v.valid())
        return v;
    if (v.header.version != release.version)
        v.error = ImageError::VersionMismatch;
    else if (v.header.checkA != release.checkA)
        v.error = ImageError::CheckMismatch;
    return v;
}

}  // namespace nodefw
