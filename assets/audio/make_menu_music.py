#!/usr/bin/env python3
"""Makes the main menu's music, a slow 12-second loop in D major (a waltz
of soft plucks over sustained pads), as WAV, then encodes it to Ogg Vorbis
with oggenc. Run from this folder:

    python3 make_menu_music.py

It uses the tone makers of make_audio_assets.py; everything is computed,
no outside recordings are used."""
import math

from make_audio_assets import RATE, encode, note_freq, pad, pluck, write_wav


def menu_loop():
    """Twelve seconds at 90 beats a minute in 3/4: four bars of a falling
    and rising figure over pad chords I - vi - IV - V that swell across the
    loop's end, so it repeats without a seam."""
    seconds = 12.0
    buf = [0.0] * int(seconds * RATE)
    beat = int(RATE * 60 / 90)
    # Semitones from A4 in D major: D E F# G A B C# D' E'.
    scale = [-7, -5, -3, -2, 0, 2, 4, 5, 7]
    figure = [7, 4, 2, 5, 4, 2, 6, 5, 3, 4, 2, 1, 5, 3, 2, 3, 4, 6]
    for k, step in enumerate(figure):
        pluck(buf, k * beat, note_freq(scale[step]), 1.6, 0.2 if k % 3 == 0 else 0.14)
    for k, root in enumerate([-19, -24, -26, -24]):
        pad(buf, k * 3 * beat - beat // 2, note_freq(root), 3.6 * 60 / 90 + 1.2, 0.09)
    # A quiet drone under everything: the loop never goes silent.
    # A whole number of cycles in the loop: no click where it repeats.
    drone = round(note_freq(-31) * seconds) / seconds
    for i in range(len(buf)):
        buf[i] += 0.05 * math.sin(2 * math.pi * drone * i / RATE)
    return buf


if __name__ == "__main__":
    write_wav("music/mainmenumusic.wav", menu_loop())
    encode("music/mainmenumusic.wav", "music/mainmenumusic.ogg")
