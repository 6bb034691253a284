#!/usr/bin/env python3
"""Draws the two speech bubbles (PNG) shared by every scene. Run from this
folder:

    python3 make_bubbles.py

A bubble is a rounded box with a tail whose tip is the picture's mouth
point; the tail leans left, so a mirrored bubble shows plainly. The text box and mouth of each picture are the say settings'
defaults:
  bubble_a_small: text box (80, 47)-(275, 119), mouth (170, 168)
  bubble_a:       text box (35, 27)-(300, 115), mouth (170, 180)
The body is a dark, nearly opaque blue so that the default white speech text
reads well, with a light rim. Edges are smoothed by 4 x 4 supersampling."""
import struct
import zlib

FILL = (28, 36, 66)
RIM = (236, 232, 214)
RIM_WIDTH = 3.0
SUB = 4


def write_png(name, w, h, pixels):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        rows += pixels[y * w * 4:(y + 1) * w * 4]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def rounded_box_distance(x, y, box, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    l, t, r, b = box
    cx, cy = (l + r) / 2, (t + b) / 2
    hx, hy = (r - l) / 2 - radius, (b - t) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    ox, oy = max(dx, 0.0), max(dy, 0.0)
    return (ox * ox + oy * oy) ** 0.5 + min(max(dx, dy), 0.0) - radius


def triangle_distance(x, y, a, b, c):
    """Signed distance to a triangle (negative inside), by its edges."""
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        n = (ex * ex + ey * ey) ** 0.5
        return ((x - p[0]) * ey - (y - p[1]) * ex) / n
    d = [edge(a, b), edge(b, c), edge(c, a)]
    # Clockwise or counter-clockwise: inside is where all agree.
    if sum(1 for v in d if v > 0) >= 2:
        d = [-v for v in d]
    return max(d)


def bubble(name, w, h, body, radius, tail):
    px = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            fill = rim = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    fx, fy = x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB
                    d = min(rounded_box_distance(fx, fy, body, radius), triangle_distance(fx, fy, *tail))
                    if d <= 0:
                        if d > -RIM_WIDTH:
                            rim += 1
                        else:
                            fill += 1
            n = SUB * SUB
            cover = fill + rim
            if cover == 0:
                continue
            i = (y * w + x) * 4
            for k in range(3):
                px[i + k] = int((FILL[k] * fill + RIM[k] * rim) / cover + 0.5)
            px[i + 3] = int(255 * cover / n * 0.94 + 0.5)
    write_png(name, w, h, px)


# Small bubble: text box (80, 47)-(275, 119), mouth (170, 168).
bubble("bubble_a_small.png", 352, 172, (58, 26, 297, 140), 26, ((184, 134), (218, 134), (170, 168)))
# Large bubble: text box (35, 27)-(300, 115), mouth (170, 180).
bubble("bubble_a.png", 336, 184, (14, 8, 321, 134), 28, ((186, 128), (228, 128), (170, 180)))
