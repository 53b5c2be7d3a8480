# The session: receiving, the actors' own armatures, the bound armatures and recording, driven by
# poll() (the panel's timer calls it; a script without the interface calls it itself).

import gc
import os
import time

import bpy

from . import armatures, mappings, receiving, recording, retargeting

# Seconds without a datagram after which the panel says the sender went quiet.
QUIET_SECONDS = 1.0
# A poll that took longer than this (seconds) takes once more what arrived meanwhile.
_SECOND_TAKE = 0.005


class _State:
    def __init__(self):
        self.feed = None
        self.own = {}            # actor key -> armatures.OwnArmature
        self.newest = {}         # actor key -> newest frame seen
        self.applied = {}        # actor key -> arrival time of the frame last applied
        self.bindings = {}       # armature object name -> retargeting.Binding
        self.recorder = None
        self.paused = False      # the timeline plays: live poses wait
        self.count_time = time.monotonic()
        self.count = 0
        self.rate = 0.0
        self.delay = None        # age of the newest frame applied, seconds
        self.last_arrival = None
        self.errors = 0
        self.last_error = None
        self.dropped = 0
        self.status = "Stopped"


state = _State()


def preferences_folders():
    addon = bpy.context.preferences.addons.get(__package__)
    folder = addon.preferences.receiver_folder if addon else ""
    return [bpy.path.abspath(folder)] if folder else []


def decoder():
    return receiving.decoder(preferences_folders())


def is_running():
    return state.feed is not None


def start(port, address="127.0.0.1"):
    """Starts receiving the stream on address:port (UDP) and returns the port (the one the
    system chose when port is 0). Raises receiving.DecoderMissing, or OSError when the port is
    taken."""
    stop()
    module = decoder()
    state.feed = receiving.Feed(module, port, address)
    # Every decoded frame makes objects, so the collector runs often; its full runs would walk all
    # of Blender's long-lived Python objects and hold the live view for tens of milliseconds.
    # Those objects stay out of its sight while receiving.
    gc.freeze()
    state.count_time = time.monotonic()
    state.count = 0
    state.rate = 0.0
    state.delay = None
    state.last_arrival = None
    state.errors = 0
    state.last_error = None
    state.dropped = 0
    state.status = "Receiving on %s:%d" % (address, state.feed.port)
    return state.feed.port


def stop():
    """Stops receiving (and recording). The armatures stay as last posed."""
    settings = getattr(bpy.context.scene, "kinovara_live", None)
    if settings is not None and settings.record:
        settings.record = False  # its update stops recording
    set_recording(False)
    if state.feed is not None:
        state.feed.close()
        state.feed = None
        gc.unfreeze()
    state.status = "Stopped"


def timeline_playing():
    wm = bpy.context.window_manager
    return any(w.screen is not None and w.screen.is_animation_playing for w in getattr(wm, "windows", []))


def _own(module, key, frame):
    own = state.own.get(key)
    if own is None or own.object() is None:
        own = state.own[key] = armatures.OwnArmature(module, key, frame)
    return own


def _bound(key):
    name = armatures.object_name(key)
    return [b for b in state.bindings.values() if b.actor == name]


def _decoded(module, item, cache=None):
    """The frame of what the feed handed over, None (counted) when it does not decode. `cache`
    (a dict) spares decoding one datagram twice in one poll."""
    if cache is not None and id(item) in cache:
        return cache[id(item)][1]
    try:
        frame = receiving.frame_of(module, item)
    except module.DecodeError as error:
        state.errors += 1
        state.last_error = error
        frame = None
    if cache is not None:
        cache[id(item)] = (item, frame)  # the item kept alive, so that its id stays its own
    return frame


def _record(module, buffered, cache):
    """Keys the scene frames the buffered frames land on: only those frames are decoded."""
    recorder = state.recorder
    for key, number, item, arrival in buffered:
        scene_frame = recorder.scene_frame(key, number, arrival)
        if scene_frame is None:
            continue
        frame = _decoded(module, item, cache)
        if frame is None:
            recorder.unkey(key, scene_frame)
            continue
        own = _own(module, key, frame)
        obj = own.object()
        rotations, location = own.pose_values(module, frame, obj)
        recorder.key(obj, scene_frame, rotations, {own.root: location} if location is not None else {})
        world = armatures.world_rotations(module, frame)
        for binding in _bound(key):
            rig = bpy.data.objects.get(binding.name)
            if rig is not None:
                recorder.key(rig, scene_frame, *binding.pose_values(rig, world, frame))


def poll():
    """Takes what has arrived, applies the newest frame of each actor to its armature and to the
    armatures bound to it (not while the timeline plays), keys what recording needs, and returns
    how many datagrams arrived (malformed ones included; they are counted and skipped)."""
    feed = state.feed
    if feed is None:
        return 0
    module = decoder()
    began = time.monotonic()
    read = _consume(module, feed.take())
    if time.monotonic() - began > _SECOND_TAKE:
        # Recording a backlog took a while: what arrived meanwhile is newer than what was applied.
        read += _consume(module, feed.take())
    return read


def _consume(module, taken):
    state.errors += taken.errors
    if taken.last_error is not None:
        state.last_error = taken.last_error
    state.dropped += taken.dropped
    if taken.last_arrival is not None:
        state.last_arrival = taken.last_arrival
    newest = {}
    cache = {}
    for key, (item, arrival) in taken.newest.items():
        frame = _decoded(module, item, cache)
        if frame is not None:
            newest[key] = (frame, arrival)
            state.newest[key] = frame
            _own(module, key, frame)
    if state.recorder is not None:
        _record(module, taken.buffered, cache)
    state.paused = timeline_playing()
    if not state.paused:
        for key, (frame, arrival) in newest.items():
            _own(module, key, frame).apply(module, frame)
            bound = _bound(key)
            if bound:
                world = armatures.world_rotations(module, frame)
                for binding in bound:
                    binding.apply(world, frame)
            state.applied[key] = arrival
    _count(taken.datagrams)
    return taken.datagrams


def delay():
    """Age in seconds of the newest frame applied (now), None before the first."""
    if not state.applied:
        return None
    return time.monotonic() - max(state.applied.values())


def _count(read):
    now = time.monotonic()
    state.count += read
    if now - state.count_time >= 1.0:
        state.rate = state.count / (now - state.count_time)
        state.count = 0
        state.count_time = now
    state.delay = delay()
    feed = state.feed
    lines = ["Receiving on %s:%d" % (feed.address, feed.port)]
    quiet = now - (state.last_arrival if state.last_arrival is not None else state.count_time)
    if state.last_arrival is None and quiet >= QUIET_SECONDS:
        lines.append("Nothing received yet")
    elif state.last_arrival is not None and quiet >= QUIET_SECONDS:
        lines.append("Sender quiet for %.0f s" % quiet)
    else:
        actors = len(state.own)
        lines.append("%d actor%s, %.0f datagrams/s" % (actors, "" if actors == 1 else "s", state.rate))
        if state.delay is not None:
            lines.append("Delay %.0f ms" % (state.delay * 1000.0))
    if state.paused:
        lines.append("Live paused: timeline plays")
    if state.errors:
        lines.append("%d malformed datagrams" % state.errors)
    if state.dropped:
        lines.append("%d frames not recorded" % state.dropped)
    state.status = "\n".join(lines)


def status():
    """What the receiver is doing, in one or more lines."""
    return state.status


def actors():
    """Names of the stream's actors in the order their first frames arrived."""
    if state.feed is None:
        return [armatures.object_name(k) for k in state.newest]
    return [armatures.object_name(k) for k in state.feed.actors()]


# ------------------------------------------------------------------------------------------------
# Recording


def set_recording(on):
    scene = bpy.context.scene
    if on and state.recorder is None:
        if state.feed is None:
            raise RuntimeError("Start receiving before recording")
        state.recorder = recording.Recorder(scene)
        state.feed.keep(True)
    elif not on and state.recorder is not None:
        if state.feed is not None:
            taken = state.feed.take()
            state.feed.keep(False)
            _consume(decoder(), taken)
        state.recorder.finish(scene)
        state.recorder = None


def is_recording():
    return state.recorder is not None


# ------------------------------------------------------------------------------------------------
# Binding


def _actor_name(actor):
    names = actors()
    if isinstance(actor, int):
        if not 0 <= actor < len(names):
            raise ValueError("no actor %d: %d actor(s) arrived so far" % (actor, len(names)))
        return names[actor]
    return str(actor)


def _newest_of(name):
    for key, frame in state.newest.items():
        if armatures.object_name(key) == name:
            return frame
    return None


def bind(actor, armature_name, preset):
    """Binds an actor of the stream (its name, or its index in arrival order) to the armature
    object `armature_name` with a preset ("rigify", "mixamo", "unity", "mannequin") or a custom
    mapping file's path. Returns the binding (its .mapping and its .missing stream bones).
    Raises ValueError (mappings.MappingError for a file that does not parse, with its line):
    then any binding the armature had is kept."""
    obj = bpy.data.objects.get(armature_name)
    if obj is None or obj.type != 'ARMATURE':
        raise ValueError("no armature object %r" % armature_name)
    name = _actor_name(actor)
    if preset not in mappings.PRESETS:
        preset = bpy.path.abspath(preset)
        mappings.load(preset)  # refused here, before the old binding is given up
    if armature_name in state.bindings:
        unbind(armature_name)
    binding = retargeting.bind(decoder(), obj, name, preset, _newest_of(name))
    state.bindings[obj.name] = binding
    return binding


def unbind(armature_name):
    """Ends the armature's binding and leaves it in its rest pose."""
    binding = state.bindings.pop(armature_name, None)
    obj = bpy.data.objects.get(armature_name)
    if obj is None:
        return
    if binding is None and retargeting.BINDING_PROPERTY in obj:
        binding = retargeting.restore(decoder(), obj)
    if binding is not None:
        retargeting.release(obj, binding)


def bindings():
    return dict(state.bindings)


def restore_bindings():
    """Takes up the bindings kept in the open file's armature objects."""
    state.bindings.clear()
    try:
        module = decoder()
    except receiving.DecoderMissing:
        return
    for obj in bpy.data.objects:
        if obj.type == 'ARMATURE' and retargeting.BINDING_PROPERTY in obj:
            binding = retargeting.restore(module, obj)
            if binding is not None:
                state.bindings[obj.name] = binding


def forget_armatures():
    """After another file is opened the actors' armatures are looked up again."""
    state.own.clear()


def custom_mapping_path():
    return os.path.join(bpy.path.abspath("//") or os.getcwd(), "kinovara_mapping.json")
