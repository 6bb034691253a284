#!/usr/bin/env python3
"""Draws the title screen's pictures (PNG) and makes its two sounds (WAV,
then encoded to Ogg Vorbis with oggenc). Run from this folder:

    python3 make_title_assets.py && oggenc -Q -q 4 click.wav rollover.wav && rm click.wav rollover.wav

Everything is computed here; no outside pictures or recordings are used."""
import math
import struct
import wave
import zlib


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


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def coverage(d):
    """Antialiased inside-ness for a signed distance d (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_rect_distance(x, y, w, h, r):
    cx, cy = x + 0.5 - w / 2, y + 0.5 - h / 2
    qx, qy = abs(cx) - (w / 2 - r), abs(cy) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


# The background: a night sky over two rows of bramble hills, 400 x 300
# (the title screen scales it to fill the screen).
def background(x, y):
    t = y / 299
    sky = mix((18, 22, 58), (92, 60, 96), t ** 1.4)
    # A few stars from a fixed pattern.
    if y < 170 and (x * 7919 + y * 104729) % 997 == 0:
        sky = (240, 240, 220)
    # The moon.
    d = math.hypot(x - 320, y - 60)
    if d < 24:
        sky = mix(sky, (250, 240, 200), coverage(d - 23))
    far = 200 + 18 * math.sin(x / 37.0) + 8 * math.sin(x / 11.0 + 1)
    near = 240 + 14 * math.sin(x / 23.0 + 2) + 6 * math.sin(x / 7.0)
    if y > far:
        sky = mix(sky, (40, 58, 52), coverage(far - y + 0.5))
    if y > near:
        sky = mix(sky, (24, 36, 30), coverage(near - y + 0.5))
        # Berries on the near hedge.
        if (x * 31 + y * 17) % 211 == 0:
            sky = (150, 30, 70)
    return sky + (255,)


def button(fill_top, fill_bottom, border, w=160, h=40):
    def px(x, y):
        d = rounded_rect_distance(x, y, w, h, 10)
        a = coverage(d)
        inner = coverage(d + 2)
        col = mix(border, mix(fill_top, fill_bottom, y / (h - 1)), inner)
        return col + (255 * a,)
    return px


def round_button(fill, ring, size=64):
    c = size / 2

    def px(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c) - (c - 1)
        a = coverage(d)
        col = mix(ring, mix(fill, (255, 240, 180), max(0.0, 1 - math.hypot(x - c + 8, y - c + 8) / c)), coverage(d + 4))
        # A small lantern: a glowing body and a dark cap.
        if abs(x + 0.5 - c) < 8 and c - 10 < y < c + 12:
            col = mix(col, (255, 220, 120), 0.85)
        if abs(x + 0.5 - c) < 10 and c - 14 < y <= c - 10:
            col = (50, 40, 30)
        return col + (255 * a,)
    return px


def round_mask(size=64):
    c = size / 2

    def px(x, y):
        inside = math.hypot(x + 0.5 - c, y + 0.5 - c) <= c - 1
        v = 255 if inside else 0
        return (v, v, v, 255)
    return px


def check_look(on, hover, w=200, h=32):
    def px(x, y):
        panel = rounded_rect_distance(x, y, w, h, 8)
        a = coverage(panel) * (200 if hover else 150)
        col = (70, 60, 90) if hover else (40, 36, 60)
        box = rounded_rect_distance(x - 6, y - 6, 20, 20, 4) if 6 <= x < 26 and 6 <= y < 26 else 99
        if box < 0.5:
            col = mix(col, (230, 220, 200), coverage(box))
            a = 255
            if on and abs((x - 8) - (y - 8) * 0.0) >= 0 and 9 <= x < 23 and 9 <= y < 23:
                # A tick: two strokes.
                d1 = abs((y - 16) - (x - 12)) if x <= 14 else 99
                d2 = abs((y - 18) + (x - 14)) if x >= 13 else 99
                if min(d1, d2) < 1.6:
                    col = (40, 120, 60)
        return col + (a,)
    return px


def radio_look(on, hover, w=130, h=32):
    def px(x, y):
        panel = rounded_rect_distance(x, y, w, h, 8)
        a = coverage(panel) * (200 if hover else 150)
        col = (70, 60, 90) if hover else (40, 36, 60)
        d = math.hypot(x + 0.5 - 16, y + 0.5 - 16) - 9
        if d < 0.5:
            col = mix(col, (230, 220, 200), coverage(d))
            a = max(a, 255 * coverage(d))
            if on and d < -3.5:
                col = mix(col, (200, 80, 110), coverage(d + 4))
        return col + (a,)
    return px


def field(w=230, h=30):
    def px(x, y):
        d = rounded_rect_distance(x, y, w, h, 6)
        col = mix((90, 80, 120), (20, 18, 34), coverage(d + 2))
        return col + (230 * coverage(d),)
    return px


def rail(length):
    # A rail piece as drawn for a vertical slider: 10 wide; the slider turns
    # it for horizontal rails.
    def px(x, y):
        d = abs(x + 0.5 - 5) - 3
        col = mix((150, 140, 170), (60, 50, 80), abs(x + 0.5 - 5) / 5)
        return col + (255 * coverage(d),)
    return px


def thumb(hover, size=20):
    c = size / 2

    def px(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c) - (c - 1)
        col = mix((255, 220, 120) if hover else (220, 200, 170), (120, 90, 60), coverage(d + 2))
        return col + (255 * coverage(d),)
    return px


def write_wav(name, seconds, sample):
    rate = 22050
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            v = max(-1.0, min(1.0, sample(i / rate)))
            frames += struct.pack("<h", int(v * 30000))
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    write_png("background.png", 400, 300, background)
    write_png("button_idle.png", 160, 40, button((110, 90, 150), (70, 55, 100), (230, 210, 160)))
    write_png("button_down.png", 160, 40, button((50, 40, 80), (80, 65, 110), (255, 230, 150)))
    write_png("button_hover.png", 160, 40, button((150, 120, 190), (95, 75, 135), (255, 240, 190)))
    write_png("round_idle.png", 64, 64, round_button((90, 70, 130), (230, 210, 160)))
    write_png("round_down.png", 64, 64, round_button((50, 40, 80), (255, 230, 150)))
    write_png("round_hover.png", 64, 64, round_button((140, 110, 180), (255, 240, 190)))
    write_png("round_mask.png", 64, 64, round_mask())
    write_png("check_off.png", 200, 32, check_look(False, False))
    write_png("check_on.png", 200, 32, check_look(True, False))
    write_png("check_off_hover.png", 200, 32, check_look(False, True))
    write_png("check_on_hover.png", 200, 32, check_look(True, True))
    write_png("radio_off.png", 130, 32, radio_look(False, False))
    write_png("radio_on.png", 130, 32, radio_look(True, False))
    write_png("radio_off_hover.png", 130, 32, radio_look(False, True))
    write_png("radio_on_hover.png", 130, 32, radio_look(True, True))
    write_png("field.png", 230, 30, field())
    write_png("panel.png", 420, 160, field(420, 160))
    write_png("rail_end.png", 10, 6, rail(6))
    write_png("rail_mid.png", 10, 4, rail(4))
    write_png("thumb.png", 20, 20, thumb(False))
    write_png("thumb_hover.png", 20, 20, thumb(True))
    # A short wooden tick and a soft rising blip.
    write_wav("click.wav", 0.08, lambda t: math.exp(-t * 60) * (math.sin(2 * math.pi * 1800 * t) * 0.6 +
                                                               math.sin(2 * math.pi * 600 * t) * 0.4))
    write_wav("rollover.wav", 0.12, lambda t: 0.35 * math.sin(2 * math.pi * (700 + 2500 * t) * t) *
              min(1.0, t * 80) * math.exp(-t * 20))
