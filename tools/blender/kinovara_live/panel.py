# The interface: the Kinovara tab of the 3D view's sidebar (receiving, recording, binding and the
# custom mapping's rows), the add-on's preferences, and the timer that polls while receiving.

import textwrap
import time

import bpy
from bpy.app.handlers import persistent

from . import live, mappings, receiving

# Interval of the timer in seconds; the receiving thread reads the socket meanwhile.
TIMER_INTERVAL = 0.02
_REDRAW_INTERVAL = 0.25


def _timer():
    if not live.is_running():
        return None
    try:
        live.poll()
    except Exception as error:  # keep the timer alive; show what went wrong
        live.state.status = "Error: %s" % error
    _redraw_panels()
    return TIMER_INTERVAL


_last_redraw = [0.0]


def _redraw_panels():
    now = time.monotonic()
    if now - _last_redraw[0] < _REDRAW_INTERVAL:
        return
    _last_redraw[0] = now
    for window in getattr(bpy.context.window_manager, "windows", []):
        for area in window.screen.areas:
            if area.type == 'VIEW_3D':
                for region in area.regions:
                    if region.type == 'UI':
                        region.tag_redraw()


def _record_changed(settings, context):
    if settings.record and not live.is_running():
        settings.record = False
        return
    live.set_recording(settings.record)


_actor_items = []


def _actors(settings, context):
    _actor_items.clear()
    for i, name in enumerate(live.actors()):
        _actor_items.append((str(i), name, "Actor %s of the stream" % name))
    if not _actor_items:
        _actor_items.append(("-1", "(no actor yet)", "Start receiving: actors appear as they arrive"))
    return _actor_items


def _is_armature(settings, obj):
    return obj.type == 'ARMATURE' and obj.get("kinovara_actor") is None


class KinovaraMappingRow(bpy.types.PropertyGroup):
    stream: bpy.props.StringProperty(name="Stream bone")
    target: bpy.props.StringProperty(name="Armature bone", description="Armature bone (empty: none)")


class KinovaraLiveSettings(bpy.types.PropertyGroup):
    address: bpy.props.StringProperty(
        name="Address", default="127.0.0.1",
        description="Local address to receive on (0.0.0.0: every network interface)")
    port: bpy.props.IntProperty(
        name="Port", default=5001, min=1, max=65535,
        description="UDP port the program streams to (its target list, NetUDP/AddressList)")
    record: bpy.props.BoolProperty(
        name="Record", default=False, update=_record_changed,
        description="Key every scene frame from the stream's frames while on")
    actor: bpy.props.EnumProperty(name="Actor", items=_actors, description="Actor of the stream")
    armature: bpy.props.PointerProperty(
        name="Armature", type=bpy.types.Object, poll=_is_armature, description="Your own armature")
    preset: bpy.props.EnumProperty(
        name="Preset", default="rigify", description="Which armature bone each stream bone drives",
        items=[(key, mappings.PRESET_LABELS[key], mappings.PRESET_DESCRIPTIONS[key]) for key in mappings.PRESETS]
        + [("custom", "Custom", "The rows of kinovara_mapping.json beside the .blend")])
    rows: bpy.props.CollectionProperty(type=KinovaraMappingRow)


class KINOVARA_OT_start(bpy.types.Operator):
    bl_idname = "kinovara.start"
    bl_label = "Start"
    bl_description = "Receive the pose stream and pose one armature per actor"

    def execute(self, context):
        settings = context.scene.kinovara_live
        try:
            live.start(settings.port, settings.address)
        except (receiving.DecoderMissing, OSError) as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        if not bpy.app.timers.is_registered(_timer):
            # Persistent: receiving goes on when another file is opened.
            bpy.app.timers.register(_timer, first_interval=TIMER_INTERVAL, persistent=True)
        return {'FINISHED'}


class KINOVARA_OT_stop(bpy.types.Operator):
    bl_idname = "kinovara.stop"
    bl_label = "Stop"
    bl_description = "Stop receiving; the armatures keep their last pose"

    def execute(self, context):
        context.scene.kinovara_live.record = False
        live.stop()
        return {'FINISHED'}


def _preset_of(settings):
    return live.custom_mapping_path() if settings.preset == "custom" else settings.preset


class KINOVARA_OT_bind(bpy.types.Operator):
    bl_idname = "kinovara.bind"
    bl_label = "Bind"
    bl_description = "Drive the armature by the actor through the preset"

    def execute(self, context):
        settings = context.scene.kinovara_live
        if settings.armature is None or settings.actor == "-1":
            self.report({'ERROR'}, "Choose an actor and an armature")
            return {'CANCELLED'}
        try:
            binding = live.bind(int(settings.actor), settings.armature.name, _preset_of(settings))
        except (ValueError, OSError) as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        if binding.missing:
            self.report({'WARNING'}, "%d bones missing, see the panel" % len(binding.missing))
        return {'FINISHED'}


class KINOVARA_OT_unbind(bpy.types.Operator):
    bl_idname = "kinovara.unbind"
    bl_label = "Unbind"
    bl_description = "Stop driving the armature and leave it in its rest pose"

    armature: bpy.props.StringProperty()

    def execute(self, context):
        live.unbind(self.armature)
        return {'FINISHED'}


def _fill_rows(settings, rows):
    """One row per stream bone, with the first name of its candidates (empty: none)."""
    settings.rows.clear()
    for bone in mappings.stream_bones():
        row = settings.rows.add()
        row.stream = bone
        row.target = (rows.get(bone) or [""])[0]


class KINOVARA_OT_mapping_fill(bpy.types.Operator):
    bl_idname = "kinovara.mapping_fill"
    bl_label = "Fill from preset"
    bl_description = "One row per stream bone: the bone of the armature the chosen preset finds"

    source: bpy.props.StringProperty(default="")

    def execute(self, context):
        settings = context.scene.kinovara_live
        preset = self.source or (settings.preset if settings.preset != "custom" else "rigify")
        try:
            rows, optional = mappings.preset(preset)
        except (ValueError, OSError) as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        if settings.armature is not None:
            found, _ = mappings.resolve(rows, optional, set(settings.armature.data.bones.keys()))
            _fill_rows(settings, {bone: [name] for bone, name in found.items()})
        else:
            _fill_rows(settings, rows)
        return {'FINISHED'}


class KINOVARA_OT_mapping_load(bpy.types.Operator):
    bl_idname = "kinovara.mapping_load"
    bl_label = "Load"
    bl_description = "Read the rows from kinovara_mapping.json beside the .blend"

    def execute(self, context):
        settings = context.scene.kinovara_live
        try:
            rows = mappings.load(live.custom_mapping_path())
        except mappings.MappingError as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        _fill_rows(settings, rows)
        return {'FINISHED'}


class KINOVARA_OT_mapping_save(bpy.types.Operator):
    bl_idname = "kinovara.mapping_save"
    bl_label = "Save"
    bl_description = "Write the rows to kinovara_mapping.json beside the .blend"

    def execute(self, context):
        settings = context.scene.kinovara_live
        path = live.custom_mapping_path()
        text = mappings.text_of({row.stream: row.target for row in settings.rows if row.target})
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        except OSError as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        self.report({'INFO'}, "Wrote " + path)
        return {'FINISHED'}


def _short(bone):
    """A stream bone's name as short as the sidebar needs: "R Thumb1" for RightHandThumb1."""
    for side, letter in (("Right", "R "), ("Left", "L ")):
        if bone.startswith(side):
            rest = bone[len(side):]
            return letter + (rest[4:] if rest.startswith("Hand") and rest != "Hand" else rest)
    return bone


def _wrapped(column, title, names, per_line=3):
    column.label(text=title, icon='ERROR')
    for i in range(0, len(names), per_line):
        column.label(text="    " + ", ".join(names[i:i + per_line]))


class KINOVARA_PT_live(bpy.types.Panel):
    bl_idname = "KINOVARA_PT_live"
    bl_label = "Kinovara Live"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Kinovara"

    def draw(self, context):
        settings = context.scene.kinovara_live
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        column = layout.column()
        column.enabled = not live.is_running()
        column.prop(settings, "address")
        column.prop(settings, "port")
        if live.is_running():
            layout.operator(KINOVARA_OT_stop.bl_idname, icon='PAUSE')
        else:
            layout.operator(KINOVARA_OT_start.bl_idname, icon='PLAY')
        row = layout.row()
        row.enabled = live.is_running()
        row.prop(settings, "record", toggle=True, icon='REC')
        column = layout.column(align=True)
        for line in live.status().split("\n"):
            column.label(text=line)
        column.label(text="Playback pauses live", icon='INFO')


class KINOVARA_PT_bind(bpy.types.Panel):
    bl_idname = "KINOVARA_PT_bind"
    bl_label = "Your own character"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Kinovara"
    bl_parent_id = "KINOVARA_PT_live"

    def draw(self, context):
        settings = context.scene.kinovara_live
        layout = self.layout
        column = layout.column()
        column.use_property_split = True
        column.prop(settings, "actor")
        column.prop(settings, "armature")
        column.prop(settings, "preset")
        layout.operator(KINOVARA_OT_bind.bl_idname, icon='LINKED')
        for name, binding in sorted(live.bindings().items()):
            box = layout.box()
            row = box.row()
            row.label(text="%s drives %s" % (binding.actor, name), icon='ARMATURE_DATA')
            row.operator(KINOVARA_OT_unbind.bl_idname, text="", icon='UNLINKED').armature = name
            box.label(text="%d bones mapped" % len(binding.mapping))
            if binding.missing:
                _wrapped(box.column(align=True), "Missing:", [_short(b) for b in binding.missing])
        if settings.preset == "custom":
            self._draw_rows(context, settings, layout)

    def _draw_rows(self, context, settings, layout):
        box = layout.box()
        box.label(text="kinovara_mapping.json", icon='FILE')
        row = box.row(align=True)
        row.operator(KINOVARA_OT_mapping_fill.bl_idname, text="Fill")
        row.operator(KINOVARA_OT_mapping_load.bl_idname)
        row.operator(KINOVARA_OT_mapping_save.bl_idname)
        data = settings.armature.data if settings.armature else None
        column = box.column(align=True)
        for item in settings.rows:
            line = column.split(factor=0.46, align=True)
            line.label(text=_short(item.stream))
            if data is not None:
                line.prop_search(item, "target", data, "bones", text="")
            else:
                line.prop(item, "target", text="")


class KinovaraLivePreferences(bpy.types.AddonPreferences):
    bl_idname = __package__

    receiver_folder: bpy.props.StringProperty(
        name="Receiver folder", subtype='DIR_PATH',
        description="Folder holding kinovara_stream.py, when the add-on was not installed from its zip")

    def draw(self, context):
        self.layout.prop(self, "receiver_folder")
        try:
            self.layout.label(text="Receiver: " + live.decoder().__file__)
        except Exception as error:
            # Short lines: a long one is cut at the window's width, where it names the folder.
            column = self.layout.column(align=True)
            for i, line in enumerate(textwrap.wrap(str(error), 60)):
                column.label(text=line, icon='ERROR' if i == 0 else 'BLANK1')


@persistent
def _loaded(_):
    live.forget_armatures()
    live.restore_bindings()


_classes = (KinovaraMappingRow, KinovaraLiveSettings, KINOVARA_OT_start, KINOVARA_OT_stop, KINOVARA_OT_bind,
            KINOVARA_OT_unbind, KINOVARA_OT_mapping_fill, KINOVARA_OT_mapping_load, KINOVARA_OT_mapping_save,
            KINOVARA_PT_live, KINOVARA_PT_bind, KinovaraLivePreferences)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)
    bpy.types.Scene.kinovara_live = bpy.props.PointerProperty(type=KinovaraLiveSettings)
    if _loaded not in bpy.app.handlers.load_post:
        bpy.app.handlers.load_post.append(_loaded)
    # Enabled with a file open: take up its bindings (from a timer: data is not readable while
    # an add-on registers).
    bpy.app.timers.register(lambda: live.restore_bindings(), first_interval=0.0)


def unregister():
    live.stop()
    if bpy.app.timers.is_registered(_timer):
        bpy.app.timers.unregister(_timer)
    if _loaded in bpy.app.handlers.load_post:
        bpy.app.handlers.load_post.remove(_loaded)
    del bpy.types.Scene.kinovara_live
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
