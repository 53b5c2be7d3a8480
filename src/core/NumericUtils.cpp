#include "core/NumericUtils.h"

#include <QCryptographicHash>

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
