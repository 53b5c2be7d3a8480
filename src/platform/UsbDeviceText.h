#pragma once
// Texts in the fixed byte fields of USB device records (network names, passwords): UTF-8, cut on
// a character so no partial character is stored, padded with zero bytes; read up to the first
// zero byte. Pure functions, any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace usbtext {
// The text in exactly size bytes.
QByteArray field(const QString& text, int size);
// The text a field holds.
QString read(const std::uint8_t* bytes, int size);
}  // namespace usbtext
