#!/usr/bin/env python3
"""Draws the garden and shed demo's pictures (PNG) and builds their walk
meshes and zones from the outlines beside this script with our mesh tool.
Run from this folder, naming the built lkmesh:

    python3 make_garden_assets.py ../../../build/bin/lkmesh

Everything is computed here from simple shapes; no outside pictures are
used. The heroine is the walk demo's (quest/walkdemo/heroine.lua)."""
import math
import os
import struct
import subprocess
import sys
import zlib


def write_png(name, w, h, pixels):
    """pixels: bytearray of w*h*4 RGBA bytes."""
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


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.p = bytearray(bytes(fill) * (w * h))

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            a = c[3] / 255.0
            if a >= 1:
                self.p[i:i + 4] = bytes(c)
            else:
                for k in range(3):
                    self.p[i + k] = int(self.p[i + k] * (1 - a) + c[k] * a)
                self.p[i + 3] = max(self.p[i + 3], c[3])

    def hline(self, x0, x1, y, c):
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        if y < 0 or y >= self.h or x1 <= x0:
            return
        if c[3] >= 255:
            i = (y * self.w + x0) * 4
            self.p[i:i + (x1 - x0) * 4] = bytes(c) * (x1 - x0)
        else:
            for x in range(x0, x1):
                self.put(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            d = (y + 0.5 - cy) / ry
            if abs(d) > 1:
                continue
            half = rx * math.sqrt(1 - d * d)
            self.hline(math.ceil(cx - half - 0.5), math.floor(cx + half - 0.5) + 1, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                self.hline(math.ceil(xs[k] - 0.5), math.floor(xs[k + 1] - 0.5) + 1, y, c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(int(y0), int(y1)):
            self.hline(x0, x1, y, c)

    def line(self, x0, y0, x1, y1, width, c):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], c)


def mix(a, b, t):
    return tuple(int(a[k] + (b[k] - a[k]) * t) for k in range(3)) + (255,)


# ---- The garden: 1600 x 600, so the game cuts it into two tiles ----

GARDEN_W, GARDEN_H = 1600, 600
BED = (760, 545, 78, 28)  # the flower bed in the lawn: centre and radii (a hole in the ground)


def garden():
    c = Canvas(GARDEN_W, GARDEN_H, (0, 0, 0, 255))
    # Morning sky, a pale sun and a few clouds.
    for y in range(0, 300):
        c.hline(0, GARDEN_W, y, mix((120, 180, 235), (235, 240, 225), y / 300.0))
    c.ellipse(1250, 80, 46, 46, (255, 248, 210, 255))
    for cx, cy in ((260, 70), (720, 50), (1050, 95), (1480, 60)):
        for dx, dy, r in ((-40, 8, 30), (0, 0, 40), (42, 6, 32), (10, 14, 34)):
            c.ellipse(cx + dx, cy + dy, r * 1.5, r * 0.7, (250, 252, 255, 255))
    # Far hills.
    for cx, rx, col in ((200, 420, (130, 175, 120)), (900, 520, (115, 165, 110)), (1500, 380, (125, 172, 118))):
        c.ellipse(cx, 270, rx, 90, col + (255,))
    # The shed's roof beyond the fence, at the garden's east end.
    c.rect(1430, 150, 1590, 240, (150, 105, 70, 255))
    c.polygon([(1415, 155), (1510, 95), (1605, 155)], (110, 60, 45, 255))
    c.rect(1480, 175, 1520, 215, (190, 220, 240, 255))
    # The hedge along the back.
    c.rect(0, 240, GARDEN_W, 315, (45, 95, 50, 255))
    for k in range(0, GARDEN_W + 40, 38):
        if 1400 <= k <= 1560:
            continue  # the gap behind the gate
        c.ellipse(k, 245, 34, 30, (50, 105, 55, 255))
        c.ellipse(k + 19, 236, 26, 24, (62, 122, 64, 255))
    # The lawn, in mowed stripes, lighter toward the front.
    for y in range(300, GARDEN_H):
        t = (y - 300) / 300.0
        for band in range(0, GARDEN_W, 100):
            shade = 1.0 if (band // 100) % 2 == 0 else 0.93
            col = mix((95, 150, 70), (120, 180, 85), t)
            col = tuple(int(v * shade) for v in col[:3]) + (255,)
            c.hline(band, band + 100, y, col)
    # Stepping stones from the west toward the gate.
    for k in range(16):
        t = k / 15.0
        x = 90 + t * 1390
        y = 520 - 150 * t + 25 * math.sin(t * 5)
        s = 1.0 - 0.3 * t
        c.ellipse(x + 3, y + 4, 30 * s, 11 * s, (80, 120, 60, 255))
        c.ellipse(x, y, 30 * s, 11 * s, (175, 170, 160, 255))
        c.ellipse(x - 6, y - 3, 14 * s, 4 * s, (200, 196, 186, 255))
    # The apple tree (its foot stands on the hedge line).
    c.polygon([(395, 335), (445, 335), (432, 190), (408, 190)], (110, 75, 45, 255))
    c.polygon([(380, 340), (460, 340), (440, 325), (400, 325)], (95, 65, 40, 255))
    for dx, dy, rx, ry, col in ((0, 130, 130, 85, (55, 120, 55)), (-70, 160, 80, 60, (65, 135, 60)),
                                (75, 155, 85, 60, (60, 128, 58)), (0, 95, 90, 55, (75, 150, 70))):
        c.ellipse(420 + dx, dy, rx, ry, col + (255,))
    for ax, ay in ((360, 140), (470, 120), (420, 180), (500, 170), (340, 175), (440, 90)):
        c.ellipse(ax, ay, 7, 7, (210, 50, 40, 255))
    # A flower bed in the lawn, and pots along the hedge.
    bx, by, brx, bry = BED
    c.ellipse(bx, by + 4, brx + 6, bry + 5, (80, 110, 55, 255))
    c.ellipse(bx, by, brx, bry, (110, 75, 50, 255))
    colours = [(230, 70, 90), (250, 200, 60), (170, 90, 200), (250, 250, 250)]
    for k in range(40):
        a = k * 2.399
        r = math.sqrt((k + 0.5) / 40.0)
        fx, fy = bx + math.cos(a) * r * (brx - 10), by + math.sin(a) * r * (bry - 6) - 6
        c.rect(int(fx), int(fy), int(fx) + 2, int(fy) + 10, (60, 130, 60, 255))
        c.ellipse(fx + 1, fy, 6, 5, colours[k % 4] + (255,))
    for px in (160, 640, 1180):
        c.polygon([(px - 18, 300), (px + 18, 300), (px + 13, 330), (px - 13, 330)], (180, 95, 55, 255))
        c.ellipse(px, 290, 24, 18, (70, 140, 65, 255))
        for k in range(5):
            c.ellipse(px - 14 + k * 7, 282 + (k % 2) * 6, 5, 5, colours[(k + px) % 4] + (255,))
    # The fence at the east end, open where the gate stands.
    for x in range(1300, GARDEN_W, 32):
        if 1410 <= x <= 1550:
            continue
        c.polygon([(x, 345), (x + 14, 345), (x + 14, 248), (x + 7, 238), (x, 248)], (215, 200, 175, 255))
    for ry in (268, 318):
        c.rect(1300, ry, 1414, ry + 8, (200, 185, 160, 255))
        c.rect(1548, ry, GARDEN_W, ry + 8, (200, 185, 160, 255))
    # Gravel behind the gate.
    c.polygon([(1420, 300), (1540, 300), (1550, 345), (1410, 345)], (190, 180, 160, 255))
    write_png("garden_bg.png", c.w, c.h, c.p)


def gardener():
    """The gardener, 90 x 170, standing on (45, 166): straw hat, white beard,
    green smock, brown trousers, a rake in his right hand."""
    c = Canvas(90, 170)
    c.line(78, 10, 70, 166, 4, (130, 95, 55, 255))  # the rake's handle
    c.rect(60, 6, 90, 10, (100, 100, 105, 255))  # its head
    for k in range(6):
        c.rect(61 + k * 5, 10, 63 + k * 5, 18, (100, 100, 105, 255))
    c.rect(30, 110, 44, 160, (110, 80, 50, 255))  # legs
    c.rect(47, 110, 61, 160, (110, 80, 50, 255))
    c.ellipse(36, 163, 12, 6, (60, 45, 35, 255))  # boots
    c.ellipse(55, 163, 12, 6, (60, 45, 35, 255))
    c.polygon([(24, 56), (66, 56), (72, 118), (18, 118)], (70, 130, 75, 255))  # the smock
    c.rect(38, 70, 52, 84, (60, 110, 65, 255))  # its pocket
    c.line(24, 60, 12, 104, 10, (70, 130, 75, 255))  # arms
    c.line(66, 60, 76, 96, 10, (70, 130, 75, 255))
    c.ellipse(12, 106, 6, 6, (235, 190, 160, 255))  # hands
    c.ellipse(76, 98, 6, 6, (235, 190, 160, 255))
    c.ellipse(45, 38, 16, 18, (235, 190, 160, 255))  # the face
    c.polygon([(30, 42), (60, 42), (54, 66), (45, 72), (36, 66)], (245, 245, 240, 255))  # the beard
    c.ellipse(39, 36, 2, 2, (40, 40, 40, 255))  # eyes
    c.ellipse(51, 36, 2, 2, (40, 40, 40, 255))
    c.ellipse(45, 43, 4, 3, (215, 150, 130, 255))  # nose
    c.ellipse(45, 24, 34, 7, (225, 200, 120, 255))  # the hat's brim
    c.polygon([(31, 24), (59, 24), (55, 6), (35, 6)], (215, 190, 110, 255))
    c.rect(31, 18, 59, 23, (170, 60, 50, 255))  # its band
    write_png("gardener.png", c.w, c.h, c.p)


def gate(is_open):
    """The garden gate, 140 x 120, standing on (70, 116): two posts and a
    slatted gate, shut or swung half open."""
    c = Canvas(140, 120)
    wood, dark = (175, 120, 70, 255), (120, 80, 45, 255)
    c.rect(0, 10, 12, 118, dark)
    c.rect(128, 10, 140, 118, dark)
    c.ellipse(6, 10, 7, 5, wood)
    c.ellipse(134, 10, 7, 5, wood)
    if is_open:
        # Seen edge on: narrow slats toward the right post.
        c.polygon([(12, 25), (40, 35), (40, 110), (12, 116)], wood)
        for k in range(3):
            c.line(14, 40 + k * 28, 38, 46 + k * 26, 3, dark)
    else:
        for k in range(7):
            x = 16 + k * 16
            c.polygon([(x, 30), (x + 12, 30), (x + 12, 114), (x, 114)], wood)
            c.polygon([(x, 30), (x + 6, 22), (x + 12, 30)], wood)
        c.rect(12, 44, 128, 52, dark)
        c.rect(12, 92, 128, 100, dark)
        c.line(16, 96, 124, 48, 6, dark)
        c.ellipse(120, 72, 4, 4, (60, 60, 60, 255))  # the latch
    write_png("gate_open.png" if is_open else "gate.png", c.w, c.h, c.p)


# ---- The shed: 800 x 600 ----

def shed():
    w, h = 800, 600
    c = Canvas(w, h, (0, 0, 0, 255))
    # The back wall in planks.
    for x in range(0, w, 40):
        col = (140, 100, 62, 255) if (x // 40) % 2 == 0 else (150, 108, 68, 255)
        c.rect(x, 0, x + 40, 340, col)
        c.rect(x, 0, x + 2, 340, (100, 70, 42, 255))
    # The floor boards, lighter toward the front.
    for y in range(340, h):
        t = (y - 340) / 260.0
        c.hline(0, w, y, mix((95, 68, 42), (135, 98, 62), t))
    yy, step = 340.0, 12.0
    while yy < h:
        c.hline(0, w, int(yy), (80, 56, 34, 255))
        step *= 1.25
        yy += step
    c.rect(0, 332, w, 342, (85, 60, 38, 255))  # the skirting
    # The open door on the west wall, with the garden beyond.
    c.polygon([(20, 120), (140, 110), (140, 420), (20, 440)], (80, 55, 35, 255))
    c.polygon([(30, 128), (130, 120), (130, 410), (30, 428)], (150, 200, 235, 255))
    c.polygon([(30, 300), (130, 290), (130, 410), (30, 428)], (105, 165, 80, 255))
    c.polygon([(30, 250), (130, 240), (130, 300), (30, 310)], (55, 110, 55, 255))
    c.polygon([(140, 110), (190, 130), (190, 410), (140, 420)], (165, 115, 70, 255))  # the door leaf
    # The window with its light on the floor.
    c.rect(500, 80, 680, 210, (90, 62, 38, 255))
    c.rect(510, 90, 670, 200, (200, 230, 250, 255))
    c.rect(586, 90, 594, 200, (90, 62, 38, 255))
    c.rect(510, 141, 670, 149, (90, 62, 38, 255))
    c.polygon([(510, 340), (670, 340), (760, 520), (470, 520)], (255, 240, 180, 50))
    # Shelves with pots and a watering can.
    for sy in (150, 230):
        c.rect(230, sy, 440, sy + 8, (95, 65, 40, 255))
        c.polygon([(240, sy + 8), (250, sy + 8), (250, sy + 24)], (95, 65, 40, 255))
        c.polygon([(420, sy + 8), (430, sy + 8), (420, sy + 24)], (95, 65, 40, 255))
    for k, px in enumerate((250, 290, 335, 380)):
        s = 1.0 if k % 2 == 0 else 0.8
        c.polygon([(px, 150 - 30 * s), (px + 28 * s, 150 - 30 * s), (px + 22 * s, 150), (px + 6 * s, 150)],
                  (190, 100, 60, 255))
    c.ellipse(300, 214, 26, 16, (120, 140, 150, 255))
    c.line(322, 212, 350, 196, 5, (120, 140, 150, 255))
    c.ellipse(280, 200, 10, 8, (0, 0, 0, 0))
    for k in range(4):
        c.polygon([(380 + k * 14, 230), (392 + k * 14, 230), (390 + k * 14, 214), (382 + k * 14, 214)],
                  (170, 90, 55, 255))
    # The workbench, where the cat sits.
    c.rect(300, 300, 520, 318, (120, 82, 50, 255))
    c.rect(310, 318, 324, 400, (100, 68, 42, 255))
    c.rect(496, 318, 510, 400, (100, 68, 42, 255))
    c.rect(324, 360, 496, 368, (100, 68, 42, 255))
    # A sack and a rake against the east wall.
    c.ellipse(700, 380, 45, 60, (190, 170, 120, 255))
    c.ellipse(700, 325, 30, 10, (170, 150, 105, 255))
    c.line(760, 120, 740, 420, 5, (130, 95, 55, 255))
    c.rect(735, 100, 785, 108, (100, 100, 105, 255))
    write_png("shed_bg.png", w, h, c.p)


def cat():
    """Moss, a grey cat sitting, 70 x 60, on (35, 58)."""
    c = Canvas(70, 60)
    grey, dark = (120, 120, 128, 255), (85, 85, 92, 255)
    c.ellipse(50, 50, 18, 6, dark)  # the tail round her feet
    c.ellipse(35, 40, 20, 19, grey)  # the body
    c.ellipse(35, 17, 14, 13, grey)  # the head
    c.polygon([(23, 12), (27, 0), (32, 8)], grey)  # ears
    c.polygon([(38, 8), (43, 0), (47, 12)], grey)
    c.ellipse(30, 16, 3, 3, (200, 220, 90, 255))  # eyes
    c.ellipse(40, 16, 3, 3, (200, 220, 90, 255))
    c.ellipse(30, 16, 1, 2, (20, 20, 20, 255))
    c.ellipse(40, 16, 1, 2, (20, 20, 20, 255))
    c.ellipse(35, 22, 2, 1, (230, 150, 160, 255))  # the nose
    c.ellipse(35, 46, 9, 10, (190, 190, 196, 255))  # the chest
    write_png("cat.png", c.w, c.h, c.p)


def build_meshes(lkmesh):
    for outline in sorted(os.listdir(".")):
        if outline.endswith("_outline.txt"):
            target = outline[:-len("_outline.txt")] + ".dcombo"
            subprocess.check_call([lkmesh, "build", outline, target])


if __name__ == "__main__":
    garden()
    gardener()
    gate(False)
    gate(True)
    shed()
    cat()
    if len(sys.argv) > 1:
        build_meshes(sys.argv[1])
