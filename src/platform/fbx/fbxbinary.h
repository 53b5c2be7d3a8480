// Binary FBX: the "Kaydara FBX Binary" header, node records, the closing null record and the footer.
// Versions below 7500 use 32-bit record offsets, 7500 and later 64-bit ones (both are read;
// the writer writes whichever the document's version asks for).
#pragma once

#include "platform/fbx/fbxelement.h"

#include <string>

class QIODevice;

namespace fbx {

struct BinaryWriteOptions
{
    bool compressArrays = true;     // zlib-compress arrays of at least compressMinBytes bytes
    int compressionLevel = 1;       // zlib level, 1 (fast) to 9
    size_t compressMinBytes = 128;
};

// The 23 bytes that open every binary file, before the version word.
extern const char kBinaryMagic[23];

// True when the bytes begin with the binary header.
bool isBinaryFbx(const char* data, size_t size);

// Writes the document; false with a reason when the device fails or the file would exceed
// what 32-bit record offsets can address.
bool encodeBinary(const Document& doc, QIODevice& out, const BinaryWriteOptions& options,
                 std::string* error);

// Parses a whole binary file. Any inconsistency (truncation, offsets outside their record,
// bad array sizes, corrupt compressed data) gives false with a reason; nothing is trusted.
bool decodeBinary(const char* data, size_t size, Document* doc, std::string* error);

} // namespace fbx
