#!/usr/bin/env python3
"""Writes the actor list's button bar icons (our own simple art):
   python3 scripts/actorlist_art.py <repository root>"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calibration_art import Canvas  # noqa: E402

SIZE = 64
CLEAR = (0, 0, 0, 0)
GREY = (200, 205, 215, 255)
GREEN = (80, 200, 120, 255)
RED = (220, 60, 60, 255)


def router(link_colour, broken):
    """A router box with two aerials, and below it a link: whole when connected, cut when not."""
    c = Canvas(SIZE, SIZE, CLEAR)
    c.rect(10, 18, 54, 34, GREY)
    for x in (18, 46):
        c.line((x, 18), (x, 6), GREY, 2)
    for x in (22, 30, 38):
        c.dot(x, 26, GREEN if not broken else RED, 2)
    c.line((32, 34), (32, 42), GREY, 2)
    if broken:
        c.line((12, 52), (26, 52), link_colour, 3)
        c.line((38, 52), (52, 52), link_colour, 3)
        c.line((28, 44), (36, 60), link_colour, 2)
    else:
        c.line((12, 52), (52, 52), link_colour, 3)
        c.dot(32, 52, link_colour, 5)
    return c


def chevrons(outward):
    """Two chevrons above and below a bar: pointing away from it (expand) or at it (collapse)."""
    c = Canvas(SIZE, SIZE, CLEAR)
    c.line((10, 32), (54, 32), GREY, 2)
    for tip_y, base_y in ((6, 22), (58, 42)) if outward else ((22, 6), (42, 58)):
        c.line((18, base_y), (32, tip_y), GREEN, 3)
        c.line((32, tip_y), (46, base_y), GREEN, 3)
    return c


def identify_colour():
    """A figure's head and shoulders over four colour swatches."""
    c = Canvas(SIZE, SIZE, CLEAR)
    c.dot(32, 14, GREY, 8)
    c.line((18, 34), (46, 34), GREY, 4)
    for i, colour in enumerate(((255, 80, 80, 255), (255, 220, 0, 255), (80, 200, 120, 255), (80, 140, 255, 255))):
        x = 6 + i * 14
        c.rect(x, 44, x + 12, 58, colour)
    return c


def main(root):
    images = os.path.join(root, "Resources", "Images")
    os.makedirs(images, exist_ok=True)
    router(GREEN, False).save(os.path.join(images, "routerconnect.png"))
    router(RED, True).save(os.path.join(images, "routerdisconnect.png"))
    chevrons(True).save(os.path.join(images, "expand.png"))
    chevrons(False).save(os.path.join(images, "collapse.png"))
    identify_colour().save(os.path.join(images, "identifyColor.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
