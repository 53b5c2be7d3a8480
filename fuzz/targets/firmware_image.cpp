// A body node firmware image, judged as a local file and as an online download. With bit 0 of the
// last byte set the target seals the image (the header's CRC made right), so the checks past the
// CRC are reached; the online release always announces the image's own MD5.

#include "FuzzEntry.h"

#include "core/NumericUtils.h"
#include "devices/usb/firmware/FirmwareVersionText.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"

#include <QCryptographicHash>

#include <cstring>

KINO_FUZZ_ENTRY(firmware_image)(const std::uint8_t* data, std::size_t size)
{
    QByteArray image(reinterpret_cast<const char*>(data), int(size));
    if (size >= nodefw::HeaderSize && (data[size - 1] & 1)) {
        auto* p = reinterpret_cast<std::uint8_t*>(image.data());
        std::memset(p + 20, 0, 4);
        const std::uint32_t crc = crc32Ieee(p, size);
        for (int k = 0; k < 4; ++k)
            p[20 + k] = std::uint8_t(crc >> (8 * k));
    }
    const nodefw::ImageVerdict verdict = nodefw::checkImage(image);
    (void)verdict.reason();
    nodefw::OnlineRelease release;
    release.version = verdict.header.version;
    release.checkA = verdict.header.checkA;
    const QByteArray md5 = QCryptographicHash::hash(image, QCryptographicHash::Md5);
    std::memcpy(release.digest.data(), md5.constData(), 16);
    (void)nodefw::checkOnlineImage(image, release);
    return 0;
}
