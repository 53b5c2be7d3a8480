#pragma once
// Reading a glTF document's numbers back in the export tests.

#include <tiny_gltf.h>

#include <cstring>
#include <vector>

/// The floats of an accessor (tightly packed float components).
inline std::vector<float> floatsOf(const tinygltf::Model& m, int accessor)
{
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const size_t n = a.count * size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    std::vector<float> out(n);
    std::memcpy(out.data(), m.buffers[size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset, n * sizeof(float));
    return out;
}
