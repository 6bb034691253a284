#!/usr/bin/env python3
"""Makes the inventory demo's sounds. Run from this folder:

    python3 make_inventory_sounds.py

- sfx/inv_rollover.ogg: a short soft two-tone tick played when the pointer
  enters an inventory slot, computed here (sines with a quick decay).
- vox/pedlar_thanks.ogg: the pedlar's recorded line (the text of the string
  "pedlar_thanks" in ../strings.xml), spoken by espeak-ng (Debian package
  espeak-ng) and encoded with oggenc (vorbis-tools).
No outside recordings are used."""
import math
import os
import struct
import subprocess
import wave

RATE = 22050
PEDLAR_THANKS = "Oh, how kind of you! But you keep it, it suits you better."


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples))


def encode(wav, ogg):
    os.makedirs(os.path.dirname(ogg), exist_ok=True)
    subprocess.run(["oggenc", "-Q", "-q", "3", "-o", ogg, wav], check=True)
    os.remove(wav)


def rollover():
    samples = []
    for i in range(int(0.12 * RATE)):
        t = i / RATE
        # A wooden tick (fast decay) with a soft bell a fifth above it.
        tick = math.sin(2 * math.pi * 880 * t) * math.exp(-t * 60)
        bell = 0.5 * math.sin(2 * math.pi * 1320 * t) * math.exp(-t * 25) * min(1.0, t * 400)
        samples.append(0.35 * (tick + bell))
    write_wav("inv_rollover.wav", samples)
    encode("inv_rollover.wav", "sfx/inv_rollover.ogg")


def pedlar_line():
    # A low, slightly slow voice for the hedgehog.
    subprocess.run(["espeak-ng", "-v", "en-gb", "-p", "30", "-s", "150", "-w", "pedlar_thanks.wav", PEDLAR_THANKS],
                   check=True)
    encode("pedlar_thanks.wav", "vox/pedlar_thanks.ogg")


if __name__ == "__main__":
    rollover()
    pedlar_line()
