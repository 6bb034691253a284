#!/usr/bin/env python3
"""Writes the particle textures of assets/fx (run from this folder).

ember.png        16 x 16 soft round glow, white, alpha falling off to the rim
spark_sheet.png  four 16 x 16 frames of a four-pointed star shrinking frame
                 by frame (described by spark_sheet.xml)
Only the standard library is used (zlib for the PNG data).
"""
import math
import struct
import zlib


def write_png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\0"
        for x in range(width):
            rows += bytes(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def glow(x, y):
    d = math.hypot(x + 0.5 - 8, y + 0.5 - 8) / 8
    a = max(0.0, 1 - d) ** 1.6
    return (255, 255, 255, int(round(255 * a)))


def star(x, y):
    frame, x = divmod(x, 16)
    size = 7.5 - frame * 1.5
    dx, dy = abs(x + 0.5 - 8), abs(y + 0.5 - 8)
    # A thin cross with a bright core.
    arm = max(0.0, 1 - min(dx, dy) / 1.2) * max(0.0, 1 - max(dx, dy) / size)
    core = max(0.0, 1 - math.hypot(dx, dy) / (size * 0.45))
    a = min(1.0, arm + core)
    return (255, 255, 255, int(round(255 * a)))


write_png("ember.png", 16, 16, glow)
write_png("spark_sheet.png", 64, 16, star)
