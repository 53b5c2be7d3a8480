// ASCII FBX: "; FBX 7.4.0 project file", then "Name: values { children }" blocks.
// Arrays are written "*count { a: v,v,... }". Strings carry '"' as "&quot;".
#pragma once

#include "platform/fbx/fbxelement.h"

#include <string>

class QIODevice;

namespace fbx {

// Writes the document; false with a reason when the device fails.
bool encodeAscii(const Document& doc, QIODevice& out, std::string* error);

// Parses an ASCII file. Malformed text gives false with the line of the fault.
// Integers become Int64 values, other numbers Double, quoted texts String, T/Y and F/N Bool;
// arrays become Int64Array or DoubleArray.
bool decodeAscii(const char* data, size_t size, Document* doc, std::string* error);

} // namespace fbx
