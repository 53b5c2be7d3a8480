/*
 * Stateless numeric helpers: a vector mean and two checksums over raw buffers. The CRC can be
 * carried from one buffer to the next through its last argument, whereas the MD5 covers one
 * complete buffer per call.
 */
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
    // Null data skips the loop, which leaves the digest of an empty input.
    QCryptographicHash hash(QCryptographicHash::Md5);
    const char* bytes = static_cast<const char*>(data);
    // Fed in chunks of at most 1024 bytes; the digest is that of the whole buffer.
    for (uint32_t done = 0; bytes && done < length;) {
        // The remainder is taken by subtraction, which cannot wrap: 2500 bytes go in as 1024, 1024
        // and 452.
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
    // Eight bytes per step through eight tables (table k: a byte followed by k zero bytes); every
    // frame the capture reads is checked, so this runs for each received byte.
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Entry k pushes entry k - 1 through one more zero byte, so table 0 must be complete
        // first.
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
        return t;
    }();
    // This undoes the inversion at the return, so a previous result continues seamlessly; a crc of
    // 0 becomes all ones.
    crc = ~crc;
    for (; length >= 8; data += 8, length -= 8) {
        // The bytes are put together by shifts, so neither alignment nor the machine's byte order
        // matters. The running crc affects only the first four. The first byte has seven more
        // behind it in the block, hence table 7; the last has none, hence table 0.
        const std::uint32_t lo = crc ^ (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                        std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
        const std::uint32_t hi = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                 std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
        crc = tables[7][lo & 0xFFu] ^ tables[6][(lo >> 8) & 0xFFu] ^ tables[5][(lo >> 16) & 0xFFu] ^
              tables[4][lo >> 24] ^ tables[3][hi & 0xFFu] ^ tables[2][(hi >> 8) & 0xFFu] ^
              tables[1][(hi >> 16) & 0xFFu] ^ tables[0][hi >> 24];
    }
    for (; length > 0; ++data, --length)
        crc = tables[0][(crc ^ *data) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}
