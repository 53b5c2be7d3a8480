# Recording: keys every scene frame from the stream's own frames, whatever Blender's timer does.
# The receiving thread keeps every frame that arrives while recording; each timer run places them
# on the scene's frames by their frame time (the frame number counts hundredths of a second, live
# and replayed), anchored at the arrival of the actor's first frame. A frame whose number jumps
# back or drifts more than a second from its arrival is placed by its arrival instead, and anchors
# the frames after it. The first frame that lands on a scene frame keys it. Only those frames are
# decoded; their keys are gathered and written into the actions when recording stops.

import array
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
        self._curves = set()  # (object name, data path, index) of the curves written
        self._pending = {}    # (object name, data path, index, group) -> [frame, value, ...]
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

    def unkey(self, key, frame):
        """The frame that landed on `frame` could not be used: a later one may key it."""
        if self.last.get(key) == frame:
            self.last[key] = frame - 1

    def _curve(self, obj, path, index, group):
        if obj.animation_data is None:
            obj.animation_data_create()
        action = obj.animation_data.action
        if action is None:
            action = obj.animation_data.action = bpy.data.actions.new(obj.name + "Action")
        curve = action.fcurves.find(path, index=index)
        if curve is None:
            curve = action.fcurves.new(path, index=index, action_group=group)
        return curve

    def _add(self, obj, path, index, group, frame, value):
        # Flat arrays of numbers: a long take's keys are no objects for the garbage collector to walk.
        keys = self._pending.get((obj.name, path, index, group))
        if keys is None:
            keys = self._pending[(obj.name, path, index, group)] = array.array("d")
        keys.append(frame)
        keys.append(value)

    def key(self, obj, frame, rotations, locations):
        """Keys the bones' rotations and locations ({bone: value}) of the object at the frame.
        The keys reach the object's action when recording stops (flush())."""
        for bone, rotation in rotations.items():
            previous = self._previous.get((obj.name, bone))
            if previous is not None and previous.dot(rotation) < 0.0:
                rotation = -rotation  # the same turn, on the side that interpolates the short way
            self._previous[(obj.name, bone)] = rotation
            path = 'pose.bones["%s"].rotation_quaternion' % bpy.utils.escape_identifier(bone)
            for i in range(4):
                self._add(obj, path, i, bone, frame, rotation[i])
        for bone, location in locations.items():
            path = 'pose.bones["%s"].location' % bpy.utils.escape_identifier(bone)
            for i in range(3):
                self._add(obj, path, i, bone, frame, location[i])

    def flush(self):
        """Writes the keys gathered so far into the actions, all of a curve's at once (inserting
        keys one by one costs more the longer the take grows, which would hold the interface)."""
        pending, self._pending = self._pending, {}
        for (name, path, index, group), keys in pending.items():
            obj = bpy.data.objects.get(name)
            if obj is None:
                continue
            curve = self._curve(obj, path, index, group)
            points = curve.keyframe_points
            old = [0.0] * (2 * len(points))
            points.foreach_get("co", old)
            merged = {old[i]: old[i + 1] for i in range(0, len(old), 2)}
            merged.update(zip(keys[0::2], keys[1::2]))
            points.add(len(merged) - len(points))
            points.foreach_set("co", [x for f in sorted(merged) for x in (f, merged[f])])
            self._curves.add((name, path, index))

    def finish(self, scene):
        """Writes what is left, recomputes the curves' handles and makes the scene long enough for
        the last key."""
        self.flush()
        for name, path, index in self._curves:
            obj = bpy.data.objects.get(name)
            action = obj.animation_data.action if obj is not None and obj.animation_data else None
            curve = action.fcurves.find(path, index=index) if action is not None else None
            if curve is not None:
                curve.update()
        if self.highest > scene.frame_end:
            scene.frame_end = self.highest
