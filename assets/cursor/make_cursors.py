#!/usr/bin/env python3
"""Draws the game's named mouse cursors as 32 x 32 PNGs. Each cursor has a
plain picture ("NAME.sw.png", shown by the display) and one for the overlay
slot ("NAME.hw.png"); here both are the same drawing. Run from this folder:

    python3 make_cursors.py

Everything is computed from simple shapes; no outside pictures are used."""
import struct
import zlib

SIZE = 32
SUB = 4  # samples per pixel side


def write_png(name, pixels):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        rows += pixels[y * SIZE * 4:(y + 1) * SIZE * 4]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def inside_polygon(pts, x, y):
    n, hit = len(pts), False
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        if (y0 <= y < y1) or (y1 <= y < y0):
            if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
    return hit


def render(shapes):
    """shapes: list of (test(x, y) -> bool, (r, g, b, a)), later ones on top."""
    out = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
                    colour = None
                    for test, c in shapes:
                        if test(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        for k in range(3):
                            acc[k] += colour[k] * a
                        acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            i = (py * SIZE + px) * 4
            if alpha > 0:
                out[i:i + 3] = bytes(int(round(acc[k] / acc[3])) for k in range(3))
            out[i + 3] = int(round(alpha * 255))
    return out


def scaled(pts, s, dx=0.0, dy=0.0):
    return [(x * s + dx, y * s + dy) for x, y in pts]


ARROW = [(1, 1), (1, 23), (6.5, 17.5), (10.5, 26), (14, 24.5), (10, 16.5), (17.5, 16.5)]
ARROW_INNER = [(2.6, 4.6), (2.6, 19.2), (6.9, 15.0), (11.2, 24.0), (12.3, 23.5), (8.0, 14.9), (13.8, 14.9)]


def arrow(fill, edge=(20, 20, 28, 255)):
    return [(lambda x, y: inside_polygon(ARROW, x, y), edge), (lambda x, y: inside_polygon(ARROW_INNER, x, y), fill)]


def ring(cx, cy, r0, r1, c):
    return (lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, c)


def disc(cx, cy, r, c):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)


CURSORS = {
    # The ordinary pointer.
    "arrow": arrow((250, 246, 235, 255)),
    # While the heroine does not follow clicks: a dimmed arrow with a small
    # hourglass.
    "inactive": arrow((150, 150, 158, 255)) + [
        (lambda x, y: inside_polygon([(18, 18), (30, 18), (24, 24.5)], x, y)
         or inside_polygon([(24, 24.5), (30, 31), (18, 31)], x, y), (60, 52, 40, 255)),
        (lambda x, y: inside_polygon([(20, 19.5), (28, 19.5), (24, 23.5)], x, y)
         or inside_polygon([(24, 27), (27.5, 29.7), (20.5, 29.7)], x, y), (235, 200, 110, 255)),
    ],
    # Over something the heroine can walk to: the arrow with a golden ring.
    "object": arrow((250, 246, 235, 255)) + [
        disc(23, 22, 8.5, (40, 30, 10, 255)),
        disc(23, 22, 7, (255, 214, 90, 255)),
        disc(23, 22, 4, (40, 30, 10, 255)),
        disc(23, 22, 2.8, (255, 245, 200, 255)),
    ],
}

if __name__ == "__main__":
    for name, shapes in CURSORS.items():
        pixels = render(shapes)
        for kind in ("sw", "hw"):
            write_png("%s.%s.png" % (name, kind), pixels)
