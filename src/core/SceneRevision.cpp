/*
 * One process-wide atomic counter; relaxed order keeps the count exact but publishes no other
 * data.
 */
#include "core/SceneRevision.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> g_revision{0};
}  // namespace

namespace SceneRevision {
void touch() { g_revision.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t current() { return g_revision.load(std::memory_order_relaxed); }
}  // namespace SceneRevision
