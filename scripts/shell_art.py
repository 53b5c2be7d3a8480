#!/usr/bin/env python3
"""Writes the main window's own pictures (our own simple art): the magnetic calibration tool-bar
picture, the charger indicator, the A-pose, the empty glove list, the product picture, the wait
animation, the window icon as PNG and the tree branch lines:
   python3 scripts/shell_art.py <repository root>"""
import math
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calibration_art import Canvas, POSES, figure  # noqa: E402

CLEAR = (0, 0, 0, 0)
BLUE = (0, 122, 204, 255)
DARK = (60, 60, 70, 255)
GREY = (150, 150, 150, 255)
GREEN = (60, 180, 90, 255)
RED = (210, 60, 50, 255)
WHITE = (245, 245, 245, 255)

# 5 x 7 letters of the product name.
LETTERS = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
}


def magcali():
    """Tool bar: a horseshoe magnet with a turning arrow (magnetic calibration)."""
    c = Canvas(48, 48, CLEAR)
    for i in range(180, 361):
        a = math.radians(i)
        c.dot(20 + 12 * math.cos(a), 22 + 12 * math.sin(a), RED, 3)
    c.line((8, 22), (8, 38), RED, 3)
    c.line((32, 22), (32, 38), RED, 3)
    c.rect(5, 34, 12, 42, GREY)
    c.rect(29, 34, 36, 42, GREY)
    for i in range(-60, 90, 4):
        a = math.radians(i)
        c.dot(36 + 9 * math.cos(a), 14 + 9 * math.sin(a), BLUE, 1)
    c.line((40, 23), (36, 27), BLUE, 1)
    c.line((40, 23), (35, 20), BLUE, 1)
    return c


def charger(linked):
    """Status bar: a battery, filled green when a charger box is plugged in."""
    c = Canvas(30, 25, CLEAR)
    frame = WHITE
    c.rect(4, 7, 24, 8, frame)
    c.rect(4, 17, 24, 18, frame)
    c.rect(4, 7, 5, 18, frame)
    c.rect(23, 7, 24, 18, frame)
    c.rect(24, 10, 27, 15, frame)
    if linked:
        c.rect(6, 9, 22, 16, GREEN)
    else:
        c.line((8, 9), (19, 16), RED, 1)
    return c


def body_a_pose():
    """Settings: the A-pose, arms held down and away from the body."""
    c = figure("a-pose", [((65, 45), (50, 66), (36, 88)), ((65, 45), (80, 66), (94, 88))])
    return c


def empty_glove():
    """An outline of an open hand: no glove in the list."""
    c = Canvas(120, 120, CLEAR)
    col = (170, 170, 170, 255)
    c.line((38, 60), (38, 100), col, 2)
    c.line((82, 60), (82, 100), col, 2)
    c.line((38, 100), (82, 100), col, 2)
    for x, top in ((42, 22), (54, 14), (66, 16), (78, 26)):
        c.line((x, 60), (x, top), col, 2)
        c.line((x + 4, 60), (x + 4, top), col, 2)
        c.line((x, top), (x + 4, top), col, 2)
    c.line((38, 72), (18, 52), col, 2)
    c.line((38, 82), (22, 50), col, 2)
    return c


def software_name():
    """The About window's product picture: a figure with its sensors beside the product name."""
    c = Canvas(360, 90, CLEAR)
    # the figure, sensors as blue dots
    c.circle(40, 16, 8, DARK, 2)
    c.line((40, 24), (40, 56), DARK, 2)
    for a, b in (((40, 30), (24, 46)), ((40, 30), (56, 46)), ((40, 56), (30, 84)), ((40, 56), (50, 84))):
        c.line(a, b, DARK, 2)
        c.dot(b[0], b[1], BLUE, 3)
    c.dot(40, 40, BLUE, 3)
    x = 80
    for ch in "KINOVARA":
        for y, row in enumerate(LETTERS[ch]):
            for i, cell in enumerate(row):
                if cell == "#":
                    c.rect(x + i * 6, 16 + y * 8, x + i * 6 + 5, 16 + y * 8 + 7, BLUE)
        x += 34
    return c


def vr_header():
    """The settings dialog's VR page header: a head-mounted display seen from the front."""
    c = Canvas(160, 48, CLEAR)
    c.rect(50, 12, 110, 38, WHITE)
    c.dot(66, 25, DARK, 7)
    c.dot(94, 25, DARK, 7)
    c.rect(76, 31, 84, 38, CLEAR)
    c.line((50, 18), (34, 14), WHITE, 2)
    c.line((110, 18), (126, 14), WHITE, 2)
    return c


def branch(kind):
    """The plots' tree lines: a vertical line, a tee and an end corner (20 x 20, dotted grey)."""
    c = Canvas(20, 20, CLEAR)
    for y in range(0, 20 if kind != "end" else 11, 2):
        c.rect(9, y, 10, y + 1, GREY)
    if kind != "vline":
        for x in range(10, 20, 2):
            c.rect(x, 10, x + 1, 11, GREY)
    return c


def write_gif(path, w, h, palette, frames, delay_cs):
    """An animated GIF, looping, colour 0 transparent. LZW codes are written 8 bits wide with a
    clear code before the table would grow, which every reader accepts."""
    pal = list(palette) + [(0, 0, 0)] * (128 - len(palette))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF6, 0, 0))
    for r, g, b in pal:
        out += bytes((r, g, b))
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay_cs, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x07"
        codes = bytearray()
        for i in range(0, len(pixels), 120):
            codes.append(128)  # clear
            codes += bytes(pixels[i:i + 120])
        codes.append(129)  # end of information
        for i in range(0, len(codes), 255):
            block = codes[i:i + 255]
            out += bytes((len(block),)) + block
        out += b"\x00"
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)


def loading(path):
    """The wait box: twelve dots round a circle, one bright dot running round."""
    size, n = 48, 12
    palette = [(0, 0, 0), (0, 122, 204), (150, 200, 235), (200, 200, 200)]
    frames = []
    for f in range(n):
        px = [0] * (size * size)
        for k in range(n):
            a = 2 * math.pi * k / n
            cx, cy = 24 + 17 * math.cos(a), 24 + 17 * math.sin(a)
            lag = (f - k) % n
            colour = 1 if lag == 0 else (2 if lag < 3 else 3)
            for dy in range(-4, 5):
                for dx in range(-4, 5):
                    if dx * dx + dy * dy <= 12:
                        px[int(cy + dy) * size + int(cx + dx)] = colour
        frames.append(px)
    write_gif(path, size, size, palette, frames, 8)


def window_icon_png(images):
    """The window icon as PNG: the 48 x 48 picture inside the icon file."""
    data = open(os.path.join(images, "Daktilune.ico"), "rb").read()
    count = struct.unpack("<HHH", data[:6])[2]
    best = None
    for i in range(count):
        w, _, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        if best is None or (w or 256) > best[0]:
            best = (w or 256, size, offset)
    with open(os.path.join(images, "Daktilune.png"), "wb") as f:
        f.write(data[best[2]:best[2] + best[1]])


def main(root):
    images = os.path.join(root, "Resources", "Images")
    magcali().save(os.path.join(images, "magcali.png"))
    charger(False).save(os.path.join(images, "chargeNotLinked.png"))
    charger(True).save(os.path.join(images, "chargeLinked.png"))
    body_a_pose().save(os.path.join(images, "bodyAPose.png"))
    empty_glove().save(os.path.join(images, "emptyGlove.png"))
    software_name().save(os.path.join(images, "softwareName.png"))
    branch("vline").save(os.path.join(images, "stylesheet-vline.png"))
    branch("more").save(os.path.join(images, "stylesheet-branch-more.png"))
    branch("end").save(os.path.join(images, "stylesheet-branch-end.png"))
    loading(os.path.join(images, "loading.gif"))
    window_icon_png(images)
    vr = os.path.join(images, "SteamVR", "vrmonitor", "icons")
    os.makedirs(vr, exist_ok=True)
    vr_header().save(os.path.join(vr, "icon_steamvrstatus_header.png"))
    shutil.copyfile(os.path.join(images, "Daktilune.ico"), os.path.join(images, "logo.ico"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
