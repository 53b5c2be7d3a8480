#pragma once
// Where the actors' scene updates send the position the main camera follows. The 3D view installs
// a hook that hands the position to its camera and removes it when it goes; with no hook installed
// the position goes nowhere.
//
// GUI thread only: installed and removed by the view, called from the scene's update traversal.

#include <osg/Vec3f>

#include <functional>

namespace CameraFollowHook {

using Hook = std::function<void(const osg::Vec3f& position)>;

/// Installs `hook` for `owner`, replacing any hook installed before.
void install(const void* owner, Hook hook);
/// Removes the hook when `owner` installed the current one; otherwise changes nothing.
void remove(const void* owner);
bool isInstalled();
/// Calls the installed hook with the position; nothing when none is installed.
void send(const osg::Vec3f& position);

}  // namespace CameraFollowHook
