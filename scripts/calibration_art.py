#!/usr/bin/env python3
"""Writes the calibration panel's pictures and completion sound (our own simple art):
   python3 scripts/calibration_art.py <repository root>"""
import math
import os
import struct
import sys
import wave
import zlib


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def dot(self, x, y, c, r=2):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                if dx * dx + dy * dy <= r * r:
                    xx, yy = int(x + dx), int(y + dy)
                    if 0 <= xx < self.w and 0 <= yy < self.h:
                        self.px[yy * self.w + xx] = list(c)

    def line(self, a, b, c, r=3):
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for i in range(n + 1):
            t = i / n
            self.dot(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, c, r)

    def circle(self, cx, cy, rad, c, r=3):
        for i in range(360):
            a = math.radians(i)
            self.dot(cx + rad * math.cos(a), cy + rad * math.sin(a), c, r)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.px[y * self.w + x] = list(c)

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(sum((p for p in self.px[y * self.w:(y + 1) * self.w]), []))
                       for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


BG = (43, 46, 61, 255)
FG = (235, 235, 235, 255)
ACCENT = (80, 200, 120, 255)

# Stick figures on a 130 x 130 canvas: head, spine, then each limb as (shoulder/hip, elbow/knee, end).
POSES = {
    # ready: arms down beside the body
    "actor1": [((65, 45), (55, 70), (52, 92)), ((65, 45), (75, 70), (78, 92))],
    # Z-Pose: forearms forward and down (seen from the front: elbows out, hands in)
    "actor2": [((65, 45), (48, 62), (58, 78)), ((65, 45), (82, 62), (72, 78))],
    # I-Pose: arms straight down, close to the body
    "actor3": [((65, 45), (60, 70), (58, 95)), ((65, 45), (70, 70), (72, 95))],
    # T-Pose: arms level
    "actor4": [((65, 45), (40, 45), (15, 45)), ((65, 45), (90, 45), (115, 45))],
    # S-Pose: arms raised
    "actor5": [((65, 45), (45, 28), (30, 10)), ((65, 45), (85, 28), (100, 10))],
}

DIGITS = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
}


def figure(name, arms):
    c = Canvas(130, 130, BG)
    c.circle(65, 25, 11, FG)
    c.line((65, 36), (65, 80), FG)
    for a in arms:
        c.line(a[0], a[1], ACCENT)
        c.line(a[1], a[2], ACCENT)
    c.line((65, 80), (55, 122), FG)
    c.line((65, 80), (75, 122), FG)
    return c


def digit(d):
    c = Canvas(130, 130, BG)
    rows = DIGITS[d]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                c.rect(30 + x * 14, 16 + y * 14, 30 + x * 14 + 12, 16 + y * 14 + 12, ACCENT)
    return c


def magnet(kind):
    c = Canvas(32, 32, (0, 0, 0, 0))
    colour = {"yes": (80, 200, 120, 255), "no": (230, 170, 40, 255), "disurb": (220, 60, 60, 255)}[kind]
    for i in range(180, 361):  # a horseshoe
        a = math.radians(i)
        c.dot(16 + 10 * math.cos(a), 14 + 10 * math.sin(a), colour, 2)
    c.line((6, 14), (6, 27), colour, 2)
    c.line((26, 14), (26, 27), colour, 2)
    if kind == "no":
        c.line((4, 4), (28, 28), (200, 40, 40, 255), 1)
    if kind == "disurb":
        c.line((12, 20), (16, 26), (255, 255, 255, 255), 1)
        c.line((16, 26), (20, 20), (255, 255, 255, 255), 1)
    return c


def ruler():
    c = Canvas(24, 24, (0, 0, 0, 0))
    c.line((3, 20), (20, 3), FG, 2)
    for i in range(4):
        c.dot(6 + i * 4, 17 - i * 4, ACCENT, 1)
    return c


def node_pose(step):
    """The three rotations of the magnetic calibration: a sensor node turned flat, upright facing
    its front, upright facing its side; the arrow shows the turning."""
    c = Canvas(200, 200, (245, 245, 245, 255))
    box = (70, 70, 130, 130) if step == 1 else ((80, 60, 120, 140) if step == 2 else (90, 60, 110, 140))
    c.rect(box[0], box[1], box[2], box[3], (60, 90, 140, 255))
    for i in range(30, 330, 3):
        a = math.radians(i)
        c.dot(100 + 80 * math.cos(a), 100 + 80 * math.sin(a), ACCENT, 2)
    c.line((169, 60), (180, 40), ACCENT, 2)
    c.line((169, 60), (150, 52), ACCENT, 2)
    return c


def plus():
    c = Canvas(64, 64, (0, 0, 0, 0))
    c.line((32, 12), (32, 52), (120, 120, 120, 255), 3)
    c.line((12, 32), (52, 32), (120, 120, 120, 255), 3)
    return c


def arrow():
    c = Canvas(64, 64, (0, 0, 0, 0))
    c.line((10, 32), (52, 32), (120, 120, 120, 255), 3)
    c.line((52, 32), (38, 18), (120, 120, 120, 255), 3)
    c.line((52, 32), (38, 46), (120, 120, 120, 255), 3)
    return c


def help_icon():
    c = Canvas(24, 24, (0, 0, 0, 0))
    c.circle(12, 12, 9, (90, 140, 210, 255), 1)
    c.line((9, 8), (13, 6), (90, 140, 210, 255), 1)
    c.line((13, 6), (15, 10), (90, 140, 210, 255), 1)
    c.line((15, 10), (12, 13), (90, 140, 210, 255), 1)
    c.dot(12, 17, (90, 140, 210, 255), 1)
    return c


def logo():
    c = Canvas(32, 32, BG)
    c.circle(16, 16, 11, ACCENT, 2)
    c.line((16, 8), (16, 24), FG, 2)
    return c


def sound(path):
    rate = 22050
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for f, dur in ((880.0, 0.12), (1320.0, 0.18)):
            n = int(rate * dur)
            for i in range(n):
                env = min(1.0, i / 200.0, (n - i) / 400.0)
                frames += struct.pack("<h", int(12000 * env * math.sin(2 * math.pi * f * i / rate)))
        w.writeframes(bytes(frames))


def main(root):
    images = os.path.join(root, "Resources", "Images")
    os.makedirs(images, exist_ok=True)
    os.makedirs(os.path.join(root, "Resources", "sound"), exist_ok=True)
    for name, arms in POSES.items():
        figure(name, arms).save(os.path.join(images, name + ".png"))
    for d in DIGITS:
        digit(d).save(os.path.join(images, "number-%s.png" % d))
    for kind in ("yes", "no", "disurb"):
        magnet(kind).save(os.path.join(images, "magnet%s.png" % kind))
    ruler().save(os.path.join(images, "skeletonlength.png"))
    logo().save(os.path.join(images, "calibration-logo.png"))
    for step in (1, 2, 3):
        node_pose(step).save(os.path.join(images, "magnetic-pose%d.png" % step))
    plus().save(os.path.join(images, "plus.png"))
    arrow().save(os.path.join(images, "arrow_right.png"))
    help_icon().save(os.path.join(images, "help24x24.png"))
    sound(os.path.join(root, "Resources", "sound", "complete.wav"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
