#pragma once

#include <osg/Vec3f>

#include <cstddef>
#include <cstdint>
#include <vector>

// Component-wise mean in single precision; (0, 0, 0) for an empty list.
osg::Vec3f averageVec3(const std::vector<osg::Vec3f>& vectors);

// MD5 (RFC 1321) of the buffer, 16 bytes into digest; returns 0. data may be null when length is 0.
int md5Buffer(const void* data, uint32_t length, unsigned char digest[16]);

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32): pass a previous result as crc to continue over
// a further buffer; 0 starts afresh.
std::uint32_t crc32Ieee(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0);
