# Blender's side of the README's picture of Blender following the simulated actors, run by
# scripts/screenshots.sh in Blender's interface (not headless):
#   blender <scene.blend> --python scripts/blender_live_shot.py -- <kinovara_live.zip> <flag file>
# Installs and enables the add-on as a user would (Preferences > Add-ons > Install... with the zip
# scripts/build-blender-addon.py writes), opens the sidebar, presses Start and frames both actors.
# Once the actors have moved for a while it writes the flag file with the screen position of the
# sidebar's Kinovara tab ("x y", from the window's top left) and the shell takes the picture.

import os
import sys

import addon_utils
import bpy

args = sys.argv[sys.argv.index("--") + 1:]
ADDON_FILE, FLAG = args[0], args[1]

bpy.ops.preferences.addon_install(filepath=ADDON_FILE, overwrite=True)
addon_utils.enable("kinovara_live", default_set=True)
bpy.context.preferences.view.show_splash = False

steps = {"n": 0}


def view3d():
    for window in bpy.context.window_manager.windows:
        for area in window.screen.areas:
            if area.type == 'VIEW_3D':
                return window, area
    return None, None


def step():
    window, area = view3d()
    if area is None:
        return 1.0
    steps["n"] += 1
    space = area.spaces.active
    if steps["n"] == 1:
        space.show_region_ui = True
        space.overlay.show_floor = True
        region = next(r for r in area.regions if r.type == 'WINDOW')
        try:
            with bpy.context.temp_override(window=window, area=area, region=region):
                bpy.ops.kinovara.start()
        except RuntimeError as error:  # the port is taken, the receiver is missing, ...
            print("blender_live_shot:", error, flush=True)
            bpy.ops.wm.quit_blender()
            return None
        return 2.0
    if steps["n"] == 2:
        # Both actors in view: from the front and a little above, between them.
        armatures = [o for o in bpy.data.objects if o.type == 'ARMATURE']
        if len(armatures) < 2:
            steps["n"] = 1
            return 1.0
        view = space.region_3d
        centre = sum((o.matrix_world @ o.pose.bones["Pelvis"].head for o in armatures), armatures[0].location * 0) / len(armatures)
        view.view_location = (centre.x, centre.y, 0.85)
        from mathutils import Euler
        view.view_rotation = Euler((1.38, 0.0, 0.35), 'XYZ').to_quaternion()
        view.view_distance = 5.2
        view.view_perspective = 'PERSP'
        return 6.0
    # The sidebar's tabs stand at its right edge; Kinovara is the last one.
    ui = next(r for r in area.regions if r.type == 'UI')
    x = ui.x + ui.width - 10
    y = window.height - (ui.y + ui.height)
    with open(FLAG, "w") as f:
        f.write("%d %d\n" % (x, y))
    return None


bpy.app.timers.register(step, first_interval=3.0)
