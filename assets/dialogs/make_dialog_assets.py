#!/usr/bin/env python3
"""Draws the pictures of the game's dialogs (PNG). Run from this folder:

    python3 make_dialog_assets.py

Everything is computed here; no outside pictures are used."""
import math
import struct
import zlib


def clamp(v):
    return max(0, min(255, int(round(v))))


def write_png(name, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b, a = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def rounded_rect_distance(x, y, w, h, r):
    cx, cy = x + 0.5 - w / 2, y + 0.5 - h / 2
    qx, qy = abs(cx) - (w / 2 - r), abs(cy) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


def panel(w, h, fill_top, fill_bottom, edge, radius=14, border=3):
    def pixel(x, y):
        d = rounded_rect_distance(x, y, w, h, radius)
        inside = coverage(d)
        if inside <= 0:
            return (0, 0, 0, 0)
        t = y / max(1, h - 1)
        base = tuple(fill_top[i] + (fill_bottom[i] - fill_top[i]) * t for i in range(3))
        # A faint weave so the panel reads as cloth or paper.
        grain = 6 * math.sin(x * 0.9) * math.sin(y * 0.7)
        colour = tuple(c + grain for c in base)
        rim = coverage(d + border)  # 1 well inside the border
        colour = tuple(edge[i] + (colour[i] - edge[i]) * rim for i in range(3))
        return colour + (255 * inside,)

    return pixel


def ribbon(w, h):
    def pixel(x, y):
        # A banner with notched ends.
        notch = h / 2 - abs(y + 0.5 - h / 2)
        if x < notch * 0.8 or x > w - 1 - notch * 0.8:
            return (0, 0, 0, 0)
        t = y / (h - 1)
        shade = 1.0 - 0.35 * abs(t - 0.4)
        edge = 1.0 if 3 <= y < h - 3 else 0.6
        return (150 * shade * edge, 40 * shade * edge, 52 * shade * edge, 240)

    return pixel


write_png("ok_panel.png", 460, 240, panel(460, 240, (70, 34, 38), (38, 18, 24), (230, 170, 90)))
write_png("diary_panel.png", 520, 420, panel(520, 420, (236, 222, 188), (210, 190, 150), (110, 70, 40), radius=10, border=5))
write_png("ribbon.png", 320, 44, ribbon(320, 44))
