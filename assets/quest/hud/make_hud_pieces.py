#!/usr/bin/env python3
"""Draws the HUD pieces atlas: pieces.png, one sheet of small pictures, and
pieces.xml, which names each picture's rectangle and registration point.
Every scene loads this atlas first, so its pictures can be shown by name
(an actor's "image", a background entry). Run from this folder:

    python3 make_hud_pieces.py

Only the standard library is used; the pictures are computed here."""
import math
import struct
import zlib

W, H = 64, 64


def write_png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def inside(px, py, pts):
    """Whether (px, py) lies inside the polygon pts (even-odd rule)."""
    hit = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def compass(x, y):
    """A 48 x 48 compass rose centred at (24, 24): a dark disc with a light
    rim, the north point red, the other three points pale."""
    cx, cy = 24, 24
    px, py = x + 0.5, y + 0.5
    d = math.hypot(px - cx, py - cy)
    colour = (0, 0, 0, 0)
    if d <= 22:
        colour = (30, 34, 48, 200)
    if 19 <= d <= 22:
        colour = (220, 210, 180, 255)
    for k in range(4):
        a = k * math.pi / 2
        tip = (cx + 17 * math.sin(a), cy - 17 * math.cos(a))
        left = (cx + 5 * math.sin(a - math.pi / 2), cy - 5 * math.cos(a - math.pi / 2))
        right = (cx + 5 * math.sin(a + math.pi / 2), cy - 5 * math.cos(a + math.pi / 2))
        if inside(px, py, [tip, left, (cx, cy), right]):
            colour = (210, 50, 40, 255) if k == 0 else (235, 230, 215, 255)
    return colour


def sheet(x, y):
    if x < 48 and y < 48:
        return compass(x, y)
    return (0, 0, 0, 0)


write_png("pieces.png", W, H, sheet)
with open("pieces.xml", "w") as f:
    f.write('<sequence name="pieces" source="make_hud_pieces.py">\n')
    f.write('  <img name="pieces.png" w="%d" h="%d"/>\n' % (W, H))
    f.write("  <framelist>\n")
    f.write('    <frame name="compass.png" x="0" y="0" w="48" h="48" regx="24" regy="24"/>\n')
    f.write("  </framelist>\n")
    f.write("</sequence>\n")
