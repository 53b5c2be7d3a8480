// The firmware server's version text.

#include "FuzzEntry.h"

#include "devices/usb/firmware/FirmwareVersionText.h"

KINO_FUZZ_ENTRY(version_text)(const std::uint8_t* data, std::size_t size)
{
    // The input is copied into a QByteArray with its explicit length, so NUL bytes inside it reach
    // the parser too.
    const nodefw::VersionTextResult result =
        nodefw::parseVersionText(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (result.ok)
        (void)result.release.imageAddress.toString();
    return 0;
}
