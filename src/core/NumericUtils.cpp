#include "core/NumericUtils.h"

#include <QCryptographicHash>

#include <array>
#include <cstring>

osg::Vec3f averageVec3(const std::vector<osg::Vec3f>& vectors)
{
    if (vectors.empty())
        return osg::Vec3f(0, 0, 0);
    osg::Vec3f sum(0, 0, 0);
    for (const osg::Vec3f& v : vectors)
        sum += v;
    const float n = float(vectors.size());
    return osg::Vec3f(sum.x() / n, sum.y() / n, sum.z() / n);
}

int md5Buffer(const void* data, uint32_t length, unsigned char digest[16])
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const char* bytes = static_cast<const char*>(data);
    // Fed in chunks of at most 1024 bytes; the digest is that of the whole buffer.
    for (uint32_t done = 0; bytes && done < length;) {
        const uint32_t chunk = (length - done) < 1024u ? (length - done) : 1024u;
        hash.addData(bytes + done, int(chunk));
        done += chunk;
    }
    const QByteArray result = hash.result();
    std::memcpy(digest, result.constData(), 16);
    hash.reset();
    return 0;
}

std::uint32_t crc32Ieee(const std::uint8_t* data, std::size_t length, std::uint32_t crc)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}
