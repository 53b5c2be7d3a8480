#pragma once
// Fast "%.06f" formatting of single-precision values, byte-identical to the C library's printf
// (exact binary value, round half to even, "-" for negative values and negative zero). The BVH
// writer formats about ten million numbers for a ten-minute take; printf would dominate.

#include <string>

/// Appends the text printf("%.06f", double(v)) would produce.
void appendFixed6(std::string& out, float v);
