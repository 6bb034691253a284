#!/usr/bin/env python3
"""Draws the pictures of the game screen's HUD (PNG). Run from this folder:

    python3 make_hud_assets.py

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


# The HUD bar: 800 x 100, a wooden shelf whose top 24 rows are clear (the
# scene shows through), with a sunken strip area in the middle.
BAR_W, BAR_H, BAR_TOP = 800, 100, 24
STRIP = (290, BAR_TOP + 10, 204, 66)  # x, y, w, h: under the strip's tray


def bar(x, y):
    if y < BAR_TOP:
        return (0, 0, 0, 0)
    grain = 10 * math.sin(x * 0.05 + math.sin(y * 0.3) * 2) + 6 * math.sin(x * 0.013 + y * 0.07)
    shade = 1.0 - (y - BAR_TOP) / (BAR_H - BAR_TOP) * 0.35
    r, g, b = (112 + grain) * shade, (72 + grain * 0.7) * shade, (40 + grain * 0.4) * shade
    if y < BAR_TOP + 3:  # a light top edge
        r, g, b = r + 50, g + 40, b + 25
    sx, sy, sw, sh = STRIP
    d = rounded_rect_distance(x - sx, y - sy, sw, sh, 10)
    inside = coverage(d)
    if inside > 0:
        r, g, b = r * (1 - inside) + 46 * inside, g * (1 - inside) + 30 * inside, b * (1 - inside) + 20 * inside
    return (r, g, b, 255)


# The click mask of the bar: red where the bar is (it takes the clicks),
# black above it (clicks reach the scene).
def mask(x, y):
    return (255, 0, 0, 255) if y >= BAR_TOP else (0, 0, 0, 255)


# The diary button's picture, 64 x 64: a closed book with a ribbon.
def book(x, y):
    d = rounded_rect_distance(x - 10, y - 8, 44, 50, 5)
    a = coverage(d)
    if a == 0:
        return (0, 0, 0, 0)
    r, g, b = 120, 36, 30
    if x >= 48 and y < 56:  # pages
        r, g, b = 245, 235, 210
    if 14 <= x <= 16:  # spine line
        r, g, b = 80, 20, 16
    if 34 <= x <= 37 and y >= 40:  # ribbon
        r, g, b = 240, 200, 90
    return (r, g, b, 255 * a)


# A round plate behind the diary book, 72 x 72 (the button's look).
def plate(glow):
    def pixel(x, y):
        d = math.hypot(x + 0.5 - 36, y + 0.5 - 36) - 34
        a = coverage(d)
        rim = coverage(abs(d + 2) - 1.5)
        base = 70 + glow
        return (base + rim * 150, base * 0.7 + rim * 110, base * 0.45 + rim * 40, 255 * a)
    return pixel


write_png("hud_bar.png", BAR_W, BAR_H, bar)
write_png("hud_mask.png", BAR_W, BAR_H, mask)
write_png("diary_book.png", 64, 64, book)
write_png("diary_plate.png", 72, 72, plate(0))
write_png("diary_plate_hover.png", 72, 72, plate(40))
write_png("diary_plate_down.png", 72, 72, plate(-20))
