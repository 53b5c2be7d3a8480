#include "core/KineTMMime.h"

#include <algorithm>
#include <cstring>

const char* const KineTMMimeType = "kinematics/selItem";

QString KineTMMime::nameText() const
{
    return QString::fromUtf8(name, int(strnlen(name, kNameBytes)));
}

void KineTMMime::setName(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    int length = std::min(utf8.size(), kNameBytes - 1);
    // Step back over continuation bytes so a character is never cut in half.
    if (length < utf8.size())
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0u) == 0x80u)
            --length;
    std::memset(name, 0, sizeof name);
    std::memcpy(name, utf8.constData(), std::size_t(length));
}

QByteArray KineTMMime::toBytes() const
{
    // The record is packed and the program runs on little-endian machines only.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the plot request is stored little-endian");
    return QByteArray(reinterpret_cast<const char*>(this), int(sizeof(KineTMMime)));
}

bool KineTMMime::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != int(sizeof(KineTMMime)))
        return false;
    std::memcpy(static_cast<void*>(this), bytes.constData(), sizeof(KineTMMime));
    name[kNameBytes - 1] = '\0';
    return true;
}
