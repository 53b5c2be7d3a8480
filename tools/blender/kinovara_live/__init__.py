# Kinovara Live: poses Blender armatures from the Kinovara UDP pose stream while it arrives, its own
# one per actor and the user's own characters bound to actors, and records them.
#
# Install the zip (scripts/build-blender-addon.py writes it; it holds this package and the
# reference receiver kinovara_stream.py) with Edit > Preferences > Add-ons > Install..., enable
# "Animation: Kinovara Live", and open the "Kinovara" tab of the 3D view's sidebar (N).
#
# Modules: receiving (the socket, read on a thread of its own), armatures (the actors' own
# armatures), mappings (presets and custom mapping files; the presets are the data files in
# presets/), retargeting (driving the user's armature), recording (keys from the stream's frames),
# live (the session that ties them together), panel (the sidebar, the preferences, the timer).
#
# Without the interface (blender -b --python script.py), with this package on sys.path:
#   import kinovara_live
#   kinovara_live.register()
#   kinovara_live.start(5001)                     # listen on 127.0.0.1:5001
#   n = kinovara_live.poll()                      # datagrams arrived; the newest frames applied
#   kinovara_live.bind(0, "metarig", "rigify")    # actor name or index in arrival order
#   kinovara_live.record(True); ...; kinovara_live.record(False)
#   kinovara_live.unbind("metarig")
#   kinovara_live.stop()

bl_info = {
    "name": "Kinovara Live",
    "author": "Kinovara",
    "version": (2, 0, 0),
    "blender": (3, 4, 0),
    "location": "3D View > Sidebar > Kinovara",
    "description": "Drives armatures, your own too, live from the Kinovara pose stream",
    "category": "Animation",
}

import bpy

from . import armatures, live, mappings, panel, receiving, recording, retargeting  # noqa: F401
from .armatures import ACTOR_PROPERTY, DEFAULT_OFFSETS, FRAME_PROPERTY  # noqa: F401
from .live import (actors, bind, bindings, delay, is_recording, is_running, poll, set_recording,  # noqa: F401
                   start, status, stop, unbind)
from .mappings import MappingError  # noqa: F401
from .receiving import DecoderMissing  # noqa: F401


def decoder():
    """The reference receiver module in use (kinovara_stream)."""
    return live.decoder()


def record(on):
    """Switches recording on or off, as the panel's Record button does. Recording needs a running
    receiver (RuntimeError otherwise)."""
    if on and not live.is_running():
        raise RuntimeError("Start receiving before recording")
    settings = getattr(bpy.context.scene, "kinovara_live", None)
    if settings is not None:
        settings.record = bool(on)
    else:
        live.set_recording(on)


def register():
    panel.register()


def unregister():
    panel.unregister()
