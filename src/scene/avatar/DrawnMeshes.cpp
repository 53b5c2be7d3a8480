/*
 * Turns a mesh into the element list a node draws and remembers the result, so that an equal mesh
 * costs one lookup and a copy. prepareForDrawing builds a byte key from the mesh and looks it up
 * in one process-wide store; on a miss it runs orientOutward, then shareFlatCorners, and keeps a
 * deep copy of the list they leave. A mesh with an empty key goes through the two steps without
 * touching the store. The store's mutex is held for lookups, inserts and clearing, but not while a
 * list is worked out.
 */
#include "scene/avatar/DrawnMeshes.h"

#include "scene/avatar/FlatCorners.h"
#include "scene/avatar/Winding.h"

#include <osg/PrimitiveSet>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace avatar {

namespace {

// The kept lists stop growing past this many key bytes (a few hundred kilobytes per set of bone
// lengths); the next new mesh then starts them afresh.
constexpr std::size_t kMaxKeyBytes = std::size_t(32) << 20;

struct Kept
{
    osg::ref_ptr<const osg::DrawElements> list;
    // Kept with the list because a hit does not run shareFlatCorners, yet the caller still has to
    // know which shading to set.
    bool flat = false;
};

struct Store
{
    std::mutex mutex;
    std::unordered_map<std::string, Kept> lists;
    std::size_t keyBytes = 0;
};

Store& store()
{
    static Store s;
    return s;
}

void append(std::string& key, const void* data, std::size_t size)
{
    key.append(static_cast<const char*>(data), size);
}

void appendNumber(std::string& key, std::uint32_t n) { append(key, &n, sizeof n); }

// Type, binding and byte count go in front of the data, so that the end of one array cannot be
// taken for the start of the next. A missing array is a lone zero.
void appendArray(std::string& key, const osg::Array* a)
{
    if (!a) {
        appendNumber(key, 0u);
        return;
    }
    appendNumber(key, static_cast<std::uint32_t>(a->getType()));
    appendNumber(key, static_cast<std::uint32_t>(a->getBinding()));
    appendNumber(key, a->getTotalDataSize());
    append(key, a->getDataPointer(), a->getTotalDataSize());
}

// Everything the two steps read of the mesh, as bytes: vertices, normals, per-vertex colours and
// the primitive sets. Empty for a mesh they are not worked out from this way (arrays of other
// kinds, element lists of its own): such a mesh is prepared every time.
std::string keyOf(const osg::Geometry& mesh)
{
    std::string key;
    if (!dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray()) || mesh.getSecondaryColorArray() ||
        mesh.getFogCoordArray() || mesh.getNumTexCoordArrays() > 0 || mesh.getNumVertexAttribArrays() > 0)
        return key;
    for (unsigned i = 0; i < mesh.getNumPrimitiveSets(); ++i)
        if (!dynamic_cast<const osg::DrawArrays*>(mesh.getPrimitiveSet(i)))
            return key;
    appendArray(key, mesh.getVertexArray());
    appendArray(key, mesh.getNormalArray());
    const osg::Array* colours = mesh.getColorArray();
    // Colours bound in another way stay out of the key, so meshes that differ only in one overall
    // colour share a list.
    appendArray(key, colours && colours->getBinding() == osg::Array::BIND_PER_VERTEX ? colours : nullptr);
    appendNumber(key, mesh.getNumPrimitiveSets());
    for (unsigned i = 0; i < mesh.getNumPrimitiveSets(); ++i) {
        const auto* d = static_cast<const osg::DrawArrays*>(mesh.getPrimitiveSet(i));
        appendNumber(key, static_cast<std::uint32_t>(d->getMode()));
        appendNumber(key, static_cast<std::uint32_t>(d->getFirst()));
        appendNumber(key, static_cast<std::uint32_t>(d->getCount()));
        appendNumber(key, static_cast<std::uint32_t>(d->getNumInstances()));
    }
    return key;
}

bool workOut(osg::Geometry& mesh)
{
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    const PositionIds ids = vertices ? positionIds(*vertices) : PositionIds();
    orientOutward(mesh, ids);
    return mesh.getNumPrimitiveSets() > 0 && shareFlatCorners(mesh, ids);
}

// The mesh gets its own deep copy, so a later change to its list cannot reach the kept one.
void setList(osg::Geometry& mesh, const osg::DrawElements& list)
{
    mesh.removePrimitiveSet(0, mesh.getNumPrimitiveSets());
    mesh.addPrimitiveSet(static_cast<osg::PrimitiveSet*>(list.clone(osg::CopyOp::DEEP_COPY_ALL)));
}

}  // namespace

bool prepareForDrawing(osg::Geometry& mesh)
{
    const osg::Array* vertices = mesh.getVertexArray();
    if (!vertices || vertices->getNumElements() == 0)
        return false;
    // Taken before workOut, which replaces the primitive sets the key is read from.
    std::string key = keyOf(mesh);
    if (key.empty())
        return workOut(mesh);
    Store& s = store();
    {
        // Held through the copy, since clearing the store on another thread could free the list.
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.lists.find(key);
        if (it != s.lists.end()) {
            setList(mesh, *it->second.list);
            return it->second.flat;
        }
    }
    // Two threads may work out the same new mesh at once; emplace then keeps the first entry and
    // the second adds no bytes.
    const bool flat = workOut(mesh);
    const auto* list = mesh.getNumPrimitiveSets() == 1 ? dynamic_cast<const osg::DrawElements*>(mesh.getPrimitiveSet(0)) : nullptr;
    if (!list)
        return flat;
    osg::ref_ptr<const osg::DrawElements> kept = static_cast<const osg::DrawElements*>(list->clone(osg::CopyOp::DEEP_COPY_ALL));
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.keyBytes + key.size() > kMaxKeyBytes) {
        s.lists.clear();
        s.keyBytes = 0;
    }
    // Read before the key is moved from below.
    const std::size_t bytes = key.size();
    if (s.lists.emplace(std::move(key), Kept{kept, flat}).second)
        s.keyBytes += bytes;
    return flat;
}

DrawnListStore drawnListStore()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return {s.lists.size(), s.keyBytes};
}

void clearDrawnLists()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lists.clear();
    s.keyBytes = 0;
}

}  // namespace avatar
