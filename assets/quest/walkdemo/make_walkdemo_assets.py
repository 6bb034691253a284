#!/usr/bin/env python3
"""Draws the walk demo's pictures (PNG) and the lamp's glow texture, writes
the heroine's animation description and the two walk meshes (".dcombo").
Run from this folder:

    python3 make_walkdemo_assets.py

Everything is computed here from simple shapes; no outside pictures are
used."""
import math
import struct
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

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                    self.put(x, y, c)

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
                for x in range(int(math.ceil(xs[k] - 0.5)), int(math.floor(xs[k + 1] - 0.5)) + 1):
                    self.put(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                i = (y * other.w + x) * 4
                if other.p[i + 3]:
                    self.put(ox + x, oy + y, tuple(other.p[i:i + 4]))


SKIN = (240, 200, 170, 255)
HAIR = (120, 62, 30, 255)
DRESS = (70, 120, 200, 255)
DRESS_DARK = (50, 90, 160, 255)
LEG = (60, 50, 60, 255)
SHOE = (40, 30, 30, 255)
EYE = (30, 30, 50, 255)
FW, FH = 64, 128  # frame size; the feet stand at (32, 124)


def heroine(direction, phase):
    """One frame: direction in N, NW, W, SW, S (facing left for W); phase 0
    stands, 1..4 walk."""
    c = Canvas(FW, FH)
    swing = [0, 6, 0, -6, 0][phase]
    bob = [0, 1, 0, 1, 0][phase]
    side = direction in ("W", "NW", "SW")
    # Legs (two, crossing when seen from the side).
    if side:
        c.rect(28 - swing, 88 + bob, 33 - swing, 122, LEG)
        c.rect(31 + swing, 88 + bob, 36 + swing, 122, LEG)
        c.ellipse(29 - swing, 123, 6, 3, SHOE)
        c.ellipse(32 + swing, 123, 6, 3, SHOE)
    else:
        c.rect(24, 88 + bob, 29, 122 - max(0, swing), LEG)
        c.rect(35, 88 + bob, 40, 122 - max(0, -swing), LEG)
        c.ellipse(26.5, 123 - max(0, swing), 4, 3, SHOE)
        c.ellipse(37.5, 123 - max(0, -swing), 4, 3, SHOE)
    # Dress.
    c.polygon([(24, 46 + bob), (40, 46 + bob), (48, 92 + bob), (16, 92 + bob)], DRESS)
    c.rect(16, 88 + bob, 48, 93 + bob, DRESS_DARK)
    # Arms swinging against the legs.
    if side:
        c.polygon([(30, 50 + bob), (35, 50 + bob), (33 + swing, 78 + bob), (28 + swing, 78 + bob)], SKIN)
    else:
        c.polygon([(20, 50 + bob), (25, 50 + bob), (21, 78 + bob - swing // 2), (16, 78 + bob - swing // 2)], SKIN)
        c.polygon([(39, 50 + bob), (44, 50 + bob), (48, 78 + bob + swing // 2), (43, 78 + bob + swing // 2)], SKIN)
    # Head, hair and face.
    hy = 30 + bob
    c.rect(29, 38 + bob, 35, 47 + bob, SKIN)
    if direction == "N":
        c.ellipse(32, hy, 13, 14, HAIR)
        c.ellipse(32, hy + 16, 9, 8, HAIR)  # the plait down her back
    elif direction == "S":
        c.ellipse(32, hy - 2, 14, 14, HAIR)
        c.ellipse(32, hy + 2, 11, 12, SKIN)
        c.ellipse(28, hy + 1, 1.6, 2, EYE)
        c.ellipse(36, hy + 1, 1.6, 2, EYE)
        c.rect(29, hy + 7, 35, hy + 8, (200, 90, 90, 255))
    elif direction == "SW":
        c.ellipse(33, hy - 2, 14, 14, HAIR)
        c.ellipse(30, hy + 2, 11, 12, SKIN)
        c.ellipse(25, hy + 1, 1.6, 2, EYE)
        c.ellipse(32, hy + 1, 1.6, 2, EYE)
        c.rect(25, hy + 7, 31, hy + 8, (200, 90, 90, 255))
        c.ellipse(41, hy + 8, 5, 9, HAIR)
    elif direction == "W":
        c.ellipse(33, hy - 1, 13, 14, HAIR)
        c.ellipse(28, hy + 2, 10, 12, SKIN)
        c.polygon([(18, hy + 2), (21, hy - 1), (21, hy + 5)], SKIN)  # nose
        c.ellipse(23, hy, 1.6, 2, EYE)
        c.ellipse(42, hy + 8, 5, 10, HAIR)
    elif direction == "NW":
        c.ellipse(32, hy, 13, 14, HAIR)
        c.ellipse(24, hy + 3, 5, 9, SKIN)  # the cheek seen from behind
        c.ellipse(38, hy + 14, 7, 8, HAIR)
    return c


def sheet_and_description():
    dirs = ["N", "NW", "W", "SW", "S"]
    frames = []  # (name, canvas)
    for d in dirs:
        frames.append(("stand_" + d, heroine(d, 0)))
        for k in range(1, 5):
            frames.append(("walk_%s_%d" % (d, k), heroine(d, k)))
    cols = 8
    rows = (len(frames) + cols - 1) // cols
    sheet = Canvas(cols * FW, 512)
    xml = ['<sequence name="heroine" source="make_walkdemo_assets.py">',
           '  <img name="heroine.png" w="%d" h="%d"/>' % (cols * FW, 512), '  <framelist>']
    for i, (name, canvas) in enumerate(frames):
        x, y = (i % cols) * FW, (i // cols) * FH
        sheet.blit(canvas, x, y)
        xml.append('    <frame name="%s" x="%d" y="%d" w="%d" h="%d" regx="32" regy="124"/>' % (name, x, y, FW, FH))
    xml += ['  </framelist>', '</sequence>', '']
    write_png("heroine.png", sheet.w, sheet.h, sheet.p)
    with open("heroine.xml", "w") as f:
        f.write("\n".join(xml))
    return [n for n, _ in frames]


# ---- The floor with its pond ----

OUTER = [(60, 230), (740, 230), (790, 590), (10, 590)]
POND_C, POND_R = (470, 430), (110, 45)


def floor():
    w, h = 800, 600
    c = Canvas(w, h, (0, 0, 0, 255))
    # Evening sky and a hedge along the back.
    for y in range(0, 232):
        t = y / 232.0
        col = (int(40 + 60 * t), int(40 + 50 * t), int(90 + 40 * t), 255)
        c.rect(0, y, w, y + 1, col)
    for k in range(0, 820, 34):
        c.ellipse(k, 205, 30, 34, (40, 90, 50, 255))
        c.ellipse(k + 17, 195, 26, 30, (50, 110, 60, 255))
    # The floor: flagstones in perspective (lines converge at (400, -200)).
    for y in range(230, 600):
        t = (y - 230) / 370.0
        base = (int(150 + 40 * t), int(140 + 35 * t), int(120 + 30 * t), 255)
        c.rect(0, y, w, y + 1, base)
    vx, vy = 400, -200
    for k in range(-12, 13):
        x_bottom = 400 + k * 70
        for y in range(230, 600):
            x = vx + (x_bottom - vx) * (y - vy) / (600 - vy)
            c.put(int(x), y, (110, 100, 85, 255))
    yy = 230.0
    step = 14.0
    while yy < 600:
        c.rect(0, int(yy), w, int(yy) + 1, (110, 100, 85, 255))
        step *= 1.18
        yy += step
    # The pond with a stone rim.
    c.ellipse(POND_C[0], POND_C[1], POND_R[0] + 8, POND_R[1] + 6, (120, 115, 105, 255))
    c.ellipse(POND_C[0], POND_C[1], POND_R[0], POND_R[1], (40, 80, 130, 255))
    c.ellipse(POND_C[0] - 30, POND_C[1] - 12, 40, 8, (90, 140, 190, 255))
    c.ellipse(POND_C[0] + 40, POND_C[1] + 10, 16, 6, (60, 130, 70, 255))  # a lily pad
    write_png("walkdemo_floor.png", w, h, c.p)


def lamp():
    c = Canvas(60, 240)
    c.rect(26, 40, 34, 232, (40, 40, 46, 255))  # the post
    c.polygon([(18, 240), (42, 240), (36, 226), (24, 226)], (50, 50, 56, 255))  # the foot
    c.polygon([(14, 40), (46, 40), (40, 10), (20, 10)], (40, 40, 46, 255))  # the lantern
    c.polygon([(18, 37), (42, 37), (38, 14), (22, 14)], (255, 220, 120, 255))  # its light
    c.polygon([(12, 12), (48, 12), (30, 0)], (30, 30, 36, 255))  # the cap
    write_png("lamp.png", c.w, c.h, c.p)


def flower(is_open):
    """A flower in a pot, 64 × 80, standing on (32, 78): a closed bud, or
    open with its petals round a yellow heart."""
    c = Canvas(64, 80)
    c.polygon([(16, 58), (48, 58), (43, 79), (21, 79)], (170, 90, 50, 255))  # the pot
    c.rect(14, 55, 50, 60, (190, 105, 60, 255))  # its rim
    c.rect(31, 24, 33, 56, (60, 140, 60, 255))  # the stem
    c.ellipse(24, 44, 7, 3, (70, 160, 70, 255))  # leaves
    c.ellipse(40, 38, 7, 3, (70, 160, 70, 255))
    if is_open:
        for k in range(8):
            a = k * math.pi / 4
            c.ellipse(32 + 11 * math.cos(a), 20 + 11 * math.sin(a), 7, 7, (235, 90, 150, 255))
        c.ellipse(32, 20, 7, 7, (250, 215, 60, 255))
    else:
        c.ellipse(32, 20, 6, 10, (200, 80, 130, 255))
        c.polygon([(26, 24), (38, 24), (32, 32)], (70, 160, 70, 255))  # the green cup
    write_png("flower_open.png" if is_open else "flower_bud.png", c.w, c.h, c.p)


def ripple():
    """Two rings on the water, 96 × 36, centred."""
    c = Canvas(96, 36)
    for rx, ry, a in ((46, 16, 255), (30, 10, 220)):
        for k in range(240):
            t = k * 2 * math.pi / 240
            for d in (0, 1, 2):
                c.put(int(48 + (rx - d) * math.cos(t)), int(18 + (ry - d) * math.sin(t)), (225, 240, 255, a))
    write_png("ripple.png", c.w, c.h, c.p)


def lamp_glow():
    # The lamp's light for its particle effect (lamp_glow.lua): a 64 x 64
    # soft round glow, white (each particle tints it), alpha falling off
    # smoothly to nothing at the rim.
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32
            a = max(0.0, 1 - d) ** 2
            i = (y * 64 + x) * 4
            c.p[i:i + 4] = bytes((255, 255, 255, int(round(255 * a))))
    write_png("lamp_glow.png", c.w, c.h, c.p)


# ---- Walk meshes ----

def dcombo(vertices, vlabels, triangles, tlabels):
    def text(s):
        b = s.encode()
        return struct.pack("<H", len(b)) + b
    out = b"VERT" + bytes((0x56, 0x4F, 0x4B, 0)) + struct.pack("<II", 1, len(vertices))
    for x, y in vertices:
        out += struct.pack("<hh", int(round(x)), int(round(y)))
    out += struct.pack("<I", len(vlabels))
    for index, label in vlabels:
        out += struct.pack("<I", index) + text(label)
    out += b"MESH" + bytes((0x56, 0x4F, 0x4B, 0)) + struct.pack("<II", 1, len(triangles))
    for a, b, c, label in triangles:
        out += struct.pack("<HHHh", a, b, c, label)
    out += struct.pack("<I", len(tlabels))
    for index, label in tlabels:
        out += struct.pack("<I", index) + text(label)
    return out


def ground():
    # The floor's outline in eight points around the pond, clockwise from
    # the east, and the pond's rim in eight matching points: each pair of
    # neighbours makes two triangles of the ring between them.
    ox = lambda y, left: (60 - 50 * (y - 230) / 360.0) if left else (740 + 50 * (y - 230) / 360.0)
    cy = POND_C[1]
    outer = [(ox(cy, False), cy), (790, 590), (470, 590), (10, 590), (ox(cy, True), cy), (60, 230), (470, 230), (740, 230)]
    rx, ry = POND_R[0] + 8, POND_R[1] + 6
    hole = [(POND_C[0] + rx * math.cos(k * math.pi / 4), POND_C[1] + ry * math.sin(k * math.pi / 4)) for k in range(8)]
    vertices = outer + hole + [(300, 520)]
    triangles = []
    for i in range(8):
        j = (i + 1) % 8
        triangles.append((i, j, 8 + j, 0))
        triangles.append((i, 8 + j, 8 + i, 0))
    with open("walkdemo_ground.dcombo", "wb") as f:
        f.write(dcombo(vertices, [(16, "start")], triangles, [(0, "floor")]))


def lamp_zone():
    # In the lamp picture's pixels (the scene moves a zone by the actor's
    # hotspot, the foot at (30, 236)): the post and lantern; "walkto" in
    # front of the foot, "lookat" the lantern.
    vertices = [(12, 0), (48, 0), (48, 236), (12, 236), (30, 266), (30, 24)]
    with open("lamp_zone.dcombo", "wb") as f:
        f.write(dcombo(vertices, [(4, "walkto"), (5, "lookat")], [(0, 1, 2, -1), (0, 2, 3, -1)], []))


def flower_zone():
    # In the flower picture's pixels (it stands on (32, 78)): pot and bloom;
    # "walkto" to the left of the pot, "lookat" at the bloom.
    vertices = [(8, 4), (56, 4), (56, 80), (8, 80), (-10, 96), (32, 20)]
    with open("flower_zone.dcombo", "wb") as f:
        f.write(dcombo(vertices, [(4, "walkto"), (5, "lookat")], [(0, 1, 2, -1), (0, 2, 3, -1)], []))


if __name__ == "__main__":
    sheet_and_description()
    floor()
    lamp()
    lamp_glow()
    ground()
    lamp_zone()
    flower(False)
    flower(True)
    ripple()
    flower_zone()
