/*
 * Keeps a single hook for the whole process, together with the owner that may remove it, and
 * forwards positions to it.
 */
#include "actor/CameraFollowHook.h"

namespace {
const void* g_owner = nullptr;
CameraFollowHook::Hook g_hook;
}  // namespace

namespace CameraFollowHook {

void install(const void* owner, Hook hook)
{
    g_owner = owner;
    g_hook = std::move(hook);
}

void remove(const void* owner)
{
    // A replaced owner that removes late must not drop its successor's hook.
    if (owner != g_owner)
        return;
    g_owner = nullptr;
    g_hook = Hook();
}

bool isInstalled() { return static_cast<bool>(g_hook); }

void send(const osg::Vec3f& position)
{
    if (g_hook)
        g_hook(position);
}

}  // namespace CameraFollowHook
