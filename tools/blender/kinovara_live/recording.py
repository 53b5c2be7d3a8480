# Recording: keys every scene frame from the stream's own frames, whatever Blender's timer does.
# The receiving thread keeps every frame that arrives while recording; each timer run places them
# on the scene's frames by their frame time (the frame number counts hundredths of a second, live
# and replayed), anchored at the arrival of the actor's first frame. A frame whose number jumps
# back or drifts more than a second from its arrival is placed by its arrival instead, and anchors
# the frames after it. The first frame that lands on a scene frame keys it.

import time

import bpy

_FRAME_SECONDS = 0.01
_DRIFT = 1.0


class Recorder:
    def __init__(self, scene):
        self.began = time.monotonic()
        self.first = scene.frame_current
        self.fps = scene.render.fps / scene.render.fps_base
        self.anchors = {}     # actor key -> (seconds after the start, frame number)
        self.last = {}        # actor key -> last scene frame keyed
        self.highest = self.first - 1
        self._curves = {}     # (object name, data path, index) -> F-curve
        self._previous = {}   # (object name, bone) -> last rotation keyed

    def scene_frame(self, key, number, arrival):
        """The scene frame a frame of the actor lands on; None when that frame is keyed already."""
        arrived = arrival - self.began
        anchor = self.anchors.get(key)
        seconds = None
        if anchor is not None and number >= anchor[1]:
            seconds = anchor[0] + (number - anchor[1]) * _FRAME_SECONDS
            if abs(seconds - arrived) > _DRIFT:
                seconds = None
        if seconds is None:
            self.anchors[key] = (arrived, number)
            seconds = arrived
        frame = self.first + int(round(seconds * self.fps))
        if frame <= self.last.get(key, self.first - 1):
            return None
        self.last[key] = frame
        self.highest = max(self.highest, frame)
        return frame

    def _curve(self, obj, path, index, group):
        key = (obj.name, path, index)
        curve = self._curves.get(key)
        if curve is None:
            if obj.animation_data is None:
                obj.animation_data_create()
            action = obj.animation_data.action
            if action is None:
                action = obj.animation_data.action = bpy.data.actions.new(obj.name + "Action")
            curve = action.fcurves.find(path, index=index)
            if curve is None:
                curve = action.fcurves.new(path, index=index, action_group=group)
            self._curves[key] = curve
        return curve

    def key(self, obj, frame, rotations, root=None, location=None):
        """Keys the bones' rotations (and the root bone's location) of the object at the frame."""
        for bone, rotation in rotations.items():
            previous = self._previous.get((obj.name, bone))
            if previous is not None and previous.dot(rotation) < 0.0:
                rotation = -rotation  # the same turn, on the side that interpolates the short way
            self._previous[(obj.name, bone)] = rotation
            path = 'pose.bones["%s"].rotation_quaternion' % bpy.utils.escape_identifier(bone)
            for i in range(4):
                self._curve(obj, path, i, bone).keyframe_points.insert(frame, rotation[i], options={'FAST'})
        if root is not None and location is not None:
            path = 'pose.bones["%s"].location' % bpy.utils.escape_identifier(root)
            for i in range(3):
                self._curve(obj, path, i, root).keyframe_points.insert(frame, location[i], options={'FAST'})

    def finish(self, scene):
        """Recomputes the curves' handles and makes the scene long enough for the last key."""
        for curve in self._curves.values():
            try:
                curve.update()
            except ReferenceError:  # its action was removed meanwhile
                pass
        if self.highest > scene.frame_end:
            scene.frame_end = self.highest
