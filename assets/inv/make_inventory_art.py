#!/usr/bin/env python3
"""Draws the inventory demo's pictures as SVG and renders them to PNG with
rsvg-convert (Debian package librsvg2-bin). Run from this folder:

    python3 make_inventory_art.py

Writes, next to this script:
  <item>.png                    48 x 48 strip pictures (pebble, feather, acorn, key)
  <item>_cursor.sw.png / .hw.png  32 x 32 item cursors (the same picture twice)
  strip_back.png                the strip's wooden tray (3 slots of 56 pixels)
  hud_band.png                  the band along the bottom of the screen under the tray
  arrow_{left,right}_{idle,down,hover}.png  the strip's scroll buttons
and, in ../quest/walkdemo/, the pedlar who hands the items out
(pedlar.png, pedlar_zone.dcombo).

Everything is drawn here from simple shapes; the SVG sources are kept in
svg/ so they can be looked at and edited by hand."""
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
SVG_DIR = os.path.join(HERE, "svg")
WALKDEMO = os.path.join(HERE, "..", "quest", "walkdemo")


def render(name, svg, width, height, out_dir=HERE):
    os.makedirs(SVG_DIR, exist_ok=True)
    source = os.path.join(SVG_DIR, name + ".svg")
    with open(source, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o",
                    os.path.join(out_dir, name + ".png"), source], check=True)


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (width, height, width, height, body))


# ---- The four items, drawn on a 48 x 48 grid ----

ITEMS = {
    "pebble": """
  <ellipse cx="24" cy="28" rx="17" ry="12" fill="#8a8d93" stroke="#4a4c52" stroke-width="2"/>
  <ellipse cx="18" cy="23" rx="7" ry="3.5" fill="#c9ccd2" opacity="0.8"/>
  <path d="M30 33 q4 -2 7 -6" stroke="#6b6e74" stroke-width="1.5" fill="none"/>""",
    "feather": """
  <path d="M10 42 C 14 26, 26 10, 40 6 C 38 20, 28 34, 10 42 Z" fill="#4f8fd8" stroke="#234f86" stroke-width="1.5"/>
  <path d="M10 42 L 36 10" stroke="#e8f1fb" stroke-width="1.5"/>
  <path d="M18 32 l -5 -3 M23 26 l -5 -4 M28 20 l -4 -5 M21 30 l 6 2 M26 24 l 6 1 M31 17 l 5 0"
        stroke="#234f86" stroke-width="1"/>""",
    "acorn": """
  <ellipse cx="24" cy="30" rx="11" ry="13" fill="#b8752f" stroke="#6b3f14" stroke-width="2"/>
  <path d="M11 21 Q 24 8 37 21 Q 24 26 11 21 Z" fill="#7a5a32" stroke="#4a3418" stroke-width="2"/>
  <path d="M24 12 q 2 -5 6 -6" stroke="#4a3418" stroke-width="2.5" fill="none"/>
  <ellipse cx="20" cy="30" rx="3" ry="6" fill="#d9a064" opacity="0.7"/>""",
    "key": """
  <circle cx="15" cy="24" r="9" fill="none" stroke="#d4a52a" stroke-width="5"/>
  <rect x="22" y="21.5" width="22" height="5" rx="1.5" fill="#d4a52a"/>
  <rect x="34" y="26" width="4" height="7" fill="#d4a52a"/>
  <rect x="40" y="26" width="4" height="5" fill="#d4a52a"/>
  <circle cx="15" cy="24" r="9" fill="none" stroke="#8a6510" stroke-width="1"/>""",
}


def items():
    for name, body in ITEMS.items():
        render(name, svg(48, 48, body), 48, 48)
        # The cursor: the same drawing, smaller, with a dark rim so it shows
        # on the pale floor.
        cursor = svg(48, 48, '<g stroke="#1b1208" stroke-width="0.5">%s</g>' % body)
        render(name + "_cursor.sw", cursor, 32, 32)
        render(name + "_cursor.hw", cursor, 32, 32)


# ---- The strip's tray and buttons ----

def strip():
    # The band along the bottom of the walk demo's screen that holds the
    # strip (the game screen above it ends where the band starts).
    render("hud_band", svg(800, 64, """
  <defs><linearGradient id="wood" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6e4a28"/><stop offset="1" stop-color="#3e2814"/></linearGradient></defs>
  <rect width="800" height="64" fill="url(#wood)"/>
  <rect width="800" height="3" fill="#2a190a"/>
  <path d="M0 20 H800 M0 44 H800" stroke="#5a3a1e" stroke-width="1" opacity="0.6"/>"""), 800, 64)
    render("strip_back", svg(184, 64, """
  <rect x="1" y="1" width="182" height="62" rx="10" fill="#5b3a1e" stroke="#2e1c0c" stroke-width="2"/>
  <rect x="6" y="6" width="172" height="52" rx="7" fill="#7a5230"/>
  <path d="M60 8 V56 M116 8 V56" stroke="#4a2e14" stroke-width="2"/>"""), 184, 64)
    for side, path in (("left", "M22 10 L 8 24 L 22 38 Z"), ("right", "M10 10 L 24 24 L 10 38 Z")):
        for state, fill in (("idle", "#d9b35a"), ("down", "#a8852f"), ("hover", "#f4d27a")):
            render("arrow_%s_%s" % (side, state), svg(32, 48, """
  <rect x="1" y="1" width="30" height="46" rx="6" fill="#5b3a1e" stroke="#2e1c0c" stroke-width="2"/>
  <path d="%s" transform="translate(0 0)" fill="%s" stroke="#2e1c0c" stroke-width="1.5"/>""" % (path, fill)), 32, 48)


# ---- The pedlar: a hedgehog with a basket, standing on (45, 112) ----

PEDLAR = """
  <ellipse cx="45" cy="112" rx="30" ry="5" fill="#000000" opacity="0.25"/>
  <path d="M12 96 C 6 60, 24 30, 48 28 C 72 30, 84 60, 78 96 Z" fill="#6b4a2b" stroke="#3a2614" stroke-width="2"/>
  <path d="M16 60 l -8 -6 M20 46 l -7 -9 M30 36 l -4 -10 M42 30 l 0 -10 M56 31 l 5 -9 M68 40 l 8 -8
           M76 54 l 9 -4 M80 70 l 9 0 M12 76 l -9 1" stroke="#3a2614" stroke-width="3" stroke-linecap="round"/>
  <ellipse cx="45" cy="74" rx="22" ry="26" fill="#e8c89a" stroke="#8a6a44" stroke-width="2"/>
  <circle cx="37" cy="62" r="3.5" fill="#1e1208"/>
  <circle cx="53" cy="62" r="3.5" fill="#1e1208"/>
  <circle cx="38" cy="61" r="1.2" fill="#ffffff"/>
  <circle cx="54" cy="61" r="1.2" fill="#ffffff"/>
  <ellipse cx="45" cy="72" rx="5" ry="3.5" fill="#2a1a0e"/>
  <path d="M38 80 q 7 5 14 0" stroke="#5a3a1e" stroke-width="2" fill="none"/>
  <path d="M18 28 L 45 6 L 72 28 Z" fill="#7a2e2e" stroke="#3e1414" stroke-width="2"/>
  <rect x="14" y="26" width="62" height="6" rx="3" fill="#5a1e1e"/>
  <path d="M26 100 l -4 12 M64 100 l 4 12" stroke="#3a2614" stroke-width="6" stroke-linecap="round"/>
  <path d="M58 84 q 14 -14 26 0" stroke="#8a5a24" stroke-width="3" fill="none"/>
  <path d="M56 84 h 30 l -4 18 h -22 Z" fill="#c08a3e" stroke="#6b4414" stroke-width="2"/>
  <path d="M60 90 h 22 M61 96 h 20" stroke="#8a5a24" stroke-width="1.5"/>
  <circle cx="66" cy="82" r="4" fill="#b8752f"/>
  <circle cx="74" cy="81" r="3.5" fill="#8a8d93"/>"""


def dcombo(vertices, vlabels, triangles, tlabels):
    """The mesh file format of the walk demo's generator."""
    sys.path.insert(0, WALKDEMO)
    from make_walkdemo_assets import dcombo as write
    return write(vertices, vlabels, triangles, tlabels)


def pedlar():
    render("pedlar", svg(96, 120, PEDLAR), 96, 120, WALKDEMO)
    # In the picture's pixels: the body; "walkto" in front of him to the
    # left, "lookat" his face.
    vertices = [(8, 8), (88, 8), (88, 116), (8, 116), (-30, 118), (45, 64)]
    with open(os.path.join(WALKDEMO, "pedlar_zone.dcombo"), "wb") as f:
        f.write(dcombo(vertices, [(4, "walkto"), (5, "lookat")], [(0, 1, 2, -1), (0, 2, 3, -1)], []))


if __name__ == "__main__":
    items()
    strip()
    pedlar()
