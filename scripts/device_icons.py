#!/usr/bin/env python3
"""Writes the device list's 24 x 24 icons (our own simple art):
   python3 scripts/device_icons.py <repository root>"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calibration_art import Canvas  # noqa: E402

CLEAR = (0, 0, 0, 0)
GREEN = (60, 180, 90, 255)
GREY = (150, 150, 150, 255)
DARK = (70, 70, 80, 255)
BLUE = (40, 110, 200, 255)
AMBER = (230, 160, 30, 255)
RED = (210, 60, 50, 255)


def disc(c, filled=True):
    k = Canvas(24, 24, CLEAR)
    if filled:
        k.dot(12, 12, c, 8)
    else:
        k.circle(12, 12, 8, c, 1)
    return k


def hand(c, left):
    k = Canvas(24, 24, CLEAR)
    k.rect(7, 11, 17, 21, c)                      # palm
    for i, x in enumerate((8, 11, 14, 17)):       # fingers
        top = 4 if i in (1, 2) else 6
        k.rect(x - 1 if x < 17 else 15, top, (x + 1) if x < 17 else 17, 11, c)
    thumb = (4, 13) if left else (19, 13)         # the thumb shows the hand
    k.line((12, 16), thumb, c, 1)
    return k


def mag_level(level):
    k = Canvas(24, 24, CLEAR)
    colour = RED if level <= 1 else AMBER if level <= 3 else GREEN
    for i in range(5):
        x0 = 2 + i * 4
        h = 4 + i * 4
        k.rect(x0, 22 - h, x0 + 3, 22, colour if i < level else (210, 210, 210, 255))
    return k


def ring(c):  # a tracker seen from above
    k = Canvas(24, 24, CLEAR)
    k.circle(12, 12, 8, c, 2)
    k.dot(12, 12, c, 2)
    return k


def headset(c):  # goggles from the front
    k = Canvas(24, 24, CLEAR)
    k.rect(3, 8, 21, 17, c)
    k.rect(10, 13, 14, 17, CLEAR)                 # the nose
    k.rect(5, 10, 10, 12, (255, 255, 255, 255))
    k.rect(14, 10, 19, 12, (255, 255, 255, 255))
    return k


def controller(c):  # a hand controller: a ring on a handle
    k = Canvas(24, 24, CLEAR)
    k.circle(12, 7, 5, c, 2)
    k.rect(10, 11, 14, 22, c)
    return k


def base_station(c):  # a box with its lens
    k = Canvas(24, 24, CLEAR)
    k.rect(4, 5, 20, 19, DARK)
    k.circle(12, 12, 4, c, 2)
    return k


def wired():
    k = Canvas(24, 24, CLEAR)
    k.rect(3, 8, 11, 16, BLUE)
    k.rect(13, 8, 21, 16, BLUE)
    k.line((11, 12), (13, 12), DARK, 1)
    return k


def wireless():
    k = Canvas(24, 24, CLEAR)
    for r in (4, 9, 14):
        for a in range(225, 316, 3):
            t = math.radians(a)
            k.dot(12 + r * math.cos(t), 20 + r * math.sin(t), BLUE, 1)
    k.dot(12, 20, BLUE, 2)
    return k


def play(c, small=False):
    k = Canvas(24, 24, CLEAR)
    h = 6 if small else 9
    for y in range(-h, h + 1):
        k.rect(7, 12 + y, 7 + int((h - abs(y)) * 1.5) + 1, 13 + y, c)
    if small:
        k.dot(18, 18, c, 2)
    return k


def usb_sensor():
    k = Canvas(24, 24, CLEAR)
    k.rect(5, 6, 19, 18, GREEN)
    k.rect(9, 2, 15, 6, DARK)
    return k


def main(root):
    images = os.path.join(root, "Resources", "Images")
    icons = os.path.join(images, "SteamVR", "htc", "resources", "icons")
    os.makedirs(icons, exist_ok=True)
    out = {
        "kd3410_24x24_Green.png": disc(GREEN),
        "nodeNotLinked.png": disc(GREY, False),
        "lefthand_online_24px.png": hand(GREEN, True),
        "lefthand_offline_24px.png": hand(GREY, True),
        "righthand_online_24px.png": hand(GREEN, False),
        "righthand_offline_24px.png": hand(GREY, False),
        "netlink.png": wired(),
        "wificonnect.png": wireless(),
        "replayListHeader.png": play(BLUE),
        "replaySensor.png": play(BLUE, True),
        "kd3410Linked.png": usb_sensor(),
    }
    for level in range(6):
        out["magdisturb_LV%d.png" % level] = mag_level(level)
    for name, canvas in out.items():
        canvas.save(os.path.join(images, name))
    # The VR devices' states in the device list and the tracker chooser.
    ring(GREY).save(os.path.join(icons, "tracker_status_standby.b4bfb144.png"))
    ring(GREEN).save(os.path.join(icons, "tracker_status_ready.b4bfb144.png"))
    headset(GREEN).save(os.path.join(icons, "headset_status_ready.b4bfb144.png"))
    controller(GREEN).save(os.path.join(icons, "controller_status_ready.b4bfb144.png"))
    base_station(GREEN).save(os.path.join(icons, "base_status_ready.b4bfb144.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
