# What the add-on's Blender tests share: reading the datagram files blender_pose_datagrams writes,
# and checks that are gathered and reported together at the end.

import os
import struct

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL:", text)


def finish(passed):
    """Raises SystemExit (Blender then exits with code 1) when a check failed."""
    if failures:
        raise SystemExit("%d checks failed:\n  %s" % (len(failures), "\n  ".join(failures[:40])))
    print(passed)


def read_datagrams(path):
    """The datagrams of a file: each a little-endian uint32 length and its bytes."""
    with open(path, "rb") as f:
        data = f.read()
    out, i = [], 0
    while i < len(data):
        (n,) = struct.unpack_from("<I", data, i)
        out.append(data[i + 4:i + 4 + n])
        i += 4 + n
    return out


def datagrams_in(folder, layout):
    return read_datagrams(os.path.join(folder, layout + ".datagrams"))
