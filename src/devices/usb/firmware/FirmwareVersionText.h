#pragma once
// The version text of the firmware server: "<image address>,<check value A>,<MD5 of the image>".
// The address is an https URL whose file name carries the version after "_v"
// (".../KD3410R2_v1.2.41.bin"); both check values are 32 hexadecimal digits, the MD5 in lower case.
// A text that breaks any rule offers nothing.

#include "devices/usb/firmware/NodeFirmwareImage.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>

namespace nodefw {

struct OnlineRelease
{
    QUrl imageAddress;
    std::uint32_t version = 0;  // packed
    QString versionLabel;       // the three numbers as the text writes them, joined by "."
    std::array<std::uint8_t, 16> checkA{};
    std::array<std::uint8_t, 16> digest{};  // MD5 of the image
};

struct VersionTextResult
{
    bool ok = false;
    QString error;  // why nothing is offered
    OnlineRelease release;
};

VersionTextResult parseVersionText(const QByteArray& text);

// Judges a downloaded image against the release the version text announced: its MD5, then the
// image itself, then that it holds the announced version and check value.
ImageVerdict checkOnlineImage(const QByteArray& image, const OnlineRelease& release);

}  // namespace nodefw
