/*
 * Converts between Qt strings and fixed-size UTF-8 fields, in which a completely filled field has
 * no closing zero.
 */
#include "platform/UsbDeviceText.h"

namespace usbtext {

QByteArray field(const QString& text, int size)
{
    QByteArray out;
    // Character by character (surrogate pairs together), while the whole character fits.
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray c = text.mid(i, n).toUtf8();
        // With size 4, "aéé" stops after 3 bytes, as the second é would make 5; one zero byte
        // follows.
        if (out.size() + c.size() > size)
            break;
        out += c;
        i += n;
    }
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

QString read(const std::uint8_t* bytes, int size)
{
    int n = 0;
    // The size is tested first, since a full field has no zero to stop at.
    while (n < size && bytes[n] != 0)
        ++n;
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace usbtext
