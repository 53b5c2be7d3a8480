#!/usr/bin/env python3
"""Writes the Blender add-on as one installable zip (Edit > Preferences > Add-ons > Install...):
the package tools/blender/kinovara_live (modules and presets/) with the reference receiver
tools/pose-stream/kinovara_stream.py inside it.

    scripts/build-blender-addon.py [output zip]     (default: kinovara_live.zip here)

The build's target blender_addon_zip writes <build dir>/kinovara_live.zip with it.
"""

import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = os.path.join(ROOT, "tools", "blender", "kinovara_live")
RECEIVER = os.path.join(ROOT, "tools", "pose-stream", "kinovara_stream.py")


def members():
    """(path in the zip, file) of everything the add-on needs, in a fixed order."""
    out = []
    for folder, dirs, files in os.walk(PACKAGE):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            if name.endswith((".py", ".json")):
                path = os.path.join(folder, name)
                out.append((os.path.join("kinovara_live", os.path.relpath(path, PACKAGE)), path))
    out.append((os.path.join("kinovara_live", "kinovara_stream.py"), RECEIVER))
    return out


def main():
    output = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "kinovara_live.zip")
    partial = output + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, path in members():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                archive.writestr(info, f.read())
    os.replace(partial, output)
    print(output)


if __name__ == "__main__":
    main()
